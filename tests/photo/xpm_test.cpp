// The XPM reader: pictures made here as text, every box pixel checked against the colours the
// text names (or their block means when shrunk), C comments wherever C allows them, and the
// damaged files that fail with their one line.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "box_expectation.h"
#include "xpm/xpm_failures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

// One entry of the colour table. The expected value is written beside the text rather than worked
// out from it, so the reader's parsing is checked against an independent answer.
struct XpmColour {
    QByteArray keys; // what follows the pixel's characters: "c #FF8000", "s edge c None"
    QRgb rgba;       // what it stands for
};

// Pixel characters for colour `index`: `cpp` of them, with the ones C comments are made of.
QByteArray keyOf(int index, int cpp)
{
    // The 72 characters hold no quote, backslash or "!", so a key can neither end a quoted string
    // nor make an XPM2 line look like a comment.
    static const QByteArray kChars = " ./*+@#$%&abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray key;
    for (int i = 0; i < cpp; ++i, index /= int(kChars.size()))
        key += kChars[index % kChars.size()];
    return key;
}

// The rows below fill this by position, so the order of the first four fields matters. indices
// needs width * height entries, each a valid position in colours, and cpp must be large enough to
// give each colour its own key.
struct XpmPicture {
    QSize size;
    QList<XpmColour> colours;
    QList<int> indices; // row by row
    int cpp = 1;
    QByteArray beforeValues = "/* columns rows colours chars-per-pixel */\n";
    // Goes between two quoted rows, but not after the last one. With plainLines set it is the line
    // ending instead, so the default with its comma does not suit XPM2.
    QByteArray betweenRows = ",\n";
    bool plainLines = false; // XPM2: "! XPM2", then each string a line of its own, unquoted
};

// The same picture in XPM2's plain lines, a "!" comment line among them; lines end in `end`.
QByteArray xpm2Of(const XpmPicture &p, const QByteArray &end)
{
    QByteArray text = "! XPM2" + end + QByteArray::number(p.size.width()) + ' ' + QByteArray::number(p.size.height()) + ' '
                      + QByteArray::number(p.colours.size()) + ' ' + QByteArray::number(p.cpp) + end;
    for (qsizetype i = 0; i < p.colours.size(); ++i)
        text += keyOf(int(i), p.cpp) + ' ' + p.colours[i].keys + end;
    text += "! the pixels" + end;
    for (int y = 0; y < p.size.height(); ++y) {
        for (int x = 0; x < p.size.width(); ++x)
            text += keyOf(p.indices[y * p.size.width() + x], p.cpp);
        text += end;
    }
    return text;
}

QByteArray xpmOf(const XpmPicture &p)
{
    // beforeValues is not used on this path; only betweenRows carries over, as the end of each
    // line.
    if (p.plainLines)
        return xpm2Of(p, p.betweenRows);
    QByteArray text = "/* XPM */\nstatic char *picture[] = {\n" + p.beforeValues;
    text += '"' + QByteArray::number(p.size.width()) + ' ' + QByteArray::number(p.size.height()) + ' '
            + QByteArray::number(p.colours.size()) + ' ' + QByteArray::number(p.cpp) + "\",\n";
    for (qsizetype i = 0; i < p.colours.size(); ++i)
        text += '"' + keyOf(int(i), p.cpp) + ' ' + p.colours[i].keys + "\",\n";
    text += "/* pixels */\n";
    for (int y = 0; y < p.size.height(); ++y) {
        text += '"';
        for (int x = 0; x < p.size.width(); ++x)
            text += keyOf(p.indices[y * p.size.width() + x], p.cpp);
        // Text ending in a "//" comment needs its own newline in betweenRows, or the next row
        // would become part of that comment.
        text += '"' + (y + 1 < p.size.height() ? p.betweenRows : QByteArray("\n"));
    }
    return text + "};\n";
}

QImage fullPicture(const XpmPicture &p)
{
    // The format has to keep alpha: None is stored as 0, fully transparent black, and must still
    // differ from opaque black when the box is compared.
    QImage full(p.size, QImage::Format_ARGB32);
    for (int y = 0; y < p.size.height(); ++y) {
        for (int x = 0; x < p.size.width(); ++x)
            full.setPixel(x, y, p.colours[p.indices[y * p.size.width() + x]].rgba);
    }
    return full;
}

