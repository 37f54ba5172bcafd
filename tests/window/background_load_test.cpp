// A photo loading on its own thread: the window paints and answers meanwhile, shows a bar after
// 150 ms (never for a quick load), stops on Escape or a drop, lets go at once when closed, and
// brings a failure to the error box once, on its own thread.
#include "error_box.h"
#include "load_indicator.h"
#include "main_window.h"
#include "stand_in_reader.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace {

const velmora::Separators kPoint{U'.', U','};

// Counts the events of one kind a widget receives.
class Counter : public QObject {
public:
    Counter(QWidget *widget, QEvent::Type type) : m_type(type) { widget->installEventFilter(this); }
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

} // namespace

class BackgroundLoadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ShownBox m_box;
    velmora::ErrorBox::Presenter m_previous;
    std::vector<std::shared_ptr<ReaderLog>> m_readers; // every gate opens at cleanup
    TForm1 *m_form = nullptr;

    template <typename T>
    T *child(const char *name) const
    {
        T *widget = m_form->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QProgressBar *bar() const { return child<QProgressBar>("loadProgress"); }
    QString pixels() const { return child<QLineEdit>("Edit2")->text() + " x " + child<QLineEdit>("Edit3")->text(); }
    QSize shownPicture() const { return child<QLabel>("Image1")->pixmap().deviceIndependentSize().toSize(); }
    bool busy() const { return QGuiApplication::overrideCursor() || (m_form && bar()->isVisible()); }

    QString writePhoto(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = m_dir.filePath(name);
        if (!QImageWriter(path).write(image))
            qFatal("cannot write a photo");
        return path;
    }

    // A shown window whose photos come from `loader`; "slow.png" from the stand-in when given.
    void showWindow(velmora::PhotoLoader loader)
    {
        m_form = new TForm1(kPoint, std::move(loader));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }
    void showWindow(const StandInReader &reader)
    {
        m_readers.push_back(reader.log);
        showWindow([slow = reader.loader()](const QString &name, velmora::PhotoBox box, velmora::LoadControl *control) {
            return name.endsWith(QLatin1String("slow.png")) ? slow(name, box, control)
                                                            : velmora::LoadPhoto(name, box, control);
        });
    }

    // Loads the stand-in's photo and waits until the bar shows: the load is well under way.
    void startSlowLoad()
    {
        m_form->LoadPhotoFile(m_dir.filePath("slow.png"));
        QVERIFY(m_form->isLoading());
        QTRY_VERIFY(bar()->isVisible());
    }

    void expectUnchanged()
    {
        QCOMPARE(pixels(), QStringLiteral("2048 x 1536"));
        QCOMPARE(shownPicture(), QSize(93, 93));
        QVERIFY(!busy());
    }

private slots:
    void init()
    {
        m_box = ShownBox{};
        m_previous = velmora::ErrorBox::setPresenter([this](QMessageBox &box) {
            ++m_box.count;
            m_box.text = box.text();
            m_box.onTheWindowsThread = QThread::currentThread() == qApp->thread();
            m_box.busyMeanwhile = busy();
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        velmora::ErrorBox::setPresenter(m_previous);
        delete std::exchange(m_form, nullptr);
        for (const auto &reader : std::exchange(m_readers, {}))
            reader->openGate();
    }

    // Rows: a reader that reports rows, and one that reports nothing until it is done.
    void slowLoadShowsTheBarWhileTheWindowPaints_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("reports rows") << 20;
        QTest::newRow("reports nothing") << 0;
    }
    void slowLoadShowsTheBarWhileTheWindowPaints()
    {
        QFETCH(int, steps);
        StandInReader reader;
        reader.steps = steps;
        showWindow(reader);
        // Every paint of the box sees the old picture with the old size, or the new with the new.
        QStringList seen;
        struct PaintLog : QObject {
            std::function<void()> note;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    note();
                return false;
            }
        } paintLog;
        paintLog.note = [&] { seen << QString::number(shownPicture().width()) + " " + pixels(); };
        child<QLabel>("Image1")->installEventFilter(&paintLog);
        Counter edit4Paints(child<QLineEdit>("Edit4"), QEvent::Paint);

        startSlowLoad();
        QCOMPARE(bar()->parentWidget(), child<QLabel>("Image1"));
        QCOMPARE(bar()->geometry(), QRect(0, 150 - velmora::LoadIndicator::kBarHeight, 152,
                                          velmora::LoadIndicator::kBarHeight));
        if (steps > 0) {
            QTRY_COMPARE(bar()->value(), bar()->maximum()); // every row reported
            const QColor fill = bar()->palette().color(QPalette::Active, QPalette::Highlight);
            const QImage shot = m_form->grab().toImage();
            QCOMPARE(shot.pixelColor(456 + 140, 6 + 148), fill);
            QCOMPARE(shot.pixelColor(456 + 140, 6 + 145), m_form->palette().color(QPalette::Window));
        } else {
            QCOMPARE(bar()->maximum(), 0); // a stripe sweeps instead
        }
        // The window repaints while the reader is still at work.
        const int paintsBefore = edit4Paints.count;
        child<QLineEdit>("Edit4")->update();
        QTRY_VERIFY(edit4Paints.count > paintsBefore);
        QVERIFY(m_form->isLoading() && !reader.log->returned);
        QTRY_VERIFY(reader.log->started);
        QVERIFY(reader.log->onItsOwnThread);
        QCOMPARE(shownPicture(), QSize(93, 93)); // the previous picture stays meanwhile
        QVERIFY(QGuiApplication::overrideCursor());

        reader.log->openGate();
        QTRY_VERIFY(!m_form->isLoading());
        QCOMPARE(pixels(), QStringLiteral("4000 x 3000"));
        QCOMPARE(shownPicture(), QSize(152, 114));
        QVERIFY(!busy());
        QCOMPARE(m_box.count, 0);
        QTRY_VERIFY(seen.contains(QStringLiteral("152 4000 x 3000")));
        for (const QString &state : seen)
            QVERIFY2(state == QLatin1String("93 2048 x 1536") || state == QLatin1String("152 4000 x 3000"),
                     qPrintable(state));
    }

    // Rows: what is done to which widget during a load; whether it may take it.
    void whatTakesInputWhileLoading_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("free");
        for (const char *name : {"Edit1", "Edit2", "Edit3", "Button1", "Button2"})
            QTest::newRow(name) << name << false;
        QTest::newRow("Edit5, a result field") << "Edit5" << true;
    }
    void whatTakesInputWhileLoading()
    {
        QFETCH(QString, name);
        QFETCH(bool, free);
        StandInReader reader;
        showWindow(reader);
        QWidget *widget = m_form->findChild<QWidget *>(name);
        QVERIFY(widget);
        auto answers = [&] { // does the widget do what it is asked?
            int dialogs = 0;
            QTimer::singleShot(0, m_form, [&] {
                dialogs += m_form->OpenDialog1 != nullptr;
                if (m_form->OpenDialog1)
                    m_form->OpenDialog1->reject();
            });
            const QString edit4 = child<QLineEdit>("Edit4")->text();
            if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
                const QString before = edit->text();
                edit->setFocus();
                QTest::keyClicks(edit, "7");
                return edit->text() != before;
            }
            QTest::mouseClick(widget, Qt::LeftButton);
            QTest::qWait(20); // the dialog's check, had one opened
            return dialogs == 1 || child<QLineEdit>("Edit4")->text() != edit4;
        };

        startSlowLoad();
        QCOMPARE(answers(), free);
        QVERIFY(m_form->isLoading());
        reader.log->openGate();
        QTRY_VERIFY(!m_form->isLoading());
        QVERIFY(answers()); // all take input again
        QCOMPARE(m_box.count, 0);
    }

    // Rows: where the focus is when Escape is pressed; whether the reader notices the stop; how
    // it would have ended.
    void escapeStopsTheLoad_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("honoursStop");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("readerDoneFirst"); // its result already on its way to the window
        QTest::newRow("in Edit1, reader stops") << "Edit1" << true << "" << false;
        QTest::newRow("in Edit5, reader stops") << "Edit5" << true << "" << false;
        QTest::newRow("reader goes on to its photo") << "Edit2" << false << "" << false;
        QTest::newRow("reader goes on to a failure") << "Edit1" << false << "Image data damaged" << false;
        QTest::newRow("reader done, photo not shown yet") << "Edit1" << true << "" << true;
        QTest::newRow("reader done, failure not shown yet") << "Edit1" << true << "Image data damaged" << true;
    }
    void escapeStopsTheLoad()
    {
        QFETCH(QString, focus);
        QFETCH(bool, honoursStop);
        QFETCH(QString, failure);
        QFETCH(bool, readerDoneFirst);
        StandInReader reader;
        reader.steps = 5;
        reader.honoursStop = honoursStop;
        reader.failure = failure.toStdString();
        showWindow(reader);
        child<QWidget>(qPrintable(focus))->setFocus();
        startSlowLoad();
        if (readerDoneFirst) { // the window's thread busy a moment: the result waits in its queue
            reader.log->openGate();
            while (!reader.log->returned)
                QThread::msleep(1);
            QThread::msleep(50);
        }

        QTest::keyClick(m_form->focusWidget(), Qt::Key_Escape);
        QVERIFY(!m_form->isLoading());
        expectUnchanged();
        if (!readerDoneFirst) {
            QTRY_VERIFY(reader.log->askedToStop);
            if (!honoursStop)
                reader.log->openGate();
        }
        QTRY_VERIFY(reader.log->returned);
        QTest::qWait(2 * velmora::LoadIndicator::kShowAfterMs); // whatever it left, delivered
        expectUnchanged();
        QCOMPARE(m_box.count, 0);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(qPrintable(focus)));
    }

    // A reader blocked in a read that never looks at the stop: the window lets go of it at
    // once, and it never reaches the window when it does return.
    void closingDuringALoadEndsAtOnce()
    {
        StandInReader reader;
        reader.honoursStop = false;
        showWindow(reader);
        startSlowLoad();
        QVERIFY(!velmora::JoinLoadThreads()); // the end of main() would not return now

        QElapsedTimer closing;
        closing.start();
        m_form->close();
        QVERIFY(!m_form->isLoading());
        delete std::exchange(m_form, nullptr);
        // A generous bound on the close itself, not a measure of its speed.
        QVERIFY2(closing.elapsed() < 100, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        reader.log->openGate();
        QTRY_VERIFY(reader.log->returned);
        QVERIFY(reader.log->askedToStop);
        QTRY_VERIFY(velmora::JoinLoadThreads());
        QTest::qWait(50);
        QCOMPARE(m_box.count, 0);
    }

    // Rows: the real reader on a small photo; a stand-in that is done at once.
    void quickLoadNeverShowsTheBar_data()
    {
        QTest::addColumn<bool>("real");
        QTest::newRow("real reader") << true;
        QTest::newRow("stand-in") << false;
    }
    void quickLoadNeverShowsTheBar()
    {
        QFETCH(bool, real);
        StandInReader reader;
        reader.gated = false;
        showWindow(reader);
        Counter shown(bar(), QEvent::Show);
        m_form->LoadPhotoFile(real ? writePhoto("small.png", QSize(640, 480)) : m_dir.filePath("slow.png"));
        QTRY_VERIFY(!m_form->isLoading());
        QCOMPARE(pixels(), real ? QStringLiteral("640 x 480") : QStringLiteral("4000 x 3000"));
        QTest::qWait(2 * velmora::LoadIndicator::kShowAfterMs); // a bar left to show late
        QCOMPARE(shown.count, 0);
        QVERIFY(!busy());
    }

    // Rows: how the load fails; the first line of the box.
    void failedLoadShowsTheBoxOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("real reader, damaged") << "broken.png" << "Not a PNG file.";
        QTest::newRow("real reader, missing") << "missing.jpg" << "Unable to open file \"%1\".";
        QTest::newRow("slow reader, damaged") << "slow.png" << "Image data damaged.";
    }
    void failedLoadShowsTheBoxOnce()
    {
        QFETCH(QString, file);
        QFETCH(QString, firstLine);
        const QString path = m_dir.filePath(file);
        QFile broken(m_dir.filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a png at all");
        broken.close();
        StandInReader reader; // slow enough that the bar shows first
        reader.steps = 2 * velmora::LoadIndicator::kShowAfterMs / reader.stepMs;
        reader.gated = false;
        reader.failure = "Image data damaged";
        showWindow(reader);

        m_form->LoadPhotoFile(path);
        QTRY_VERIFY(!m_form->isLoading());
        QTest::qWait(2 * velmora::LoadIndicator::kShowAfterMs);
        QCOMPARE(m_box.count, 1);
        QCOMPARE(m_box.text.section('\n', 0, 0), firstLine.contains("%1") ? firstLine.arg(path) : firstLine);
        QVERIFY(m_box.onTheWindowsThread);
        QVERIFY(!m_box.busyMeanwhile);
        expectUnchanged();
    }

    // A photo dropped during a load stops it and loads instead, even dropped on a locked field.
    void droppedPhotoReplacesTheLoad()
    {
        StandInReader reader;
        reader.steps = 5;
        showWindow(reader);
        startSlowLoad();
        // As a file manager drags it: the path as text too, which a field would take.
        const QString dropped = writePhoto("dropped.png", QSize(640, 480));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        mime.setText(dropped);
        // Through the window, which picks the widget under the mouse as a real drag does.
        const QPointF onEdit2 = child<QLineEdit>("Edit2")->geometry().center();
        QDragEnterEvent enter(onEdit2.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form->windowHandle(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(onEdit2, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form->windowHandle(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(reader.log->returned);
        QVERIFY(reader.log->askedToStop);
        QTRY_VERIFY(!m_form->isLoading());
        QCOMPARE(pixels(), QStringLiteral("640 x 480")); // not the path typed into Edit2
        QCOMPARE(shownPicture(), QSize(152, 114));
        QCOMPARE(m_box.count, 0);
    }
};

QTEST_MAIN(BackgroundLoadTest)
#include "background_load_test.moc"
