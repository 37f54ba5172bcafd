// The machinery every reader stands on: the bounded byte reader, the failure texts as the user
// reads them, and the driver's progress and stop between rows.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "bmp/bmp_failures.h"
#include "core/byte_reader.h"
#include "png/png_failures.h"

#include <QTest>

#include <atomic>
#include <vector>

using namespace photo_test;
using velmora::photo::ByteOrder;
using velmora::photo::ByteReader;
using velmora::photo::ByteView;
using velmora::photo::SourceFile;

namespace {

// Counts progress reports and asks to stop once `stopAfter` reports have come.
class CountingControl : public velmora::LoadControl {
public:
    explicit CountingControl(int stopAfter = -1) : m_stopAfter(stopAfter) {}
    void progress(std::int64_t done, std::int64_t total) noexcept override
    {
        ++reports;
        lastDone = done;
        lastTotal = total;
        if (done > total || total <= 0)
            ++badReports;
    }
    bool stopRequested() const noexcept override
    {
        ++polls;
        return m_stopAfter >= 0 && reports >= m_stopAfter;
    }
    int reports = 0;
    int badReports = 0;
    mutable int polls = 0;
    std::int64_t lastDone = 0, lastTotal = 0;

private:
    int m_stopAfter;
};

// A control that asks to stop at once.
class StopAtOnce : public velmora::LoadControl {
public:
    bool stopRequested() const noexcept override { return true; }
};

} // namespace

class ContractTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    // A file of the bytes 0, 1, 2, … 255, 0, 1 … `size` long.
    QString counting(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i & 0xFF);
        return m_dir.write(QStringLiteral("counting-%1").arg(size), bytes);
    }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    // Reads stop at the window's end, whatever is asked; values come in the order asked.
    void byteReaderStaysInItsWindow()
    {
        const SourceFile file(QFile::encodeName(counting(200000)));
        ByteReader in(file, 70000, 10, bmp::kCutShort);
        QCOMPARE(in.position(), 70000);
        QCOMPARE(in.le16(), (0x71u << 8) | 0x70u);
        QCOMPARE(in.be32(), 0x72737475u);
        std::uint8_t four[4] = {};
        QCOMPARE(in.readSome(four, 4), size_t(4));
        QCOMPARE(four[3], std::uint8_t(0x79));
        QVERIFY(in.atEnd());
        QCOMPARE(in.get(), -1);
        QCOMPARE(in.readSome(four, 4), size_t(0));
        try {
            in.u8();
            QFAIL("a read past the window's end succeeded");
        } catch (const velmora::EInvalidGraphic &failure) {
            QCOMPARE(QString::fromStdString(failure.message()), named(bmp::kCutShort));
        }
    }

    // skip() and seek() move by position, across the buffer's pieces and never out of the window.
    void byteReaderSkipsAndSeeks()
    {
        const SourceFile file(QFile::encodeName(counting(300000)));
        ByteReader in(file, 1000, 250000);
        in.skip(5);
        QCOMPARE(in.u8(), std::uint8_t((1005) & 0xFF));
        in.skip(150000); // past the first piece
        QCOMPARE(in.position(), 151006);
        QCOMPARE(in.u8(), std::uint8_t(151006 & 0xFF));
        in.seek(1001); // back before the buffer
        QCOMPARE(in.u8(), std::uint8_t(1001 & 0xFF));
        in.skip(std::int64_t(1) << 40); // a claimed length far past the end: seeks, reads nothing
        QVERIFY(in.atEnd());
        QCOMPARE(in.position(), 251000);
        in.seek(0); // before the window: its start
        QCOMPARE(in.position(), 1000);
        QCOMPARE(in.remaining(), 250000);
    }

    // A window that claims more than the file holds ends with the file.
    void byteReaderWindowEndsWithTheFile()
    {
        const SourceFile file(QFile::encodeName(counting(100)));
        ByteReader in(file, 90, 1000);
        QCOMPARE(in.remaining(), 10);
        std::vector<std::uint8_t> all(64);
        QCOMPARE(in.readSome(all.data(), all.size()), size_t(10));
    }

    void byteViewChecksEveryOffset()
    {
        const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
        const ByteView little(bytes, 4);
        const ByteView big(bytes, 4, ByteOrder::BigEndian);
        QCOMPARE(little.u16(0), std::optional<std::uint32_t>(0x3412));
        QCOMPARE(big.u32(0), std::optional<std::uint32_t>(0x12345678));
        QCOMPARE(big.u16(2), std::optional<std::uint32_t>(0x5678));
        QVERIFY(!big.u16(3));
        QVERIFY(!little.u32(1));
        QVERIFY(!little.u8(4));
        QVERIFY(!little.u16(std::size_t(-1))); // an offset that would wrap
        QVERIFY(big.startsWith("\x12\x34"));
        QVERIFY(!big.startsWith("\x12\x34\x56\x78\x9a"));
    }

    // The words the user reads, exactly as before they were named.
    void failureWordsAsShown_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bmp cut short") << named(bmp::kCutShort) << "BMP pixel data is cut short";
        QTest::newRow("png ends early") << named(png::kEndsEarly) << "PNG file ends early: the file is cut short";
        QTest::newRow("too large") << tooLarge(100000, 3) << "Image too large: 100000 x 3 pixels (at most 1000 megapixels)";
        QTest::newRow("a value only where {} stands")
            << named(velmora::photo::kTooLarge, {"1", "2", "3", "4"}) << "Image too large: 1 x 2 pixels (at most 3 megapixels)";
        QTest::newRow("fewer values than places")
            << named(velmora::photo::kTooLarge, {"7"}) << "Image too large: 7 x {} pixels (at most {} megapixels)";
    }

    void failureWordsAsShown()
    {
        QFETCH(QString, named);
        QFETCH(QString, shown);
        QCOMPARE(named, shown);
    }

    // A load reports how far it is, in order and within its total, and stops when asked.
    void progressAndStop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bmp") << "big.bmp" << QByteArray("bmp");
        QTest::newRow("png") << "big.png" << QByteArray("png");
        QTest::newRow("ppm") << "big.ppm" << QByteArray("ppm");
        QTest::newRow("jpeg") << "big.jpg" << QByteArray("jpeg");
        QTest::newRow("tiff") << "big.tif" << QByteArray("tiff");
    }

    void progressAndStop()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QImage image(3000, 2000, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            std::fill_n(image.scanLine(y), image.bytesPerLine(), std::uint8_t(y * 7));
        const QString path = m_dir.filePath(name);
        QVERIFY(QImageWriter(path, format).write(image));

        CountingControl counting;
        const velmora::LoadedPhoto photo = velmora::LoadPhoto(path, velmora::kPhotoBox, &counting);
        QCOMPARE(photo.pixelSize, QSize(3000, 2000));
        // The driver asks twice on its own (before and after); more means between rows, strips or scans.
        QVERIFY2(counting.polls > 2, qPrintable(QString::number(counting.polls)));
        QCOMPARE(counting.badReports, 0);

        StopAtOnce stop;
        QVERIFY_THROWS_EXCEPTION(velmora::ELoadStopped, velmora::LoadPhoto(path, velmora::kPhotoBox, &stop));
    }
};

QTEST_GUILESS_MAIN(ContractTest)
#include "contract_test.moc"
