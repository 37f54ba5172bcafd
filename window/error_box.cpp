/*
 * Reports the exception being handled in a modal box and then either returns or ends the process.
 * showCurrentException gets the message by rethrowing, adds the advice through text() and hands
 * the box to the current presenter; an answer other than OK leads to endProgram. The presenter and
 * the flag for an open box are static and unguarded, so all this belongs on the GUI thread.
 */
#include "error_box.h"

#include "failures.h"

#include <QAbstractButton>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace velmora {

namespace {

const char kTitle[] = "Velmora";
const char kAdvice[] = "Press OK to ignore and risk data corruption.\nPress Cancel to kill the program.";

// The reference gives setPresenter access to the stored function itself, which starts out as a
// plain exec().
ErrorBox::Presenter &presenter()
{
    static ErrorBox::Presenter current = [](QMessageBox &box) {
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    return current;
}

// Must run inside a catch block: a bare throw with no exception in flight calls std::terminate.
// Handlers are tried in order, so std::bad_alloc has to stand before std::exception to get its own
// wording.
QString currentMessage()
{
    try {
        throw;
    } catch (const Exception &failure) {
        return QString::fromStdString(failure.message());
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

// The active window, or, before the window manager has activated any (a photo given at start
// fails at once), the one shown window, so the box always stands over the program.
QWidget *owner()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Window)
            return widget;
    return nullptr;
}

// _Exit skips static destructors and atexit handlers and need not flush stdio, hence the explicit
// flush first.
[[noreturn]] void endProgram()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

ErrorBox::Presenter ErrorBox::setPresenter(Presenter replacement)
{
    return std::exchange(presenter(), std::move(replacement));
}

QString ErrorBox::text(const QString &message)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QStringLiteral("\n\n") + QString::fromUtf8(kAdvice);
}

void ErrorBox::showCurrentException() noexcept
{
    static bool showing = false;
    if (showing) // a failure while the box is up: no second box
        endProgram();
    // The box runs its own event loop, in which other handlers can still fail and come back here.
    showing = true;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    try {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kTitle), text(currentMessage()),
                        QMessageBox::Ok | QMessageBox::Cancel, owner());
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        answer = presenter()(box);
    } catch (...) {
        endProgram();
    }
    showing = false;
    if (answer != QMessageBox::Ok)
        endProgram();
}

} // namespace velmora
