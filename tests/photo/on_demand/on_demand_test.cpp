// Photos read through the module the window loads at its first photo: the module and the image
// libraries are mapped only then, and each failure keeps its kind and its words across.
#include "photo_loading.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains(name);
}

enum class Kind { OpenError, InvalidGraphic };

} // namespace

Q_DECLARE_METATYPE(Kind)

class OnDemandTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QImage &image, const char *format)
    {
        const QString path = m_dir.filePath(name);
        if (!QImageWriter(path, format).write(image))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Runs first: nothing of the readers is mapped until a photo is asked for.
    void mappedAtTheFirstPhoto()
    {
        QVERIFY(!mapped("velmora-photo.so"));
        QVERIFY(!mapped("libtiff"));
        QVERIFY(!mapped("libjpeg"));
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 10));
        const velmora::LoadedPhoto photo = velmora::LoadPhoto(write("first.png", image, "png"));
        QCOMPARE(photo.pixelSize, QSize(300, 200));
        QCOMPARE(photo.picture.size(), QSize(152, 101));
        QCOMPARE(photo.picture.pixelColor(76, 50), QColor(200, 40, 10));
        QVERIFY(mapped("velmora-photo.so"));
        QVERIFY(mapped("libtiff"));
    }

    void failuresKeepTheirKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        const QString missing = m_dir.filePath("missing.jpg");
        QTest::newRow("no such file") << missing << Kind::OpenError
                                      << QStringLiteral("Unable to open file \"%1\"").arg(missing);
        QTest::newRow("unknown extension") << write("notes.txt", QImage(4, 4, QImage::Format_RGB32), "png")
                                           << Kind::InvalidGraphic << "Unknown picture extension";
        QTest::newRow("the library's words") << write("png.jpg", QImage(4, 4, QImage::Format_RGB32), "png")
                                             << Kind::InvalidGraphic << "Not a JPEG file: starts with 0x89 0x50";
    }
    void failuresKeepTheirKind()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        try {
            velmora::LoadPhoto(name);
            QFAIL("loaded");
        } catch (const velmora::EFOpenError &failure) {
            QCOMPARE(kind, Kind::OpenError);
            QCOMPARE(QString::fromStdString(failure.message()), message);
        } catch (const velmora::EInvalidGraphic &failure) {
            QCOMPARE(kind, Kind::InvalidGraphic);
            QCOMPARE(QString::fromStdString(failure.message()), message);
        }
    }
};

QTEST_MAIN(OnDemandTest)
#include "on_demand_test.moc"
