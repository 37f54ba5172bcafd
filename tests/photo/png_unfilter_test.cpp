// Row filters undone, byte for byte, against the filters as PNG defines them, for every filter,
// every pixel size and rows of every length about the eight bytes read at once; on bytes of
// every value, and on bytes of a few values, where the Paeth predictor's ties are many.
#include "png/png_unfilter.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstdlib>
#include <vector>

using velmora::photo::png::Unfilter;

namespace {

// The predictor as PNG defines it, branch by branch.
int definedPaeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    if (pb <= pc)
        return b;
    return c;
}

std::vector<std::uint8_t> definedUnfilter(int filter, std::vector<std::uint8_t> row, const std::vector<std::uint8_t> &above,
                                          std::size_t step)
{
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= step ? row[i - step] : 0, b = above[i], c = i >= step ? above[i - step] : 0;
        const int predicted[5] = {0, a, b, (a + b) / 2, definedPaeth(a, b, c)};
        row[i] = std::uint8_t(row[i] + predicted[filter]);
    }
    return row;
}

std::vector<std::uint8_t> randomBytes(QRandomGenerator &random, std::size_t count, int values)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t &byte : bytes)
        byte = std::uint8_t(random.bounded(values));
    return bytes;
}

} // namespace

class PngUnfilterTest : public QObject {
    Q_OBJECT

private slots:
    void asDefined_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("step");
        for (int filter = 0; filter <= 4; ++filter)
            for (int step : {1, 2, 3, 4, 6, 8})
                QTest::addRow("filter %d, %d-byte pixels", filter, step) << filter << step;
    }

    void asDefined()
    {
        QFETCH(int, filter);
        QFETCH(int, step);
        QRandomGenerator random(quint32(filter * 10 + step));
        // Rows shorter than eight bytes, about eight, one pixel short of two reads, and long.
        const std::size_t pixels[] = {1, 2, 3, 5, 7, 9, 301};
        for (const std::size_t count : pixels) {
            const std::size_t bytes = count * std::size_t(step);
            for (const int values : {256, 3}) {
                const std::vector<std::uint8_t> above = randomBytes(random, bytes, values);
                const std::vector<std::uint8_t> row = randomBytes(random, bytes, values);
                std::vector<std::uint8_t> ours = row;
                QVERIFY(Unfilter(std::uint8_t(filter), ours.data(), above.data(), bytes, std::size_t(step)));
                QCOMPARE(ours, definedUnfilter(filter, row, above, std::size_t(step)));
            }
        }
    }

    // Rows of Paeth's filter undone a few at a time: each as if alone, under the row before it.
    void paethRowsAsOneAtATime_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        for (int count = 1; count <= int(velmora::photo::png::kPaethRows) + 2; ++count) // more: taken in fours
            for (int step : {1, 2, 3, 4, 6, 8})
                QTest::addRow("%d rows, %d-byte pixels", count, step) << count << step;
    }

    void paethRowsAsOneAtATime()
    {
        QFETCH(int, count);
        QFETCH(int, step);
        QRandomGenerator random(quint32(count * 10 + step));
        const std::size_t pixels[] = {1, 2, 3, 4, 5, 7, 9, 301};
        for (const std::size_t width : pixels) {
            const std::size_t bytes = width * std::size_t(step);
            for (const int values : {256, 3}) {
                const std::vector<std::uint8_t> above = randomBytes(random, bytes, values);
                std::vector<std::vector<std::uint8_t>> rows, expected;
                std::vector<std::uint8_t *> starts;
                for (int j = 0; j < count; ++j) {
                    rows.push_back(randomBytes(random, bytes, values));
                    expected.push_back(definedUnfilter(4, rows.back(), j == 0 ? above : expected.back(), std::size_t(step)));
                }
                for (std::vector<std::uint8_t> &row : rows)
                    starts.push_back(row.data());
                velmora::photo::png::UnfilterPaethRows(starts.data(), std::size_t(count), above.data(), bytes, std::size_t(step));
                QCOMPARE(rows, expected);
            }
        }
    }

    void noSuchFilter()
    {
        std::uint8_t row[3] = {1, 2, 3};
        const std::uint8_t above[3] = {};
        QVERIFY(!Unfilter(5, row, above, 3, 1));
    }
};

QTEST_GUILESS_MAIN(PngUnfilterTest)
#include "png_unfilter_test.moc"
