// Fields select their whole text when they get the focus from the keyboard (Qt does this for
// Tab) and on the click that brings the focus into them, so a new number can be typed at once.
#pragma once

class QLineEdit;

namespace velmora {

void InstallAutoSelect(QLineEdit *edit);

} // namespace velmora
