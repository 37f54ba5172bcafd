// A photo load that is not let finish: while it runs the fields and buttons its result would race
// take no input; Escape stops it and changes nothing, however far the reader got; closing the
// window lets go of it at once; a dropped photo replaces it.
#include "load_fixture.h"
#include "load_indicator.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

class LoadStoppingTest : public QObject, public LoadFixture {
    Q_OBJECT

    // Whether `widget` does what it is asked: typing, or a click (a calculation, a dialog).
    bool answers(QWidget *widget)
    {
        int dialogs = 0;
        QTimer::singleShot(0, form, [&] {
            dialogs += form->OpenDialog1 != nullptr;
            if (form->OpenDialog1)
                form->OpenDialog1->reject();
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
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Rows: the widget; whether it takes input during a load.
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
        QWidget *widget = child<QWidget>(qPrintable(name));
        startSlowLoad();
        QCOMPARE(answers(widget), free);
        QVERIFY(form->isLoading());
        reader.log->openGate();
        QTRY_VERIFY(!form->isLoading());
        QVERIFY(answers(widget)); // all take input again
        QCOMPARE(box.count, 0);
    }

    // Rows: where the focus is when Escape is pressed; whether the reader notices the stop; how
    // it would have ended; whether it had already ended, its result on the way to the window.
    void escapeStopsTheLoad_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("honoursStop");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("readerDoneFirst");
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

        QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isLoading());
        expectUnchanged();
        if (!readerDoneFirst)
            QTRY_VERIFY(reader.log->askedToStop);
        reader.log->openGate();
        QTRY_VERIFY(reader.log->returned);
        QTest::qWait(2 * velmora::LoadIndicator::kShowAfterMs); // whatever it left, delivered
        expectUnchanged();
        QCOMPARE(box.count, 0);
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
        form->close();
        QVERIFY(!form->isLoading());
        delete std::exchange(form, nullptr);
        // A generous bound on the close itself, not a measure of its speed.
        QVERIFY2(closing.elapsed() < 100, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        reader.log->openGate();
        QTRY_VERIFY(reader.log->returned);
        QVERIFY(reader.log->askedToStop);
        QTRY_VERIFY(velmora::JoinLoadThreads());
        QTest::qWait(50);
        QCOMPARE(box.count, 0);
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
        QApplication::sendEvent(form->windowHandle(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(onEdit2, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->windowHandle(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(reader.log->returned);
        QVERIFY(reader.log->askedToStop);
        QTRY_VERIFY(!form->isLoading());
        QCOMPARE(pixels(), QStringLiteral("640 x 480")); // not the path typed into Edit2
        QCOMPARE(shownPicture(), QSize(152, 114));
        QCOMPARE(box.count, 0);
    }
};

QTEST_MAIN(LoadStoppingTest)
#include "load_stopping_test.moc"
