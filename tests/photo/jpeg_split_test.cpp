// A baseline JPEG with restart markers, decoded in two parts on two cores, gives the box that
// libjpeg's one decode of the whole file gives, pixel for pixel, whatever the interval; damage
// in the second part fails in libjpeg's words for the whole file.
#include "jpeg_fixtures.h"
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/box_sampler.h"
#include "core/cpus.h"
#include "jpeg/jpeg_failures.h"

#include <QProcess>
#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

class JpegSplitTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
        if (velmora::photo::AvailableCpus() < 2)
            QSKIP("one processor: the file is decoded in one part");
    }

    void asOneDecode_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("gray");
        const QSize size(2400, 1600), odd(2003, 1207);
        QTest::newRow("a restart every MCU row") << size << QStringList{"-restart", "1"} << false;
        QTest::newRow("every 3 MCU rows, odd size") << odd << QStringList{"-restart", "3"} << false;
        QTest::newRow("every 7 MCUs") << size << QStringList{"-restart", "7B"} << false;
        QTest::newRow("every 200 MCUs, rows of 126") << odd << QStringList{"-restart", "200B"} << false;
        QTest::newRow("4:4:4, every MCU row") << odd << QStringList{"-sample", "1x1", "-restart", "1"} << false;
        QTest::newRow("gray, every 5 MCUs") << odd << QStringList{"-grayscale", "-restart", "5B"} << true;
    }

    void asOneDecode()
    {
        QFETCH(QSize, size);
        QFETCH(QStringList, arguments);
        QFETCH(bool, gray);
        const QByteArray jpeg = fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::noisy(size), "cjpeg",
                                                         arguments + QStringList{"-outfile", "out.jpg", "in.ppm"});
        const QString path = m_dir.write("restarts.jpg", jpeg);
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.size(), velmora::FitIntoBox(size));
        // 3 decoded pixels a box pixel: 1/4 scale for these sizes.
        const QImage reference = fixtures::referenceBox(path, photo.picture.size(), gray, QStringLiteral("2/8"));
        const QImage ours = photo.picture.convertToFormat(reference.format());
        for (int y = 0; y < ours.height(); ++y)
            QVERIFY2(std::memcmp(ours.constScanLine(y), reference.constScanLine(y), std::size_t(ours.width()) * (gray ? 1 : 3)) == 0,
                     qPrintable(QStringLiteral("box row %1 differs").arg(y)));
    }

    // Damage below the split, or at it: the load fails as the whole file's decode says. The second
    // part starts after restart marker 53 of 99 (index 52).
    void damageInTheSecondPart_data()
    {
        QTest::addColumn<int>("restart");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("stray");
        QTest::addColumn<QString>("message");
        QTest::newRow("RST1 for RST6 near the end") << 94 << 1 << QByteArray() << named(jpeg::kRestartOrder, {"0xd1", "6"});
        QTest::newRow("RST3 for RST2 just past the middle") << 58 << 3 << QByteArray()
                                                            << named(jpeg::kRestartOrder, {"0xd3", "2"});
        QTest::newRow("stray bytes before the split's RST4") << 52 << -1 << QByteArray(8, '\0')
                                                             << named(jpeg::kExtraneous, {"8", "0xd4"});
    }

    void damageInTheSecondPart()
    {
        QFETCH(int, restart);
        QFETCH(int, code);
        QFETCH(QByteArray, stray);
        QFETCH(QString, message);
        const QByteArray jpeg = fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::noisy(QSize(2400, 1600)), "cjpeg",
                                                         {"-restart", "1", "-outfile", "out.jpg", "in.ppm"});
        const QString path = m_dir.write("damaged.jpg", fixtures::withRestartChanged(jpeg, 0, restart, code, stray));
        QString failure;
        QCOMPARE(standardErrorOf([&] { failure = failureOf(path); }), QByteArray());
        QCOMPARE(failure, message);
    }
};

QTEST_GUILESS_MAIN(JpegSplitTest)
#include "jpeg_split_test.moc"
