// The PNG reader against a faithful decode, for every colour type, bit depth, row filter and
// interlacing; the passes an interlaced file is drawn from; and its colours made sRGB. The PNGs
// are made here byte by byte, so every kind exists. Built twice: with the inflater the build
// chose and with zlib's (png_zlib), each checking that it runs the one it names.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "png_fixtures.h"
#include "core/colour.h"
#include "png/png_inflate.h"

#include <QFile>
#include <QTest>

#include <cmath>

using velmora::LoadPhoto;
using namespace photo_test;
using namespace png_fixtures;

namespace {

const QString kProfiles = QStringLiteral("/usr/share/color/icc/ghostscript/");
const QColor kColour(40, 120, 200);

QByteArray profileChunk(const QByteArray &profile) { return pngChunk("iCCP", QByteArray("ICC profile\0\0", 13) + zlibOf(profile)); }

QByteArray profileOf(const QString &name)
{
    QFile file(kProfiles + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no colour profile %s (Debian's libgs-common)", qPrintable(name));
    return file.readAll();
}

// ImageMagick's sRGB for kColour in the colours of the profile `from`.
QColor managedByImageMagick(const QString &from)
{
    const QByteArray rgb = runTool("convert", {"-size", "1x1", "xc:" + kColour.name(), "-profile", kProfiles + from,
                                               "-profile", kProfiles + "srgb.icc", "-depth", "8", "rgb:-"});
    if (rgb.size() != 3)
        qFatal("convert gave %d bytes", int(rgb.size()));
    return QColor(quint8(rgb[0]), quint8(rgb[1]), quint8(rgb[2]));
}

// kColour's samples taken as linear light (gAMA 1.0), in sRGB.
QColor linearInSrgb()
{
    const auto encode = [](int value) {
        const double v = value / 255.0;
        return int(std::lround(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
    };
    return QColor(encode(kColour.red()), encode(kColour.green()), encode(kColour.blue()));
}

// A 300 x 200 picture of kColour, after `chunks`.
QByteArray solidPng(const QList<QByteArray> &chunks)
{
    QByteArray row(1, '\0');
    for (int x = 0; x < 300; ++x)
        row += char(kColour.red()), row += char(kColour.green()), row += char(kColour.blue());
    return pngFile(ihdr(300, 200, 8, 2), chunks + QList<QByteArray>{pngChunk("IDAT", zlibOf(row.repeated(200)))});
}

} // namespace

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
        // second thread. Interlaced: passes 1-5 (every other pixel) are enough; every pass is; under the box.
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

    // Rows of zero bytes after their filter, which stay zeros only under zeros (or with no filter,
    // or sub): bands of them at the top, under a ramp, under a band of zeros again, and under
    // rows that are zeros but for one byte.
    void zeroRowsTakeWhatIsAbove_data()
    {
        QTest::addColumn<int>("filter");
        for (int filter = 0; filter <= 4; ++filter)
            QTest::addRow("filter %d", filter) << filter;
    }

    void zeroRowsTakeWhatIsAbove()
    {
        QFETCH(int, filter);
        const QSize size(600, 400);
        const QByteArray zeros(3 * size.width(), '\0');
        QByteArray rows;
        for (int y = 0; y < size.height(); ++y) {
            const int band = y / 100; // zeros, a ramp, zeros under it, zeros under a row of no filter's zeros
            if (band == 1) {
                rows += '\0';
                for (int x = 0; x < 3 * size.width(); ++x)
                    rows += char((x * 7 + y * 3) & 0xFF);
            } else if (y == 340 || y == 370) { // zeros but one byte: in a row's last, short piece; inside it
                QByteArray row = zeros;
                row[y == 340 ? row.size() - 1 : 1003] = char(90);
                rows += '\0' + row;
            } else {
                rows += char(band == 3 && y == 300 ? 0 : filter) + zeros;
            }
        }
        const QString path = m_dir.write("zeros.png", pngFile(ihdr(600, 400, 8, 2), {pngChunk("IDAT", zlibOf(rows))}));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        const QSize fit = velmora::FitIntoBox(size);
        const int difference = largestDifference(photo.picture, referenceBox(path, fit, velmora::photo::png::Adam7Grid{6, 1, 1, size}));
        QCOMPARE(difference, 0);
    }

    // Rows of Paeth's filter, taken a few ahead and undone together: runs of them of every length,
    // broken by other filters, for every pixel size, plain and interlaced.
    void paethRowsAgreeWithAFullDecode_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<std::vector<int>>("filters");
        const Kind kinds[] = {{0, 8, false}, {4, 8, false}, {2, 8, false}, {6, 8, false}, {4, 16, false}, {2, 16, false}, {6, 16, false}};
        const std::vector<int> runs[] = {{4}, {4, 4, 4, 4, 4, 0}, {4, 4, 2, 4, 4, 4, 1, 4, 3}};
        for (const Kind &kind : kinds)
            for (const std::vector<int> &filters : runs)
                for (const bool interlaced : {false, true})
                    QTest::addRow("%d/%d, runs of %d%s", kind.colourType, kind.depth, int(filters.size()), interlaced ? ", Adam7" : "")
                        << kind.colourType << kind.depth << interlaced << filters;
    }

    void paethRowsAgreeWithAFullDecode()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        QFETCH(std::vector<int>, filters);
        const QSize size(601, 457);
        const QString path = m_dir.write("paeth.png", makePng(Kind{colourType, depth, false}, size, interlaced, {}, 1 << 30, filters));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        const QSize fit = velmora::FitIntoBox(size);
        using velmora::photo::png::Adam7Grid;
        const Adam7Grid grid = interlaced ? velmora::photo::png::GridFor(size, fit) : Adam7Grid{6, 1, 1, size};
        const int difference = largestDifference(photo.picture, referenceBox(path, fit, grid));
        QVERIFY2(difference <= (depth == 16 ? 2 : 0), qPrintable(QString("differs by %1").arg(difference)));
    }

    // Files as libpng writes them (through ImageMagick): its adaptive filters, 8 KiB IDAT chunks.
    void filesOfAnotherWriterAgree_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("tolerance");
        const QStringList plasma{"-seed", "7", "-size", "900x700", "plasma:fractal"};
        QTest::newRow("RGB 8") << plasma + QStringList{"png24:%1"} << 0;
        QTest::newRow("RGB 16") << plasma + QStringList{"-depth", "16", "png48:%1"} << 2;
        QTest::newRow("RGBA 8, Adam7") << plasma + QStringList{"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel",
                                                               "-interlace", "PNG", "png32:%1"} << 0;
        QTest::newRow("gray 16") << plasma + QStringList{"-colorspace", "Gray", "png:%1"} << 2; // ImageMagick keeps 16 bits
        QTest::newRow("palette 8, Adam7") << plasma + QStringList{"-colors", "200", "-interlace", "PNG", "png8:%1"} << 0;
    }

