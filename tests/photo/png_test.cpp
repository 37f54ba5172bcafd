// The PNG reader against Qt's full decode, for every colour type, bit depth and interlacing;
// and the files it must refuse. The PNGs are made here byte by byte, so every kind exists.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/failure.h"
#include "png/png_failures.h"

#include <QImageReader>
#include <QTest>

#include <cmath>
#include <functional>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

struct Kind {
    int colourType; // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
    int depth;
    bool transparency; // a tRNS chunk
};

int channelsOf(int colourType) { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

// Smooth ramps across the picture, so that any fair way of shrinking it gives about the same box.
int sampleAt(const Kind &kind, int x, int y, int channel, QSize size)
{
    const int top = (1 << kind.depth) - 1;
    const double ramps[] = {double(x) / size.width(), double(y) / size.height(),
                            double(x + y) / (size.width() + size.height()), 1.0 - 0.5 * double(y) / size.height()};
    const int which = kind.colourType == 4 && channel == 1 ? 3 : channel;
    return int(std::lround(ramps[which] * top));
}

// One row of samples (or palette indexes), packed as PNG packs them, after its filter byte 0.
QByteArray packedRow(const Kind &kind, QSize size, int y, const std::vector<int> &columns)
{
    QByteArray row(1, '\0');
    quint32 bits = 0;
    int held = 0;
    for (int x : columns) {
        for (int c = 0; c < channelsOf(kind.colourType); ++c) {
            const int value = sampleAt(kind, x, y, c, size);
            if (kind.depth == 16) {
                row += char(value >> 8);
                row += char(value & 0xFF);
                continue;
            }
            bits = bits << kind.depth | quint32(value);
            held += kind.depth;
            if (held == 8) {
                row += char(bits), bits = 0, held = 0;
            }
        }
    }
    if (held > 0)
        row += char(bits << (8 - held));
    return row;
}

QByteArray pixelData(const Kind &kind, QSize size, bool interlaced)
{
    static const int start[2][7] = {{0, 4, 0, 2, 0, 1, 0}, {0, 0, 4, 0, 2, 0, 1}};
    static const int step[2][7] = {{8, 8, 4, 4, 2, 2, 1}, {8, 8, 8, 4, 4, 2, 2}};
    QByteArray raw;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        std::vector<int> columns;
        for (int x = interlaced ? start[0][pass] : 0; x < size.width(); x += interlaced ? step[0][pass] : 1)
            columns.push_back(x);
        for (int y = interlaced ? start[1][pass] : 0; !columns.empty() && y < size.height();
             y += interlaced ? step[1][pass] : 1)
            raw += packedRow(kind, size, y, columns);
    }
    return qCompress(raw).mid(4); // a zlib stream, without Qt's length in front
}

QByteArray makePng(const Kind &kind, QSize size, bool interlaced, const QByteArray &beforeData = {})
{
    QByteArray ihdr = be32(quint32(size.width())) + be32(quint32(size.height()));
    ihdr += char(kind.depth), ihdr += char(kind.colourType), ihdr += QByteArray(2, '\0'), ihdr += char(interlaced);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + beforeData;
    if (kind.colourType == 3) {
        QByteArray palette;
        for (int i = 0; i < (1 << kind.depth); ++i) // a gray ramp with a red tint
            palette += char(255 * i / ((1 << kind.depth) - 1)), palette += char(200 * i / ((1 << kind.depth) - 1)),
                palette += char(100 * i / ((1 << kind.depth) - 1));
        png += pngChunk("PLTE", palette);
    }
    if (kind.transparency && kind.colourType == 3)
        png += pngChunk("tRNS", QByteArray("\x00\x40\x80", 3)); // the first three entries see-through
    if (kind.transparency && kind.colourType == 0)
        png += pngChunk("tRNS", QByteArray(2, '\0')); // black is transparent
    if (kind.transparency && kind.colourType == 2)
        png += pngChunk("tRNS", QByteArray(6, '\0'));
    return png + pngChunk("IDAT", pixelData(kind, size, interlaced)) + pngChunk("IEND", {});
}

// How far apart two box pictures are: the mean difference of their premultiplied channels.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int i = 0; i < x.width() * 4; ++i)
            total += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    }
    return total / (double(x.width()) * x.height() * 4);
}

} // namespace

class PngTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    // The box picture Qt makes from the whole decoded file.
    static QImage fullDecode(const QString &path)
    {
        QImageReader reader(path, "png");
        const QImage image = reader.read();
        if (image.isNull())
            qFatal("Qt cannot read the fixture: %s", qPrintable(reader.errorString()));
        return image.convertToFormat(QImage::Format_RGBA8888)
            .scaled(velmora::FitIntoBox(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void everyKindAgreesWithAFullDecode_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("transparency");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QSize>("size");
        const Kind kinds[] = {{0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false},
                              {0, 8, true},  {0, 16, true}, {2, 8, false}, {2, 16, false}, {2, 8, true},
                              {3, 1, false}, {3, 2, false}, {3, 4, false}, {3, 8, false}, {3, 8, true},
                              {3, 2, true},  {4, 8, false}, {4, 16, false}, {6, 8, false}, {6, 16, false}};
        // Interlaced sizes: the first pass alone is enough; passes 1-3 are; the picture is under the box.
        const QSize sizes[] = {QSize(300, 200), QSize(1300, 1000), QSize(700, 500), QSize(100, 61)};
        for (const Kind &kind : kinds) {
            for (const QSize &size : sizes) {
                const bool interlaced = size != sizes[0];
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
        const QString path = m_dir.write("kind.png", makePng(Kind{colourType, depth, transparency}, size, interlaced));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        const QImage expected = fullDecode(path);
        QCOMPARE(photo.picture.size(), expected.size());
        const double difference = meanDifference(photo.picture, expected);
        QVERIFY2(difference < 3.0, qPrintable(QString("mean difference %1").arg(difference)));
    }

    // A scan of thin black lines on white, 1-bit: upright lines every ten columns, slanting ones
    // across them, so that every row has the same share of black.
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
        QByteArray ihdr = be32(4000) + be32(3000) + QByteArray("\x01\0\0\0\0", 5);
        const QString path = m_dir.write("lineart.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
                                                      + pngChunk("IDAT", qCompress(raw).mid(4)) + pngChunk("IEND", {}));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.size(), QSize(152, 114));
        QVERIFY2(meanDifference(photo.picture, fullDecode(path)) < 8.0, "the lines' tone differs");
        // White with a fifth of the pixels black: the box is a light gray, neither white nor black.
        const int gray = qGray(photo.picture.pixel(70, 50));
        QVERIFY2(gray > 180 && gray < 235, qPrintable(QString::number(gray)));
    }

    void damagedFilesFailWithLibpngsWords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = makePng(Kind{2, 8, false}, QSize(300, 200), false);
        const QByteArray ihdr = good.left(33);
        QTest::newRow("truncated") << good.left(good.size() / 3) << named(png::kEndsEarly);
        QTest::newRow("cut after the header") << ihdr << named(png::kEndsEarly);
        QByteArray badCrc = good;
        const qsizetype idat = good.indexOf("IDAT");
        const qsizetype idatEnd = idat + 4 + qsizetype(quint32(quint8(good[idat - 1])) | quint32(quint8(good[idat - 2])) << 8
                                                      | quint32(quint8(good[idat - 3])) << 16);
        badCrc[idatEnd] = char(~badCrc[idatEnd]);
        QTest::newRow("IDAT CRC") << badCrc << "IDAT: CRC error";
        QByteArray noPng = good;
        noPng[1] = 'Q';
        QTest::newRow("not a PNG") << noPng << "Not a PNG file";
        const QByteArray huge = be32(100000) + be32(100000) + QByteArray("\x08\x02\0\0\0", 5);
        QTest::newRow("huge IHDR") << good.left(8) + pngChunk("IHDR", huge) + good.mid(33)
                                   << tooLarge(100000, 100000);
        // 900 megapixels claimed, a few bytes of data: ends at the data's end, nothing padded.
        const QByteArray big = be32(30000) + be32(30000) + QByteArray("\x08\x02\0\0\0", 5);
        const QByteArray tenRows = pngChunk("IDAT", qCompress(QByteArray(10 * 90001, '\0')).mid(4));
        QTest::newRow("big IHDR, little data") << good.left(8) + pngChunk("IHDR", big) + tenRows + pngChunk("IEND", {})
                                               << "Not enough image data";
    }

    void damagedFilesFailWithLibpngsWords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_dir.write("damaged.png", bytes)), message);
    }

    void brokenTextChunkIsHarmless()
    {
        QByteArray text = pngChunk("tEXt", "Comment\0hello");
        text[text.size() - 1] = char(~text[text.size() - 1]);
        const QString path = m_dir.write("text.png", makePng(Kind{2, 8, false}, QSize(300, 200), false, text));
        QCOMPARE(LoadPhoto(path).pixelSize, QSize(300, 200));
    }

    void exifOrientationTurnsThePicture()
    {
        // Orientation 6: turned a quarter clockwise.
        const QByteArray exif = exifOrientation(6, true);
        const QString path = m_dir.write("turned.png", makePng(Kind{2, 8, false}, QSize(300, 200), false, pngChunk("eXIf", exif)));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, QSize(200, 300));
        QCOMPARE(photo.picture.size(), QSize(100, 150));
        // Red grows to the right in the file; turned clockwise, it grows downward.
        QVERIFY(photo.picture.pixelColor(50, 140).red() > photo.picture.pixelColor(50, 10).red() + 100);
    }
};

QTEST_MAIN(PngTest)
#include "png_test.moc"
