/*
 * Swallows input events for a fixed set of widgets while a flag is set. One event filter stays
 * installed on each widget and checks the flag, while drops are switched off through the widget's
 * own property, whose earlier value is kept for unlocking.
 */
#include "input_lock.h"

#include <QEvent>

namespace velmora {

namespace {

bool isInput(QEvent::Type type)
{
    // Paint, focus and timer events are not listed, so a locked widget keeps drawing itself.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

} // namespace

InputLock::InputLock(std::initializer_list<QWidget *> widgets, QObject *parent) : QObject(parent)
{
    for (QWidget *widget : widgets) {
        m_widgets.push_back({widget, false});
        widget->installEventFilter(this);
    }
}

void InputLock::setLocked(bool locked)
{
    // Locking twice would otherwise save the already cleared drop setting, and unlocking would
    // then leave drops off.
    if (locked == m_locked)
        return;
    m_locked = locked;
    for (Locked &each : m_widgets) {
        // Null once the widget has been deleted.
        if (!each.widget)
            continue;
        // A widget that takes no drops passes them to its parent: the window, where a dropped photo
        // replaces the one loading.
        if (locked) {
            each.acceptedDrops = each.widget->acceptDrops();
            each.widget->setAcceptDrops(false);
        } else {
            each.widget->setAcceptDrops(each.acceptedDrops);
        }
    }
}

bool InputLock::eventFilter(QObject *, QEvent *event)
{
    return m_locked && isInput(event->type());
}

} // namespace velmora
