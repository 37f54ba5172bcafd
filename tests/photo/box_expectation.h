// What a box picture should be, worked out from a fixture's full picture, for the readers'
// tests: each box pixel the rounded mean of the block of source pixels under it (colour
// weighted by opacity, as the box averages). The fixture's sides are whole multiples of the
// box's, so every block is whole.
//   expectedBox(a 4 x 2 image of red, blue | green, green, QSize(2, 1)) -> #408040-ish means
//   firstDifference(ours, theirs) -> "(3, 0): ff102030 vs ff102031", "" when every pixel agrees
#pragma once

#include <QImage>
#include <QString>

namespace photo_test {

inline QImage expectedBox(const QImage &full, QSize box)
{
    const int bw = full.width() / box.width(), bh = full.height() / box.height();
    if (bw * box.width() != full.width() || bh * box.height() != full.height())
        qFatal("a fixture of %dx%d does not divide into %dx%d", full.width(), full.height(), box.width(), box.height());
    QImage expected(box, QImage::Format_RGBA8888);
    const auto mean = [](qint64 sum, qint64 count) { return int(count ? (2 * sum + count) / (2 * count) : 0); };
    for (int by = 0; by < box.height(); ++by) {
        for (int bx = 0; bx < box.width(); ++bx) {
            qint64 sums[3] = {}, alpha = 0;
            for (int y = by * bh; y < (by + 1) * bh; ++y) {
                for (int x = bx * bw; x < (bx + 1) * bw; ++x) {
                    const QRgb c = full.pixel(x, y);
                    sums[0] += qRed(c) * qAlpha(c), sums[1] += qGreen(c) * qAlpha(c), sums[2] += qBlue(c) * qAlpha(c);
                    alpha += qAlpha(c);
                }
            }
            expected.setPixel(bx, by, qRgba(mean(sums[0], alpha), mean(sums[1], alpha), mean(sums[2], alpha),
                                            mean(alpha, qint64(bw) * bh)));
        }
    }
    return expected;
}

// The first pixel where the two differ by more than `tolerance` in a channel (pixels both
// wholly transparent agree whatever their colour).
inline QString firstDifference(const QImage &ours, const QImage &expected, int tolerance = 0)
{
    if (ours.size() != expected.size())
        return QStringLiteral("sizes differ: %1x%2 vs %3x%4").arg(ours.width()).arg(ours.height())
            .arg(expected.width()).arg(expected.height());
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = expected.pixel(x, y);
            if (qAlpha(a) == 0 && qAlpha(b) == 0)
                continue;
            const int apart = std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)),
                                        qAbs(qAlpha(a) - qAlpha(b))});
            if (apart > tolerance)
                return QStringLiteral("(%1, %2): %3 vs %4").arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16);
        }
    }
    return QString();
}

} // namespace photo_test
