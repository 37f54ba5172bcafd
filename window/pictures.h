// The built-in picture of the photo box and the program's icon, each drawn twice: at its own
// size and at twice the pixels (resources/*@2x.png), so a 150 % or 200 % screen shows them sharp.
//
//   BuiltInPicture(1.0) -> 93 x 93 pixels from note.png
//   BuiltInPicture(2.0) -> 186 x 186 pixels from note@2x.png, device pixel ratio 2 (93 x 93 on screen)
//   ProgramIcon().availableSizes() -> 93 x 93 and 186 x 186
#pragma once

#include <QIcon>
#include <QPixmap>

class QWidget;

namespace velmora {

QPixmap BuiltInPicture(qreal devicePixelRatio);
QIcon ProgramIcon();

// Makes ProgramIcon() the application's icon once `window` has first been painted. Both drawings
// go to the window manager as ~170 KB of pixels; sent before the window is mapped, they held its
// first paint back by a tenth of the whole start-up.
void SetProgramIconAfterFirstPaint(QWidget &window);

} // namespace velmora
