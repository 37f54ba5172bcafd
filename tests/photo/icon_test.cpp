// The icon reader: the entry nearest 32 pixels wide is chosen from the directory, and only it is
// decoded. Icon files are put together in icon_fixtures.h from PNG images Qt writes and bitmaps.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "box_expectation.h"
#include "bmp/bmp_failures.h"
#include "core/failure.h"
#include "icon/icon_failures.h"
#include "png/png_failures.h"
#include "icon_fixtures.h"

#include <QTest>

#include <utility>
#include <vector>

using velmora::LoadPhoto;
using namespace photo_test;
using namespace icon_fixture;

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
        QTest::newRow("damaged PNG") << makeIco({{256, pngOf(256, Qt::red)}, {32, damaged}}) << named(png::kDamagedData);
        QTest::newRow("cut-short PNG") << makeIco({{256, pngOf(256, Qt::red)}, {32, png.left(png.indexOf("IDAT") + 8)}})
                                       << named(png::kEndsEarly);
        QTest::newRow("damaged bitmap") << makeIco({{256, pngOf(256, Qt::red)}, {32, QByteArray(40, '\x7F')}})
                                        << tooLarge(2139062143, 1069531071);
        QTest::newRow("no entries") << makeIco({}) << named(icon::kNoImage);
        // A byte count that runs past the file's end is a claim: what decides is whether the
        // entry's picture is whole.
        QTest::newRow("a whole PNG, its byte count past the end")
            << makeIco({{256, pngOf(256, Qt::red)}, {32, png, -1, png.size() + 100}}) << QString();
        QTest::newRow("a cut-short PNG, its byte count past the end")
            << makeIco({{256, pngOf(256, Qt::red)}, {32, png.left(png.indexOf("IDAT") + 8), -1, png.size()}}) << named(png::kEndsEarly);
        QTest::newRow("an entry starting at the file's end") << makeIco({{32, png, 6 + 16, 10}}).left(6 + 16)
                                                              << named(icon::kPastEnd);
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
                 named(png::kEndsEarly));
        // Its length running past the file's end, the PNG in it whole, it loads.
        QByteArray longer = icns;
        longer.replace(icns.indexOf("icp5") + 4, 4, be32(0x7FFFFFF0));
        QCOMPARE(LoadPhoto(m_dir.write("longer.icns", longer)).picture.pixelColor(16, 16), QColor(Qt::blue));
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
