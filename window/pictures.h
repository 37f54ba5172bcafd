// The built-in picture of the photo box and the program's icon, each drawn twice: at its own
// size and at twice the pixels (resources/*@2x.png), so a 150 % or 200 % screen shows them sharp.
//
//   BuiltInPicture(1.0) -> 93 x 93 pixels from note.png
//   BuiltInPicture(2.0) -> 186 x 186 pixels from note@2x.png, device pixel ratio 2 (93 x 93 on screen)
//   ProgramIcon().availableSizes() -> 93 x 93 and 186 x 186
#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmora {

QPixmap BuiltInPicture(qreal devicePixelRatio);
QIcon ProgramIcon();

} // namespace velmora
