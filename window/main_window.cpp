#include "main_window.h"

#include "auto_select.h"
#include "error_box.h"
#include "input_lock.h"
#include "load_indicator.h"
#include "pictures.h"
#include "print_size.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QShortcut>

namespace {

constexpr int kArialPixelSize = 13;

// "*.*" is every file where the pattern comes from; Qt's matching wants a dot in the name and
// would hide the photos without an extension, which loading recognises by their contents. So
// the dialog's list matches every name, however often the one file type is chosen again.
void matchEveryName(QFileDialog &dialog)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return;
    const auto everyName = [model] { model->setNameFilters({}); };
    everyName();
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, everyName);
}

void setUpOpenDialog(QFileDialog &dialog)
{
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setWindowTitle(QStringLiteral("Open existing file"));
    dialog.setNameFilter(QStringLiteral("All File Types(*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // no check that the file exists: loading says so
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(true);
    matchEveryName(dialog); // after DontUseNativeDialog, which makes the list ours
}

// The one local file of a drag, if it carries exactly one.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().front().isLocalFile())
        return QString();
    return mime->urls().front().toLocalFile();
}

QString fromUtf8(const std::string &text) { return QString::fromStdString(text); }

// Writing a text a field already holds must not move its cursor or selection.
template <typename Widget>
void setTextIfChanged(Widget *widget, const QString &text)
{
    if (widget->text() != text)
        widget->setText(text);
}

} // namespace

TForm1::TForm1(const velmora::Separators &separators, velmora::PhotoLoader loader, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_separators(separators)
    , m_loader(std::move(loader))
{
    ui.setupUi(this);
    setFixedSize(size());
    applyArialSize();
    ui.Image1->setPixmap(velmora::BuiltInPicture(devicePixelRatioF()));
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        velmora::InstallAutoSelect(edit);
        edit->raise(); // fields and buttons stand above the labels they sit in
    }
    for (QPushButton *button : findChildren<QPushButton *>())
        button->raise();

    connect(ui.Button1, &QPushButton::clicked, this, velmora::Guarded([this] { Button1Click(); }));
    connect(ui.Button2, &QPushButton::clicked, this, velmora::Guarded([this] { Button2Click(); }));
    setAcceptDrops(true);

    // What a load's result writes, and what would race it, takes no input while it runs.
    m_inputLock = new velmora::InputLock({ui.Edit1, ui.Edit2, ui.Edit3, ui.Button1, ui.Button2}, this);
    m_indicator = new velmora::LoadIndicator(ui.Image1);
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setEnabled(false); // Escape means something only while a photo loads
    connect(m_escape, &QShortcut::activated, this, velmora::Guarded([this] { StopLoading(); }));

    velmora::Guarded([this] { FormCreate(); })();
    ui.Edit1->setFocus(Qt::OtherFocusReason);
    ui.Edit1->selectAll();
}

// The running load is stopped and forgotten: its reader never reaches this window again.
TForm1::~TForm1() = default;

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

void TForm1::Button2Click()
{
    const QString chosen = askForFileName();
    if (chosen.isEmpty())
        return;
    m_fileName = chosen;
    LoadPhotoFile(m_fileName);
}

// The dialog lives only while it is asked: it is gone, popups and all, before the photo loads.
QString TForm1::askForFileName()
{
    QFileDialog dialog(this);
    setUpOpenDialog(dialog);
    if (!m_fileName.isEmpty()) {
        dialog.setDirectory(QFileInfo(m_fileName).absolutePath());
        dialog.selectFile(m_fileName);
    }
    OpenDialog1 = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    OpenDialog1 = nullptr;
    return chosen ? dialog.selectedFiles().front() : QString();
}

void TForm1::LoadPhotoFile(const QString &fileName)
{
    // Made before the running load is let go, so a thread that cannot start leaves that one be.
    auto load = std::make_unique<velmora::BackgroundLoad>(
        m_loader, fileName, velmora::PhotoBox(velmora::kPhotoBox, devicePixelRatioF()), this,
        [this](velmora::LoadOutcome outcome) {
            velmora::Guarded([this, &outcome] { finishLoad(std::move(outcome)); })();
        });
    m_load = std::move(load);
    m_inputLock->setLocked(true);
    m_escape->setEnabled(true);
    m_indicator->start([this] { return m_load->progress(); });
}

void TForm1::StopLoading()
{
    m_load.reset();
    m_indicator->stop();
    m_inputLock->setLocked(false);
    m_escape->setEnabled(false);
}

// The window as it was before the load, then the photo and both pixel texts at once, or the
// failure, raised here on the window's thread into the error box.
void TForm1::finishLoad(velmora::LoadOutcome outcome)
{
    StopLoading();
    if (outcome.stopped)
        return;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    ui.Image1->setPixmap(QPixmap::fromImage(outcome.photo.picture));
    setTextIfChanged(ui.Edit2, fromUtf8(velmora::IntegerToText(outcome.photo.pixelSize.width())));
    setTextIfChanged(ui.Edit3, fromUtf8(velmora::IntegerToText(outcome.photo.pixelSize.height())));
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QString fileName = droppedFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    LoadPhotoLater(fileName);
}

void TForm1::LoadPhotoLater(const QString &fileName)
{
    m_fileName = fileName;
    QMetaObject::invokeMethod(this, velmora::Guarded([this, fileName] { LoadPhotoFile(fileName); }),
                              Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    StopLoading();
    QWidget::closeEvent(event);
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
