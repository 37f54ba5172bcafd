#include "main_window.h"

#include "auto_select.h"
#include "error_box.h"
#include "print_size.h"

#include <QEvent>

namespace {

constexpr int kArialPixelSize = 13;

QString fromUtf8(const std::string &text) { return QString::fromStdString(text); }

// Writing a text a field already holds must not move its cursor or selection.
template <typename Widget>
void setTextIfChanged(Widget *widget, const QString &text)
{
    if (widget->text() != text)
        widget->setText(text);
}

} // namespace

TForm1::TForm1(const velmora::Separators &separators, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_separators(separators)
{
    ui.setupUi(this);
    setFixedSize(size());
    applyArialSize();
    ui.Image1->setPixmap(QPixmap(QStringLiteral(":/velmora/note.png")));
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        velmora::InstallAutoSelect(edit);
        edit->raise(); // fields and buttons stand above the labels they sit in
    }
    for (QPushButton *button : findChildren<QPushButton *>())
        button->raise();

    connect(ui.Button1, &QPushButton::clicked, this, velmora::Guarded([this] { Button1Click(); }));

    velmora::Guarded([this] { FormCreate(); })();
    ui.Edit1->setFocus(Qt::OtherFocusReason);
    ui.Edit1->selectAll();
}

void TForm1::FormCreate()
{
    ui.Label6->setText(fromUtf8(velmora::MegapixelCaption(ui.Edit2->text().toStdString(),
                                                          ui.Edit3->text().toStdString(), m_separators)));
}

void TForm1::Button1Click()
{
    velmora::ComputePrintSizeReport(
        ui.Edit1->text().toStdString(), ui.Edit2->text().toStdString(), ui.Edit3->text().toStdString(),
        m_separators, [this](velmora::ReportLine line, const std::string &text) {
            switch (line) {
            case velmora::ReportLine::Size: setTextIfChanged(ui.Edit4, fromUtf8(text)); break;
            case velmora::ReportLine::Precise: setTextIfChanged(ui.Edit5, fromUtf8(text)); break;
            case velmora::ReportLine::DoubleResolution: setTextIfChanged(ui.Edit6, fromUtf8(text)); break;
            case velmora::ReportLine::Megapixels: setTextIfChanged(ui.Label6, fromUtf8(text)); break;
            }
        });
}

void TForm1::changeEvent(QEvent *event)
{
    // The system's regional settings changed: numbers follow the new separators from now on.
    if (event->type() == QEvent::LocaleChange)
        m_separators = velmora::ReadLocaleSeparators();
    QWidget::changeEvent(event);
}

// Designer stores sizes in points; the layout's Arial is 13 pixels high at any screen dpi.
void TForm1::applyArialSize()
{
    for (QWidget *child : findChildren<QWidget *>()) {
        QFont font = child->font();
        if (font.family() == QLatin1String("Arial") && child->testAttribute(Qt::WA_SetFont)) {
            font.setPixelSize(kArialPixelSize);
            child->setFont(font);
        }
    }
}

QPoint StartPosition(const QRect &screen, const QSize &client)
{
    return QPoint(screen.x() + (screen.width() - client.width()) / 2,
                  screen.y() + (screen.height() - client.height()) / 2);
}
