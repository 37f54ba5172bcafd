// A baseline JPEG, its DC values walked on two cores from the start and from the middle (or the
// first restart marker past it): the box is the one the walk on one core gives, byte for byte,
// for every sampling, colour and restart kind, and the two halves do meet; damage on either side
// of the middle fails as the one-core walk fails; and the box is as close to the whole photo as
// libjpeg's 1/8 decode averaged.
#include "jpeg_fixtures.h"
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/cpus.h"
#include "core/limits.h"
#include "jpeg/dc_split.h"
#include "jpeg/jpeg_failures.h"

#include <QTest>

#include <cstdio>

#include <jpeglib.h>
#include <sched.h>

using namespace photo_test;

namespace {

struct Outcome {
    QImage picture;
    QString failure;
    std::optional<std::size_t> split; // the block of an MCU the halves met at
};

Outcome load(const QString &path)
{
    Outcome outcome;
    try {
        outcome.picture = velmora::LoadPhoto(path).picture;
    } catch (const velmora::Exception &failure) {
        outcome.failure = QString::fromStdString(failure.message());
    }
    outcome.split = jpeg::LastBaselineWalkSplit();
    return outcome;
}

// The load with this thread (and so the load's threads) held to the processor it runs on.
Outcome loadOnOneCpu(const QString &path)
{
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    Outcome outcome = load(path);
    sched_setaffinity(0, sizeof all, &all);
    return outcome;
}

// The mean difference of two pictures of one size and format, in levels.
double meanDifference(const QImage &a, const QImage &b)
{
    const int bytes = a.width() * (a.depth() / 8);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < bytes; ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    }
    return sum / (double(bytes) * a.height());
}

// A CMYK JPEG as libjpeg writes one by default: one Huffman table for all four inks, so the
// halves may meet at any block of an MCU. The inks follow the noisy photo's colours.
QByteArray cmykJpeg(QSize size)
{
    const QImage photo = fixtures::noisy(size);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *bytes = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &bytes, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 97, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb rgb = photo.pixel(x, y);
            const int k = 255 - std::max({qRed(rgb), qGreen(rgb), qBlue(rgb)});
            const JSAMPLE inks[4] = {JSAMPLE(255 - qRed(rgb) - k), JSAMPLE(255 - qGreen(rgb) - k), JSAMPLE(255 - qBlue(rgb) - k), JSAMPLE(k)};
            std::copy_n(inks, 4, &row[std::size_t(x) * 4]);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char *>(bytes), qsizetype(length));
    std::free(bytes);
    return jpeg;
}

// `bytes` put over the file at `at` (a fraction of its length).
QByteArray damaged(QByteArray jpeg, double at, const QByteArray &bytes)
{
    jpeg.replace(qsizetype(double(jpeg.size()) * at), bytes.size(), bytes);
    return jpeg;
}

} // namespace

class JpegDcSplitTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;
    QByteArray m_photo;    // 4:2:0, the kind most cameras write
    QByteArray m_restarts; // the same with a restart marker after each MCU row, as many cameras write

    // A noisy photo whose DC image is over 3 times the box (so the box comes from DC values) and
    // whose data runs to several MiB, as cjpeg or ImageMagick writes it from in.ppm (written once).
    QByteArray encode(const QString &program, const QStringList &arguments)
    {
        QFile::remove(m_dir.filePath("out.jpg"));
        runTool(program, arguments, m_dir.path());
        QFile out(m_dir.filePath("out.jpg"));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
        if (velmora::photo::AvailableCpus() < 2)
            QSKIP("one processor: the scan is walked in one part");
        QVERIFY(fixtures::noisy(QSize(3801, 2611)).save(m_dir.filePath("in.ppm")));
        m_photo = encode("cjpeg", {"-quality", "97", "-outfile", "out.jpg", "in.ppm"});
        QVERIFY2(m_photo.size() > 1 << 20, qPrintable(QString::number(m_photo.size())));
        m_restarts = encode("cjpeg", {"-quality", "97", "-restart", "1", "-outfile", "out.jpg", "in.ppm"});
    }

    void asOnOneCore_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("gray");
        const QStringList out{"-quality", "97", "-outfile", "out.jpg", "in.ppm"};
        QTest::newRow("4:2:0") << "cjpeg" << out << false;
        QTest::newRow("4:2:0, optimised tables") << "cjpeg" << QStringList{"-optimize"} + out << false;
        QTest::newRow("4:2:2") << "cjpeg" << QStringList{"-sample", "2x1"} + out << false;
        QTest::newRow("4:1:1") << "cjpeg" << QStringList{"-sample", "4x1"} + out << false;
        QTest::newRow("4:4:4") << "cjpeg" << QStringList{"-sample", "1x1"} + out << false;
        QTest::newRow("gray") << "cjpeg" << QStringList{"-grayscale"} + out << true;
        // With restart markers the second thread starts just after one, where an MCU begins.
        QTest::newRow("a restart every MCU row") << "cjpeg" << QStringList{"-restart", "1"} + out << false;
        QTest::newRow("a restart every 7 MCUs, 4:4:4") << "cjpeg" << QStringList{"-restart", "7B", "-sample", "1x1"} + out
                                                     << false;
        QTest::newRow("gray, a restart every 500 MCUs") << "cjpeg" << QStringList{"-restart", "500B", "-grayscale"} + out
                                                        << true;
        QTest::newRow("RGB") << "cjpeg" << QStringList{"-rgb"} + out << false;
        // Four inks sharing one table: the halves may meet at any block of an MCU.
        QTest::newRow("CMYK") << "convert" << QStringList{"in.ppm", "-colorspace", "CMYK", "-quality", "97", "out.jpg"} << false;
    }

    void asOnOneCore()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, gray);
        const QString path = m_dir.write("photo.jpg", encode(program, arguments));
        const Outcome two = load(path), one = loadOnOneCpu(path);
        QCOMPARE(two.failure, QString());
        QCOMPARE(one.failure, QString());
        QVERIFY2(two.split.has_value(), "the halves never met");
        QVERIFY(!one.split);
        QCOMPARE(two.picture.size(), velmora::FitIntoBox(QSize(3801, 2611)));
        QVERIFY(two.picture == one.picture);
        if (program == "cjpeg") { // djpeg shows CMYK as stored, not as the box does
            // As close to the whole photo averaged as libjpeg's 1/8 decode averaged is.
            const QImage whole = fixtures::referenceBox(path, two.picture.size(), gray, QStringLiteral("8/8"));
            const QImage eighth = fixtures::referenceBox(path, two.picture.size(), gray, QStringLiteral("1/8"));
            const double ours = meanDifference(two.picture.convertToFormat(whole.format()), whole);
            const double libjpeg = meanDifference(eighth, whole);
            QVERIFY2(ours <= libjpeg, qPrintable(QStringLiteral("%1 against %2").arg(ours).arg(libjpeg)));
        }
    }

    // Four inks with one table: the second thread's guess of where an MCU starts may be off by
    // some blocks and still fall into step there. Among a few widths, one must meet off an MCU's
    // first block, with the box of one core.
    void cmykMeetingOffAnMcusStart()
    {
        bool off = false;
        for (int width = 3801; width < 3841 && !off; width += 4) {
            const QString path = m_dir.write("cmyk.jpg", cmykJpeg(QSize(width, 2611)));
            const Outcome two = load(path), one = loadOnOneCpu(path);
            QCOMPARE(two.failure, QString());
            QVERIFY2(two.split.has_value(), qPrintable(QStringLiteral("%1 wide: the halves never met").arg(width)));
            QVERIFY(two.picture == one.picture);
            off = *two.split != 0;
        }
        QVERIFY2(off, "every width met at an MCU's first block");
    }

    // Damage before the middle is met by the loading thread; past it, by the second thread, whose
    // fault must be the file's and in the same words. Nothing after the picture's last block is
    // read, however many stray bytes or fill come before a marker.
    void damageFailsAsOnOneCore_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QString>("message");
        const QByteArray ones = QByteArray("\xFF\x00", 2).repeated(8); // 64 one bits: no code has them
        const QByteArray data = m_photo.chopped(2), eoi("\xFF\xD9");
        const auto most = qsizetype(velmora::photo::limits::kMaxJpegStrayBytes);
        // The middle within the data while fewer bytes than it holds are added after it.
        QVERIFY2(m_photo.size() > most + (1 << 18), qPrintable(QString::number(m_photo.size())));
        QTest::newRow("stray bytes after the data") << data + QByteArray(3000, '\x12') + eoi << QString();
        QTest::newRow("more stray bytes after the data than a marker may follow")
            << data + QByteArray(most + 64, '\0') + eoi << QString();
        QTest::newRow("more fill after the data than a marker may follow")
            << data + QByteArray(64, '\0') + QByteArray(most + 64, '\xFF') + "\xD9" << QString();
        // FF fill before a stuffed FF 00 is the one FF byte (libjpeg reads it so): the middle in it.
        const qsizetype stuffed = m_photo.indexOf(QByteArray("\xFF\x00", 2), m_photo.size() / 2 - (1 << 15));
        // Zero bits are valid codes (a sparse file reads as them), passed over many at a time: with
        // cjpeg's tables an MCU of them is 4 luma blocks of DC 0 and 63 coefficients of 3 bits
        // (code 00 and a magnitude bit), 191 bits, and 2 chroma blocks of DC 0 and an end of block.
        const qsizetype sos = m_photo.indexOf("\xFF\xDA");
        const QByteArray head = m_photo.left(sos + 2 + (uchar(m_photo[sos + 2]) << 8 | uchar(m_photo[sos + 3])));
        const qsizetype zeros = qsizetype((3801 + 15) / 16) * ((2611 + 15) / 16) * (4 * 191 + 2 * 4) / 8;
        QTest::newRow("zero bits, the picture's worth") << head + QByteArray(zeros, '\0') + eoi << QString();
        QTest::newRow("zero bits, a byte short") << head + QByteArray(zeros - 1, '\0') + eoi << named(jpeg::kSegmentEnds);
        QTest::newRow("fill at the middle") << QByteArray(m_photo).insert(stuffed, QByteArray(1 << 16, '\xFF')) << QString();
        QTest::newRow("a bad code at a quarter") << damaged(m_photo, 0.25, ones) << named(jpeg::kBadCode);
        QTest::newRow("a bad code at three quarters") << damaged(m_photo, 0.75, ones) << named(jpeg::kBadCode);
        QTest::newRow("cut at three quarters") << m_photo.left(m_photo.size() * 3 / 4) << named(jpeg::kFileEnds);
        QTest::newRow("an EOI at three quarters") << damaged(m_photo, 0.75, "\xFF\xD9") << named(jpeg::kSegmentEnds);
        // 163 restart markers, one after each MCU row: the second thread starts after the 82nd.
        using fixtures::withRestartChanged;
        QTest::newRow("RST2 for RST1 in the first half") << withRestartChanged(m_restarts, 0, 41, 2)
                                                         << named(jpeg::kRestartOrder, {"0xd2", "1"});
        QTest::newRow("RST5 for RST4 where the second thread starts") << withRestartChanged(m_restarts, 0, 84, 5)
                                                                      << named(jpeg::kRestartOrder, {"0xd5", "4"});
        QTest::newRow("RST0 for RST6 near the end") << withRestartChanged(m_restarts, 0, 150, 0)
                                                    << named(jpeg::kRestartOrder, {"0xd0", "6"});
        // Two markers, after MCU rows 60 and 120: the second thread starts after the last one,
        // which only its number shows damaged.
        const QByteArray sparse = encode("cjpeg", {"-quality", "97", "-restart", "60", "-outfile", "out.jpg", "in.ppm"});
        QTest::newRow("RST5 for RST1, the last marker") << withRestartChanged(sparse, 0, 1, 5)
                                                       << named(jpeg::kRestartOrder, {"0xd5", "1"});
        QTest::newRow("stray bytes before RST3 in the second half") << withRestartChanged(m_restarts, 0, 123, -1, "\x12\x34")
                                                                    << named(jpeg::kExtraneous, {"2", "0xd3"});
    }

    void damageFailsAsOnOneCore()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QString, message);
        const QString path = m_dir.write("damaged.jpg", jpeg);
        const Outcome one = loadOnOneCpu(path), two = load(path);
        QCOMPARE(one.failure, message);
        QCOMPARE(two.failure, message);
        QVERIFY(two.picture == one.picture);
    }

    // The picture is whole after its last block: 5 MiB of stray bytes before the EOI (more than
    // a marker may follow) are not read, on one core or two.
    void nothingAfterTheLastBlockIsRead()
    {
        const QString intact = m_dir.write("intact.jpg", m_photo);
        const QString padded = m_dir.write("padded.jpg", m_photo.chopped(2) + QByteArray(5 << 20, '\x11') + "\xFF\xD9");
        const QImage box = load(intact).picture;
        QVERIFY(!box.isNull());
        QVERIFY(load(padded).picture == box);
        QVERIFY(loadOnOneCpu(padded).picture == box);
    }

    // A changed byte past the middle may or may not break the data; either way both walks agree.
    void changedBytesAsOnOneCore()
    {
        for (const double at : {0.5, 0.6, 0.9}) {
            const QString path = m_dir.write("changed.jpg", damaged(m_photo, at, "\x5A\x3C"));
            const Outcome two = load(path), one = loadOnOneCpu(path);
            QCOMPARE(two.failure, one.failure);
            QVERIFY(two.picture == one.picture);
        }
    }
};

QTEST_GUILESS_MAIN(JpegDcSplitTest)
#include "jpeg_dc_split_test.moc"
