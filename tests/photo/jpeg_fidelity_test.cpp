// The JPEG box against libjpeg's full accurate decode averaged into the same box: whatever scale
// the reader decodes at, the box stays within 1.5 levels of it (mean) on a photo-like picture
// (sharp edges, gradients, fine grain), at the sizes where a scaled decode blurs, rings or turns
// blocky: 1 or 2 decoded pixels a box pixel give 2-7 levels here, 3 or more under 1.2.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/box_sampler.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

// Smooth gradients, shapes with hard edges and a grain of noise, as a photo has all three.
QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width(), v = double(y) / size.height();
            line[3 * x] = uchar(128 + 100 * std::sin(6 * u + 2 * v));
            line[3 * x + 1] = uchar(128 + 90 * std::cos(4 * v - 3 * u));
            line[3 * x + 2] = uchar(128 + 80 * std::sin(9 * u * v + 1));
        }
    }
    QRandomGenerator random(20270102);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing); // a lens draws no stairs
    painter.setPen(Qt::NoPen);
    const int w = size.width(), h = size.height();
    for (int i = 0; i < 150; ++i) {
        painter.setBrush(QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        const int x = random.bounded(w), y = random.bounded(h), side = 8 + random.bounded(w / 12);
        if (i % 2)
            painter.drawEllipse(x, y, side, side * 2 / 3);
        else
            painter.drawRect(x, y, side / 3 + 2, side);
    }
    painter.end();
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        for (int i = 0; i < 3 * w; ++i)
            line[i] = uchar(std::clamp(int(line[i]) + int(random.bounded(13)) - 6, 0, 255));
    }
    return image;
}

// libjpeg's full decode with the accurate DCT, averaged into `box` as the reader's box averages.
QImage referenceBox(const FixtureDir &dir, const QString &jpeg, QSize box)
{
    runTool(QStringLiteral("djpeg"), {"-dct", "int", "-outfile", dir.filePath("ref.ppm"), jpeg});
    const QImage full = QImage(dir.filePath("ref.ppm")).convertToFormat(QImage::Format_RGB888);
    if (full.isNull())
        qFatal("djpeg gave no picture for %s", qPrintable(jpeg));
    velmora::photo::BoxSampler sampler(full.size(), box, velmora::photo::Channels::Rgb);
    for (int y = 0; y < full.height(); ++y)
        sampler.addRow(std::uint32_t(y), full.constScanLine(y));
    return sampler.picture().convertToFormat(QImage::Format_RGB888);
}

// The mean absolute difference of the two pictures, over every channel of every pixel.
double meanDifference(const QImage &ours, const QImage &theirs)
{
    const QImage a = ours.convertToFormat(QImage::Format_RGB888), b = theirs.convertToFormat(QImage::Format_RGB888);
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < 3 * a.width(); ++i)
            sum += std::abs(int(a.constScanLine(y)[i]) - int(b.constScanLine(y)[i]));
    return double(sum) / (3.0 * a.width() * a.height());
}

} // namespace

class JpegFidelityTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;
    QImage m_photo;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
        m_photo = photoLike(QSize(3600, 2250));
    }

    void closeToTheFullDecode_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<bool>("progressive");
        const QSize sizes[] = {{200, 125}, {250, 156}, {300, 188}, {600, 375}, {1000, 625}, {2400, 1500}, {3600, 2250}};
        for (const QSize size : sizes)
            for (const int ratio : {1, 2})
                QTest::addRow("%dx%d, ratio %d", size.width(), size.height(), ratio) << size << ratio << false;
        // Small progressive files: too few DC values a box pixel, decoded whole instead.
        QTest::newRow("progressive 1000x625") << QSize(1000, 625) << 1 << true;
        QTest::newRow("progressive 3600x2250") << QSize(3600, 2250) << 1 << true;
        QTest::newRow("progressive 3600x2250, ratio 2") << QSize(3600, 2250) << 2 << true;
    }

    void closeToTheFullDecode()
    {
        QFETCH(QSize, size);
        QFETCH(int, ratio);
        QFETCH(bool, progressive);
        const QImage picture = m_photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(picture.save(m_dir.filePath("in.ppm")));
        QStringList arguments{"-quality", "92", "-sample", "2x2", "-outfile", m_dir.filePath("photo.jpg")};
        if (progressive)
            arguments.prepend("-progressive");
        runTool(QStringLiteral("cjpeg"), arguments + QStringList{m_dir.filePath("in.ppm")});
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.filePath("photo.jpg"), velmora::PhotoBox(velmora::kPhotoBox, ratio));
        QCOMPARE(photo.picture.width(), std::min(size.width(), velmora::kPhotoBox.width() * ratio)); // 16:10, wider than the box
        const double difference = meanDifference(photo.picture, referenceBox(m_dir, m_dir.filePath("photo.jpg"), photo.picture.size()));
        QVERIFY2(difference <= 1.5, qPrintable(QStringLiteral("mean difference %1 levels").arg(difference, 0, 'f', 2)));
    }
};

QTEST_GUILESS_MAIN(JpegFidelityTest)
#include "jpeg_fidelity_test.moc"
