// The PNG reader against a faithful decode, for every colour type, bit depth, row filter and
// interlacing; the passes an interlaced file is drawn from; and its colours made sRGB. The PNGs
// are made here byte by byte, so every kind exists. Built twice: with the inflater the build
// chose and with zlib's (png_zlib), each checking that it runs the one it names.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "png_fixtures.h"
#include "core/colour.h"
#include "png/png_inflate.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;
using namespace png_fixtures;

class PngTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    QString grayPattern(const QString &name, QSize size, int depth, bool interlaced, int colourType = 0)
    {
        // Black where a pixel is in the first Adam7 pass (every 8th column of every 8th row), else white.
        QByteArray rows;
        for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
            static const int sx[7] = {0, 4, 0, 2, 0, 1, 0}, sy[7] = {0, 0, 4, 0, 2, 0, 1};
            static const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
            for (int y = interlaced ? sy[pass] : 0; y < size.height(); y += interlaced ? dy[pass] : 1) {
                QByteArray row(1, '\0');
                int bits = 0, held = 0;
                for (int x = interlaced ? sx[pass] : 0; x < size.width(); x += interlaced ? dx[pass] : 1) {
                    const bool black = x % 8 == 0 && y % 8 == 0;
                    bits = bits << depth | (black ? 0 : (1 << depth) - 1), held += depth;
                    if (held == 8)
                        row += char(bits), bits = 0, held = 0;
                }
                if (held > 0)
                    row += char(bits << (8 - held));
                rows += row;
            }
        }
        QList<QByteArray> chunks;
        if (colourType == 3)
            chunks << pngChunk("PLTE", QByteArray(3, '\0') + QByteArray(3, '\xFF'));
        chunks << pngChunk("IDAT", zlibOf(rows));
        return m_dir.write(name, pngFile(ihdr(quint32(size.width()), quint32(size.height()), depth, colourType, interlaced), chunks));
    }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void theInflaterIsTheOneNamed() { QCOMPARE(QString(velmora::photo::png::InflaterName()), QString(VELMORA_EXPECTED_INFLATER)); }

    void everyKindAgreesWithAFullDecode_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("transparency");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QSize>("size");
        const Kind kinds[] = {{0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false},
                              {0, 8, true},  {0, 16, true}, {0, 2, true},  {2, 8, false}, {2, 16, false},
                              {2, 8, true},  {2, 16, true}, {3, 1, false}, {3, 2, false}, {3, 4, false},
                              {3, 8, false}, {3, 8, true},  {3, 2, true},  {4, 8, false}, {4, 16, false},
                              {6, 8, false}, {6, 16, false}};
        // Plain: small (its data in chunks of 997 bytes), and large enough to be inflated on a
        // second thread. Interlaced: the first pass alone is enough; passes 1-3 are; under the box.
        const QSize sizes[] = {QSize(300, 200), QSize(1200, 900), QSize(1300, 1000), QSize(700, 500), QSize(100, 61)};
        for (const Kind &kind : kinds) {
            for (const QSize &size : sizes) {
                const bool interlaced = size.width() != 300 && size.width() != 1200;
                const QByteArray name = QByteArray::number(kind.colourType) + "/" + QByteArray::number(kind.depth)
                                        + (kind.transparency ? " tRNS" : "") + (interlaced ? " Adam7 " : " ")
                                        + QByteArray::number(size.width());
                QTest::newRow(name) << kind.colourType << kind.depth << kind.transparency << interlaced << size;
            }
        }
    }

    void everyKindAgreesWithAFullDecode()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, transparency);
        QFETCH(bool, interlaced);
        QFETCH(QSize, size);
        const Kind kind{colourType, depth, transparency};
        const int idatBytes = size.width() == 300 ? 997 : 1 << 30;
        const QString path = m_dir.write("kind.png", makePng(kind, size, interlaced, {}, idatBytes));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        const QSize fit = velmora::FitIntoBox(size);
        QCOMPARE(photo.picture.size(), fit);
        // Every pass for line art and palettes, else the fewest passes that cover the box.
        using velmora::photo::png::Adam7Grid;
        const Adam7Grid all{6, 1, 1, size};
        const Adam7Grid grid = !interlaced || depth == 1 || colourType == 3 ? all : velmora::photo::png::GridFor(size, fit);
        // 16-bit samples: ours keep the high byte, the reference rounds (and weights colour by the
        // alpha so rounded).
        const int tolerance = depth == 16 ? 2 : 0;
        const bool byImageMagick = depth == 16 && transparency;
        const int difference = largestDifference(photo.picture, referenceBox(path, fit, grid, byImageMagick));
        QVERIFY2(difference <= tolerance, qPrintable(QString("differs by %1").arg(difference)));
    }

    // Black in the first pass, white in the others: the box shows which passes it was drawn from.
    void interlacedPassesTheBoxIsDrawnFrom_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("gray");
        // 1216 x 1200: the first pass is 152 x 150, the box's size, so an 8-bit picture is that pass.
        QTest::newRow("8-bit gray: the first pass") << 0 << 8 << true << 0;
        // Line art and palettes from every pass: one pixel in 64 black, (63 x 255) / 64 -> 251.
        QTest::newRow("1-bit gray: every pass") << 0 << 1 << true << 251;
        QTest::newRow("1-bit palette: every pass") << 3 << 1 << true << 251;
        QTest::newRow("8-bit gray, not interlaced") << 0 << 8 << false << 251;
    }

    void interlacedPassesTheBoxIsDrawnFrom()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        QFETCH(int, gray);
        const velmora::LoadedPhoto photo = LoadPhoto(grayPattern("passes.png", QSize(1216, 1200), depth, interlaced, colourType));
        QCOMPARE(photo.picture.size(), QSize(152, 150));
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 152; ++x) {
                if (qGray(photo.picture.pixel(x, y)) != gray)
                    QFAIL(qPrintable(QString("(%1, %2): %3").arg(x).arg(y).arg(qGray(photo.picture.pixel(x, y)))));
            }
        }
    }

    // A scan of thin black lines on white, 1-bit: every row has the same share of black.
    void lineArtKeepsItsTone()
    {
        const QSize size(4000, 3000);
        QByteArray raw;
        for (int y = 0; y < size.height(); ++y) {
            QByteArray row(1 + size.width() / 8, char(0xFF));
            row[0] = 0;
            for (int x = 0; x < size.width(); ++x) {
                if (x % 10 == 0 || (x + y) % 10 == 0)
                    row[1 + x / 8] = char(quint8(row[1 + x / 8]) & ~(0x80 >> (x % 8)));
            }
            raw += row;
        }
        const QString path = m_dir.write("lineart.png", pngFile(ihdr(4000, 3000, 1, 0), {pngChunk("IDAT", zlibOf(raw))}));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.size(), QSize(152, 114));
        QCOMPARE(largestDifference(photo.picture, referenceBox(path, QSize(152, 114), {6, 1, 1, size})), 0);
        // White with a fifth of the pixels black: the box is a light gray, neither white nor black.
        const int gray = qGray(photo.picture.pixel(70, 50));
        QVERIFY2(gray > 190 && gray < 220, qPrintable(QString::number(gray)));
    }

    void exifOrientationTurnsThePicture()
    {
        // Orientation 6: turned a quarter clockwise.
        const QByteArray exif = pngChunk("eXIf", exifOrientation(6, true));
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("turned.png", makePng(Kind{2, 8, false}, QSize(300, 200), false, {exif})));
        QCOMPARE(photo.pixelSize, QSize(200, 300));
        QCOMPARE(photo.picture.size(), QSize(100, 150));
        // Red grows to the right in the file; turned clockwise, it grows downward.
        QVERIFY(photo.picture.pixelColor(50, 140).red() > photo.picture.pixelColor(50, 10).red() + 100);
    }
};

QTEST_MAIN(PngTest)
#include "png_test.moc"
