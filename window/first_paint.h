// Work that can wait until the window is on the screen: whatever runs before the first paint
// keeps the user looking at nothing.
//
//   AfterFirstPaint(form, [] { QApplication::setWindowIcon(ProgramIcon()); });
//   form.show();   // painted first, then the icon is made and sent
#pragma once

#include <functional>

class QWidget;

namespace velmora {

// Runs `work` from the event loop once `window` has been painted, so the paint's pixels are
// flushed first; at the latest a second after the call, for a window that starts minimised and
// is not painted. `work` runs once, and not at all if the window is gone first.
void AfterFirstPaint(QWidget &window, std::function<void()> work);

} // namespace velmora