QList<int> pattern(QSize size, int colours)
{
    QList<int> indices;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            indices += (x / 2 + y * y / 3 + (x * y) % 5) % colours;
    }
    return indices;
}

QList<XpmColour> ramp(int count)
{
    QList<XpmColour> colours;
    for (int i = 0; i < count; ++i) {
        // The multipliers are odd, so the first 256 colours all differ; from 256 on they repeat,
        // and a table of 300 has different keys that share a colour. Entry 1 is (37, 131, 242).
        const QRgb c = qRgb((i * 37) % 256, (i * 91 + 40) % 256, 255 - (i * 13) % 256);
        colours += XpmColour{"c " + QColor(c).name().toLatin1(), c};
    }
    return colours;
}

// Channels of one, three or four hex digits are scaled to 8 bits and rounded, not cut: 00D6 is
// 214, and 214 / 257 is 0.83, so green becomes 1. "c" wins over "m", the name after "s" is no
// colour, and "g4" or "m" serves where "c" is absent. Plain green and gray have X11's values, 255
// and 190, not those of CSS.
const QList<XpmColour> kWritten = {
    {"c #F80", qRgb(0xFF, 0x88, 0x00)},
    {"c #12aB9c", qRgb(0x12, 0xAB, 0x9C)},
    {"c #123456789", qRgb(0x12, 0x45, 0x78)},
    {"c #E5CF00D61A30", qRgb(0xE5, 0x01, 0x1A)},
    {"c red", qRgb(255, 0, 0)},
    {"c Light Grey", qRgb(211, 211, 211)},
    {"m white c navy blue", qRgb(0, 0, 128)},
    {"c gray50", qRgb(127, 127, 127)},
    {"s edge c GREY100", qRgb(255, 255, 255)},
    {"g4 gray", qRgb(190, 190, 190)},
    {"m black", qRgb(0, 0, 0)},
    {"c green", qRgb(0, 255, 0)},
};

// X11's colour names, as hand-made and X11-era files write them, first and last of the list too.
const QList<XpmColour> kX11Names = {
    {"c Dark Slate Gray", qRgb(47, 79, 79)}, {"c LightGoldenrod", qRgb(238, 221, 130)},
    {"c peru", qRgb(205, 133, 63)},          {"c MediumPurple", qRgb(147, 112, 219)},
    {"c DarkOliveGreen3", qRgb(162, 205, 90)}, {"c alice blue", qRgb(240, 248, 255)},
    {"c YellowGreen", qRgb(154, 205, 50)},   {"c LightSteelBlue4", qRgb(110, 123, 139)},
    {"c silver", qRgb(192, 192, 192)},       {"c DarkSlateGrey", qRgb(47, 79, 79)},
};

} // namespace

// Lets the picture travel through a QTest data column. The macro specialises a Qt template, so it
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(XpmPicture)

class XpmTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    // When this fails QTest runs none of the tests, which all write their files into this
    // directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void picturesAreTheirColours_data()
    {
        QTest::addColumn<XpmPicture>("picture");
        const QSize small(12, 9);
        QTest::newRow("every way of writing a colour") << XpmPicture{small, kWritten, pattern(small, 12)};
        QList<XpmColour> withNone = kWritten.mid(0, 3) + QList<XpmColour>{{"c None", 0u}};
        QTest::newRow("X11 colour names") << XpmPicture{small, kX11Names, pattern(small, 10)};
        QTest::newRow("None is transparent") << XpmPicture{small, withNone, pattern(small, 4)};
        QTest::newRow("two characters a pixel, comment marks among them") << XpmPicture{QSize(30, 20), ramp(300), pattern(QSize(30, 20), 300), 2};
        QTest::newRow("three characters a pixel") << XpmPicture{QSize(17, 5), ramp(40), pattern(QSize(17, 5), 40), 3};
        XpmPicture commented{small, kWritten, pattern(small, 12)};
        // Were either quoted text taken for the values line, the picture would come out 99 x 99 or
        // 1 x 1 instead of 12 x 9.
        commented.beforeValues = "/* \"99 99 99 1\", a values line in a comment, is none */\n// \"1 1 1 1\"\n";
        commented.betweenRows = ", /* \"a quoted string\" */ // \"and another\"\n";
        QTest::newRow("strings in comments are no strings") << commented;
        XpmPicture longComment{small, kWritten, pattern(small, 12)};
        longComment.beforeValues = "/*" + QByteArray(3 << 20, '*') + " a long comment */\n";
        QTest::newRow("after a 3 MiB comment") << longComment;
        XpmPicture plain{QSize(30, 20), ramp(300), pattern(QSize(30, 20), 300), 2};
        plain.plainLines = true;
        plain.betweenRows = "\n";
        QTest::newRow("XPM2, plain lines") << plain;
        XpmPicture plainCrLf{small, kWritten.mid(0, 3) + QList<XpmColour>{{"c None", 0u}}, pattern(small, 4)};
        plainCrLf.plainLines = true;
        plainCrLf.betweenRows = "\r\n";
        QTest::newRow("XPM2, lines ending CR LF, None") << plainCrLf;
        // Shrunk to the box, an area average of the full colours: smooth, not a dithered palette.
        const QSize large(304, 300);
        // 304 x 300 is exactly twice the 152 x 150 box, so each box pixel stands for a block of 2
        // x 2 picture pixels.
        QTest::newRow("shrunk, 64 colours") << XpmPicture{large, ramp(64), pattern(large, 64)};
        QTest::newRow("shrunk, with None") << XpmPicture{large, ramp(15) + QList<XpmColour>{{"c None", 0u}}, pattern(large, 16)};
    }

    void picturesAreTheirColours()
    {
        QFETCH(XpmPicture, picture);
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("picture.xpm", xpmOf(picture)));
        // The size reported is that of the file, even where the picture itself has been shrunk to
        // the box.
        QCOMPARE(photo.pixelSize, picture.size);
        // An alpha channel is expected exactly when the colour table holds a transparent entry, so
        // opaque pictures must come back without one.
        const bool transparent = std::any_of(picture.colours.begin(), picture.colours.end(),
                                             [](const XpmColour &c) { return qAlpha(c.rgba) == 0; });
        QCOMPARE(photo.picture.hasAlphaChannel(), transparent);
        const QString difference = firstDifference(photo.picture, expectedBox(fullPicture(picture), velmora::FitIntoBox(picture.size)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // An XPM as ImageMagick writes it (16-bit hex colours, two characters a pixel): the box is
    // the block means of what ImageMagick itself decodes from it.
    void writtenByImageMagick()
    {
        const QString xpm = m_dir.convert("plasma.xpm", {"-size", "304x300", "plasma:", "-colors", "400"});
        // Decodes the XPM just written instead of making the plasma again: plasma is random, and
        // reducing it to 400 colours changes its pixels too.
        const QString decoded = m_dir.convert("plasma.ppm", {xpm});
        const velmora::LoadedPhoto photo = LoadPhoto(xpm);
        QCOMPARE(photo.pixelSize, QSize(304, 300));
        const QString difference = firstDifference(photo.picture, expectedBox(QImage(decoded), QSize(152, 150)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // An empty message marks a file that must load. Rows and colours are counted from 1 in the
    // messages: with "ab" as the third row, the failure names row 3.
    void damagedFilesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // A complete start for a picture 4 wide and 3 high, with "a" white and "b" black; the
        // cases append only the rows.
        const QByteArray head = "/* XPM */\nstatic char *x[] = {\n\"4 3 2 1\",\n\"a c #ffffff\",\n\"b c #000000\",\n";
        QTest::newRow("\"\" rows") << head + "\"\",\n\"\",\n\"\"\n};\n" << named(xpm::kShortRow, {"1"});
        QTest::newRow("a short row") << head + "\"abab\",\n\"abab\",\n\"ab\"\n};\n" << named(xpm::kShortRow, {"3"});
        QTest::newRow("rows missing") << head + "\"abab\"\n};\n" << named(xpm::kRowMissing, {"2"});
        QTest::newRow("a pixel of no colour") << head + "\"abab\",\n\"abcb\",\n\"abab\"\n};\n" << named(xpm::kNoSuchColour, {"2"});
        QTest::newRow("longer rows are read") << head + "\"ababab\",\n\"abab\",\n\"abab \"\n};\n" << QString();
        const QByteArray rows = "\"abab\",\n\"abab\",\n\"abab\"\n};\n";
        const QByteArray one = "/* XPM */\nstatic char *x[] = {\n\"4 3 2 1\",\n\"a c #ffffff\",\n";
        QTest::newRow("a colour of five digits") << one + "\"b c #12345\",\n" + rows << named(xpm::kBadColour, {"#12345"});
        QTest::newRow("an unknown colour name") << one + "\"b c sort of teal\",\n" + rows << named(xpm::kBadColour, {"sort of teal"});
        QTest::newRow("a colour line of no colour") << one + "\"b\",\n" + rows << named(xpm::kColourLine, {"2"});
        // One more than the longest key accepted: keysOfOneSlotLoad() loads a picture with eight.
        QTest::newRow("nine characters a pixel") << QByteArray("/* XPM */\n\"1 1 1 9\",\n\"abcdefghi c red\",\n\"abcdefghi\"\n")
                                                 << named(xpm::kCharsPerPixel);
        // The open comment swallows all the strings after it, and the file ends before the search
        // limit, so the failure is missing values and not too much between strings.
        QTest::newRow("a comment never closed") << "/* XPM */\n/* \"4 3 2 1\",\n" + rows << named(xpm::kNoValues);
        QTest::newRow("values after 5 MiB of comment")
            << "/* XPM */\n/*" + QByteArray(5 << 20, ' ') + "*/\n\"1 1 1 1\",\n\"a c red\",\n\"a\"\n"
            << named(xpm::kTooMuchBetween, {"4"});
        // The limit holds between later strings as well, not just before the values line, and
        // blanks count towards it as comments do.
        QTest::newRow("a row after 5 MiB of blanks") << head + "\"abab\"," + QByteArray(5 << 20, '\n') + rows
                                                     << named(xpm::kTooMuchBetween, {"4"});
    }

    void damagedFilesFail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString failure;
        // Standard error is captured around the load, since a failure has to arrive as the one
        // message and print nothing besides.
        const QByteArray said = standardErrorOf([&] { failure = failureOf(m_dir.write("damaged.xpm", bytes)); });
        QCOMPARE(failure, message);
        QCOMPARE(said, QByteArray());
    }

    // A million colours of 8 characters, the keys chosen to fall in one run of slots of a fixed
    // multiplicative hash (the key times 2^64 / golden ratio): they load as any million colours.
    void keysOfOneSlotLoad()
    {
        // Multiplying a key t * inverse by the hash constant gives back t, a small number whose
        // high bits are all zero, so a table that picks slots by those bits puts all the keys
        // together. Probing one by one would then cost about 2^39 steps for 2^20 keys.
        const quint64 inverse = 0xF1DE83E19937733Dull; // of 0x9E3779B97F4A7C15 modulo 2^64
        const int count = 1 << 20;
        QByteArray text = "/* XPM */\n\"2 1 " + QByteArray::number(count) + " 8\",\n";
        QByteArray first, last;
        for (quint64 t = 0, made = 0; made < quint64(count); ++t) {
            const quint64 key = t * inverse;
            QByteArray chars = be32(quint32(key >> 32)) + be32(quint32(key));
            // A quote would end the string early and a backslash could start an escape, so such
            // keys are passed over. `made` counts only the keys used, while t runs on; the inverse
            // is odd, so no key comes twice.
            if (chars.contains('"') || chars.contains('\\'))
                continue;
            text += '"' + chars + (made == 0 ? " c #102030\",\n" : " c #405060\",\n");
            (made == 0 ? first : last) = chars;
            ++made;
        }
        // The single row is the first key followed by the last one made, so the two pixels look up
        // both ends of the crowded run.
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("slots.xpm", text + '"' + first + last + "\"\n"));
        QCOMPARE(photo.pixelSize, QSize(2, 1));
        QCOMPARE(photo.picture.pixelColor(0, 0), QColor(0x10, 0x20, 0x30));
        QCOMPARE(photo.picture.pixelColor(1, 0), QColor(0x40, 0x50, 0x60));
    }

    // 8 GiB of zeros (a sparse file): the search for a first string gives up after its limit.
    void gigabytesOfNothingFailAtOnce()
    {
        QFile file(m_dir.filePath("zeros.xpm"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The shift is done in 64 bits because 8 << 30 does not fit an int. Resizing extends the
        // file without writing its zeros.
        QVERIFY(file.resize(qint64(8) << 30));
        file.close();
        // The message must be the one for the limit, not the one for missing values, which would
        // mean that the search had read through to the end of the file.
        QCOMPARE(failureOf(file.fileName()), named(xpm::kTooMuchBetween, {"4"}));
    }
};

// The .moc file is included after this because the class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
QTEST_MAIN(XpmTest)
#include "xpm_test.moc"
