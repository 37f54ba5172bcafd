// The window on a 150 % or 200 % screen (run with QT_SCALE_FACTOR set): the layout stays in
// device-independent pixels, and the built-in picture and the icon come from their drawings at
// twice the pixels, not from the small ones enlarged.
#include "main_window.h"
#include "pictures.h"

#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Mean difference per channel between two pictures of the same pixel size, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// source drawn over the background colour at the given pixel size, as the box shows it.
QImage onBackground(const QString &source, int pixels, QRgb background)
{
    QImage picture(source);
    QImage shown(pixels, pixels, QImage::Format_ARGB32);
    shown.fill(background);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, pixels, pixels), picture);
    return shown;
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(qApp->devicePixelRatio() > 1.0, "run with QT_SCALE_FACTOR=1.5 or 2"); }

    void layoutInDeviceIndependentPixels()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(617, 245));
        QCOMPARE(form.minimumSize(), QSize(617, 245));
        QCOMPARE(form.findChild<QLabel *>("Image1")->geometry(), QRect(456, 6, 152, 150));
        QCOMPARE(form.devicePixelRatioF(), qApp->devicePixelRatio());
    }

    void pictureBoxShowsTheDoubleDrawing()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPixmap grabbed = form.findChild<QLabel *>("Image1")->grab();
        const qreal ratio = form.devicePixelRatioF();
        QCOMPARE(grabbed.devicePixelRatio(), ratio);
        QCOMPARE(grabbed.deviceIndependentSize().toSize(), QSize(152, 150));
        const int pixels = qRound(93 * ratio);
        const QImage box = grabbed.toImage();
        const QRgb background = box.pixel(box.width() - 1, box.height() - 1);
        const QImage shown = box.copy(0, 0, pixels, pixels);
        const double fromDouble = meanDifference(shown, onBackground(":/velmora/note@2x.png", pixels, background));
        const double fromSmall = meanDifference(shown, onBackground(":/velmora/note.png", pixels, background));
        qInfo("ratio %.2f: mean difference %.3f from note@2x.png, %.3f from note.png enlarged", ratio, fromDouble,
              fromSmall);
        QVERIFY(fromDouble < 1.0);
        QVERIFY(fromSmall > 4 * fromDouble + 1.0);
    }

    // A loaded photo is sampled at the screen's pixels: as sharp as the texts, drawn at its fit.
    void photoAtTheScreensPixels()
    {
        QTemporaryDir dir;
        QImage photo(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10));
        const QString path = dir.filePath("fine.png");
        QVERIFY(photo.save(path));
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LoadPhotoFile(path);
        auto *box = form.findChild<QLabel *>("Image1");
        QTRY_COMPARE(box->pixmap().deviceIndependentSize().toSize(), QSize(152, 114));
        const qreal ratio = form.devicePixelRatioF();
        QCOMPARE(box->pixmap().devicePixelRatio(), ratio);
        QCOMPARE(box->pixmap().size(), QSize(qRound(152 * ratio), qRound(114 * ratio)));
    }

    void iconHasBothDrawings()
    {
        const QIcon icon = velmora::ProgramIcon();
        const QImage sharp = icon.pixmap(QSize(93, 93), 2.0).toImage();
        QCOMPARE(sharp.size(), QSize(186, 186));
        QCOMPARE(meanDifference(sharp, QImage(":/velmora/icon@2x.png")), 0.0);
        QCOMPARE(icon.pixmap(QSize(93, 93), 1.0).toImage().size(), QSize(93, 93));
    }
};

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