    void filesOfAnotherWriterAgree()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, tolerance);
        const QString path = m_dir.filePath("written.png");
        arguments.last() = arguments.last().arg(path);
        runTool("convert", arguments);
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        const QSize size(900, 700), fit = velmora::FitIntoBox(size);
        QCOMPARE(photo.pixelSize, size);
        const bool interlaced = arguments.contains("-interlace"), palette = arguments.contains("-colors");
        const velmora::photo::png::Adam7Grid grid = interlaced && !palette ? velmora::photo::png::GridFor(size, fit)
                                                                           : velmora::photo::png::Adam7Grid{6, 1, 1, size};
        const int difference = largestDifference(photo.picture, referenceBox(path, fit, grid));
        QVERIFY2(difference <= tolerance, qPrintable(QString("differs by %1").arg(difference)));
    }

    // Black in the first pass, white in the others: the box shows which passes it was drawn from.
    void interlacedPassesTheBoxIsDrawnFrom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("gray");
        const QSize square(1216, 1200), box(152, 150);
        // 4864 x 64 into 152 x 2: the first pass is 608 x 8, four times the box each way: that pass alone.
        QTest::newRow("first pass four times the box") << QSize(4864, 64) << QSize(152, 2) << 0 << 8 << true << 0;
        // 4856 x 64: the first pass is 607 wide, one short; passes 1-2 (steps 4, 8), half of them
        // black: every box pixel a mix (-1), its columns no longer on the 8-pixel pattern's beat.
        QTest::newRow("first pass just under it") << QSize(4856, 64) << QSize(152, 2) << 0 << 8 << true << -1;
        // 1216 x 1200: the first pass is the box's own size; passes 1-5 (every other pixel) are 608 x 600,
        // one pixel in 16 of them black, (15 x 255) / 16 -> 239.
        QTest::newRow("first pass the box's size") << square << box << 0 << 8 << true << 239;
        // Line art and palettes from every pass: one pixel in 64 black, (63 x 255) / 64 -> 251.
        QTest::newRow("1-bit gray: every pass") << square << box << 0 << 1 << true << 251;
        QTest::newRow("1-bit palette: every pass") << square << box << 3 << 1 << true << 251;
        QTest::newRow("8-bit gray, not interlaced") << square << box << 0 << 8 << false << 251;
    }

    void interlacedPassesTheBoxIsDrawnFrom()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, box);
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        QFETCH(int, gray);
        const velmora::LoadedPhoto photo = LoadPhoto(grayPattern("passes.png", size, depth, interlaced, colourType));
        QCOMPARE(photo.picture.size(), box);
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const int shown = qGray(photo.picture.pixel(x, y));
                if (gray < 0 ? shown == 0 || shown == 255 : shown != gray)
                    QFAIL(qPrintable(QString("(%1, %2): %3").arg(x).arg(y).arg(shown)));
            }
        }
    }

    // The file's colours made sRGB: its profile, else gAMA (with cHRM); sRGB means as stored.
    void colourIsMadeSrgb_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("tolerance");
        const QByteArray adobe = profileChunk(profileOf("a98.icc"));
        const QByteArray linear = pngChunk("gAMA", be32(100000));
        QByteArray srgbPrimaries; // white, red, green, blue: x and y times 100000
        for (quint32 v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
            srgbPrimaries += be32(v);
        QTest::newRow("iCCP Adobe RGB") << solidPng({adobe}) << managedByImageMagick("a98.icc") << 3;
        QTest::newRow("iCCP ProPhoto") << solidPng({profileChunk(profileOf("rommrgb.icc"))}) << managedByImageMagick("rommrgb.icc") << 3;
        QTest::newRow("iCCP before gAMA") << solidPng({adobe, linear}) << managedByImageMagick("a98.icc") << 3;
        QTest::newRow("gAMA 1.0") << solidPng({linear}) << linearInSrgb() << 2;
        QTest::newRow("gAMA 1.0, cHRM sRGB") << solidPng({linear, pngChunk("cHRM", srgbPrimaries)}) << linearInSrgb() << 2;
        // Gamma 1/2.2 with sRGB's primaries: how writers tag sRGB, taken so.
        QTest::newRow("gAMA 1/2.2, cHRM sRGB") << solidPng({pngChunk("gAMA", be32(45455)), pngChunk("cHRM", srgbPrimaries)})
                                               << kColour << 0;
        QTest::newRow("sRGB over gAMA") << solidPng({pngChunk("sRGB", QByteArray(1, '\0')), linear}) << kColour << 0;
        // A profile that inflates past any real one's size is no profile: the colours stay.
        QTest::newRow("iCCP bomb") << solidPng({profileChunk(QByteArray(8 << 20, 'x'))}) << kColour << 0;
        QTest::newRow("iCCP damaged") << solidPng({profileChunk(profileOf("a98.icc").left(300))}) << kColour << 0;
        // Of two profiles or two gammas the first counts, as in libpng; the second is not read.
        QTest::newRow("iCCP twice") << solidPng({adobe, profileChunk(profileOf("rommrgb.icc"))}) << managedByImageMagick("a98.icc") << 3;
        QTest::newRow("gAMA twice") << solidPng({linear, pngChunk("gAMA", be32(45455))}) << linearInSrgb() << 2;
        // Chromaticities no colour space has (a white of y 0, primaries on one line) are no cHRM,
        // nor is the gAMA beside it: libpng drops both, and its readers show the colours as stored.
        QTest::newRow("cHRM all zero") << solidPng({linear, pngChunk("cHRM", QByteArray(32, '\0'))}) << kColour << 0;
        QByteArray inLine;
        for (quint32 v : {31270u, 32900u, 10000u, 10000u, 20000u, 20000u, 30000u, 30000u})
            inLine += be32(v);
        QTest::newRow("cHRM primaries in a line") << solidPng({linear, pngChunk("cHRM", inLine)}) << kColour << 0;
        QByteArray past;
        for (quint32 v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 90000u})
            past += be32(v);
        QTest::newRow("cHRM x + y past 1") << solidPng({pngChunk("cHRM", past), linear}) << kColour << 0;
    }

    void colourIsMadeSrgb()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, expected);
        QFETCH(int, tolerance);
        const QImage box = LoadPhoto(m_dir.write("colour.png", bytes)).picture;
        QCOMPARE(box.size(), QSize(152, 101));
        const QString wrong = mismatchAt(box, solid(box.size(), expected), {QPoint(0, 0), QPoint(75, 50), QPoint(151, 100)}, tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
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

    // Palette pictures of one index throughout, as libpng shows them: entries past what the bit
    // depth indexes are dropped (and with them a tRNS longer than the rest); an index past the
    // palette is black; entries past a short tRNS are opaque.
    void palettePixelsAsLibpngShowsThem_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("expected");
        const QByteArray four("\xFF\0\0\0\xFF\0\0\0\xFF\x10\x20\x30", 12);
        const QByteArray plte = pngChunk("PLTE", four);
        QTest::newRow("1-bit, 4 entries, tRNS of 4") << 1 << plte + pngChunk("tRNS", QByteArray(4, '\x80')) << 1
                                                  << QColor(0, 255, 0);
        QTest::newRow("1-bit, 4 entries, tRNS of 2") << 1 << plte + pngChunk("tRNS", QByteArray(2, '\x80')) << 1
                                                  << QColor(0, 255, 0, 128);
        QTest::newRow("8-bit, index past PLTE") << 8 << plte << 200 << QColor(0, 0, 0);
        QTest::newRow("8-bit, short tRNS") << 8 << plte + pngChunk("tRNS", QByteArray(1, '\0')) << 3 << QColor(16, 32, 48);
        QTest::newRow("8-bit, tRNS longer than PLTE") << 8 << plte + pngChunk("tRNS", QByteArray(5, '\0')) << 0
                                                   << QColor(255, 0, 0);
    }

    void palettePixelsAsLibpngShowsThem()
    {
        QFETCH(int, depth);
        QFETCH(QByteArray, chunks);
        QFETCH(int, index);
        QFETCH(QColor, expected);
        int packed = 0;
        for (int bit = 0; bit < 8; bit += depth)
            packed = packed << depth | index;
        const QByteArray row = QByteArray(1, '\0') + QByteArray(16 * depth / 8, char(packed));
        const QByteArray bytes = pngFile(ihdr(16, 16, depth, 3), {chunks, pngChunk("IDAT", zlibOf(row.repeated(16)))});
        const QImage box = LoadPhoto(m_dir.write("palette.png", bytes)).picture;
        QCOMPARE(box.size(), QSize(16, 16));
        QCOMPARE(box.pixelColor(5, 5).rgba(), expected.rgba());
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

    // Of two eXIf chunks the first counts, as in libpng.
    void firstExifOrientationCounts()
    {
        const QList<QByteArray> chunks{pngChunk("eXIf", exifOrientation(6, true)), pngChunk("eXIf", exifOrientation(1, true))};
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("turned.png", makePng(Kind{2, 8, false}, QSize(300, 200), false, chunks)));
        QCOMPARE(photo.pixelSize, QSize(200, 300));
    }
};

QTEST_MAIN(PngTest)
#include "png_test.moc"
