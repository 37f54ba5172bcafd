/*
 * Drives a TForm1 through its child widgets and checks what a user would see: layout, colours,
 * fonts, the calculation, photo loading and the error messages. A test that needs the window
 * builds its own form, finds widgets by object name, clicks, types or drops, and reads the outcome
 * back from those widgets. init() makes the error box report to m_box and answer OK instead of
 * waiting for a person, and cleanup() puts the earlier presenter back. A photo load ends some time
 * after the call that starts it, so the tests run the event loop until it is over before they read
 * the result.
 */
#include "error_box.h"
#include "main_window.h"
#include "message_filter.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileSystemModel>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// The first character is the decimal mark. Passing the separators in keeps the expected numbers
// the same whatever locale the tests run under.
const velmora::Separators kPoint{U'.', U','};
const velmora::Separators kComma{U',', U'\u00a0'};

// What the error box showed, answered with OK.
struct ShownBox {
    // Tests compare this with an exact number, so a box too many fails just as a missing one does.
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Appended to at each box, not replaced: after two boxes in one test it would hold both sets,
    // so it is compared only while count is 1.
    QStringList buttons;
    QString defaultButton;
    bool waitCursor = false; // a busy cursor still over the window while the box asks
};

} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the slots ending in
// _data, which supply the rows for the slot of the same name. The helpers above the slots section
// are therefore not run as tests.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // The type is part of the search: a widget with the right name but another class is not found.
    // A miss ends the whole run through qFatal, so callers use the pointer without checking it.
    template <typename T>
    static T *child(QWidget &form, const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }

    // Filled by the presenter that init() installs, which reaches it through the captured this.
    ShownBox m_box;
    velmora::ErrorBox::Presenter m_previous;
    // One folder for the whole run, removed with the test object. Files stay from test to test, so
    // each test uses names of its own, and missing.jpg must not be written by any of them.
    QTemporaryDir m_dir;

    QString writePhoto(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = m_dir.filePath(name);
        // No format is set, so QImageWriter picks it from the suffix of the name; a name without a
        // known suffix would end the run here.
        if (!QImageWriter(path).write(image))
            qFatal("cannot write a photo");
        return path;
    }

    // Presses Load photo and answers the dialog: with a file name, or with Cancel when empty;
    // returns once the load has ended. inspect, if given, looks at the dialog while it is shown
    // (each use has a new one).
    static void loadThroughDialog(TForm1 &form, const QString &fileName,
                                  const std::function<void(QFileDialog &)> &inspect = {})
    {
        // The click below does not return until the dialog has been answered, so the answer is
        // queued before it. The zero timer then fires inside the dialog's own event loop.
        QTimer::singleShot(0, &form, [&form, fileName, inspect] {
            QVERIFY(form.OpenDialog1);
            QVERIFY(form.OpenDialog1->isVisible());
            if (inspect)
                inspect(*form.OpenDialog1);
            // An empty name stands for Cancel, so an empty string cannot be used to test what OK
            // does with no name.
            if (fileName.isEmpty()) {
                form.OpenDialog1->reject();
            } else {
                // Typed into the name field, as a person would: with the focus in it, so the
                // remembered file's selection in the list gives way to the typed name.
                auto *name = form.OpenDialog1->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                // Keyboard focus arrives only once the window is active, so the focus check has to
                // come after this wait.
                QVERIFY(QTest::qWaitForWindowActive(form.OpenDialog1));
                QVERIFY(name->hasFocus());
                name->setText(fileName);
                // accept() is protected in QFileDialog but public in QDialog. The call through the
                // base is virtual, so QFileDialog's own handling of the typed name still runs.
                static_cast<QDialog *>(form.OpenDialog1)->accept();
            }
        });
        QTest::mouseClick(child<QPushButton>(form, "Button2"), Qt::LeftButton);
        QVERIFY(!form.OpenDialog1); // gone once asked
        // Keeps the event loop running while it waits, which the load needs to deliver its result.
        // After Cancel nothing is loading and this passes at once.
        QTRY_VERIFY(!form.isLoading());
    }

    static QString pixels(TForm1 &form)
    {
        // Both fields in one string, such as "2048 x 1536", so that a single comparison covers
        // them and a failure prints the pair.
        return child<QLineEdit>(form, "Edit2")->text() + " x " + child<QLineEdit>(form, "Edit3")->text();
    }

    // In device-independent pixels, so the same on a 200 % screen.
    static QSize shownPicture(TForm1 &form)
    {
        return child<QLabel>(form, "Image1")->pixmap().deviceIndependentSize().toSize();
    }

