// A photo loading on its own thread: the window paints meanwhile, shows a bar after 150 ms (never
// for a quick load) over the previous picture, then the photo and both pixel texts together, or
// the failure in the error box once, on the window's thread.
#include "load_fixture.h"
#include "load_indicator.h"

#include <QFile>

#include <functional>

class BackgroundLoadTest : public QObject, public LoadFixture {
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Rows: a reader that reports rows, and one that reports nothing until it is done.
    void slowLoadShowsTheBar_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("reports rows") << 20;
        QTest::newRow("reports nothing") << 0;
    }
    void slowLoadShowsTheBar()
    {
        QFETCH(int, steps);
        StandInReader reader;
        reader.steps = steps;
        showWindow(reader);
        startSlowLoad();
        QCOMPARE(bar()->parentWidget(), child<QLabel>("Image1"));
        const int height = velmora::LoadIndicator::kBarHeight;
        QCOMPARE(bar()->geometry(), QRect(0, 150 - height, 152, height));
        QVERIFY(QGuiApplication::overrideCursor());
        if (steps == 0) {
            QCOMPARE(bar()->maximum(), 0); // a stripe sweeps instead
            return;
        }
        QTRY_COMPARE(bar()->value(), bar()->maximum()); // every row reported
        // Filled across, over the box's bottom rows alone.
        const QImage shot = form->grab().toImage();
        QCOMPARE(shot.pixelColor(456 + 140, 6 + 150 - 1), bar()->palette().color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(shot.pixelColor(456 + 140, 6 + 150 - height - 1), form->palette().color(QPalette::Window));
    }

    // The window repaints while the reader is at work, keeps the previous picture meanwhile, and
    // no paint of the box ever sees the new picture with the old pixel texts or the other way.
    void windowPaintsDuringALoad()
    {
        StandInReader reader;
        showWindow(reader);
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
        EventCounter edit4Paints(child<QLineEdit>("Edit4"), QEvent::Paint);

        startSlowLoad();
        const int paintsBefore = edit4Paints.count;
        child<QLineEdit>("Edit4")->update();
        QTRY_VERIFY(edit4Paints.count > paintsBefore);
        QVERIFY(form->isLoading() && !reader.log->returned);
        QTRY_VERIFY(reader.log->started);
        QVERIFY(reader.log->onItsOwnThread);
        QCOMPARE(shownPicture(), QSize(93, 93));

        reader.log->openGate();
        QTRY_VERIFY(!form->isLoading());
        QCOMPARE(pixels(), QStringLiteral("4000 x 3000"));
        QCOMPARE(shownPicture(), QSize(152, 114));
        QVERIFY(!busy());
        QCOMPARE(box.count, 0);
        QTRY_VERIFY(!seen.isEmpty() && seen.last() == QLatin1String("152 4000 x 3000"));
        for (const QString &state : seen)
            QVERIFY2(state == QLatin1String("93 2048 x 1536") || state == QLatin1String("152 4000 x 3000"),
                     qPrintable(state));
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
        EventCounter shown(bar(), QEvent::Show);
        form->LoadPhotoFile(real ? writePhoto("small.png", QSize(640, 480)) : dir.filePath("slow.png"));
        QTRY_VERIFY(!form->isLoading());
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
        const QString path = dir.filePath(file);
        QFile broken(dir.filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a png at all");
        broken.close();
        StandInReader reader; // slow enough that the bar shows first
        reader.steps = 2 * velmora::LoadIndicator::kShowAfterMs / reader.stepMs;
        reader.gated = false;
        reader.failure = "Image data damaged";
        showWindow(reader);

        form->LoadPhotoFile(path);
        QTRY_VERIFY(!form->isLoading());
        QTest::qWait(2 * velmora::LoadIndicator::kShowAfterMs);
        QCOMPARE(box.count, 1);
        QCOMPARE(box.text.section('\n', 0, 0), firstLine.contains("%1") ? firstLine.arg(path) : firstLine);
        QVERIFY(box.onTheWindowsThread);
        QVERIFY(!box.busyMeanwhile);
        expectUnchanged();
    }
};

QTEST_MAIN(BackgroundLoadTest)
#include "background_load_test.moc"
