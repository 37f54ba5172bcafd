#include "auto_select.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>

namespace velmora {

namespace {

class AutoSelect : public QObject {
public:
    explicit AutoSelect(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_clickedIn = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::MouseButtonRelease:
            // After the press has placed the cursor: select all, unless the user dragged a
            // selection of their own.
            if (m_clickedIn && !m_edit->hasSelectedText())
                m_edit->selectAll();
            m_clickedIn = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    bool m_clickedIn = false;
};

} // namespace

void InstallAutoSelect(QLineEdit *edit)
{
    edit->installEventFilter(new AutoSelect(edit));
}

} // namespace velmora