private slots:
    // Runs before every test and every data row, so each row starts with a count of 0 and an empty
    // button list.
    void init()
    {
        m_box = ShownBox{};
        m_previous = velmora::ErrorBox::setPresenter([this](QMessageBox &box) {
            ++m_box.count;
            m_box.title = box.windowTitle();
            m_box.text = box.text();
            m_box.icon = box.icon();
            for (QAbstractButton *b : box.buttons())
                m_box.buttons << b->text();
            // A message box may have no default button; the empty string then fails the comparison
            // instead of the test crashing on a null pointer.
            m_box.defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
            m_box.waitCursor = QGuiApplication::overrideCursor() != nullptr;
            // OK lets the program go on. By the box's own text Cancel kills it, which would end
            // the test run too.
            return QMessageBox::Ok;
        });
    }
    // Qt Test calls this after a failed test as well. Without it the next init() would save this
    // class's own presenter as the previous one, and the original would be lost.
    void cleanup() { velmora::ErrorBox::setPresenter(m_previous); }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // The blanks leave a gap in the caption where the field lies over the label: Edit2 covers
        // x 288 to 343 of Label2, which reaches from 8 to 447. The caption of Label3 has the
        // shorter wording and so gets three blanks more.
        const QString blanks26(26, QLatin1Char(' '));
        const QString blanks29(29, QLatin1Char(' '));
        QTest::newRow("Label1") << "Label1" << QRect(8, 4, 440, 30) << "  Выбранное значение dpi при печати составляет:";
        QTest::newRow("Label2") << "Label2" << QRect(8, 54, 440, 31)
                                << "  Размер фотографии по горизонтали" + blanks26 + "точек";
        QTest::newRow("Label3") << "Label3" << QRect(8, 85, 440, 29)
                                << "  Размер фотографии по вертикали" + blanks29 + "точек";
        QTest::newRow("Edit1") << "Edit1" << QRect(360, 8, 56, 24) << "300";
        QTest::newRow("Edit2") << "Edit2" << QRect(288, 56, 56, 24) << "2048";
        QTest::newRow("Edit3") << "Edit3" << QRect(288, 88, 56, 24) << "1536";
        QTest::newRow("Button1") << "Button1" << QRect(352, 128, 96, 30) << "Расчитать";
        QTest::newRow("Edit4") << "Edit4" << QRect(8, 168, 440, 24) << "Размер печатаемого снимка:";
        // Empty until the first calculation. Edit5 covers y 195 to 217 and Edit6 starts at 216, so
        // the two share two rows of pixels; the table holds them to that.
        QTest::newRow("Edit5") << "Edit5" << QRect(8, 195, 440, 23) << "";
        QTest::newRow("Edit6") << "Edit6" << QRect(8, 216, 440, 23)
                               << "Размер снимка при dpi умноженном на 2 составит:";
        QTest::newRow("Image1") << "Image1" << QRect(456, 6, 152, 150) << "";
        QTest::newRow("Button2") << "Button2" << QRect(472, 219, 126, 20) << "Загрузить фото";
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // The form is not shown here, so positions and texts must already be in place when the
        // constructor returns.
        TForm1 form(kPoint);
        QWidget *widget = form.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        // Read by property name because labels, fields and buttons have no common text() in
        // QWidget. Image1 is a label holding a picture, and its text is empty.
        QVariant shown = widget->property("text");
        QCOMPARE(shown.toString(), text);
    }

    void windowIsFixedWithoutMaximise()
    {
        TForm1 form(kPoint);
        QCOMPARE(form.size(), QSize(617, 245));
        QCOMPARE(form.minimumSize(), QSize(617, 245));
        // Minimum and maximum are both equal to the size, which is what keeps the window from
        // being resized.
        QCOMPARE(form.maximumSize(), QSize(617, 245));
        QCOMPARE(form.windowTitle(), QStringLiteral("Расчет размера печатаемого изображения"));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
    }

    void startPositionCutsTowardZero()
    {
        // Both differences are odd, so the halves show which way they go: (1280 - 617) / 2 is
        // 331.5 and becomes 331, (1024 - 245) / 2 is 389.5 and becomes 389.
        QCOMPARE(StartPosition(QRect(0, 0, 1280, 1024), QSize(617, 245)), QPoint(331, 389));
        QCOMPARE(StartPosition(QRect(0, 0, 1920, 1080), QSize(617, 245)), QPoint(651, 417));
        // An area that does not start at 0 shifts the result: (1024 - 617) / 2 is 203.5, cut to
        // 203, and 1920 more gives 2123.
        QCOMPARE(StartPosition(QRect(1920, 0, 1024, 768), QSize(617, 245)), QPoint(2123, 261));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("colour");
        // Labels take their fill from the Window role and line edits from Base, so the role
        // differs by the kind of widget.
        QTest::newRow("Label1 fill") << "Label1" << int(QPalette::Window) << QColor(255, 255, 0);
        QTest::newRow("Label2 fill") << "Label2" << int(QPalette::Window) << QColor(0, 255, 0);
        QTest::newRow("Label3 fill") << "Label3" << int(QPalette::Window) << QColor(0, 255, 255);
        QTest::newRow("Label6 fill") << "Label6" << int(QPalette::Window) << QColor(128, 0, 0);
        QTest::newRow("Label6 text") << "Label6" << int(QPalette::WindowText) << QColor(255, 255, 0);
        QTest::newRow("Edit5 fill") << "Edit5" << int(QPalette::Base) << QColor(128, 128, 128);
        QTest::newRow("Edit6 fill") << "Edit6" << int(QPalette::Base) << QColor(166, 202, 240);
    }

    void colours()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QColor, colour);
        TForm1 form(kPoint);
        QWidget *widget = form.findChild<QWidget *>(name);
        QVERIFY(widget);
        // The Inactive group is checked too, so that the colours stay when another window has the
        // focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            QCOMPARE(widget->palette().color(group, QPalette::ColorRole(role)), colour);
        // A child label does not paint its Window colour unless this flag is set; the palette
        // alone would be right and still show nothing.
        if (qobject_cast<QLabel *>(widget))
            QVERIFY(widget->autoFillBackground());
    }

    void labelsDrawTheirCaptionOnceFromTheTopLeft()
    {
        TForm1 form(kPoint);
        for (const char *name : {"Label1", "Label2", "Label3", "Label6"}) {
            auto *label = child<QLabel>(form, name);
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QVERIFY(!label->wordWrap());
            // Plain text keeps the runs of blanks in the captions, which rich text would fold into
            // one, closing the gaps left for the fields.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->margin(), 0);
            // QLabel's default of -1 lets Qt work out an indent. With 0 only the two blanks at the
            // start of the caption move the text from the edge.
            QCOMPARE(label->indent(), 0);
        }
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("arial");
        QTest::addColumn<bool>("bold");
        for (const char *name : {"Label1", "Label2", "Label3", "Edit4"})
            QTest::newRow(name) << name << true << true;
        for (const char *name : {"Label6", "Edit1", "Edit2", "Edit3", "Button1"})
            QTest::newRow(name) << name << true << false;
        // These three are not given a font face of their own, so they are compared with the form's
        // family instead of a fixed name.
        for (const char *name : {"Edit5", "Edit6", "Button2"})
            QTest::newRow(name) << name << false << false;
    }

    void fonts()
    {
        QFETCH(QString, name);
        QFETCH(bool, arial);
        QFETCH(bool, bold);
        TForm1 form(kPoint);
        QWidget *widget = form.findChild<QWidget *>(name);
        QVERIFY(widget);
        const QFont font = widget->font();
        QCOMPARE(font.bold(), bold);
        if (arial) {
            // QFont returns the family that was asked for and QFontInfo the one the system
            // matched. The second check therefore depends on the fonts of the machine, which has
            // to resolve Arial to Liberation Sans.
            QCOMPARE(font.family(), QStringLiteral("Arial"));
            // pixelSize() is -1 for a font set in points, so this also holds the size to pixels.
            QCOMPARE(font.pixelSize(), 13);
            // Arial resolves to a face with Arial's metrics.
            QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        } else {
            QCOMPARE(font.family(), form.font().family());
        }
    }

    void tabOrderAndStacking()
    {
        TForm1 form(kPoint);
        const QStringList order{"Edit1", "Edit2", "Edit3", "Button1", "Edit4", "Edit5", "Edit6", "Button2"};
        QWidget *w = child<QWidget>(form, "Edit1");
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The focus chain also runs through widgets that take no focus, such as the labels, so
            // those are stepped over. The do loop always moves at least once, otherwise it would
            // stay on the field just checked.
            do
                w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus);
            QCOMPARE(w->objectName(), order[i]);
        }
        for (const char *name : {"Label1", "Label2", "Label3", "Label6", "Image1"})
            QCOMPARE(child<QWidget>(form, name)->focusPolicy(), Qt::NoFocus);

        // Fields and buttons stand above every label and the picture box.
        const QObjectList children = form.children();
        // Qt keeps the child widgets of a parent in stacking order, bottom first, so a higher
        // index means nearer the top. Calling raise() or lower() on a widget moves it in this
        // list.
        auto index = [&](const char *name) { return children.indexOf(child<QWidget>(form, name)); };
        // The order matters because fields lie inside labels: Edit1 sits wholly within Label1 and
        // would be hidden if the label were above it.
        for (const char *above : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Button1", "Button2"})
            for (const char *below : {"Label1", "Label2", "Label3", "Label6", "Image1"})
                QVERIFY2(index(above) > index(below), above);
    }

    void buttonsAreNeitherDefaultNorCancel()
    {
        TForm1 form(kPoint);
        for (const char *name : {"Button1", "Button2"}) {
            auto *button = child<QPushButton>(form, name);
            // With neither flag set, Enter in a field does not press a button through Qt's
            // default-button handling.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        // The result fields stay editable, so code that reads them back cannot count on finding
        // the program's own text there.
        for (const char *name : {"Edit4", "Edit5", "Edit6"})
            QVERIFY(!child<QLineEdit>(form, name)->isReadOnly());
    }

    void accessibleNamesReadTheSentences()
    {
        TForm1 form(kPoint);
        // The label's caption begins with two blanks; the accessible name is the same sentence
        // without them.
        QCOMPARE(child<QWidget>(form, "Edit1")->accessibleName(),
                 QStringLiteral("Выбранное значение dpi при печати составляет:"));
        for (const char *name : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Button1", "Button2"})
            QVERIFY2(!child<QWidget>(form, name)->accessibleName().isEmpty(), name);
    }

    void builtInPicture()
    {
        TForm1 form(kPoint);
        auto *image = child<QLabel>(form, "Image1");
        // The picture is smaller than the 152 x 150 box and keeps its own size in the top left
        // corner; it is not enlarged to fit.
        QCOMPARE(shownPicture(form), QSize(93, 93));
        QVERIFY(image->pixmap().hasAlphaChannel());
        QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }

    void formCreateSetsTheCaption_data()
    {
        QTest::addColumn<char32_t>("decimal");
        QTest::addColumn<QString>("caption");
        // 2048 x 1536 is 3145728 pixels, or 3.145728 million; the rows differ only in the decimal
        // mark.
        QTest::newRow("point") << char32_t(U'.') << "  Мегапиксели: 3.145728";
        QTest::newRow("comma") << char32_t(U',') << "  Мегапиксели: 3,145728";
    }

    void formCreateSetsTheCaption()
    {
        QFETCH(char32_t, decimal);
        QFETCH(QString, caption);
        // Nothing is clicked: the caption must come from the constructor alone, and without an
        // error box.
        TForm1 form(velmora::Separators{decimal, U'\u00a0'});
        QCOMPARE(child<QLabel>(form, "Label6")->text(), caption);
        QCOMPARE(m_box.count, 0);
    }

    void startsWithTheDpiSelected()
    {
        TForm1 form(kPoint);
        // The application has no focus widget until a window is shown, so this test cannot work on
        // an unshown form as others do.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *edit1 = child<QLineEdit>(form, "Edit1");
        QCOMPARE(QApplication::focusWidget(), edit1);
        QCOMPARE(edit1->selectedText(), QStringLiteral("300"));
    }

    void calculateFillsTheResults()
    {
        TForm1 form(kComma);
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        QCOMPARE(m_box.count, 0);
        // 2048 / 300 * 2.54 is 17.3397 and 1536 / 300 * 2.54 is 13.0048; this line shows whole
        // centimetres only.
        QCOMPARE(child<QLineEdit>(form, "Edit4")->text(), QStringLiteral("Размер печатаемого снимка: 17 см x 13 см"));
        // The same sizes with up to 15 significant digits and no trailing zeros, hence the long
        // first number and the short second one.
        QCOMPARE(child<QLineEdit>(form, "Edit5")->text(), QStringLiteral("Точнее: 17,3397333333333 см x 13,0048 см"));
        // At 600 dpi the sizes are 8.67 and 6.50 cm. They show as 8 and 6, so the fraction is cut,
        // not rounded.
        QCOMPARE(child<QLineEdit>(form, "Edit6")->text(),
                 QStringLiteral("Размер снимка при dpi 600 составит: 8 см x 6 см"));
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 3,145728"));
    }

    void typingChangesNothingUntilCalculate()
    {
        TForm1 form(kPoint);
        auto *edit2 = child<QLineEdit>(form, "Edit2");
        // Selecting the old text makes the typed digits replace 2048 instead of being added to it.
        edit2->selectAll();
        QTest::keyClicks(edit2, "4000");
        QCOMPARE(edit2->text(), QStringLiteral("4000"));
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 3.145728"));
        QCOMPARE(child<QLineEdit>(form, "Edit4")->text(), QStringLiteral("Размер печатаемого снимка:"));
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        // 4000 / 300 * 2.54 is 33.87, cut to 33; 4000 x 1536 pixels make the 6.144 below.
        QCOMPARE(child<QLineEdit>(form, "Edit4")->text(), QStringLiteral("Размер печатаемого снимка: 33 см x 13 см"));
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 6.144"));
    }

    void failingCalculateKeepsTheResults_data()
    {
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("message");
        // The width is 4000 while the calculation before it used 2048, so a result that moved
        // would show: Label6 would read 6.144 instead of 3.145728.
        QTest::newRow("empty") << "" << "4000" << "1536" << "\"\" is an invalid float.";
        QTest::newRow("letters") << "abc" << "4000" << "1536" << "\"abc\" is an invalid float.";
        QTest::newRow("zero") << "0" << "4000" << "1536" << "Division by zero.";
        // 1e400 is a well-formed number but beyond the largest double, about 1.8e308, so it gets
        // the overflow message and not the one for bad text.
        QTest::newRow("huge") << "1e400" << "4000" << "1536" << "Floating point overflow.";
        // The texts are read dpi, width, height: the first bad one is named.
        QTest::newRow("height") << "300" << "4000" << "1536px" << "\"1536px\" is an invalid float.";
        QTest::newRow("width and height") << "300" << "4000px" << "1536px" << "\"4000px\" is an invalid float.";
        QTest::newRow("all three") << "dpi" << "4000px" << "1536px" << "\"dpi\" is an invalid float.";
    }

    void failingCalculateKeepsTheResults()
    {
        QFETCH(QString, dpi);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, message);
        TForm1 form(kPoint);
        // A good calculation first, so that there are results for the failing one to keep.
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        const QString before = child<QLineEdit>(form, "Edit5")->text();
        child<QLineEdit>(form, "Edit1")->setText(dpi);
        child<QLineEdit>(form, "Edit2")->setText(width);
        child<QLineEdit>(form, "Edit3")->setText(height);
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);

        QCOMPARE(m_box.count, 1);
        QCOMPARE(m_box.title, QStringLiteral("Velmora"));
        QCOMPARE(m_box.icon, QMessageBox::Critical);
        QCOMPARE(m_box.text, message + "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
        QCOMPARE(m_box.buttons, (QStringList{"OK", "Cancel"}));
        QCOMPARE(m_box.defaultButton, QStringLiteral("OK"));
        // Nothing the user typed is lost, and no result moved.
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), dpi);
        QCOMPARE(child<QLineEdit>(form, "Edit2")->text(), width);
        QCOMPARE(child<QLineEdit>(form, "Edit3")->text(), height);
        QCOMPARE(child<QLineEdit>(form, "Edit5")->text(), before);
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 3.145728"));

        // After OK the window goes on working.
        child<QLineEdit>(form, "Edit1")->setText(QStringLiteral("300"));
        child<QLineEdit>(form, "Edit2")->setText(QStringLiteral("4000"));
        child<QLineEdit>(form, "Edit3")->setText(QStringLiteral("1536"));
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        // Still 1 from the failure above: the corrected calculation brings up no further box.
        QCOMPARE(m_box.count, 1);
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 6.144"));
    }

    void overflowLateKeepsTheEarlierLines()
    {
        TForm1 form(kPoint);
        // 1e308 still fits a double, so the first lines work out: 2048 / 1e308 * 2.54 is
        // 5.20192E-305. Doubling the dpi for the last line gives 2e308, which overflows. By then
        // Edit4 and Edit5 are written and Edit6 still has its starting text, so results are stored
        // line by line and not undone.
        child<QLineEdit>(form, "Edit1")->setText(QStringLiteral("1e308"));
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        QCOMPARE(m_box.count, 1);
        QCOMPARE(child<QLineEdit>(form, "Edit4")->text(), QStringLiteral("Размер печатаемого снимка: 0 см x 0 см"));
        QVERIFY(child<QLineEdit>(form, "Edit5")->text().startsWith(QStringLiteral("Точнее: 5.20192E-305 см")));
        QCOMPARE(child<QLineEdit>(form, "Edit6")->text(),
                 QStringLiteral("Размер снимка при dpi умноженном на 2 составит:"));
    }

    void errorBoxText()
    {
        QCOMPARE(velmora::ErrorBox::text(QStringLiteral("Ends with a stop.")),
                 QStringLiteral("Ends with a stop.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program."));
        // A full stop is added only when the message lacks one, as the pair of cases shows.
        QCOMPARE(velmora::ErrorBox::text(QStringLiteral("Division by zero")),
                 QStringLiteral("Division by zero.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program."));
    }

    void settingTheSameTextKeepsTheSelection()
    {
        TForm1 form(kPoint);
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        auto *edit4 = child<QLineEdit>(form, "Edit4");
        edit4->setSelection(0, 6);
        // QLineEdit::setText() drops the selection even when the new text equals the old. The
        // selection survives this second, identical calculation only if the unchanged text is left
        // alone.
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        QCOMPARE(edit4->selectedText(), QStringLiteral("Размер"));
    }

    void autoSelectOnFirstClickAndTab()
    {
        TForm1 form(kPoint);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *edit2 = child<QLineEdit>(form, "Edit2");
        QTest::mouseClick(edit2, Qt::LeftButton, {}, QPoint(5, 12));
        QCOMPARE(QApplication::focusWidget(), edit2);
        QCOMPARE(edit2->selectedText(), QStringLiteral("2048"));
        // A second click inside the focused field places the cursor as usual.
        QTest::mouseClick(edit2, Qt::LeftButton, {}, QPoint(5, 12));
        QVERIFY(!edit2->hasSelectedText());
        // Tab goes on to Edit3 and selects its whole text, so typing there replaces the old
        // number.
        QTest::keyClick(edit2, Qt::Key_Tab);
        QCOMPARE(child<QLineEdit>(form, "Edit3")->selectedText(), QStringLiteral("1536"));
    }

    void openDialogSettings()
    {
        TForm1 form(kPoint);
        QVERIFY(!form.OpenDialog1); // made at first use, not with the window
        int seen = 0;
        // The empty name answers with Cancel, so only the dialog is looked at and nothing is
        // loaded.
        loadThroughDialog(form, QString(), [&seen](QFileDialog &dialog) {
            ++seen;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Open existing file"));
            QCOMPARE(dialog.nameFilters(), QStringList{"All File Types(*.*)"});
            QCOMPARE(dialog.viewMode(), QFileDialog::Detail);
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
            QVERIFY(dialog.fileMode() != QFileDialog::ExistingFiles);
            QVERIFY(dialog.isSizeGripEnabled());
        });
        // Shows that the checks in the lambda ran; if it were not called, none of them could fail.
        QCOMPARE(seen, 1);
    }

    // "*.*" means every file, as where the pattern comes from: the photos without an extension,
    // which loading reads by their contents, are listed too, also after the type is chosen again.
    void openDialogListsEveryFile()
    {
        writePhoto("listed.png", QSize(4, 4));
        QFile bare(m_dir.filePath("noextension"));
        QVERIFY(bare.open(QIODevice::WriteOnly));
        bare.close();
        TForm1 form(kPoint);
        loadThroughDialog(form, QString(), [this](QFileDialog &dialog) {
            // The model and the named widgets belong to Qt's own file dialog. A native system
            // dialog would have none of them, and these lookups would return null.
            auto *model = dialog.findChild<QFileSystemModel *>();
            QVERIFY(model);
            dialog.setDirectory(m_dir.path());
            const auto listed = [this, model] {
                QStringList names;
                const QModelIndex folder = model->index(m_dir.path());
                for (int row = 0; row < model->rowCount(folder); ++row)
                    names << model->index(row, 0, folder).data().toString();
                return names;
            };
            // QFileSystemModel reads a folder in the background, so the rows appear only after the
            // event loop has run for a while.
            QTRY_VERIFY(listed().contains(QStringLiteral("listed.png")));
            QVERIFY(listed().contains(QStringLiteral("noextension")));
            auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QCOMPARE(types->currentText(), QStringLiteral("All File Types(*.*)"));
            // Choosing an entry from code does not send these two signals; only a user's pick
            // does. Both are sent by hand so that whatever listens to either one filters the list
            // again.
            emit types->activated(0); // the user picks the one type again
            emit types->textActivated(types->itemText(0));
            QCoreApplication::processEvents(); // the list is filtered again at its next sort
            QVERIFY(listed().contains(QStringLiteral("listed.png")));
            QVERIFY(listed().contains(QStringLiteral("noextension")));
        });
    }

    // Nothing Qt's readers say while a photo loads reaches standard error on its own (the
    // window's main() installs the same filter): a damaged XPM is the error box's one message.
    void loadingSaysNothingOnStandardError()
    {
        // A Qt message handler is a plain function pointer, so the lambda cannot capture anything.
        // A static variable can be used without a capture, but it outlives the test and so is
        // cleared first.
        static QStringList said;
        said.clear();
        // The recorder goes in before the filter, so it receives what the filter passes on. In the
        // other order it would replace the filter and record everything.
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { said << message; });
        velmora::InstallMessageFilter();
        QFile xpm(m_dir.filePath("damaged.xpm"));
        QVERIFY(xpm.open(QIODevice::WriteOnly));
        // The header promises 4 columns, 4 rows, 2 colours and 1 character per pixel, but only two
        // rows follow and the second has two pixels instead of four.
        xpm.write("/* XPM */\nstatic char *x[] = {\n\"4 4 2 1\",\n\"a c #ffffff\",\n\"b c #000000\",\n\"abab\",\n\"ab\"\n};\n");
        xpm.close();
        TForm1 form(kPoint);
        velmora::Guarded([&form, &xpm] { form.LoadPhotoFile(xpm.fileName()); })();
        QTRY_COMPARE(m_box.count, 1); // the load runs on a thread of its own
        // An ordinary warning has to come through. Without it an empty list could also mean that
        // the filter swallows every message.
        qWarning("after the load");
        // Takes out the filter and the recorder together, so later tests report through the
        // handler that was there before.
        qInstallMessageHandler(before);
        QVERIFY(!m_box.text.isEmpty());
        QCOMPARE(said, QStringList{QStringLiteral("after the load")});
    }

    void loadingAPhotoFillsThePixelFieldsOnly()
    {
        TForm1 form(kPoint);
        loadThroughDialog(form, writePhoto("landscape.png", QSize(2000, 1000)));
        QCOMPARE(m_box.count, 0);
        QCOMPARE(pixels(form), QStringLiteral("2000 x 1000"));
        // The width sets the scale: 152 / 2000 is 0.076, and 1000 rows become 76.
        QCOMPARE(shownPicture(form), QSize(152, 76));
        // The load changes the pixel fields but does not calculate; the megapixels follow only
        // after the click below, where 2000 x 1000 reads as a plain 2.
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 3.145728"));
        QCOMPARE(child<QLineEdit>(form, "Edit4")->text(), QStringLiteral("Размер печатаемого снимка:"));
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 2"));
    }

    void cancelChangesNothing()
    {
        TForm1 form(kPoint);
        loadThroughDialog(form, QString());
        QCOMPARE(pixels(form), QStringLiteral("2048 x 1536"));
        QCOMPARE(shownPicture(form), QSize(93, 93));

        // Cancelling later never reloads the last file, and the dialog opens in its folder.
        const QString first = writePhoto("first.png", QSize(300, 200));
        loadThroughDialog(form, first);
        // A value that no file has. Had Cancel loaded first.png again, the field would be back at
        // 300.
        child<QLineEdit>(form, "Edit2")->setText(QStringLiteral("1234"));
        QString folder;
        QStringList selected;
        loadThroughDialog(form, QString(), [&](QFileDialog &dialog) {
            // The temporary folder may be reached through a symbolic link, so both sides are
            // resolved before they are compared.
            folder = QDir(dialog.directory()).canonicalPath();
            selected = dialog.selectedFiles();
        });
        QCOMPARE(pixels(form), QStringLiteral("1234 x 200"));
        // A new dialog, yet it opens in the last file's folder with its name remembered.
        QCOMPARE(folder, QDir(m_dir.path()).canonicalPath());
        QCOMPARE(selected, QStringList{first});
        QCOMPARE(m_box.count, 0);
    }

    void failedLoadKeepsThePreviousPhoto()
    {
        TForm1 form(kPoint);
        loadThroughDialog(form, writePhoto("portrait.png", QSize(1536, 2048)));
        // Here the height sets the scale: 1536 * 150 / 2048 is 112.5, shown as 112.
        QCOMPARE(shownPicture(form), QSize(112, 150));
        QFile notes(m_dir.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a photo");
        notes.close();
        loadThroughDialog(form, notes.fileName());
        QCOMPARE(m_box.count, 1);
        QVERIFY(m_box.text.startsWith(QStringLiteral("Unknown picture extension.\n\n")));
        QCOMPARE(pixels(form), QStringLiteral("1536 x 2048"));
        QCOMPARE(shownPicture(form), QSize(112, 150));

        // The dialog's name is the confirmed choice, kept though its load failed: the next
        // dialog offers the failed file again, not the last photo that loaded.
        QStringList selected;
        const auto offered = [&selected](QFileDialog &dialog) { selected = dialog.selectedFiles(); };
        // One call does two jobs: the dialog is inspected first and should offer notes.txt, then
        // it is answered with a file that does not exist.
        loadThroughDialog(form, m_dir.filePath("missing.jpg"), offered);
        QCOMPARE(selected, QStringList{notes.fileName()});
        QCOMPARE(m_box.count, 2);
        QCOMPARE(m_box.text.section('\n', 0, 0), "Unable to open file \"" + m_dir.filePath("missing.jpg") + "\".");
        QCOMPARE(pixels(form), QStringLiteral("1536 x 2048"));
        // Cancelled, so the count stays at 2; the name offered is that of the missing file, since
        // it was the last one confirmed.
        loadThroughDialog(form, QString(), offered);
        QCOMPARE(selected, QStringList{m_dir.filePath("missing.jpg")});
        QCOMPARE(m_box.count, 2);
        // The wait cursor of the load is gone before the box asks, and after every load.
        QVERIFY(!m_box.waitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void droppingAPhotoLoadsIt()
    {
        TForm1 form(kPoint);
        // The events hold only a pointer to this data, so it has to live until both have been
        // sent.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(writePhoto("dropped.png", QSize(640, 480)))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(pixels(form), QStringLiteral("2048 x 1536")); // the drop returns before loading
        // The drop has only queued the load. Without this step isLoading() could still be false
        // because nothing had begun, and the wait below would end too early.
        QCoreApplication::processEvents();
        QTRY_VERIFY(!form.isLoading());
        QCOMPARE(pixels(form), QStringLiteral("640 x 480"));
        // 640 x 480 is scaled by 152 / 640, or 0.2375, which makes the height 114.
        QCOMPARE(shownPicture(form), QSize(152, 114));

        // Two files, or something that is not a file, are refused at the door.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile("/a.png"), QUrl::fromLocalFile("/b.png")});
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
        // Cleared before sending, so an accepted event could only be the form's own answer.
        refused.setAccepted(false);
        QApplication::sendEvent(&form, &refused);
        QVERIFY(!refused.isAccepted());
    }

    void localeChangeRereadsTheSeparators()
    {
        // The form is built with a point, so a comma afterwards shows that the event made it read
        // the locale again.
        qputenv("LC_ALL", "ru_RU.UTF-8");
        TForm1 form(kPoint);
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(&form, &change);
        // sendEvent() returns after the event has been handled, so the variable can change back at
        // once. Doing it before the checks means that a failing one does not leave the Russian
        // locale set.
        qputenv("LC_ALL", "C.UTF-8");
        QCOMPARE(form.separators().decimal, U',');
        // The new decimal mark is checked in the caption after a fresh calculation, which writes
        // Label6 again.
        QTest::mouseClick(child<QPushButton>(form, "Button1"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(form, "Label6")->text(), QStringLiteral("  Мегапиксели: 3,145728"));
    }
};

// Creates the application object that widgets need and runs the slots in the order they are
// declared. The .moc include after it is needed because a class with Q_OBJECT is defined in a
// source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
