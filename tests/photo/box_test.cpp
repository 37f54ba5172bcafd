// The box picture's arithmetic, with exact values computed from each fixture: which source rows
// and columns each box pixel averages (those whose centres fall in it), the rounded mean, alpha,
// and the picture at the screen's device pixel ratio.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/box_sampler.h"
#include "core/driver.h"

#include <QTest>

#include <vector>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

// A binary PGM whose pixel (x, y) is value(x, y).
template <class Value>
QByteArray pgm(int width, int height, Value value)
{
    QByteArray bytes = "P5 " + QByteArray::number(width) + " " + QByteArray::number(height) + " 255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bytes += char(value(x, y));
    }
    return bytes;
}

// The box cell whose share of `source` pixels holds the centre of pixel i, for `cells` cells.
int cellOf(int i, int source, int cells) { return int((2 * qint64(i) + 1) * cells / (2 * qint64(source))); }

} // namespace

class BoxTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each box pixel is the rounded mean of exactly the source pixels under it: a different gray on
    // every row shows a row counted in the wrong box row.
    void everyRowInItsBoxRow()
    {
        const int width = 1600, height = 1579;
        const auto value = [](int, int y) { return (y * 37 + y / 7) % 256; };
        const QImage picture = LoadPhoto(m_dir.write("rows.pgm", pgm(width, height, value))).picture;
        QCOMPARE(picture.size(), QSize(152, 150));
        std::vector<qint64> sums(150), counts(150);
        for (int y = 0; y < height; ++y) {
            sums[size_t(cellOf(y, height, 150))] += value(0, y);
            ++counts[size_t(cellOf(y, height, 150))];
        }
        for (int row = 0; row < 150; ++row) {
            const qint64 expected = (sums[size_t(row)] + counts[size_t(row)] / 2) / counts[size_t(row)];
            QCOMPARE(int(picture.constScanLine(row)[40]), int(expected));
        }
    }

    // The same across: a different gray in every column.
    void everyColumnInItsBoxColumn()
    {
        const int width = 1601, height = 160;
        const auto value = [](int x, int) { return (x * 53) % 256; };
        const QImage picture = LoadPhoto(m_dir.write("columns.pgm", pgm(width, height, value))).picture;
        QCOMPARE(picture.size(), QSize(152, 15));
        std::vector<qint64> sums(152), counts(152);
        for (int x = 0; x < width; ++x) {
            sums[size_t(cellOf(x, width, 152))] += value(x, 0);
            ++counts[size_t(cellOf(x, width, 152))];
        }
        for (int column = 0; column < 152; ++column) {
            const qint64 expected = (sums[size_t(column)] + counts[size_t(column)] / 2) / counts[size_t(column)];
            QCOMPARE(int(picture.constScanLine(7)[column]), int(expected));
        }
    }

    // A row handed over as an interlaced file's passes give it (every 8th column from 0, from 4,
    // every 4th from 2, every 2nd from 1) makes the same box as the whole row.
    void stridedPartsMakeTheWholeRow()
    {
        using velmora::photo::BoxSampler;
        const int width = 1601;
        std::vector<std::uint8_t> row(width);
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = std::uint8_t((x * 53) % 256);
        BoxSampler whole(QSize(width, 1), QSize(152, 1), velmora::photo::Channels::Gray);
        BoxSampler strided(QSize(width, 1), QSize(152, 1), velmora::photo::Channels::Gray);
        whole.addRow(0, row.data());
        for (const auto &[start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
            std::vector<std::uint8_t> pass;
            for (int x = start; x < width; x += step)
                pass.push_back(row[size_t(x)]);
            strided.addRowStrided(0, std::uint32_t(start), std::uint32_t(step), std::uint32_t(pass.size()), pass.data());
        }
        QCOMPARE(strided.picture(), whole.picture());
    }

    // The mean is rounded, halves up, not cut.
    void meansAreRounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        // 456 x 3 fits to 152 x 1: each box pixel holds 3 x 3 pixels of 0, 1, 1 across.
        QTest::newRow("0, 1, 1 gives 1") << pgm(456, 3, [](int x, int) { return x % 3 ? 1 : 0; }) << 1;
        // 304 x 2 fits to 152 x 1: 0, 1 across, a mean of exactly a half.
        QTest::newRow("a half rounds up") << pgm(304, 2, [](int x, int) { return x % 2; }) << 1;
        QTest::newRow("0, 0, 1 gives 0") << pgm(456, 3, [](int x, int) { return x % 3 == 2 ? 1 : 0; }) << 0;
        QTest::newRow("254, 255 gives 255") << pgm(304, 2, [](int x, int) { return 254 + x % 2; }) << 255;
    }

    void meansAreRounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        const QImage picture = LoadPhoto(m_dir.write("mean.pgm", bytes)).picture;
        QCOMPARE(picture.size(), QSize(152, 1));
        for (int x = 0; x < 152; ++x)
            QCOMPARE(int(picture.constScanLine(0)[x]), expected);
    }

    // A transparent pixel lends its neighbours no colour: transparent black beside opaque white
    // averages to white at half alpha, not to gray.
    void transparentPixelsDoNotTint()
    {
        QImage image(304, 2, QImage::Format_RGBA8888);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 304; ++x)
                image.setPixelColor(x, y, x % 2 ? QColor(255, 255, 255, 255) : QColor(0, 0, 0, 0));
        }
        const QString path = m_dir.filePath("alpha.png");
        QVERIFY(image.save(path));
        const QImage picture = LoadPhoto(path).picture.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(picture.size(), QSize(152, 1));
        const uchar *pixel = picture.constScanLine(0) + 4 * 70;
        QCOMPARE(QColor(pixel[0], pixel[1], pixel[2], pixel[3]), QColor(255, 255, 255, 128));
    }

    // At a device pixel ratio the fit is the same and the picture has the screen's pixels.
    void sampledAtTheDevicePixelRatio_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("2x") << QSize(4000, 3000) << 2.0 << QSize(304, 228);
        QTest::newRow("1.5x") << QSize(4000, 3000) << 1.5 << QSize(228, 171);
        QTest::newRow("1x") << QSize(4000, 3000) << 1.0 << QSize(152, 114);
        QTest::newRow("2x, never past the photo") << QSize(200, 150) << 2.0 << QSize(200, 150);
        QTest::newRow("2x, smaller than the box") << QSize(93, 93) << 2.0 << QSize(93, 93);
    }

    void sampledAtTheDevicePixelRatio()
    {
        QFETCH(QSize, photo);
        QFETCH(double, ratio);
        QFETCH(QSize, pixels);
        const QString path = m_dir.write("ratio.pgm", pgm(photo.width(), photo.height(), [](int x, int y) { return (x ^ y) & 0xFF; }));
        const velmora::LoadedPhoto loaded = LoadPhoto(path, velmora::PhotoBox(velmora::kPhotoBox, ratio));
        QCOMPARE(loaded.pixelSize, photo);
        QCOMPARE(loaded.picture.size(), pixels);
        // Drawn at the fit, whatever the ratio.
        QCOMPARE(loaded.picture.deviceIndependentSize().toSize(), velmora::FitIntoBox(photo));
    }
};

QTEST_GUILESS_MAIN(BoxTest)
#include "box_test.moc"
