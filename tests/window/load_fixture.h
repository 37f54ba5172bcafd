// What the window's loading tests share: a shown window whose photos come from a stand-in reader
// (stand_in_reader.h) or the real one, an error box that answers OK and notes what it showed,
// and the window's state read back. Each test class calls setUp() and tearDown() from its init()
// and cleanup().
#pragma once

#include "error_box.h"
#include "main_window.h"
#include "stand_in_reader.h"

#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

// Counts the events of one kind a widget receives.
class EventCounter : public QObject {
public:
    EventCounter(QWidget *widget, QEvent::Type type) : m_type(type) { widget->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};

struct ShownBox {
    int count = 0;
    QString text;
    bool onTheWindowsThread = false;
    bool busyMeanwhile = false; // wait cursor or bar still up while the box asks
};

class LoadFixture {
public:
    QTemporaryDir dir;
    ShownBox box;
    TForm1 *form = nullptr;

    void setUp()
    {
        box = ShownBox{};
        m_previous = velmora::ErrorBox::setPresenter([this](QMessageBox &shown) {
            ++box.count;
            box.text = shown.text();
            box.onTheWindowsThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            box.busyMeanwhile = busy();
            return QMessageBox::Ok;
        });
    }
    void tearDown()
    {
        velmora::ErrorBox::setPresenter(m_previous);
        delete std::exchange(form, nullptr);
        for (const auto &reader : std::exchange(m_readers, {}))
            reader->openGate();
        QTRY_VERIFY(velmora::JoinLoadThreads()); // no reader of this test runs on into the next
    }

    template <typename T>
    T *child(const char *name) const
    {
        T *widget = form->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QProgressBar *bar() const { return child<QProgressBar>("loadProgress"); }
    QString pixels() const { return child<QLineEdit>("Edit2")->text() + " x " + child<QLineEdit>("Edit3")->text(); }
    QSize shownPicture() const { return child<QLabel>("Image1")->pixmap().deviceIndependentSize().toSize(); }
    bool busy() const { return QGuiApplication::overrideCursor() || (form && bar()->isVisible()); }

    QString writePhoto(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath(name);
        if (!QImageWriter(path).write(image))
            qFatal("cannot write a photo");
        return path;
    }

    // A shown, active window: "slow.png" comes from the stand-in, every other photo from the
    // real reader.
    void showWindow(const StandInReader &reader)
    {
        m_readers.push_back(reader.log);
        auto loader = [slow = reader.loader()](const QString &name, velmora::PhotoBox photoBox,
                                               velmora::LoadControl *control) {
            return name.endsWith(QLatin1String("slow.png")) ? slow(name, photoBox, control)
                                                            : velmora::LoadPhoto(name, photoBox, control);
        };
        form = new TForm1(velmora::Separators{U'.', U','}, loader);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
    }

    // Loads the stand-in's photo and waits until the bar shows: the load is well under way.
    void startSlowLoad()
    {
        form->LoadPhotoFile(dir.filePath("slow.png"));
        QVERIFY(form->isLoading());
        QTRY_VERIFY(bar()->isVisible());
    }

    // The window as it starts: the built-in picture and pixel texts, nothing busy.
    void expectUnchanged() const
    {
        QCOMPARE(pixels(), QStringLiteral("2048 x 1536"));
        QCOMPARE(shownPicture(), QSize(93, 93));
        QVERIFY(!busy());
    }

private:
    velmora::ErrorBox::Presenter m_previous;
    std::vector<std::shared_ptr<ReaderLog>> m_readers;
};
