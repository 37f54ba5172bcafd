// The command line, loading a photo later (a file given at start, a drop), and standard
// exceptions reaching the error box.
#include "command_line.h"
#include "error_box.h"
#include "main_window.h"
#include "first_paint.h"

#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>

using velmora::CommandLine;
// Lets the enum travel in a QVariant, which the "action" column and its QFETCH need; it has to
// stand at file scope, ahead of that use.
Q_DECLARE_METATYPE(CommandLine::Action)

class StartTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Boxes presented since init(). Only this count is reset there, so m_text and m_owner may
    // still hold an earlier test's values: check m_boxes before reading them.
    int m_boxes = 0;
    QString m_text;
    // Compare it as an address only; once the test's form is destroyed it points at nothing.
    QWidget *m_owner = nullptr;
    velmora::ErrorBox::Presenter m_previous;

    // Joins both fields so that one comparison covers width and height. The lookup is by object
    // name, and a renamed field would give a null pointer here.
    static QString pixels(TForm1 &form)
    {
        return form.findChild<QLineEdit *>("Edit2")->text() + " x " + form.findChild<QLineEdit *>("Edit3")->text();
    }

private slots:
    // Runs before each test and each data row. The presenter answers Ok at once instead of showing
    // a box nobody would close, and copies out what the tests read while the box is at hand.
    void init()
    {
        m_boxes = 0;
        m_previous = velmora::ErrorBox::setPresenter([this](QMessageBox &box) {
            ++m_boxes;
            m_text = box.text();
            m_owner = box.parentWidget();
            return QMessageBox::Ok;
        });
    }
    // Qt Test calls this after a failed test too, so the lambda holding `this` does not stay
    // installed.
    void cleanup() { velmora::ErrorBox::setPresenter(m_previous); }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        // Holds two things: the problem when the action is Usage, otherwise the file name. The
        // test picks the field to compare by the action.
        QTest::addColumn<QString>("fileNameOrProblem");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << "";
        QTest::newRow("a photo") << QStringList{"photo.jpg"} << A::Run << "photo.jpg";
        QTest::newRow("after --") << QStringList{"--", "-odd.jpg"} << A::Run << "-odd.jpg";
        QTest::newRow("-- after the file") << QStringList{"a.png", "--"} << A::Run << "a.png";
        QTest::newRow("a lone dash is a name") << QStringList{"-"} << A::Run << "-";
        QTest::newRow("--help") << QStringList{"--help"} << A::Help << "";
        // The mistake comes first and help still wins, so reading cannot end at the first unknown
        // option.
        QTest::newRow("-h beside a mistake") << QStringList{"-x", "-h"} << A::Help << "";
        QTest::newRow("--version") << QStringList{"a.png", "--version"} << A::Version << "";
        QTest::newRow("--help after -- is a name") << QStringList{"--", "--help"} << A::Run << "--help";
        QTest::newRow("unknown option") << QStringList{"-x"} << A::Usage << "unknown option -x";
        // The message names the surplus photo, not the first one.
        QTest::newRow("two photos") << QStringList{"a.png", "b.png"} << A::Usage << "one photo at a time: b.png";
        QTest::newRow("two after --") << QStringList{"--", "a", "-b"} << A::Usage << "one photo at a time: -b";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, fileNameOrProblem);
        const CommandLine line = velmora::ReadCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(action == CommandLine::Action::Usage ? line.problem : line.fileName, fileNameOrProblem);
    }

    // Qt's own options leave the list as QApplication would leave it, so the window's reading
    // before QApplication (no display yet) sees only what the window is given.
    void qtOptionsAreTakenOut_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("none") << QStringList{"photo.jpg"} << QStringList{"photo.jpg"};
        QTest::newRow("with a value") << QStringList{"-platform", "xcb", "-style", "fusion", "a.png"}
                                      << QStringList{"a.png"};
        // --reverse takes no value: were it treated like --platform, it would swallow --bogus and
        // the list would come out empty.
        QTest::newRow("two dashes") << QStringList{"--platform", "offscreen", "--reverse", "--bogus"}
                                    << QStringList{"--bogus"};
        QTest::newRow("with =") << QStringList{"-style=fusion", "--stylesheet=x.qss", "-qmljsdebugger=port:1"}
                                << QStringList{};
        QTest::newRow("the X options") << QStringList{"-display", ":1", "-name", "n", "-geometry", "1x1", "-title", "t"}
                                       << QStringList{};
        // -title takes whatever follows it, dash or not, so --bogus goes with it and only -x is
        // left.
        QTest::newRow("a value that looks like an option") << QStringList{"-title", "--bogus", "-x"}
                                                           << QStringList{"-x"};
        // Names must match whole: -platforms is not -platform. "--" has to survive as well, since
        // ReadCommandLine gives it a meaning.
        QTest::newRow("not Qt's") << QStringList{"-platforms", "--", "-", "-session=s", "-dialogs"}
                                  << QStringList{"-platforms", "--", "-", "-session=s", "-dialogs"};
        // The option is dropped even with no value behind it, and the search for one must not run
        // past the end of the list.
        QTest::newRow("a value missing at the end") << QStringList{"a.png", "-plugin"} << QStringList{"a.png"};
    }
    void qtOptionsAreTakenOut()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        QCOMPARE(velmora::WithoutQtOptions(arguments), kept);
    }

    void versionAndHelp()
    {
        // Compared whole, so a new version number must be entered here too; of the help only the
        // first line is fixed.
        QCOMPARE(velmora::VersionText(), QStringLiteral("velmora 1.8.0.0\n"));
        QVERIFY(velmora::HelpText().startsWith(QStringLiteral("Usage: velmora [FILE]\n")));
    }

    void standardExceptionsReachTheBox_data()
    {
        // Selects the throw in the test's switch, as a data column cannot hold the exception
        // itself.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("bad_alloc") << 0 << "Out of memory.";
        QTest::newRow("runtime_error") << 1 << "disk on fire.";
        // A full stop is added to "disk on fire" above, but a text that already ends in one does
        // not get a second.
        QTest::newRow("length_error ending in a stop") << 2 << "vector too long.";
        QTest::newRow("not an exception") << 3 << "Unknown failure.";
    }
    void standardExceptionsReachTheBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, firstLine);
        bool after = false;
        // Guarded returns a callable, and the () at the end runs it. An exception that got through
        // would leave this function before the checks below.
        velmora::Guarded([kind, &after] {
            switch (kind) {
            case 0: throw std::bad_alloc();
            case 1: throw std::runtime_error("disk on fire");
            case 2: throw std::length_error("vector too long.");
            default: throw 42;
            }
            after = true;
        })();
        QVERIFY(!after);
        QCOMPARE(m_boxes, 1);
        QCOMPARE(m_text.section('\n', 0, 0), firstLine);
        // Everything after the first line is compared with the box text for "x", so the fixed
        // wording is not repeated here.
        QCOMPARE(m_text.section('\n', 1), velmora::ErrorBox::text("x").section('\n', 1));
    }

    // A file given at start: loaded once the event loop runs, as if chosen in the dialog.
    void loadLaterIsQueued()
    {
        QImage image(QSize(800, 600), QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = m_dir.filePath("start.png");
        QVERIFY(QImageWriter(path).write(image));
        TForm1 form;
        form.show();
        form.LoadPhotoLater(path);
        // Nothing has run the event loop yet, so the fields still show the starting size.
        QCOMPARE(pixels(form), QStringLiteral("2048 x 1536"));
        // Lets the queued load begin; without it the wait below could find no load under way and
        // pass too early.
        QCoreApplication::processEvents();
        QTRY_VERIFY(!form.isLoading());
        QCOMPARE(pixels(form), QStringLiteral("800 x 600"));
        // The preview keeps the photo's 4:3 shape: 152 * 600 / 800 = 114.
        QCOMPARE(form.findChild<QLabel *>("Image1")->pixmap().size(), QSize(152, 114));
        QCOMPARE(m_boxes, 0);

        // The dialog remembers it as if it had been chosen there.
        QStringList remembered;
        // Set before the click because the dialog is expected to hold the click in its own event
        // loop; the timer fires there, reads the selection and closes the dialog so that the click
        // can return.
        QTimer::singleShot(0, &form, [&form, &remembered] {
            remembered = form.OpenDialog1->selectedFiles();
            form.OpenDialog1->reject();
        });
        QTest::mouseClick(form.findChild<QPushButton *>("Button2"), Qt::LeftButton);
        QCOMPARE(remembered, QStringList{path});
    }

    void failedLoadLaterShowsTheBoxOverTheWindow()
    {
        const QString path = m_dir.filePath("broken.gif");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Begins like a GIF but has no image behind the signature, so the load fails on the
        // content and not on a missing file.
        file.write("GIF89a but nothing else");
        file.close();
        TForm1 form;
        form.show();
        // Taken before the load, so the check below shows that a failure leaves the caption as it
        // was.
        const QString caption = form.findChild<QLabel *>("Label6")->text();
        form.LoadPhotoLater(path);
        QCoreApplication::processEvents();
        QTRY_VERIFY(!form.isLoading());
        QCOMPARE(m_boxes, 1);
        QCOMPARE(m_owner, &form);
        QCOMPARE(pixels(form), QStringLiteral("2048 x 1536"));
        QCOMPARE(form.findChild<QLabel *>("Label6")->text(), caption);
        QCOMPARE(form.findChild<QLabel *>("Image1")->pixmap().size(), QSize(93, 93));
        QVERIFY(form.isVisible());
    }

    // Work after the first paint: not before it, once, and all the same for a window that is never
    // painted; never for a window already gone.
    void afterFirstPaint_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("painted") << true;
        QTest::newRow("never painted") << false;
    }
    void afterFirstPaint()
    {
        QFETCH(bool, shown);
        QWidget window;
        int runs = 0;
        bool paintedBefore = false;
        struct PaintSeen : QObject {
            bool *seen;
            explicit PaintSeen(bool *s) : seen(s) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    *seen = true;
                // False passes the event on, so watching does not keep the window from painting.
                return false;
            }
        } paintSeen(&paintedBefore);
        // Qt calls the filter installed last first. Should AfterFirstPaint install its own, that
        // one meets the paint before this one, and paintedAtRun is true only if the work waits
        // until the paint has been delivered.
        window.installEventFilter(&paintSeen);
        bool paintedAtRun = false;
        velmora::AfterFirstPaint(window, [&] {
            ++runs;
            paintedAtRun = paintedBefore;
        });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        if (shown) {
            window.show();
            // The other row shows nothing running within 500 ms without a paint, so a run inside
            // this limit comes from the paint.
            QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 500); // well before the fallback
            QVERIFY(paintedAtRun);
            // Asks for a second paint, which must not start the work again.
            window.update();
        } else {
            QTest::qWait(500);
            QCOMPARE(runs, 0);
            // With the wait above, this places the fallback between about 500 and 2500 ms after
            // the events were processed.
            QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
        }
        QTest::qWait(1200); // a later paint, the fallback timer: nothing runs again
        QCOMPARE(runs, 1);
    }
    void afterFirstPaintOfAWindowGone()
    {
        int runs = 0;
        {
            QWidget window;
            velmora::AfterFirstPaint(window, [&runs] { ++runs; });
        }
        // Must outlast the fallback delay, or the zero below would prove nothing; lengthen it if
        // that delay grows. `runs` is declared outside the block so that a late call would still
        // have a live counter.
        QTest::qWait(1200);
        QCOMPARE(runs, 0);
    }
};

// Creates the application object the widgets need, then runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(StartTest)
#include "start_test.moc"
