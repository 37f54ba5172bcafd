// The one application-wide error box, and the guard that brings every handler's failure to it.
//
// Qt calls an exception that unwinds out of a slot undefined, so every handler is connected
// through Guarded(): the failure stops the handler where it happened, the box shows its
// message, and the event loop goes on (OK) or the program ends at once with exit code 0
// (Cancel, Escape, closing the box, or a second failure while the box is up).
#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace velmora {

class ErrorBox {
public:
    // Runs the modal box and returns the button that closed it. Tests put their own in place.
    using Presenter = std::function<QMessageBox::StandardButton(QMessageBox &)>;
    static Presenter setPresenter(Presenter presenter); // returns the previous one

    // "Division by zero" -> "Division by zero.\n\nPress OK to ignore and risk data
    // corruption.\nPress Cancel to kill the program."
    static QString text(const QString &message);

    // Shows the box for the failure being handled; returns only when the user chose OK.
    static void showCurrentException() noexcept;
};

// handler wrapped so that no exception leaves it: the failure goes to the error box.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...) {
        try {
            handler();
        } catch (...) {
            ErrorBox::showCurrentException();
        }
    };
}

} // namespace velmora
