// The ICNS reader's own pixel elements: run lengths and their masks, pixels stored as they are,
// ARGB, each checked pixel by pixel; and the elements it refuses, each with its one line.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "box_expectation.h"
#include "icon_fixtures.h"
#include "icon/icon_failures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;
using namespace icon_fixture;

// Builds ICNS bytes in memory, writes them to a shared temporary directory and loads them back by
// path. Qt Test runs a slot once for each row of the slot named alike with `_data`, so bytes and
// expectation travel together in a row. Good rows compare the size and then the picture with the
// source image put through the same box fitting; bad rows compare the failure text and require a
// silent standard error. Rows reuse file names, so each run writes its file just before loading
// it.
class IcnsTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    // A failure here makes Qt Test skip the test slots, so none of them runs without a directory
    // to write to.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ICNS elements read here: run lengths and masks, stored pixels, ARGB; every pixel checked.
    void icnsPixelElements_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QImage>("shown");
        // The 32 x 32 picture has no clear pixels because its rows carry no mask: what they show
        // has to be opaque.
        const QImage i16 = iconPicture(QSize(16, 16), 9, true), i32 = iconPicture(QSize(32, 32), 30, false);
        const QImage i48 = iconPicture(QSize(48, 48), 5, true), i128 = iconPicture(QSize(128, 128), 60, true);
        const QByteArray ignored = icnsElement("TOC ", QByteArray(8, '\0')) + icnsElement("icnV", be32(0));
        QTest::newRow("is32 with s8mk") << ignored + icnsElement("is32", rgbRuns(i16)) + icnsElement("s8mk", planeOf(i16, 0))
                                        << i16;
        QTest::newRow("il32 without a mask") << icnsElement("il32", rgbRuns(i32)) << i32;
        QByteArray stored;
        // Four bytes a pixel, a zero and then red, green and blue, 32 * 32 * 4 = 4096 in all. The
        // one-byte QByteArray keeps `+` joining bytes; two plain chars would be added as numbers.
        for (int i = 0; i < 32 * 32; ++i)
            stored += '\0' + QByteArray(1, planeOf(i32, 1)[i]) + planeOf(i32, 2)[i] + planeOf(i32, 3)[i];
        QTest::newRow("il32 stored as it is") << icnsElement("il32", stored) << i32;
        QTest::newRow("ih32, its mask first") << icnsElement("h8mk", planeOf(i48, 0)) + icnsElement("ih32", rgbRuns(i48)) << i48;
        // Four zero bytes stand before the runs in it32, unlike in the smaller sizes.
        QTest::newRow("it32 with t8mk") << icnsElement("t8mk", planeOf(i128, 0)) + icnsElement("it32", QByteArray(4, '\0') + rgbRuns(i128))
                                        << i128;
        // Alpha is the first of four run-length planes inside the element, so no mask element goes
        // with it.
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
        // An empty string means no pixel differs; otherwise it becomes the failure message.
        const QString difference = firstDifference(photo.picture, expectedBox(shown, velmora::FitIntoBox(shown.size())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void icnsFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The JP2 signature box, then filler, so only the signature tells the format. The explicit
        // length 12 matters: the literal starts with zero bytes, where a plain C string would end.
        const QByteArray jp2 = QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12) + QByteArray(40, '\x11');
        QTest::newRow("JPEG 2000 file") << makeIcns(icnsElement("ic10", jp2)) << named(icon::kJpeg2000, {"ic10"});
        // No JP2 box here: the data starts directly with the codestream's SOC and SIZ markers.
        QTest::newRow("JPEG 2000 codestream") << makeIcns(icnsElement("ic09", QByteArray("\xFF\x4F\xFF\x51\0\x2F", 6)))
                                              << named(icon::kJpeg2000, {"ic09"});
        QTest::newRow("neither PNG nor pixels") << makeIcns(icnsElement("ic07", QByteArray(64, 'x')))
                                                << named(icon::kUnknownElement, {"ic07"});
        // 16 x 16 planes of 256 bytes: two runs of 130 overrun the first.
        QTest::newRow("a run past the plane") << makeIcns(icnsElement("is32", QByteArray("\xFF\x01\xFF\x02", 4)))
                                              << named(icon::kRunsPastEnd, {"is32"});
        // 0xFF is a run of 255 - 125 = 130 and 0x7F a literal of 127 + 1 = 128: 258 bytes for a
        // plane of 256. All 128 literal bytes are present, so the overrun is the failure, not
        // missing data.
        QTest::newRow("a literal past the plane") << makeIcns(icnsElement("is32", QByteArray("\xFF\x01\x7F", 3) + QByteArray(128, '\x05')))
                                                  << named(icon::kRunsPastEnd, {"is32"});
        // One run fills 130 of the first plane's 256 bytes, and then the element is over.
        QTest::newRow("runs ending early") << makeIcns(icnsElement("is32", QByteArray("\xFF\x01\xFF\x02", 4).left(2)))
                                           << named(icon::kElementEnds);
        const QImage i16 = iconPicture(QSize(16, 16), 9, true);
        // The colour runs are whole; the mask has 100 of the 256 bytes that 16 x 16 pixels take.
        QTest::newRow("a mask cut short") << makeIcns(icnsElement("is32", rgbRuns(i16)) + icnsElement("s8mk", QByteArray(100, '\0')))
                                          << named(icon::kElementEnds);
        QByteArray many;
        // Empty elements are 8 bytes each, so passing the limit of 65536 takes a file of only
        // about 560 kB. The message must be the limit's, not the one for a file without an image.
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
        // The load runs inside the capture, so `failure` is set by reference while the returned
        // bytes are whatever reached standard error.
        const QByteArray said = standardErrorOf([&] { failure = failureOf(m_dir.write("broken.icns", bytes)); });
        QCOMPARE(failure, message);
        QCOMPARE(said, QByteArray());
    }

};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it; without that the meta-object code would be missing at link time.
QTEST_MAIN(IcnsTest)
#include "icns_test.moc"
