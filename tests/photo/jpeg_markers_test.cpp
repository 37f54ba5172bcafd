// The JPEG reader against libjpeg's own full decode (djpeg) where files bend the rules: stray
// bytes between segments, damaged or unusual EXIF blocks, restart markers out of order, scans
// with no data behind a box 0 pixels high, gigabytes of nothing after SOI.
#include "jpeg_fixtures.h"
#include "photo_loading.h"
#include "photo_test_support.h"
#include "jpeg/jpeg_failures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

const QSize kBig(2400, 1600);

} // namespace

class JpegMarkersTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;
    // m_lateDc: luma's DC and AC scans come before the chroma DC scans, so the box needs them read.
    QByteArray m_baseline, m_progressive, m_baselineRestarts, m_progressiveRestarts, m_lateDc;

    QByteArray cjpeg(const QStringList &arguments)
    {
        return fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::quadrants(kBig), QStringLiteral("cjpeg"),
                                        arguments + QStringList{"-outfile", "out.jpg", "in.ppm"});
    }

    // The photo loads at its stored size and matches libjpeg's decode of the same file.
    void expectAsDjpeg(const QString &path)
    {
        QString failure;
        QCOMPARE(standardErrorOf([&] { failure = failureOf(path); }), QByteArray());
        QCOMPARE(failure, QString());
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, kBig);
        const QImage full = fixtures::djpegDecode(path);
        QCOMPARE(full.size(), kBig);
        const QImage scaled = full.scaled(photo.picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString mismatch = mismatchAt(photo.picture, scaled, fixtures::gridPoints(photo.picture.size()), 12);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
        m_baseline = cjpeg({});
        m_progressive = cjpeg({"-progressive"});
        m_baselineRestarts = cjpeg({"-restart", "1"});
        m_progressiveRestarts = cjpeg({"-progressive", "-restart", "1"});
        m_dir.write("scans.txt", "0: 0 0 0 0; 0: 1 63 0 0; 1: 0 0 0 0; 2: 0 0 0 0; 1: 1 63 0 0; 2: 1 63 0 0;");
        m_lateDc = fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::quadrants(kBig), QStringLiteral("jpegtran"),
                                            {"-restart", "1", "-scans", "scans.txt", "-outfile", "out.jpg", "in.jpg"});
    }

    // libjpeg warns of the bytes it skips and still has the whole picture; so does the box.
    void strayBytesBetweenSegments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray stray("\x12\x34\x56", 3);
        for (const auto &[kind, jpeg] : {std::pair{"baseline", m_baseline}, std::pair{"progressive", m_progressive}}) {
            for (const auto &[name, marker] : {std::pair{"SOS", 0xDA}, std::pair{"DQT", 0xDB}, std::pair{"DHT", 0xC4},
                                               std::pair{"APP0", 0xE0}, std::pair{"SOF", kind[0] == 'b' ? 0xC0 : 0xC2}})
                QTest::addRow("%s, before %s", kind, name) << fixtures::withStrayBefore(jpeg, marker, stray);
        }
        QByteArray secondScan = m_lateDc;
        const qsizetype second = secondScan.indexOf("\xFF\xDA", secondScan.indexOf("\xFF\xDA") + 2);
        secondScan.insert(second, QByteArray(1000, '\0'));
        QTest::newRow("progressive, 1000 zeros before its second scan") << secondScan;
        QTest::newRow("progressive, before a DHT between its scans") << fixtures::withStrayBefore(m_lateDc, 0xC4, stray, 1);
        QTest::newRow("progressive, before its third scan") << fixtures::withStrayBefore(m_lateDc, 0xDA, stray, 2);
    }

    void strayBytesBetweenSegments()
    {
        QFETCH(QByteArray, bytes);
        QByteArray printed;
        expectAsDjpeg(m_dir.write("stray.jpg", bytes));
        fixtures::djpegDecode(m_dir.filePath("stray.jpg"), &printed);
        QVERIFY2(printed.contains("extraneous bytes"), printed.constData()); // the fixture is what it says
    }

    // A damaged EXIF block says nothing about the pixels: the photo loads upright, whole.
    void damagedExifLoadsUpright_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        const QByteArray head("MM\0*", 4);
        QTest::newRow("IFD0 past the end") << head + be32(0x7FFFFFF0);
        QTest::newRow("IFD0 inside the header") << head + be32(2);
        QTest::newRow("65535 entries in 12 bytes") << head + be32(8) + QByteArray("\xFF\xFF", 2) + QByteArray(10, '\x01');
        QTest::newRow("IFD0 loops to itself") << head + be32(8) + QByteArray("\0\0", 2) + be32(8);
        QTest::newRow("orientation entry cut short") << fixtures::exifTiff(true, 4, 6, false).left(18);
        QTest::newRow("TIFF header cut short") << QByteArray("MM\0", 3);
        QTest::newRow("not TIFF") << QByteArray("XX\0*\0\0\0\x08", 8);
        QTest::newRow("orientation of count 0") << fixtures::exifTiff(true, 3, 6, false).replace(14, 4, be32(0));
        QTest::newRow("empty") << QByteArray();
    }

    void damagedExifLoadsUpright()
    {
        QFETCH(QByteArray, tiff);
        for (const QByteArray &jpeg : {m_baseline, m_progressive})
            expectAsDjpeg(m_dir.write("exif.jpg", fixtures::withExif(jpeg, tiff)));
    }

    // Orientation 6 or 8 (quarter turns) by the entry's type and the block's byte order; only IFD0
    // turns the photo.
    void orientationByType_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<int>("type");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("inIfd1");
        QTest::addColumn<bool>("turned");
        for (bool big : {false, true}) {
            const char *order = big ? "MM" : "II";
            for (int type : {3, 4}) {
                const char *name = type == 3 ? "SHORT" : "LONG";
                QTest::addRow("%s %s 6 in IFD0", order, name) << big << type << 6u << false << true;
                QTest::addRow("%s %s 8 in IFD0", order, name) << big << type << 8u << false << true;
                QTest::addRow("%s %s 6 in IFD1 only", order, name) << big << type << 6u << true << false;
            }
            QTest::addRow("%s LONG 0x10006", order) << big << 4 << 0x10006u << false << false;
            QTest::addRow("%s SHORT 9", order) << big << 3 << 9u << false << false;
            QTest::addRow("%s SHORT 0", order) << big << 3 << 0u << false << false;
            QTest::addRow("%s RATIONAL 6", order) << big << 5 << 6u << false << false;
        }
    }

    void orientationByType()
    {
        QFETCH(bool, bigEndian);
        QFETCH(int, type);
        QFETCH(quint32, value);
        QFETCH(bool, inIfd1);
        QFETCH(bool, turned);
        const QByteArray tiff = fixtures::exifTiff(bigEndian, type, value, inIfd1);
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("turned.jpg", fixtures::withExif(m_baseline, tiff)));
        QCOMPARE(photo.pixelSize, turned ? kBig.transposed() : kBig);
        // Upright, red (top left as stored) is top right after 6, bottom left after 8.
        const QSize s = photo.picture.size();
        const QPoint red = !turned ? QPoint(s.width() / 4, s.height() / 4)
                           : value == 6 ? QPoint(3 * s.width() / 4, s.height() / 4)
                                        : QPoint(s.width() / 4, 3 * s.height() / 4);
        QVERIFY(colourDistance(photo.picture.pixelColor(red), fixtures::kQuadrants[0]) <= 24);
    }

    // Damage in the data the box needs fails, in libjpeg's words, as djpeg reports it.
    void damagedDataFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString outOfOrder = named(jpeg::kRestartOrder, {"0xd1", "0"});
        QTest::newRow("baseline, RST1 for RST0") << fixtures::withRestartChanged(m_baselineRestarts, 0, 0, 1) << outOfOrder;
        QTest::newRow("progressive DC scan, RST1 for RST0")
            << fixtures::withRestartChanged(m_progressiveRestarts, 0, 0, 1) << outOfOrder;
        QTest::newRow("progressive DC scan, RST5 for RST2")
            << fixtures::withRestartChanged(m_progressiveRestarts, 0, 2, 5) << named(jpeg::kRestartOrder, {"0xd5", "2"});
        QTest::newRow("progressive AC scan, RST1 for RST0")
            << fixtures::withRestartChanged(m_lateDc, 1, 0, 1) << outOfOrder;
        const QByteArray stray(20, '\x5A');
        QTest::newRow("baseline, 20 bytes before RST0") << fixtures::withRestartChanged(m_baselineRestarts, 0, 0, -1, stray)
                                                        << named(jpeg::kExtraneous, {"20", "0xd0"});
        QTest::newRow("progressive DC scan, 20 bytes before RST3")
            << fixtures::withRestartChanged(m_progressiveRestarts, 0, 3, -1, stray) << named(jpeg::kExtraneous, {"20", "0xd3"});
    }

    void damagedDataFails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = m_dir.write("damaged.jpg", bytes);
        QString failure;
        const QByteArray printed = standardErrorOf([&] { failure = failureOf(path); });
        QCOMPARE(failure, message);
        QCOMPARE(printed, QByteArray());
        QByteArray warnings;
        fixtures::djpegDecode(path, &warnings);
        QVERIFY2(warnings.contains(message.toUtf8()), warnings.constData());
    }

    // 60000 x 300 fits the box as 152 x 0: its data is still checked.
    void emptyScanBehindAnEmptyBox_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::newRow("baseline") << false;
        QTest::newRow("progressive") << true;
    }

    void emptyScanBehindAnEmptyBox()
    {
        QFETCH(bool, progressive);
        QList<fixtures::Segment> segments = fixtures::segmentsOf(progressive ? m_progressive : m_baseline);
        qsizetype sos = 0;
        while (segments[sos].marker != 0xDA)
            ++sos;
        segments[sos].bytes.truncate(2 + (quint8(segments[sos].bytes[2]) << 8 | quint8(segments[sos].bytes[3])));
        segments = segments.mid(0, sos + 1);
        segments.append({0xD9, QByteArray("\xFF\xD9", 2)});
        fixtures::claimSize(segments, 60000, 300);
        QCOMPARE(velmora::FitIntoBox(QSize(60000, 300)).height(), 0);
        QCOMPARE(failureOf(m_dir.write("empty.jpg", fixtures::joined(segments))), named(jpeg::kSegmentEnds));
        // The same file with its data loads.
        QList<fixtures::Segment> whole = fixtures::segmentsOf(progressive ? m_progressive : m_baseline);
        fixtures::claimSize(whole, 2400, 1600);
        QCOMPARE(failureOf(m_dir.write("whole.jpg", fixtures::joined(whole))), QString());
    }

    // Each component in a scan of its own: libjpeg would keep every coefficient; the box reads the
    // DC values and passes over the rest.
    void componentsInScansOfTheirOwn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("4:2:0") << QStringList{};
        QTest::newRow("4:4:4") << QStringList{"-sample", "1x1"};
        QTest::newRow("4:2:0, restarts") << QStringList{"-restart", "1"};
        QTest::newRow("4:2:2, tables between scans") << QStringList{"-sample", "2x1", "-optimize"};
    }

    void componentsInScansOfTheirOwn()
    {
        QFETCH(QStringList, arguments);
        m_dir.write("scans.txt", "0: 0 63 0 0; 1: 0 63 0 0; 2: 0 63 0 0;");
        const QByteArray jpeg = cjpeg(arguments + QStringList{"-scans", "scans.txt"});
        int scans = 0;
        for (const fixtures::Segment &segment : fixtures::segmentsOf(jpeg))
            scans += segment.marker == 0xDA && segment.bytes[4] == 1; // FF DA, length, one component
        QCOMPARE(scans, 3);
        expectAsDjpeg(m_dir.write("scans.jpg", jpeg));
    }

    // Arithmetic coding with a scan per component: only libjpeg reads it, keeping every
    // coefficient; at 9000 x 9000 that is beyond the memory a load may take, and it says so.
    void beyondTheMemoryBoundSaysWhatToDo()
    {
        m_dir.write("scans.txt", "0: 0 63 0 0; 1: 0 63 0 0; 2: 0 63 0 0;");
        QList<fixtures::Segment> segments = fixtures::segmentsOf(cjpeg({"-arithmetic", "-scans", "scans.txt"}));
        fixtures::claimSize(segments, 9000, 9000);
        for (fixtures::Segment &segment : segments) // claimSize knows SOF0 and SOF2; this is SOF9
            if (segment.marker == 0xC9)
                segment.bytes.replace(5, 4, QByteArray("\x23\x28\x23\x28", 4));
        QCOMPARE(failureOf(m_dir.write("arithmetic.jpg", fixtures::joined(segments))),
                 named(jpeg::kNeedsTooMuchMemory, {std::to_string(velmora::photo::limits::kMaxJpegMemory >> 20)}));
    }

    // SOI, then 4 GiB of zeros (a sparse file): no marker in reach, said at once.
    void gigabytesOfNothingAfterSoi()
    {
        const QString path = m_dir.write("zeros.jpg", QByteArray("\xFF\xD8", 2));
        QVERIFY(QFile::resize(path, qint64(4) << 30));
        QCOMPARE(failureOf(path), named(jpeg::kStrayBytes, {"4"}));
        QCOMPARE(failureOf(m_dir.write("fill.jpg", QByteArray("\xFF\xD8", 2) + QByteArray(5 << 20, '\xFF'))),
                 named(jpeg::kStrayBytes, {"4"}));
        QByteArray progressive = m_lateDc;
        progressive.insert(progressive.indexOf("\xFF\xDA", progressive.indexOf("\xFF\xDA") + 2), QByteArray(5 << 20, '\x01'));
        QCOMPARE(failureOf(m_dir.write("between.jpg", progressive)), named(jpeg::kStrayBytes, {"4"}));
        // Fill inside arithmetic-coded scan data, which the coder would otherwise read through.
        QByteArray arithmetic = cjpeg({"-arithmetic", "-progressive"});
        const qsizetype sos = arithmetic.indexOf("\xFF\xDA");
        arithmetic.insert(sos + 2 + (quint8(arithmetic[sos + 2]) << 8 | quint8(arithmetic[sos + 3])) + 10,
                          QByteArray(5 << 20, '\xFF'));
        QCOMPARE(failureOf(m_dir.write("fill-in-data.jpg", arithmetic)), named(jpeg::kStrayBytes, {"4"}));
    }
};

QTEST_GUILESS_MAIN(JpegMarkersTest)
#include "jpeg_markers_test.moc"
