// Widgets that take no input for a while, yet look as always and keep the focus: while a photo
// loads, the fields its result will overwrite and the buttons that would race it. Graying them
// out instead would flicker on every quick load and push the focus elsewhere.
//
//   InputLock lock({ui.Edit1, ui.Button1});
//   lock.setLocked(true);    // keys, clicks, the wheel, menus and drops no longer reach them;
//                            // a photo dropped on one falls through to the window
//   lock.setLocked(false);   // as before
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace velmora {

class InputLock : public QObject {
public:
    InputLock(std::initializer_list<QWidget *> widgets, QObject *parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Locked {
        QPointer<QWidget> widget;
        bool acceptedDrops = false;
    };
    std::vector<Locked> m_widgets;
    bool m_locked = false;
};

} // namespace velmora
