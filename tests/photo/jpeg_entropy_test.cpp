// Passing over a block's AC coefficients several codes at a time, from the table a scan makes as
// it starts, against one code at a time: the same bits taken after every block and the same bad
// codes, for tables whose zero code is a coefficient or an end of block, tables with long
// magnitudes (codes whose bits run past the table's prefix), runs of sixteen zeros that carry a
// block past its end, tables with holes, and tables of random lengths and symbols, on random,
// sparse and constant bits.
#include "photo_test_support.h"
#include "core/byte_reader.h"
#include "core/source_file.h"
#include "jpeg/entropy.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <random>
#include <vector>

using namespace photo_test;
using velmora::photo::ByteReader;
using velmora::photo::SourceFile;
using velmora::photo::jpeg::JpegBits;
using velmora::photo::jpeg::JpegHuffman;

namespace {

// Every AC symbol: end of block, sixteen zeros, then each run with each magnitude.
std::vector<std::uint8_t> AllAcSymbols()
{
    std::vector<std::uint8_t> symbols{0x00, 0xF0};
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= 10; ++size)
            symbols.push_back(std::uint8_t(run << 4 | size));
    return symbols;
}

// A table whose first symbols are `first` (shortest codes first), then the rest of the AC symbols.
QByteArray Table(const std::vector<int> &counts, const std::vector<std::uint8_t> &first, bool allSymbols = true)
{
    std::vector<std::uint8_t> symbols = first;
    if (allSymbols) {
        for (std::uint8_t symbol : AllAcSymbols())
            if (std::find(first.begin(), first.end(), symbol) == first.end())
                symbols.push_back(symbol);
    }
    QByteArray table;
    for (int count : counts)
        table.append(char(count));
    for (std::uint8_t symbol : symbols)
        table.append(char(symbol));
    return table;
}

// A table of random code lengths over random symbols, of any run and size a byte can name, the
// usual ones first for half of them: leaves of a code tree split at random (the deepest now and
// then, for codes up to 16 bits) until there are enough; for half of them, a few dropped again.
QByteArray RandomTable(QRandomGenerator &random)
{
    std::vector<int> lengths{0};
    const auto count = std::size_t(2 + random.bounded(255));
    while (lengths.size() < count) {
        auto leaf = lengths.begin() + random.bounded(int(lengths.size()));
        if (random.bounded(4) == 0)
            leaf = std::max_element(lengths.begin(), lengths.end());
        if (*leaf == 16)
            continue;
        lengths.push_back(++*leaf);
    }
    for (int holes = random.bounded(2) * int(1 + random.bounded(3)); holes > 0 && lengths.size() > 1; --holes)
        lengths.erase(lengths.begin() + random.bounded(int(lengths.size())));
    std::uint8_t counts[16] = {};
    for (const int length : lengths)
        ++counts[length - 1];
    std::vector<std::uint8_t> symbols(256);
    std::iota(symbols.begin(), symbols.end(), 0);
    std::shuffle(symbols.begin(), symbols.end(), std::mt19937(random.generate()));
    if (random.bounded(2) == 0) {
        std::uint8_t usual[] = {0x00, 0xF0, 0x01, 0x02, 0x11, 0x0A, 0xFA, 0x10};
        std::shuffle(std::begin(usual), std::end(usual), std::mt19937(random.generate()));
        for (std::size_t i = 0; i < std::size(usual); ++i)
            std::iter_swap(symbols.begin() + long(i), std::find(symbols.begin(), symbols.end(), usual[i]));
    }
    QByteArray table(reinterpret_cast<const char *>(counts), 16);
    return table + QByteArray(reinterpret_cast<const char *>(symbols.data()), qsizetype(lengths.size()));
}

// Entropy-coded data of `bits` random bits, each one with the chance `ones` (0 or 1 for a constant
// stream), FF bytes stuffed.
QByteArray Data(int bits, double ones, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray data;
    for (int i = 0; i < bits / 8; ++i) {
        int byte = 0;
        for (int b = 0; b < 8; ++b)
            byte = byte << 1 | (random.generateDouble() < ones ? 1 : 0);
        data.append(char(byte));
        if (byte == 0xFF)
            data.append('\0');
    }
    return data + QByteArray("\xFF\xD9", 2);
}

} // namespace

class JpegEntropyTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void severalCodesAsOneAtATime_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<double>("ones");
        // Counts as in a camera's luminance table: 2-bit codes, up to 16 bits, 162 symbols.
        const std::vector<int> camera{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125};
        const std::vector<std::uint8_t> usual{0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0xF0};
        const QByteArray zeroIsCoefficient = Table(camera, usual);
        const QByteArray zeroIsEnd = Table(camera, {0x00, 0x01, 0x02, 0x11, 0x03, 0x21});
        // Short codes with ten magnitude bits: rarely two in a prefix.
        const QByteArray longMagnitudes = Table(camera, {0x0A, 0x1A, 0x09, 0x00, 0x2A, 0x3A});
        // The zero code 4 bits long with ten magnitude bits: the code fits the table, its bits do not.
        const QByteArray zeroLongMagnitude = Table({0, 0, 0, 1, 6, 8, 10, 20, 30, 30, 24, 20, 8, 3, 1, 1}, {0x0A, 0x01, 0x00, 0xF0});
        // Sixteen zeros at 1 bit: a block is carried past its 63rd coefficient.
        const QByteArray zerosShort = Table({1, 1, 1, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 150}, {0xF0, 0x00, 0x01, 0x02, 0x11});
        // Holes in the code space: random bits meet codes the table does not have.
        const QByteArray holes = Table({0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, {0x01, 0x00, 0x02, 0xF0, 0x11, 0x21, 0x0A, 0x31},
                                       false);
        struct Stream {
            const char *name;
            double ones;
        };
        const Stream streams[] = {{"random", 0.5}, {"sparse", 1.0 / 16}, {"dense", 3.0 / 4}, {"zeros", 0}, {"ones", 1}};
        const std::pair<const char *, QByteArray> tables[] = {{"zero code a coefficient", zeroIsCoefficient},
                                                              {"zero code an end of block", zeroIsEnd},
                                                              {"long magnitudes", longMagnitudes},
                                                              {"zero code with long magnitude", zeroLongMagnitude},
                                                              {"sixteen zeros in 1 bit", zerosShort},
                                                              {"holes", holes}};
        for (const auto &[tableName, table] : tables)
            for (const Stream &stream : streams)
                QTest::addRow("%s, %s", tableName, stream.name) << table << stream.ones;
        QRandomGenerator random(27);
        for (int i = 0; i < 60; ++i) {
            const Stream &stream = streams[random.bounded(int(std::size(streams)))];
            QTest::addRow("random table %d, %s", i, stream.name) << RandomTable(random) << stream.ones;
        }
    }

    void severalCodesAsOneAtATime()
    {
        QFETCH(QByteArray, table);
        QFETCH(double, ones);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(table.constData());
        JpegHuffman oneAtATime;
        QVERIFY(oneAtATime.define(bytes, bytes + 16, std::size_t(table.size() - 16)));
        JpegHuffman several = oneAtATime;
        several.prepareSkip();

        const QString path = m_dir.write("data.bin", Data(1 << 19, ones, 19));
        const SourceFile file(path.toUtf8());
        ByteReader aBytes(file), bBytes(file);
        JpegBits a(aBytes), b(bBytes);
        int blocks = 0, bad = 0;
        while (!a.overran() && blocks < 20000) {
            const bool aGood = a.skipAc(several), bGood = b.skipAc(oneAtATime);
            QCOMPARE(aGood, bGood);
            QCOMPARE(a.position(), b.position());
            ++blocks;
            if (!aGood) { // past the bad code's first bit, as a walk never would, to go on
                ++bad;
                a.difference(1), b.difference(1);
            }
        }
        QCOMPARE(a.overran(), b.overran());
        QVERIFY(blocks > 100);
        qInfo("%d blocks, %d bad codes", blocks, bad);
    }
};

QTEST_GUILESS_MAIN(JpegEntropyTest)
#include "jpeg_entropy_test.moc"
