// The JPEG reader: libjpeg's scaled decode for sequential files, the DC scans for progressive
// ones, EXIF orientation on both, and hostile files that must end at once with their message.
#include "jpeg_fixtures.h"
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/failure.h"
#include "jpeg/jpeg_failures.h"

#include <QImageReader>
#include <QTest>

#include <utility>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

// The Qt makers encode in process through encodeWithQt; Tool runs an external program, for the
// kinds of file that cjpeg, jpegtran or convert must make.
enum class Maker { QtBaseline, QtProgressive, Tool };
const QString kCjpeg = QStringLiteral("cjpeg");

} // namespace

// Qt Test runs each private slot once for every row that the slot of the same name ending in _data
// adds. All rows share m_dir and reuse fixed file names such as photo.jpg and scans.txt, so a row
// has to write its own files before it loads or encodes anything.
class JpegTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    // Only Maker::Tool uses program and arguments; the Qt makers ignore them, which is why both
    // have defaults. The tool arguments in this test name their files relatively: in.png, in.ppm
    // or in.jpg going in, out.jpg coming out.
    QByteArray make(Maker maker, const QImage &image, const QString &program = {}, const QStringList &arguments = {})
    {
        if (maker == Maker::Tool)
            return fixtures::encodeWithTool(QDir(m_dir.path()), image, program, arguments);
        return fixtures::encodeWithQt(image, maker == Maker::QtProgressive);
    }

    // A progressive colour JPEG whose three DC scans come one component at a time.
    QByteArray dcScanPerComponent(const QImage &image)
    {
        // Each entry reads components: first and last coefficient, then the high and low bit
        // positions. "0 0" is a DC scan and "1 63" all the AC coefficients, so this gives three DC
        // scans and then three AC scans. The script must be on disk before make() runs jpegtran,
        // which opens it by name.
        m_dir.write("scans.txt", "0: 0 0 0 0; 1: 0 0 0 0; 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;");
        return make(Maker::Tool, image, "jpegtran", {"-scans", "scans.txt", "-outfile", "out.jpg", "in.jpg"});
    }

