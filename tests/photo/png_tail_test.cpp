// A large PNG's stream inflated from its start and, on a third thread, from a block found near
// its end: the box is the one a single inflater gives, byte for byte, for every kind and chunk
// size, and the rows really go over to the tail; damage on the tail's side fails in the same
// words, or loads alike; and data that only looks like a block is never taken for one.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "png_fixtures.h"
#include "png/png_failures.h"
#include "png/png_inflate.h"
#include "png/png_inflated.h"
#include "png/png_tail.h"

#include <QTest>

#include <zlib.h>

using namespace photo_test;
using namespace png_fixtures;
using velmora::photo::png::InflatedBytes;
using velmora::photo::png::StreamTail;

namespace {

struct Outcome {
    QImage picture;
    QString failure;
    std::optional<InflatedBytes::Meeting> meeting;
};

// Small enough for a test's pictures (a few MiB of rows), still many deflate blocks each side.
// The start waits for the tail's word: it would run past a small picture's tail before the tail
// found its block.
void tailsForTests(bool on, std::size_t ring = 1 << 20) { StreamTail::SetTuningForTests(on ? 1 << 20 : UINT64_MAX, ring, true); }

Outcome load(const QString &path, bool tail, std::size_t ring = 1 << 20)
{
    tailsForTests(tail, ring);
    Outcome outcome;
    try {
        outcome.picture = velmora::LoadPhoto(path).picture;
    } catch (const velmora::Exception &failure) {
        outcome.failure = QString::fromStdString(failure.message());
    }
    outcome.meeting = InflatedBytes::LastMeeting();
    tailsForTests(true);
    return outcome;
}

const Kind kRgb{2, 8, false};
const QSize kRgbSize(1400, 1000); // 4.2 MB of rows

quint32 be32Of(const QByteArray &bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at + 2])) << 8
         | quint32(quint8(bytes[at + 3]));
}

// The image data of `png`, each chunk's data start and length in the file.
struct Idat {
    qsizetype data;
    qsizetype length;
};
QList<Idat> idatChunks(const QByteArray &png)
{
    QList<Idat> chunks;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const qsizetype length = qsizetype(be32Of(png, at));
        if (png.mid(at + 4, 4) == "IDAT")
            chunks.append(Idat{at + 8, length});
        at += length + 12;
    }
    return chunks;
}

// `png` with the data byte at `share` of its image data turned over (or `bytes` of them all set),
// the chunk's CRC made to match; or, crc, with the CRC of the chunk holding that byte turned over.
QByteArray damagedAt(QByteArray png, double share, bool crc, int bytes = 1)
{
    const QList<Idat> chunks = idatChunks(png);
    qsizetype total = 0;
    for (const Idat &c : chunks)
        total += c.length;
    qsizetype at = qsizetype(double(total) * share);
    for (const Idat &c : chunks) {
        if (at < c.length) {
            if (crc) {
                png[c.data + c.length] = char(~png[c.data + c.length]);
                return png;
            }
            for (qsizetype i = c.data + at; i < c.data + std::min(at + bytes, c.length); ++i)
                png[i] = char(bytes > 1 ? 0xFF : ~png[i]);
            png.replace(c.data + c.length, 4, be32(photo_test::crc32(png.mid(c.data - 4, c.length + 4))));
            return png;
        }
        at -= c.length;
    }
    return png;
}

QByteArray withChunks(const QByteArray &header, const QByteArray &data, qsizetype idatBytes)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < data.size(); at += idatBytes)
        chunks << pngChunk("IDAT", data.mid(at, idatBytes));
    return pngFile(header, chunks);
}

