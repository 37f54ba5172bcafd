// The streamed PNM reader: every kind P1 to P6 at 8 and 16 bits against the samples it was made
// from, plain P1 with its digits run together, header comments, and the damaged and hostile files
// that must fail at once.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/failure.h"
#include "pnm/pnm_failures.h"

#include <QImage>
#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

// Makes PNM files in memory together with the picture a right decode gives, then checks what
// LoadPhoto returns for them. For a Kind, sampleOf computes each sample from its position, and
// pnmFile puts that one value both into the file bytes and, scaled to 8 bits, into the expected
// image. compare holds the loaded picture against that image, exactly or at a few points. Files
// that must fail are checked by their message alone, through failureOf. initTestCase sets up the
// readers before the first load.
struct Kind {
    int number = 6;     // P1 .. P6
    int maxValue = 255; // ignored by P1 and P4
    bool runTogether = false;

    bool bits() const { return number == 1 || number == 4; }
    bool colour() const { return number == 3 || number == 6; }
    bool plain() const { return number <= 3; }
};

// Small pictures vary from sample to sample over the whole range; large ones are flat blocks.
int sampleOf(const Kind &kind, int x, int y, int c, bool blocks)
{
    // Large pictures get a chequerboard of 100-pixel squares: at (250, 130) the sum is 2 + 1, so
    // the sample is 1, which pnmFile counts as black.
    if (kind.bits())
        return blocks ? (x / 100 + y / 100) % 2 : (x + y * y) % 3 == 0;
    // The remainder keeps samples within 0 to maxValue, both ends included. Before it, a 29 x 17
    // picture reaches at most 28 * 7919 + 16 * 104729 + 100 = 1897496, which an int holds.
    const int v = blocks ? (x / 100 * 97 + y / 100 * 31 + c * 60) : (x * 7919 + y * 104729 + c * 50);
    return v % (kind.maxValue + 1);
}

struct Fixture {
    QByteArray bytes;
    QImage expected; // what a full decode gives, at 8 bits a channel
};

Fixture pnmFile(const Kind &kind, int width, int height)
{
    // Pictures wider than 152 are shrunk on loading, where fine noise would average out; flat
    // blocks keep colours that can be checked at single points.
    const bool blocks = width > 152;
    Fixture f;
    f.bytes = "P" + QByteArray::number(kind.number) + "\n# made for a test\n" + QByteArray::number(width) + " "
              + QByteArray::number(height) + "\n";
    // P1 and P4 have no maximum in their header, so a number here would be read as pixels. In a
    // binary kind the final newline is the one blank before the samples.
    if (!kind.bits())
        f.bytes += "# the maximum value\n" + QByteArray::number(kind.maxValue) + "\n";
    f.expected = QImage(width, height, QImage::Format_RGB32);
    const int channels = kind.colour() ? 3 : 1;
    for (int y = 0; y < height; ++y) {
        // A P4 row starts on a fresh byte: 29 pixels take (29 + 7) / 8 = 4 bytes, and the last
        // three bits stay 0.
        QByteArray packedBits(qsizetype((width + 7) / 8), '\0');
        for (int x = 0; x < width; ++x) {
            int eight[3] = {};
            for (int c = 0; c < channels; ++c) {
                const int v = sampleOf(kind, x, y, c, blocks);
                // Adding half the maximum rounds to the nearest value: 500 of 1000 gives (127500 +
                // 500) / 1000 = 128. A bit is turned round, 1 being black.
                eight[c] = kind.bits() ? (v ? 0 : 255) : (v * 255 + kind.maxValue / 2) / kind.maxValue;
                // Bits are sorted out first, as maxValue does not apply to them. The leftmost
                // pixel is the top bit, so x = 10 sets 0x20 in byte 1. Binary samples above a
                // maximum of 255 take two bytes, high byte first: 1000 is stored as 3, 232.
                if (kind.bits() && kind.plain())
                    f.bytes += (v ? "1" : "0") + QByteArray(kind.runTogether ? "" : " ");
                else if (kind.bits())
                    packedBits[x / 8] = char(packedBits[x / 8] | (v ? 0x80 >> (x % 8) : 0));
                else if (kind.plain())
                    f.bytes += QByteArray::number(v) + ' ';
                else if (kind.maxValue > 255)
                    f.bytes += char(v >> 8), f.bytes += char(v);
                else
                    f.bytes += char(v);
            }
            f.expected.setPixel(x, y, channels == 3 ? qRgb(eight[0], eight[1], eight[2]) : qRgb(eight[0], eight[0], eight[0]));
        }
        if (kind.number == 4)
            f.bytes += packedBits;
        if (kind.plain())
            f.bytes += '\n';
    }
    return f;
}

} // namespace

class PnmTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    // Small pictures pixel for pixel; large ones, sampled, at points inside the blocks.
    static void compare(const velmora::LoadedPhoto &photo, const QImage &expected)
    {
        QCOMPARE(photo.pixelSize, expected.size());
        const QSize fit = velmora::FitIntoBox(expected.size());
        QCOMPARE(photo.picture.size(), fit);
        const QImage ours = photo.picture.convertToFormat(QImage::Format_RGB32);
        // If the fit leaves the size alone, nothing was resampled and each pixel must match
        // exactly.
        if (fit == expected.size()) {
            for (int y = 0; y < fit.height(); ++y)
                for (int x = 0; x < fit.width(); ++x)
                    QCOMPARE(ours.pixel(x, y), expected.pixel(x, y));
            return;
        }
        const QImage theirs = expected.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // 1200 x 900 fits as 152 x 114, about 7.9 source pixels to one, so a block is some 12 box
        // pixels wide. The first point falls near source (158, 158), well away from the block's
        // edges.
        const QList<QPoint> points{QPoint(20, 20), QPoint(fit.width() - 20, 30), QPoint(40, fit.height() - 20)};
        const QString mismatch = mismatchAt(ours, theirs, points, 11); // each channel within 11
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    // Qt Test calls this first, then everyKind once for each row. In the binary kinds 255 and 15
    // take one byte a sample, 65535 and 1000 take two; 15 and 1000 also need stretching from a
    // range that does not fill its bytes.
    void everyKind_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<bool>("runTogether");
        QTest::newRow("P1") << 1 << 1 << false;
        QTest::newRow("P1 digits run together") << 1 << 1 << true;
        QTest::newRow("P4") << 4 << 1 << false;
        for (int number : {2, 3, 5, 6}) {
            for (int maxValue : {255, 65535, 1000, 15}) {
                QTest::newRow(qPrintable(QString("P%1 to %2").arg(number).arg(maxValue))) << number << maxValue << false;
            }
        }
    }

    void everyKind()
    {
        QFETCH(int, number);
        QFETCH(int, maxValue);
        QFETCH(bool, runTogether);
        const Kind kind{number, maxValue, runTogether};
        for (QSize size : {QSize(29, 17), QSize(1200, 900)}) {
            const Fixture f = pnmFile(kind, size.width(), size.height());
            for (const char *name : {"picture.ppm", "picture.pbm", "picture"}) // any of the names, or none
                compare(LoadPhoto(m_dir.write(name, f.bytes)), f.expected);
        }
    }

    // Blanks are optional in plain P1: each pixel is one digit, and lines may break anywhere.
    void plainBitsWithoutBlanks()
    {
        // The first row is split into 0110 and 100, so a line break must not end a row, and the
        // last digit is followed by the end of the file, not by a blank.
        const QByteArray bytes("P1\n# a 7 x 3 mark\n7 3\n0110\n100\n1111111\n0000000");
        for (const char *name : {"mark.pbm", "mark"}) {
            const QImage picture = LoadPhoto(m_dir.write(name, bytes)).picture.convertToFormat(QImage::Format_Grayscale8);
            QCOMPARE(picture.size(), QSize(7, 3));
            const char *rows[] = {"0110100", "1111111", "0000000"};
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                    QCOMPARE(picture.pixelColor(x, y).value(), rows[y][x] == '1' ? 0 : 255);
        }
    }

    void sampleAboveTheMaximumCountsAsTheMaximum()
    {
        // With a maximum of 100 the sample 100 is already white; 250 has to be held to the same
        // 255.
        const QImage picture = LoadPhoto(m_dir.write("over.pgm", "P2 2 1 100 100 250\n")).picture;
        QCOMPARE(picture.pixelColor(0, 0).value(), 255);
        QCOMPARE(picture.pixelColor(1, 0).value(), 255);
    }

    void damagedFilesFailAtOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray p6 = pnmFile({6, 255, false}, 64, 48).bytes;
        const QByteArray p3 = pnmFile({3, 65535, false}, 64, 48).bytes;
        QTest::newRow("binary cut short") << p6.left(p6.size() - 10) << named(pnm::kCutShort);
        QTest::newRow("plain cut short") << p3.left(p3.size() / 2) << named(pnm::kCutShort);
        QTest::newRow("maximum 0") << QByteArray("P5 4 4 0\n") + QByteArray(16, '\0') << named(pnm::kMaxValue);
        QTest::newRow("maximum 65536") << QByteArray("P2 1 1 65536\n5\n") << named(pnm::kMaxValue);
        QTest::newRow("100000 x 100000") << QByteArray("P5 100000 100000 255\n\1\2\3")
                                         << tooLarge(100000, 100000);
        // 900 million pixels are within the size bound, so the message must be about the data: 5.4
        // GB claimed, three bytes there.
        QTest::newRow("30000 x 30000 binary") << QByteArray("P6 30000 30000 65535\n\1\2\3") << named(pnm::kCutShort);
        QTest::newRow("30000 x 30000 plain") << QByteArray("P1 30000 30000\n0101") << named(pnm::kCutShort);
        QTest::newRow("a digit that is no bit") << QByteArray("P1 2 2 0120") << named(pnm::kDamaged);
        QTest::newRow("letters for samples") << QByteArray("P2 2 1 255 12 ab") << named(pnm::kDamaged);
        QTest::newRow("no height") << QByteArray("P5 12 ") << named(pnm::kHeaderDamaged);
        QTest::newRow("no pixels") << QByteArray("P5 0 12 255\n") << named(velmora::photo::kNoPixels);
        // The size bound's edges: 1000 megapixels pass it (and the data is then missing), one more does not.
        QTest::newRow("exactly 1000 megapixels") << QByteArray("P5 40000 25000 255\n\1") << named(pnm::kCutShort);
        // 683527 * 1463 is 1000000001 with both sides under a million, so the pixel count alone
        // refuses it.
        QTest::newRow("one pixel more") << QByteArray("P5 683527 1463 255\n\1") << tooLarge(683527, 1463);
        QTest::newRow("a side of a million") << QByteArray("P5 1000000 1 255\n\1") << named(pnm::kCutShort);
        // Barely a million pixels: here the limit on a single side applies.
        QTest::newRow("a side past a million") << QByteArray("P5 1000001 1 255\n\1") << tooLarge(1000001, 1);
        // A size past what 64 bits hold is named as the file writes it.
        QTest::newRow("a width of 20 digits") << QByteArray("P5 99999999999999999999 4 255\n")
                                            << named(velmora::photo::kTooLarge, {"99999999999999999999", "4", "1000"});
        QTest::newRow("a width of 41 digits") << "P5 " + QByteArray(41, '7') + " 4 255\n" << named(pnm::kHeaderDamaged);
        QTest::newRow("not a PNM file") << QByteArray("P7 2 2 255\n") << named(pnm::kNotPnm);
        QTest::newRow("a GIF") << QByteArray("GIF89a\1\0\1\0\0\0\0;") << named(pnm::kNotPnm);
    }

    void damagedFilesFailAtOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_dir.write("damaged.ppm", bytes)), message);
    }

    // A comment or a run of blanks of gigabytes (a sparse file) fails at once, unread.
    void endlessCommentsFailAtOnce_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("in the header") << QByteArray("P5\n# ");
        QTest::newRow("between plain samples") << QByteArray("P2 2 2 255\n1 2 #");
        QTest::newRow("blanks after the width") << QByteArray("P5 16\n");
    }

    void endlessCommentsFailAtOnce()
    {
        QFETCH(QByteArray, start);
        const QString path = m_dir.write("endless.pgm", start);
        QFile file(path);
        // The filler has to carry on what the start opened: x extends a comment that no newline
        // has ended, a space extends the blanks after the width.
        const QByteArray blanks(1 << 20, start.endsWith('\n') ? ' ' : 'x');
        QVERIFY(file.open(QIODevice::Append));
        for (int i = 0; i < 5; ++i) // 5 MiB written, then 8 GiB of zeros the file system keeps sparse
            QCOMPARE(file.write(blanks), blanks.size());
        QVERIFY(file.resize(qint64(8) << 30));
        file.close();
        QCOMPARE(failureOf(path), named(pnm::kBlanksTooLong, {"4"}));
    }

    // Thin lines every 7 rows of a bilevel scan show in every box row alike: no bands.
    void lineArtHasNoBands()
    {
        const int width = 7000, height = 5000;
        QByteArray bytes = "P4 " + QByteArray::number(width) + " " + QByteArray::number(height) + "\n";
        const qsizetype rowBytes = (width + 7) / 8;
        for (int y = 0; y < height; ++y)
            bytes += QByteArray(rowBytes, y % 7 == 3 ? '\xff' : '\0');
        const QImage picture = LoadPhoto(m_dir.write("lines.pbm", bytes)).picture.convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(picture.size(), QSize(152, 108));
        double total = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const int value = picture.constScanLine(y)[76];
            total += value;
            // 5000 rows shrink to 108, so a box row covers about 46.3 of them and holds six or
            // seven black lines. One line more or less shifts its grey by 255 / 46.3, about 5.5,
            // which the limit of 7 allows; picking single rows would give jumps of 255.
            if (y > 0)
                QVERIFY2(std::abs(value - picture.constScanLine(y - 1)[76]) <= 7, qPrintable(QString::number(y)));
        }
        // One row in seven is black: the box is 6/7 white on average.
        QCOMPARE(qRound(total / picture.height()), qRound(255.0 * 6 / 7));
    }
};

QTEST_GUILESS_MAIN(PnmTest)
#include "pnm_test.moc"