private slots:
    // Qt Test calls this before the other tests and runs none of them if it fails, so they can
    // count on a usable directory and on readers that are set up.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
    }

    void matchesAFullDecode_data()
    {
        QTest::addColumn<QSize>("size");
        // A Maker stored as int, a type Qt Test already knows; matchesAFullDecode casts it back.
        QTest::addColumn<int>("maker");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("gray");
        // The odd size is no multiple of a block or an MCU: with 16-pixel MCUs, 2003 = 125 * 16 +
        // 3 and 1201 = 75 * 16 + 1, so the last column holds 3 real pixels and the last row 1.
        // Padding that leaked into the picture would show there.
        const QSize big(2400, 1600), odd(2003, 1201);
        // Both helpers must stream their values in the order of the addColumn calls above, with
        // exactly those types.
        const auto qt = [&](const char *name, QSize size, Maker maker, bool gray) {
            QTest::newRow(name) << size << int(maker) << QString() << QStringList() << gray;
        };
        const auto tool = [&](const char *name, QSize size, const QString &program, const QStringList &arguments) {
            QTest::newRow(name) << size << int(Maker::Tool) << program << arguments << false;
        };
        qt("baseline 4:2:0", big, Maker::QtBaseline, false);
        qt("baseline gray", odd, Maker::QtBaseline, true);
        tool("baseline CMYK", big, "convert", {"in.png", "-colorspace", "CMYK", "out.jpg"});
        tool("baseline, restarts", odd, kCjpeg, {"-restart", "1", "-outfile", "out.jpg", "in.ppm"});
        qt("progressive 4:2:0", big, Maker::QtProgressive, false);
        qt("progressive 4:2:0, odd size", odd, Maker::QtProgressive, false);
        qt("progressive gray", odd, Maker::QtProgressive, true);
        tool("progressive 4:4:4", big, kCjpeg, {"-sample", "1x1", "-progressive", "-outfile", "out.jpg", "in.ppm"});
        tool("progressive 4:2:2", odd, kCjpeg, {"-sample", "2x1", "-progressive", "-outfile", "out.jpg", "in.ppm"});
        tool("progressive 4:4:0", odd, kCjpeg, {"-sample", "1x2", "-progressive", "-outfile", "out.jpg", "in.ppm"});
        tool("progressive CMYK", big, "convert", {"in.png", "-colorspace", "CMYK", "-interlace", "Plane", "out.jpg"});
        // A plain number after -restart counts MCU rows; with a B it counts MCUs. Here a marker
        // comes after every 3 MCUs, so restarts fall inside rows too.
        tool("progressive, restarts", odd, kCjpeg, {"-progressive", "-restart", "3B", "-outfile", "out.jpg", "in.ppm"});
        tool("progressive, arithmetic", big, kCjpeg, {"-arithmetic", "-progressive", "-outfile", "out.jpg", "in.ppm"});
        tool("progressive, arithmetic 4:4:4, restarts", odd, kCjpeg,
             {"-arithmetic", "-progressive", "-sample", "1x1", "-restart", "2", "-outfile", "out.jpg", "in.ppm"});
        // This takes two programs, hence the shell: convert makes the CMYK file and jpegtran
        // recodes it as arithmetic progressive without another lossy step. The && stops the chain
        // if convert fails.
        tool("progressive CMYK, arithmetic", big, "sh",
             {"-c", "convert in.png -colorspace CMYK c.jpg && jpegtran -arithmetic -progressive -outfile out.jpg c.jpg"});
        // 600 by 400 pixels are 75 by 50 blocks, and with one DC value a block that is too few to
        // fill a box about 152 pixels wide.
        qt("progressive, too small for its DC scans", QSize(600, 400), Maker::QtProgressive, false);
    }

    void matchesAFullDecode()
    {
        QFETCH(QSize, size);
        QFETCH(int, maker);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, gray);
        QImage stored = fixtures::quadrants(size);
        if (gray)
            stored = stored.convertToFormat(QImage::Format_Grayscale8);
        const QString path = m_dir.write("photo.jpg", make(Maker(maker), stored, program, arguments));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.size(), velmora::FitIntoBox(size));
        // The reference is Qt's full decode of the same file, not the stored image, so the
        // encoder's own loss does not count as a mismatch. The two are scaled down in different
        // ways, hence a tolerance of 12 in place of equality.
        const QImage full = QImage(path).scaled(photo.picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString mismatch = mismatchAt(photo.picture, full, fixtures::gridPoints(photo.picture.size()), 12);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // DC scans one component at a time, refined ones, and thousands of tiny scans in between.
    void progressiveScanOrders_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("tinyScans");
        QTest::addColumn<bool>("cutAfterDc"); // nothing after the DC scans: not even EOI
        const QString ac = QStringLiteral(" 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;");
        const QString perComponent = QStringLiteral("0: 0 0 0 0; 1: 0 0 0 0; 2: 0 0 0 0;") + ac;
        QTest::newRow("DC per component") << perComponent << 0 << false;
        // The first scan leaves out the two lowest bits of each DC value and each later scan adds
        // one. A value of 13 (binary 1101) arrives as 3, becomes 6 with the next bit 0, and 13
        // with the last bit 1.
        QTest::newRow("DC refined twice") << "0 1 2: 0 0 0 2; 0 1 2: 0 0 2 1; 0 1 2: 0 0 1 0;" + ac << 0 << false;
        // The chroma DC scans come only after a full luma AC scan, so the reader has to get past
        // that one to find them.
        QTest::newRow("AC of luma before chroma DC")
            << "0: 0 0 0 0; 0: 1 63 0 0; 1: 0 0 0 0; 2: 0 0 0 0; 1: 1 63 0 0; 2: 1 63 0 0;" << 0 << false;
        QTest::newRow("5000 tiny scans") << perComponent << 5000 << false;
        QTest::newRow("20000 tiny scans") << perComponent << 20000 << false;
        QTest::newRow("cut after its DC scans") << perComponent << 0 << true;
    }

    void progressiveScanOrders()
    {
        QFETCH(QString, script);
        QFETCH(int, tinyScans);
        QFETCH(bool, cutAfterDc);
        m_dir.write("scans.txt", script.toUtf8());
        // Large enough to be drawn from its DC values: 3 blocks a box pixel.
        const QImage stored = fixtures::quadrants(QSize(3648, 2400));
        const QByteArray jpeg = make(Maker::Tool, stored, "jpegtran", {"-scans", "scans.txt", "-outfile", "out.jpg", "in.jpg"});
        // Taken from the untouched encoding, before scans are inserted or cut off, so every row
        // must still look like the intact picture. 3648 / 152 = 24 pixels, or 3 blocks, to a box
        // pixel each way.
        const QImage full = QImage::fromData(jpeg).scaled(QSize(152, 100), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QList<fixtures::Segment> segments = fixtures::segmentsOf(jpeg);
        // The tiny scans go after the luma DC scan, before the chroma ones.
        qsizetype at = 0;
        // 0xDA starts a scan. Each script begins with a DC scan that includes luma, so the first
        // hit is the one to insert after.
        while (segments[at].marker != 0xDA)
            ++at;
        for (int i = 0; i < tinyScans; ++i)
            segments.insert(at + 1, fixtures::tinyAcScan(1));
        // cutAfterDc stands in the loop condition, so other rows skip the loop. At the third scan
        // the list is cut to i + 1 entries, which also ends the loop; the AC scans and EOI are
        // gone.
        for (qsizetype i = 0, scans = 0; cutAfterDc && i < segments.size(); ++i) {
            if (segments[i].marker == 0xDA && ++scans == 3) // the three DC scans, one a component
                segments = segments.mid(0, i + 1);
        }
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("scans.jpg", fixtures::joined(segments)));
        QCOMPARE(photo.pixelSize, QSize(3648, 2400));
        const QString mismatch = mismatchAt(photo.picture, full, fixtures::gridPoints(photo.picture.size()), 12);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void turnedUpright_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<quint16>("orientation");
        QTest::addColumn<QList<int>>("corners"); // quadrant colours seen upright: TL, TR, BL, BR
        // Row n - 1 belongs to orientation n, and the numbers index kQuadrants. Orientation 6, {2,
        // 0, 3, 1}, is a quarter turn clockwise: the stored bottom left (2) is seen at top left
        // and the stored top left (0) at top right.
        const QList<QList<int>> corners = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
                                           {0, 2, 1, 3}, {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2}};
        for (bool progressive : {false, true}) {
            // The loop variable is quint16 because a streamed value must have the exact type of
            // its column.
            for (quint16 orientation = 1; orientation <= 8; ++orientation)
                QTest::addRow("%s, orientation %d", progressive ? "progressive" : "baseline", orientation)
                    << progressive << orientation << corners[orientation - 1];
        }
    }

    void turnedUpright()
    {
        QFETCH(bool, progressive);
        QFETCH(quint16, orientation);
        QFETCH(QList<int>, corners);
        const QImage stored = fixtures::quadrants(QSize(2400, 1600));
        const QString path = m_dir.write("turned.jpg", withOrientation(fixtures::encodeWithQt(stored, progressive), orientation, true));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        // Orientations 5 to 8 swap width and height.
        const bool quarter = orientation >= 5;
        QCOMPARE(photo.pixelSize, quarter ? QSize(1600, 2400) : QSize(2400, 1600));
        // The box is fitted to the upright size. Fitting first and turning afterwards would give
        // 101 by 152, not 100 by 150.
        QCOMPARE(photo.picture.size(), quarter ? QSize(100, 150) : QSize(152, 101));
        const QSize s = photo.picture.size();
        // The middle of each quadrant, away from the borders where scaling mixes colours. For 152
        // by 101 these are (38, 25), (114, 25), (38, 75) and (114, 75).
        const QPoint at[4] = {{s.width() / 4, s.height() / 4}, {3 * s.width() / 4, s.height() / 4},
                              {s.width() / 4, 3 * s.height() / 4}, {3 * s.width() / 4, 3 * s.height() / 4}};
        QImageReader reader(path);
        // Must be set before read(), or the reference would stay as stored, not turned.
        reader.setAutoTransform(true);
        const QImage full = reader.read().scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int corner = 0; corner < 4; ++corner) {
            const QColor seen = photo.picture.pixelColor(at[corner]);
            // The looser limit of 24 is against the pure colour and so has to allow for JPEG loss;
            // the 12 below is against Qt's decode of the same lossy file.
            QVERIFY2(colourDistance(seen, fixtures::kQuadrants[corners[corner]]) <= 24,
                     qPrintable(QString::number(corner) + ": " + seen.name()));
            QVERIFY(colourDistance(seen, full.pixelColor(at[corner])) <= 12);
        }
    }

    void hostileFilesEndWithTheirMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QImage small = fixtures::quadrants(QSize(64, 48));
        const QByteArray progressive = fixtures::encodeWithQt(small, true);
        const QByteArray baseline = fixtures::encodeWithQt(small, false);
        // Everything up to the first scan's header, then EOI: a scan with no data at all.
        const auto emptyScan = [](const QByteArray &jpeg, int width, int height) {
            QList<fixtures::Segment> segments = fixtures::segmentsOf(jpeg);
            qsizetype sos = 0;
            while (segments[sos].marker != 0xDA)
                ++sos;
            segments[sos].bytes.truncate(segments[sos].bytes.indexOf('\xDA') + 2 + segments[sos].bytes[3]);
            segments = segments.mid(0, sos + 1);
            // With EOI in place the file itself is complete, so the expected message is the one
            // for a segment that ends, not for a file that ends.
            segments.append({0xD9, QByteArray("\xFF\xD9", 2)});
            fixtures::claimSize(segments, width, height);
            return fixtures::joined(segments);
        };
        const QString segmentEnds = named(jpeg::kSegmentEnds);
        // This size is refused as too large, while 30000 square gets as far as the scan and fails
        // there.
        QTest::newRow("65500 square, one empty scan") << emptyScan(progressive, 65500, 65500)
                                                      << tooLarge(65500, 65500);
        QTest::newRow("30000 square, one empty scan") << emptyScan(progressive, 30000, 30000) << segmentEnds;
        QTest::newRow("baseline 30000 square, one empty scan") << emptyScan(baseline, 30000, 30000) << segmentEnds;
        const QByteArray cmyk = make(Maker::Tool, small, "convert", {"in.png", "-colorspace", "CMYK", "-interlace", "Plane", "out.jpg"});
        QTest::newRow("CMYK 30000 square, one empty scan") << emptyScan(cmyk, 30000, 30000) << segmentEnds;
        // Large enough for its DC values to make the box: 3 blocks a box pixel.
        const QSize dcSize(3648, 2400);
        const QByteArray big = fixtures::encodeWithQt(fixtures::quadrants(dcSize), true);
        const QByteArray bigBaseline = fixtures::encodeWithQt(fixtures::quadrants(QSize(2400, 1600)), false);
        // The 300 bytes count from the scan's marker, so they include its header and leave only
        // the start of its data.
        QTest::newRow("progressive cut in its first scan") << big.left(big.indexOf("\xFF\xDA") + 300)
                                                           << named(jpeg::kFileEnds);
        QTest::newRow("baseline cut") << bigBaseline.left(bigBaseline.size() / 2) << named(jpeg::kFileEnds);
        // The frame names quantisation table 0x21 for its first component; libjpeg only checks that
        // when the component's scan starts, so the DC reader must check it itself.
        QList<fixtures::Segment> badTable = fixtures::segmentsOf(big);
        for (fixtures::Segment &segment : badTable) {
            // 0xC2 marks a progressive frame. Counting from FF at 0: length at 2, precision at 4,
            // height at 5, width at 7, component count at 9, then the first component's id at 10,
            // sampling at 11 and table at 12.
            if (segment.marker == 0xC2)
                segment.bytes[12] = '\x21'; // FF C2, length, precision, height, width, count, id, sampling, table
        }
        QTest::newRow("frame names table 0x21") << fixtures::joined(badTable) << "Quantization table 0x21 was not defined";
        // Every code of the first DC table 1 bit long: more codes than that length has room for.
        QList<fixtures::Segment> crowded = fixtures::segmentsOf(big);
        for (fixtures::Segment &segment : crowded) {
            if (segment.marker == 0xC4 && segment.bytes[4] == 0) { // FF C4, length, class 0 / table 0, counts
                int symbols = 0;
                // Bytes 5 to 20 count the codes of 1 to 16 bits. Each is zeroed and added up in
                // one step; quint8 keeps a count above 127 from turning negative where char is
                // signed.
                for (int i = 5; i < 21; ++i)
                    symbols += quint8(std::exchange(segment.bytes[i], '\0'));
                // One bit can tell at most two codes apart, so more than two symbols are needed
                // for the table to be impossible.
                QVERIFY(symbols > 2);
                // Moving the sum to the first count keeps the number of symbols, so the segment's
                // length still agrees with its contents and only the code lengths are wrong. With
                // 12 symbols the counts become 12 and fifteen zeros.
                segment.bytes[5] = char(symbols);
                break;
            }
        }
        QTest::newRow("DC table of 1-bit codes only") << fixtures::joined(crowded) << "Huffman table 0x00 was not defined";
        // One component a scan means that the first scan holds luma alone. Everything after it is
        // dropped and replaced by tiny AC scans and EOI, so the chroma DC values never come.
        QList<fixtures::Segment> lumaOnly = fixtures::segmentsOf(dcScanPerComponent(fixtures::quadrants(dcSize)));
        qsizetype sos = 0;
        while (lumaOnly[sos].marker != 0xDA)
            ++sos;
        lumaOnly = lumaOnly.mid(0, sos + 1);
        for (int i = 0; i < 5000; ++i)
            lumaOnly.append(fixtures::tinyAcScan(1));
        lumaOnly.append({0xD9, QByteArray("\xFF\xD9", 2)});
        QTest::newRow("5000 tiny scans, no chroma DC") << fixtures::joined(lumaOnly)
                                                       << named(jpeg::kScansIncomplete);
        // The content decides, not the name: these bytes are written to hostile.jpg as well.
        QTest::newRow("PNG named .jpg") << encoded(solid(QSize(60, 40)), "png") << "Not a JPEG file: starts with 0x89 0x50";
    }

    // A one-scan file that ends where its EOI would come has the whole picture, as every reader
    // shows it: it loads as the intact file; one cut any earlier fails.
    void fileEndingInsteadOfEoi_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("cut"); // bytes cut from the end; -1: the last scan and all after it
        QTest::addColumn<QString>("message");
        const QStringList plain, restarts{"-restart", "1"}, gray{"-grayscale"}, progressive{"-progressive"};
        const QSize large(2400, 1600), small(600, 400); // a small progressive one is decoded whole by libjpeg
        // EOI is two bytes, FF D9: cutting 2 removes it whole, cutting 1 leaves a lone FF. An
        // empty message means that the file must load.
        QTest::newRow("no EOI") << plain << large << 2 << QString();
        QTest::newRow("FF of EOI only") << plain << large << 1 << QString();
        QTest::newRow("gray, no EOI") << gray << large << 2 << QString();
        QTest::newRow("restarts, two parts, no EOI") << restarts << large << 2 << QString();
        QTest::newRow("small progressive, no EOI") << progressive << small << 2 << QString();
        // Two of the 300 bytes are EOI, so 298 bytes of picture data are lost from the end of the
        // noisy picture's last row of MCUs.
        QTest::newRow("cut in the last MCU row") << plain << large << 300 << named(jpeg::kFileEnds);
        QTest::newRow("restarts, cut in the last MCU row") << restarts << large << 300 << named(jpeg::kFileEnds);
        QTest::newRow("small progressive, cut before its last scan") << progressive << small << -1 << named(jpeg::kFileEnds);
        QTest::newRow("small progressive, cut in its last scan") << progressive << small << 100 << named(jpeg::kFileEnds);
    }

    void fileEndingInsteadOfEoi()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QSize, size);
        QFETCH(int, cut);
        QFETCH(QString, message);
        const QByteArray jpeg = fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::noisy(size), kCjpeg,
                                                         arguments + QStringList{"-outfile", "out.jpg", "in.ppm"});
        // The cuts are counted from the end of the file, so they mean what the rows say only if
        // EOI is the last thing in it.
        QVERIFY(jpeg.endsWith("\xFF\xD9"));
        // Searching for FF DA finds real markers in scan data, since an FF data byte there is
        // followed by a stuffed 00.
        const QString cutPath = m_dir.write("cut.jpg", jpeg.left(cut < 0 ? jpeg.lastIndexOf("\xFF\xDA") : jpeg.size() - cut));
        QString failure;
        // The lambda fills failure while standard error is captured, so this line must come before
        // the message is compared. Nothing may be printed, whether the load succeeds or fails.
        QCOMPARE(standardErrorOf([&] { failure = failureOf(cutPath); }), QByteArray());
        QCOMPARE(failure, message);
        if (!message.isEmpty())
            return;
        const QImage whole = LoadPhoto(m_dir.write("whole.jpg", jpeg)).picture;
        // Exact equality, with no tolerance: a missing EOI must not change a single pixel.
        QCOMPARE(LoadPhoto(cutPath).picture, whole);
    }

    void hostileFilesEndWithTheirMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString failure;
        // The message is returned through the captured variable and is compared first, so a wrong
        // message is reported ahead of stray output.
        const QByteArray printed = standardErrorOf([&] { failure = failureOf(m_dir.write("hostile.jpg", bytes)); });
        QCOMPARE(failure, message);
        QCOMPARE(printed, QByteArray());
    }
};

// The guiless main needs no display. The moc include has to follow the class, because a Q_OBJECT
// class defined in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(JpegTest)
#include "jpeg_test.moc"
