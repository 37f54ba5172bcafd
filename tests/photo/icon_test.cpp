// The icon reader: the entry nearest 32 pixels wide is chosen from the directory, and only it is
// decoded. Icon files are put together here from PNG and bitmap images Qt writes.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "box_expectation.h"
#include "bmp/bmp_failures.h"
#include "core/failure.h"
#include "icon/icon_failures.h"
#include "png/png_failures.h"

#include <QTest>

#include <utility>
#include <vector>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

QByteArray pngOf(int side, QColor colour) { return encoded(solid(QSize(side, side), colour), "png"); }

struct IconImage {
    int claimedWidth; // as the directory says; 256 is written as 0
    QByteArray bytes;
    qint64 offset = -1; // where the directory says it is; -1: where it is put
    qint64 size = -1;   // what the directory says its size is; -1: its bytes' size
};

// An ICO (type 1) or CUR (type 2) file of the given images, in that order.
QByteArray makeIco(const std::vector<IconImage> &images, char type = 1)
{
    QByteArray directory = QByteArray("\0\0", 2) + type + '\0' + char(images.size() & 0xFF) + char(images.size() >> 8);
    QByteArray data;
    const qint64 start = 6 + 16 * qint64(images.size());
    for (const IconImage &image : images) {
        directory += char(image.claimedWidth & 0xFF) + QByteArray(1, char(image.claimedWidth & 0xFF));
        directory += QByteArray("\0\0\x01\0\x20\0", 6) + le32(quint32(image.size >= 0 ? image.size : image.bytes.size()));
        directory += le32(quint32(image.offset >= 0 ? image.offset : start + data.size()));
        data += image.bytes;
    }
    return directory + data;
}

QByteArray icnsElement(const char *type, const QByteArray &payload)
{
    return QByteArray(type) + be32(quint32(8 + payload.size())) + payload;
}

QByteArray makeIcns(const QByteArray &elements)
{
    return "icns" + be32(quint32(8 + elements.size())) + elements;
}


// A picture that shows rows, columns and transparency: a few colours, some pixels clear.
QImage iconPicture(QSize size, int colours, bool clear)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int i = (x / 2 + y * 3 + x * y) % colours;
            const bool transparent = clear && (x + 2 * y) % 7 == 0;
            image.setPixel(x, y, transparent ? 0u : qRgb(i * 37 % 256, i * 91 % 256, 255 - i * 5 % 256));
        }
    }
    return image;
}

// A bitmap entry of `image`: the info header (height doubled for the mask), a palette for the
// indexed depths, the colour rows bottom-up, then the AND mask (set where `image` is clear).
// 32 bits keep the alpha channel, or 0 there (`alphaChannel` false) and leave it to the mask.
QByteArray dibOf(const QImage &image, int bits, bool alphaChannel = true, bool withMask = true)
{
    const int w = image.width(), h = image.height();
    QList<QRgb> palette;
    for (int y = 0; bits <= 8 && y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!palette.contains(image.pixel(x, y) | 0xFF000000u))
                palette += image.pixel(x, y) | 0xFF000000u;
        }
    }
    if (bits <= 8 && palette.size() > (1 << bits))
        qFatal("too many colours for %d bits", bits);
    QByteArray dib = le32(40) + le32(quint32(w)) + le32(quint32(2 * h)) + le16(1) + le16(quint32(bits)) + le32(0)
                     + le32(0) + le32(0) + le32(0) + le32(bits <= 8 ? quint32(palette.size()) : 0) + le32(0);
    for (QRgb c : palette)
        dib += char(qBlue(c)) + QByteArray(1, char(qGreen(c))) + char(qRed(c)) + '\0';
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        quint32 held = 0;
        int count = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (bits <= 8) {
                held = held << bits | quint32(palette.indexOf(c | 0xFF000000u));
                if ((count += bits) == 8)
                    row += char(held), held = 0, count = 0;
            } else {
                row += char(qBlue(c)) + QByteArray(1, char(qGreen(c))) + char(qRed(c));
                if (bits == 32)
                    row += char(alphaChannel ? qAlpha(c) : 0);
            }
        }
        if (count > 0)
            row += char(held << (8 - count));
        dib += row + QByteArray((4 - row.size() % 4) % 4, '\0');
    }
    for (int y = h - 1; withMask && y >= 0; --y) {
        QByteArray row((w + 31) / 32 * 4, '\0');
        for (int x = 0; x < w; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        dib += row;
    }
    return dib;
}

