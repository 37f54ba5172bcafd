// The window's side of the photo module against stand-ins (fake_module.cpp): each failure kind
// comes back as its own exception, and a module missing or of another build is one clear failure.
// One program per case, each in a folder of its own beside its module (or none):
//   FAKE_CASE 1: the module of this build answers; 2: of another build; 3: no module.
#include "photo_loading.h"

#include <QTest>

#include <new>
#include <stdexcept>

namespace {

// The exception LoadPhoto("<dir>/name") raises, as "<class>: <message>".
QString failureOf(const char *name)
{
    try {
        const velmora::LoadedPhoto photo = velmora::LoadPhoto(QStringLiteral("/nowhere/") + QLatin1String(name));
        return QStringLiteral("loaded %1 x %2").arg(photo.pixelSize.width()).arg(photo.pixelSize.height());
    } catch (const velmora::EFOpenError &failure) {
        return "EFOpenError: " + QString::fromStdString(failure.message());
    } catch (const velmora::EInvalidGraphic &failure) {
        return "EInvalidGraphic: " + QString::fromStdString(failure.message());
    } catch (const velmora::Exception &failure) {
        return "Exception: " + QString::fromStdString(failure.message());
    } catch (const std::bad_alloc &) {
        return QStringLiteral("bad_alloc");
    } catch (const std::exception &failure) {
        return QStringLiteral("std::exception: ") + QString::fromUtf8(failure.what());
    }
}

} // namespace

class FakeModuleTest : public QObject {
    Q_OBJECT

private slots:
#if FAKE_CASE == 1
    void everyKindComesBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a photo") << "photo.png" << "loaded 7 x 5";
        QTest::newRow("open") << "open" << "EFOpenError: Unable to open file \"open\"";
        QTest::newRow("graphic") << "graphic" << "EInvalidGraphic: Damaged GIF file: its first image is empty";
        QTest::newRow("other") << "other" << "Exception: Floating point overflow";
        QTest::newRow("memory") << "memory" << "bad_alloc";
        QTest::newRow("standard") << "standard" << "std::exception: vector too long";
        QTest::newRow("unknown") << "unknown" << "std::exception: Unknown failure";
    }
    void everyKindComesBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, failure);
        QCOMPARE(failureOf(qPrintable(name)), failure);
    }
#elif FAKE_CASE == 2
    void anotherBuildIsRefused()
    {
        const QString failure = failureOf("photo.png");
        QVERIFY2(failure.startsWith("EInvalidGraphic: Photo reading is not installed: "), qPrintable(failure));
        QVERIFY2(failure.contains("is of another version of Velmora"), qPrintable(failure));
    }
#else
    void noModule()
    {
        QCOMPARE(failureOf("photo.png"),
                 QStringLiteral("EInvalidGraphic: Photo reading is not installed: velmora-photo.so is neither "
                                "beside the program nor in %1")
                     .arg(QStringLiteral(VELMORA_PHOTO_MODULE_FROM_BINDIR)));
    }
#endif
};

QTEST_MAIN(FakeModuleTest)
#include "fake_module_test.moc"
