// The icon reader: the entry nearest 32 pixels wide is chosen from the directory, and only it is
// decoded. Icon files are put together here from PNG and bitmap images Qt writes.
#include "photo_loading.h"
#include "photo_test_support.h"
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
        QTest::newRow("damaged PNG") << makeIco({{256, pngOf(256, Qt::red)}, {32, damaged}}) << named(png::kDamagedData);
        QTest::newRow("cut-short PNG") << makeIco({{256, pngOf(256, Qt::red)}, {32, png.left(png.indexOf("IDAT") + 8)}})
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
};

QTEST_MAIN(IconTest)
#include "icon_test.moc"