// `image` as the box shows it: drawn where nothing is clear when the entry has no alpha.
QImage opaque(const QImage &image)
{
    QImage copy = image;
    for (int y = 0; y < copy.height(); ++y) {
        for (int x = 0; x < copy.width(); ++x)
            copy.setPixel(x, y, copy.pixel(x, y) | 0xFF000000u);
    }
    return copy;
}

// One plane in ICNS run lengths: runs of 3 to 130 equal bytes, literals of 1 to 128.
QByteArray runLengths(const QByteArray &plane)
{
    QByteArray out;
    qsizetype at = 0;
    while (at < plane.size()) {
        qsizetype run = 1;
        while (at + run < plane.size() && run < 130 && plane[at + run] == plane[at])
            ++run;
        if (run >= 3) {
            out += char(run + 125) + QByteArray(1, plane[at]);
            at += run;
            continue;
        }
        qsizetype literal = 0;
        while (at + literal < plane.size() && literal < 128
               && !(at + literal + 2 < plane.size() && plane[at + literal] == plane[at + literal + 1]
                    && plane[at + literal] == plane[at + literal + 2]))
            ++literal;
        out += char(literal - 1) + plane.mid(at, literal);
        at += literal;
    }
    return out;
}

// The planes of `image`: 0 alpha, 1 red, 2 green, 3 blue.
QByteArray planeOf(const QImage &image, int channel)
{
    QByteArray plane;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            plane += char(channel == 0 ? qAlpha(c) : channel == 1 ? qRed(c) : channel == 2 ? qGreen(c) : qBlue(c));
        }
    }
    return plane;
}

QByteArray rgbRuns(const QImage &image) { return runLengths(planeOf(image, 1)) + runLengths(planeOf(image, 2)) + runLengths(planeOf(image, 3)); }

} // namespace

class IconTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    // Directories of PNG entries, each its own colour: the entry nearest 32 is decoded.
    void nearestThirtyTwo_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<char>("type");
        QTest::addColumn<QList<int>>("sides"); // in directory order; 256 is written as 0
        QTest::addColumn<int>("chosen");       // the index of the entry that is shown
        for (auto [extension, type] : {std::pair("ico", char(1)), std::pair("cur", char(2))}) {
            // 24 and 40 are equally near 32: the first of them wins.
            QTest::addRow("%s: first of equals", extension) << extension << type << QList<int>{256, 16, 24, 48, 40} << 2;
            // 0 stands for 256, not 0: 64 is nearer than it, though 32 away.
            QTest::addRow("%s: 256 before 64", extension) << extension << type << QList<int>{256, 64} << 1;
        }
    }

    void nearestThirtyTwo()
    {
        QFETCH(QString, extension);
        QFETCH(char, type);
        QFETCH(QList<int>, sides);
        QFETCH(int, chosen);
        const QColor colours[] = {Qt::red, Qt::green, Qt::gray, Qt::blue, Qt::yellow};
        std::vector<IconImage> images;
        for (qsizetype i = 0; i < sides.size(); ++i)
            images.push_back({sides[i], pngOf(sides[i], colours[i])});
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("sizes." + extension, makeIco(images, type)));
        QCOMPARE(photo.pixelSize, QSize(sides[chosen], sides[chosen]));
        QCOMPARE(photo.picture.pixelColor(8, 8), colours[chosen]);
    }

    // A bitmap entry (as Qt writes icons) nearer than the PNG ones.
    void bitmapEntry_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<char>("type");
        QTest::newRow("ico") << "ico" << char(1);
        QTest::newRow("cur") << "cur" << char(2);
    }

    void bitmapEntry()
    {
        QFETCH(QString, extension);
        QFETCH(char, type);
        const QByteArray bitmap = encoded(QImage(30, 30, QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32), "ico").mid(22);
        const QByteArray mixed = makeIco({{256, pngOf(256, Qt::red)}, {30, bitmap}}, type);
        QCOMPARE(LoadPhoto(m_dir.write("mixed." + extension, mixed)).pixelSize, QSize(30, 30));
    }

    void chosenEntryFailureIsTheLoadsFailure_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray png = pngOf(32, Qt::blue);
        QTest::newRow("past the end") << makeIco({{256, pngOf(256, Qt::red)}, {32, png, 100000}})
                                      << named(icon::kPastEnd);
        QByteArray damaged = png;
        damaged[png.indexOf("IDAT") + 6] = char(~damaged[png.indexOf("IDAT") + 6]);
        QTest::newRow("damaged PNG") << makeIco({{256, pngOf(256, Qt::red)}, {32, damaged}}) << "IDAT: invalid stored block lengths";
        QTest::newRow("cut-short PNG") << makeIco({{256, pngOf(256, Qt::red)}, {32, png.left(png.size() - 20)}})
                                       << named(png::kEndsEarly);
        QTest::newRow("damaged bitmap") << makeIco({{256, pngOf(256, Qt::red)}, {32, QByteArray(40, '\x7F')}})
                                        << tooLarge(2139062143, 1069531071);
        QTest::newRow("no entries") << makeIco({}) << named(icon::kNoImage);
    }

    void chosenEntryFailureIsTheLoadsFailure()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_dir.write("broken.ico", bytes)), message);
    }

    // A thousand entries naming one 4000 x 4000 PNG: one is decoded, so the load ends promptly.
    void manyEntriesOneImage()
    {
        const QByteArray big = pngOf(4000, Qt::darkGreen);
        std::vector<IconImage> images(1000, IconImage{0, QByteArray(), 6 + 16 * 1000, big.size()});
        images.front().bytes = big;
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("thousand.ico", makeIco(images)));
        QCOMPARE(photo.pixelSize, QSize(4000, 4000));
        QCOMPARE(photo.picture.size(), QSize(150, 150));

        QByteArray elements;
        for (int i = 0; i < 100; ++i)
            elements += icnsElement("ic10", big);
        QCOMPARE(LoadPhoto(m_dir.write("hundred.icns", makeIcns(elements))).pixelSize, QSize(4000, 4000));
    }

    void icnsElementTypesGiveTheSizes()
    {
        const QByteArray icns = makeIcns(icnsElement("ic07", pngOf(128, Qt::red)) + icnsElement("icp4", pngOf(16, Qt::green))
                                         + icnsElement("icp5", pngOf(32, Qt::blue)) + icnsElement("ic05", pngOf(32, Qt::gray)));
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("types.icns", icns));
        QCOMPARE(photo.pixelSize, QSize(32, 32));
        QCOMPARE(photo.picture.pixelColor(16, 16), QColor(Qt::blue));
        // The chosen element cut short by the file's end fails; the 128 one is not shown instead.
        QCOMPARE(failureOf(m_dir.write("cut.icns", icns.left(icns.indexOf("icp5") + 40))),
                 named(icon::kPastEnd));
        // An icon Qt writes (its own element types) loads at its size.
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        QCOMPARE(LoadPhoto(m_dir.write("qt.icns", encoded(image, "icns"))).pixelSize, QSize(64, 64));
    }
    // Bitmap entries of every depth, every pixel against the picture: the AND mask makes pixels
    // clear, a 32-bit entry's alpha channel does unless it is 0 everywhere.
    void bitmapEntriesAreTheirPictures_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QImage>("shown");
        const QImage two = iconPicture(QSize(19, 13), 2, false), sixteen = iconPicture(QSize(32, 32), 15, true);
        const QImage many = iconPicture(QSize(48, 40), 200, true);
        QTest::newRow("1 bit") << "ico" << two << dibOf(two, 1) << two;
        QTest::newRow("4 bits with mask, a cursor") << "cur" << sixteen << dibOf(sixteen, 4) << sixteen;
        QTest::newRow("8 bits with mask") << "ico" << many << dibOf(many, 8) << many;
        QTest::newRow("24 bits with mask") << "ico" << many << dibOf(many, 24) << many;
        QTest::newRow("24 bits, no mask stored") << "ico" << many << dibOf(many, 24, true, false).append(QByteArray(4, '\0'))
                                                 << QImage();
        QImage translucent = many;
        translucent.setPixel(3, 4, qRgba(200, 100, 50, 128));
        QTest::newRow("32 bits, the alpha channel") << "ico" << translucent << dibOf(translucent, 32) << translucent;
        QTest::newRow("32 bits, alpha 0: the mask") << "ico" << many << dibOf(many, 32, false) << many;
        QTest::newRow("32 bits, alpha 0, no mask: opaque") << "cur" << many << dibOf(many, 32, false, false) << opaque(many);
        const QImage large = iconPicture(QSize(304, 300), 50, true);
        QTest::newRow("24 bits, shrunk") << "ico" << large << dibOf(large, 24) << large;
    }

    void bitmapEntriesAreTheirPictures()
    {
        QFETCH(QString, extension);
        QFETCH(QImage, picture);
        QFETCH(QByteArray, entry);
        QFETCH(QImage, shown);
        const QByteArray file = makeIco({{256, pngOf(256, Qt::red)}, {picture.width(), entry}}, extension == "cur" ? 2 : 1);
        if (shown.isNull()) { // the mask that the header promises is missing
            QCOMPARE(failureOf(m_dir.write("entry." + extension, file)), named(bmp::kMaskCut));
            return;
        }
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("entry." + extension, file));
        QCOMPARE(photo.pixelSize, picture.size());
        const QString difference = firstDifference(photo.picture, expectedBox(shown, velmora::FitIntoBox(picture.size())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // ICNS elements read here: run lengths and masks, stored pixels, ARGB; every pixel checked.
    void icnsPixelElements_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QImage>("shown");
        const QImage i16 = iconPicture(QSize(16, 16), 9, true), i32 = iconPicture(QSize(32, 32), 30, false);
        const QImage i48 = iconPicture(QSize(48, 48), 5, true), i128 = iconPicture(QSize(128, 128), 60, true);
        const QByteArray ignored = icnsElement("TOC ", QByteArray(8, '\0')) + icnsElement("icnV", be32(0));
        QTest::newRow("is32 with s8mk") << ignored + icnsElement("is32", rgbRuns(i16)) + icnsElement("s8mk", planeOf(i16, 0))
                                        << i16;
        QTest::newRow("il32 without a mask") << icnsElement("il32", rgbRuns(i32)) << i32;
        QByteArray stored;
        for (int i = 0; i < 32 * 32; ++i)
            stored += '\0' + QByteArray(1, planeOf(i32, 1)[i]) + planeOf(i32, 2)[i] + planeOf(i32, 3)[i];
        QTest::newRow("il32 stored as it is") << icnsElement("il32", stored) << i32;
        QTest::newRow("ih32, its mask first") << icnsElement("h8mk", planeOf(i48, 0)) + icnsElement("ih32", rgbRuns(i48)) << i48;
        QTest::newRow("it32 with t8mk") << icnsElement("t8mk", planeOf(i128, 0)) + icnsElement("it32", QByteArray(4, '\0') + rgbRuns(i128))
                                        << i128;
        QTest::newRow("ic04 ARGB") << icnsElement("ic04", "ARGB" + runLengths(planeOf(i16, 0)) + rgbRuns(i16)) << i16;
        // An empty element is no image: the 128 PNG is the only one.
        QTest::newRow("an empty il32 is none") << icnsElement("il32", QByteArray()) + icnsElement("ic07", pngOf(128, Qt::red))
                                               << solid(QSize(128, 128), Qt::red);
    }

    void icnsPixelElements()
    {
        QFETCH(QByteArray, elements);
        QFETCH(QImage, shown);
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("pixels.icns", makeIcns(elements)));
        QCOMPARE(photo.pixelSize, shown.size());
        const QString difference = firstDifference(photo.picture, expectedBox(shown, velmora::FitIntoBox(shown.size())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void icnsFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray jp2 = QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12) + QByteArray(40, '\x11');
        QTest::newRow("JPEG 2000 file") << makeIcns(icnsElement("ic10", jp2)) << named(icon::kJpeg2000, {"ic10"});
        QTest::newRow("JPEG 2000 codestream") << makeIcns(icnsElement("ic09", QByteArray("\xFF\x4F\xFF\x51\0\x2F", 6)))
                                              << named(icon::kJpeg2000, {"ic09"});
        QTest::newRow("neither PNG nor pixels") << makeIcns(icnsElement("ic07", QByteArray(64, 'x')))
                                                << named(icon::kUnknownElement, {"ic07"});
        // 16 x 16 planes of 256 bytes: two runs of 130 overrun the first.
        QTest::newRow("a run past the plane") << makeIcns(icnsElement("is32", QByteArray("\xFF\x01\xFF\x02", 4)))
                                              << named(icon::kRunsPastEnd, {"is32"});
        QTest::newRow("a literal past the plane") << makeIcns(icnsElement("is32", QByteArray("\xFF\x01\x7F", 3) + QByteArray(128, '\x05')))
                                                  << named(icon::kRunsPastEnd, {"is32"});
        QTest::newRow("runs ending early") << makeIcns(icnsElement("is32", QByteArray("\xFF\x01\xFF\x02", 4).left(2)))
                                           << named(icon::kElementEnds);
        const QImage i16 = iconPicture(QSize(16, 16), 9, true);
        QTest::newRow("a mask cut short") << makeIcns(icnsElement("is32", rgbRuns(i16)) + icnsElement("s8mk", QByteArray(100, '\0')))
                                          << named(icon::kElementEnds);
        QByteArray many;
        for (int i = 0; i < 70000; ++i)
            many += icnsElement("is32", QByteArray());
        QTest::newRow("70000 elements") << makeIcns(many) << named(icon::kTooManyElements, {"65536"});
        QTest::newRow("only empty elements") << makeIcns(icnsElement("is32", QByteArray()) + icnsElement("ic07", QByteArray()))
                                             << named(icon::kNoImage);
    }

    void icnsFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString failure;
        const QByteArray said = standardErrorOf([&] { failure = failureOf(m_dir.write("broken.icns", bytes)); });
        QCOMPARE(failure, message);
        QCOMPARE(said, QByteArray());
    }

    // A bitmap entry of 600 MB in a sparse file: its size, and the box of its (black) rows.
    void hugeBitmapEntry()
    {
        const int side = 14142;
        const QByteArray dib = le32(40) + le32(side) + le32(2 * side) + le16(1) + le16(24) + QByteArray(24, '\0');
        const qint64 entry = 40 + qint64((3 * side + 3) / 4 * 4) * side + qint64((side + 31) / 32 * 4) * side;
        const QByteArray directory = QByteArray("\0\0\x01\0\x01\0\x20\x20\0\0\x01\0\x18\0", 14) + le32(quint32(entry)) + le32(22);
        QFile file(m_dir.write("huge.ico", directory + dib));
        QVERIFY(file.resize(22 + entry));
        QCOMPARE(failureOf(file.fileName()), QString());
        const velmora::LoadedPhoto photo = LoadPhoto(file.fileName());
        QCOMPARE(photo.pixelSize, QSize(side, side));
        QCOMPARE(photo.picture.size(), QSize(150, 150));
        QCOMPARE(photo.picture.pixel(149, 149), qRgb(0, 0, 0));
    }

    void bitmapEntryFailures_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("message");
        const QImage picture = iconPicture(QSize(32, 32), 16, true);
        const QByteArray dib = dibOf(picture, 8);
        QTest::newRow("colour rows cut short") << dib.left(40 + 16 * 4 + 500) << named(bmp::kCutShort);
        QTest::newRow("mask cut short") << dib.left(dib.size() - 10) << named(bmp::kMaskCut);
        QByteArray rle = dib;
        rle[16] = 1; // BI_RLE8: not in an icon
        QTest::newRow("run lengths") << rle << named(bmp::kUnsupported);
        QByteArray core = dib;
        core[0] = 12;
        QTest::newRow("a header size of no bitmap") << core.replace(0, 1, QByteArray(1, '\x22')) << named(bmp::kHeaderSize);
        QTest::newRow("a header cut short") << dib.left(10) << named(bmp::kHeaderCut);
    }

    void bitmapEntryFailures()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_dir.write("broken.ico", makeIco({{32, entry}}))), message);
    }
};

QTEST_MAIN(IconTest)
#include "icon_test.moc"