// A raw deflate stream of `raw` at `level`; from byte `storedFrom` on, stored blocks only.
QByteArray deflated(const QByteArray &raw, int level, qsizetype storedFrom = -1)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(raw.size()))) + 1024, '\0');
    const qsizetype first = storedFrom < 0 ? raw.size() : storedFrom;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(first);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, storedFrom < 0 ? Z_FINISH : Z_NO_FLUSH);
    if (storedFrom >= 0) {
        deflateParams(&stream, 0, Z_DEFAULT_STRATEGY);
        stream.avail_in = uInt(raw.size() - first);
        deflate(&stream, Z_FINISH);
    }
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Text-like bytes: a few letters, some far more often than others, so deflate writes dynamic
// blocks of them.
QByteArray letters(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        const quint32 r = seed >> 16 & 0xFF;
        bytes[i] = char('a' + (r < 128 ? r % 4 : r % 16));
    }
    return bytes;
}

// Rows of noise whose bytes lean to the low values (the lesser of two random bytes), with no
// repeats: deflate codes them in dynamic blocks at about 97 % of their size.
QByteArray noiseRows(QSize size, quint32 seed)
{
    QByteArray rows;
    for (int y = 0; y < size.height(); ++y) {
        rows += '\0';
        for (int x = 0; x < 3 * size.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            rows += char(std::min(seed >> 24, seed >> 16 & 0xFF));
        }
    }
    return rows;
}

// `a` deflated and flushed to a byte, then `b`, in one zlib stream; `aEnds`: where a's bytes end in it.
// Runs alone are copied: the tail falls into step at once.
QByteArray zlibInTwo(const QByteArray &a, const QByteArray &b, qsizetype &aEnds)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 15, 8, Z_RLE);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(a.size() + b.size()))) + 1024, '\0');
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(a.constData()));
    stream.avail_in = uInt(a.size());
    deflate(&stream, Z_SYNC_FLUSH);
    aEnds = qsizetype(stream.total_out);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(b.constData()));
    stream.avail_in = uInt(b.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A picture whose rows are flat but for their last third, and whose stream goes on for
// 1.25 MiB of letters past them: the tail starts so near the rows' end that its first fill
// runs past them, and on to the stream's end.
const QSize kPastSize(4200, 1000);
QByteArray rowsThenMore(qsizetype &rowsEnd)
{
    QByteArray rows(qsizetype(667) * (3 * kPastSize.width() + 1), '\0');
    for (int y = 667; y < kPastSize.height(); ++y)
        rows += '\0' + letters(3 * kPastSize.width(), quint32(y));
    const QByteArray data = zlibInTwo(rows, letters(1280 * 1024, 99), rowsEnd);
    return withChunks(ihdr(quint32(kPastSize.width()), quint32(kPastSize.height()), 8, 2), data, 8192);
}

} // namespace

class PngTailTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
        if (QString(velmora::photo::png::InflaterName()) == "zlib")
            QSKIP("zlib's inflater starts nowhere but at the stream's start: no tail");
    }
    void cleanupTestCase() { StreamTail::SetTuningForTests(0, 0); }

    void theTailGivesTheBoxOfOneInflater_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::newRow("RGB, one IDAT") << makePng(kRgb, kRgbSize, false);
        QTest::newRow("RGB, 8 KiB chunks") << makePng(kRgb, kRgbSize, false, {}, 8192);
        QTest::newRow("RGBA 16-bit, 997-byte chunks") << makePng(Kind{6, 16, false}, QSize(700, 800), false, {}, 997);
        QTest::newRow("gray") << makePng(Kind{0, 8, false}, QSize(2100, 2000), false, {}, 65536);
        QTest::newRow("palette, tRNS") << makePng(Kind{3, 8, true}, QSize(2100, 2000), false, {}, 8192);
        QTest::newRow("Adam7 palette") << makePng(Kind{3, 8, false}, QSize(2100, 2000), true, {}, 8192); // every pass read
        // Little to squeeze, but Huffman codes to undo: slow to inflate, worth a tail.
        QTest::newRow("RGB of noise, 97 %") << withChunks(ihdr(quint32(kRgbSize.width()), quint32(kRgbSize.height()), 8, 2),
                                                          zlibOf(noiseRows(kRgbSize, 7)), 8192);
    }

    void theTailGivesTheBoxOfOneInflater()
    {
        QFETCH(QByteArray, png);
        const QString path = m_dir.write("tail.png", png);
        const Outcome alone = load(path, false), split = load(path, true);
        QVERIFY(alone.failure.isEmpty());
        QVERIFY(!alone.meeting);
        QVERIFY2(split.meeting && split.meeting->taken, "the rows never went over to the tail");
        QCOMPARE(split.failure, QString());
        QCOMPARE(split.picture, alone.picture);
    }

    // Damage past where the tail starts: the same words as one inflater's, or the same box.
    void damageOnTheTailsSideEndsAlike_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QString>("failure"); // one inflater's, checked too ("*": any)
        QTest::addColumn<bool>("tailTaken");  // the rows went over to the tail before the damage
        const QByteArray good = makePng(kRgb, kRgbSize, false, {}, 8192);
        const QByteArray header = ihdr(quint32(kRgbSize.width()), quint32(kRgbSize.height()), 8, 2);
        const QByteArray rows = filteredRows(kRgb, kRgbSize, false);
        // The tail starts at about 63 % of the data and falls into step 1.2 MB out later, near 92 %
        // (these smooth ramps copy from far back); its first block reaches about 98 %. Damage
        // before that is met by the start alone, damage after it by the rows' tail.
        QTest::newRow("a CRC at 70 %") << damagedAt(good, 0.7, true) << named(png::kCrcError, {"IDAT"}) << false;
        QTest::newRow("a CRC at 97 %") << damagedAt(good, 0.97, true) << named(png::kCrcError, {"IDAT"}) << false;
        QTest::newRow("a CRC at 99.5 %") << damagedAt(good, 0.995, true) << named(png::kCrcError, {"IDAT"}) << true;
        QTest::newRow("the last CRC") << damagedAt(good, 0.9999, true) << named(png::kCrcError, {"IDAT"}) << true;
        QTest::newRow("a byte at 95 %") << damagedAt(good, 0.95, false) << QString() << true; // still sound deflate
        QTest::newRow("bytes at 95 %") << damagedAt(good, 0.95, false, 64) << "*" << true;
        QTest::newRow("cut at 90 %") << good.left(good.size() * 90 / 100) << named(png::kEndsEarly) << false;
        QTest::newRow("cut at 99.5 %") << good.left(good.size() * 995 / 1000) << named(png::kEndsEarly) << true;
        QTest::newRow("no IEND") << good.chopped(12) << QString() << true;
        QTest::newRow("rows short") << withChunks(header, zlibOf(rows.chopped(4201 * 20)), 8192) << named(png::kNotEnoughData)
                                    << true;
        // Data past the rows, damaged where no row looks: loads, as with one inflater.
        const QByteArray more = zlibOf(rows + letters(400000, 7));
        QTest::newRow("damage past the rows") << damagedAt(withChunks(header, more, 8192), 0.97, false) << QString() << true;
    }

    void damageOnTheTailsSideEndsAlike()
    {
        QFETCH(QByteArray, png);
        QFETCH(QString, failure);
        QFETCH(bool, tailTaken);
        const QString path = m_dir.write("damaged.png", png);
        const Outcome alone = load(path, false), split = load(path, true);
        if (failure == "*")
            QVERIFY(!alone.failure.isEmpty());
        else
            QCOMPARE(alone.failure, failure);
        QCOMPARE(split.failure, alone.failure);
        QCOMPARE(split.picture, alone.picture);
        QCOMPARE(split.meeting && split.meeting->taken, tailTaken);
    }

    // Bytes changed at random past the stream's middle, each chunk's CRC made to match: whatever
    // the tail makes of them, the load ends as one inflater's does.
    void randomDamageEndsAlike()
    {
        const QByteArray good = makePng(kRgb, kRgbSize, false, {}, 8192);
        const QList<Idat> chunks = idatChunks(good);
        quint32 seed = 12345;
        const auto next = [&seed](quint32 below) { return ((seed = seed * 1103515245u + 12345u) >> 8) % below; };
        int taken = 0;
        for (int trial = 0; trial < 40; ++trial) {
            QByteArray png = good;
            for (int change = 0; change <= trial % 3; ++change) {
                const Idat &c = chunks[chunks.size() / 2 + qsizetype(next(quint32(chunks.size() / 2)))];
                png[c.data + qsizetype(next(quint32(c.length)))] = char(next(256));
                png.replace(c.data + c.length, 4, be32(photo_test::crc32(png.mid(c.data - 4, c.length + 4))));
            }
            const QString path = m_dir.write("random.png", png);
            const Outcome alone = load(path, false), split = load(path, true);
            QCOMPARE(split.failure, alone.failure);
            QCOMPARE(split.picture, alone.picture);
            taken += split.meeting && split.meeting->taken;
        }
        QVERIFY2(taken > 0, "the rows never went over to a tail");
    }

    // Damage in the stream past the rows, where the tail's first fill reached before the rows said
    // how many bytes they take: one inflater never sees it, so neither does the tail.
    void damagePastTheRowsInTheFirstFillEndsAlike_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<bool>("tailTaken");
        qsizetype rowsEnd = 0;
        const QByteArray good = rowsThenMore(rowsEnd);
        const Idat holding = idatChunks(good)[rowsEnd / 8192]; // 8 KiB chunks: the one holding the rows' end
        QTest::newRow("intact") << good << true;
        QByteArray lastCrc = good;
        const Idat last = idatChunks(good).last();
        lastCrc[last.data + last.length] = char(~lastCrc[last.data + last.length]);
        QTest::newRow("the last CRC, 1.25 MiB past the rows") << lastCrc << true;
        for (const qsizetype after : {3000, 20000})
            QTest::newRow(qPrintable(QString("cut %1 bytes past the rows").arg(after)))
                << good.left(holding.data + rowsEnd % 8192 + after) << false;
    }

    void damagePastTheRowsInTheFirstFillEndsAlike()
    {
        QFETCH(QByteArray, png);
        QFETCH(bool, tailTaken);
        const QString path = m_dir.write("past.png", png);
        constexpr std::size_t ring = 4 << 20; // 15 blocks of 256 KiB filled before the rows say
        const Outcome alone = load(path, false, ring), split = load(path, true, ring);
        QCOMPARE(alone.failure, QString());
        QVERIFY2(split.meeting, "no tail");
        const std::uint64_t total = std::uint64_t(kPastSize.height()) * (3 * kPastSize.width() + 1);
        QVERIFY2(total - split.meeting->byte < 15 * 256 * 1024, "the tail's first fill never ran past the rows");
        QCOMPARE(split.failure, alone.failure);
        QCOMPARE(split.picture, alone.picture);
        QCOMPARE(split.meeting->taken, tailTaken);
    }

    // Rows whose bytes are themselves deflate data, stored, after rows of letters deflated: the
    // tail finds blocks in the stored rows that inflate soundly, yet the stream there is inside
    // a stored block. The start's inflater says so, and the rows never go over.
    void dataThatOnlyLooksLikeABlockIsNeverTaken()
    {
        const int width = 20000, height = 210, lettered = 100; // a box 152 x 2: every row read
        QByteArray rows;
        for (int y = 0; y < height; ++y) {
            const QByteArray text = letters(4 * width, quint32(y));
            rows += '\0' + (y < lettered ? text.left(width) : deflated(text, 9).left(width).leftJustified(width, 'x'));
        }
        const QByteArray data = zlibOf(rows).left(2) + deflated(rows, 6, qsizetype(lettered) * (width + 1));
        const QString path = m_dir.write("stored.png", withChunks(ihdr(width, height, 8, 0), data, 8192));
        const Outcome alone = load(path, false), split = load(path, true);
        QCOMPARE(alone.failure, QString());
        QVERIFY2(split.meeting, "the tail never fell into step inside the stored data");
        QVERIFY(!split.meeting->taken);
        QCOMPARE(split.failure, QString());
        QCOMPARE(split.picture, alone.picture);
    }
};

QTEST_GUILESS_MAIN(PngTailTest)
#include "png_tail_test.moc"
