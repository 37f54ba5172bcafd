/*
 * Makes picture files on the spot, loads them, and checks the reported pixel size, the reduced
 * picture, or the message of the failure. Fixtures come from Qt's writers, from ImageMagick's
 * convert or from bytes put together by hand, and all land in one scratch folder that lives as
 * long as the test object. QTest calls initTestCase before the other slots, so the readers are set
 * up before the first load. A slot ending in _data fills a table, and the slot of the same name
 * without that ending then runs once for each row.
 */
#include "photo_loading.h"
#include "photo_test_support.h"
#include "bmp/bmp_failures.h"
#include "core/failure.h"
#include "pnm/pnm_failures.h"
#include "xpm/xpm_failures.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using velmora::LoadPhoto;

using namespace photo_test;

// The slots share m_dir, and nothing is cleared between them. Writing a name again replaces its
// contents, but some entries stay awkward for later slots: x.jpg is a FIFO, folder.png a directory
// and locked.png has no read permission. Give a new fixture a name of its own.
class PhotoLoadingTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        // QTemporaryDir reports a folder it could not create only through isValid, so this stops
        // the run before fixtures are written to a useless path.
        QVERIFY(m_dir.isValid());
    }

    // The box is 152 wide and 150 high. The side that limits the scale takes the box's length, and
    // the other is cut down to a whole number, not rounded: 1536 x 2048 gives 150 * 1536 / 2048 =
    // 112.5, so 112.
    void fitIntoBox_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("fit");
        QTest::newRow("landscape") << QSize(2048, 1536) << QSize(152, 114);
        QTest::newRow("portrait") << QSize(1536, 2048) << QSize(112, 150);
        // One pixel over the width is enough to scale: 10 * 152 / 153 is 9.93, which becomes 9.
        QTest::newRow("just too wide") << QSize(153, 10) << QSize(152, 9);
        QTest::newRow("small stays") << QSize(93, 93) << QSize(93, 93);
        QTest::newRow("exactly the box") << QSize(152, 150) << QSize(152, 150);
        QTest::newRow("just too tall") << QSize(10, 151) << QSize(9, 150);
        QTest::newRow("huge") << QSize(100000, 100000) << QSize(150, 150);
        // Here both limits nearly coincide. At width 152 the height is 1501 * 152 / 1521 =
        // 150.001, cut down to 150, which fits. Scaling by the height instead would give 1521 *
        // 150 / 1501 = 151.998 and so a width of 151.
        QTest::newRow("height exactly the box, scaled") << QSize(1521, 1501) << QSize(152, 150);
        // A height of 152 / 4000 is cut down to 0; the expected size is empty, with no minimum of
        // one pixel.
        QTest::newRow("thin line") << QSize(4000, 1) << QSize(152, 0);
    }

    void fitIntoBox()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, fit);
        QCOMPARE(velmora::FitIntoBox(picture), fit);
    }

    // Both sizes used here are smaller than the box, so the picture must come back unscaled and
    // its size equals the pixel size. GIF has no row because Qt cannot write it.
    void everyExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("writer");
        QTest::addColumn<QSize>("size");
        const QSize photo(60, 40);
        const QSize icon(32, 32);
        // Qt's writer knows the format as "tiff" only, so "tif" is mapped to it. Wrapping the
        // literal in QByteArray makes the comparison one of characters; two plain const char
        // pointers would compare addresses.
        for (const char *ext : {"bmp", "xpm", "png", "pbm", "pgm", "ppm", "tif", "tiff"})
            QTest::newRow(ext) << ext << QByteArray(ext == QByteArray("tif") ? "tiff" : ext) << photo;
        for (const char *ext : {"jpeg", "jpg", "jpe", "jfif"})
            QTest::newRow(ext) << ext << QByteArray("jpeg") << photo;
        for (const char *ext : {"ico", "cur", "icns"})
            QTest::newRow(ext) << ext << QByteArray(ext) << icon;
        // The upper and mixed case rows check that the extension is matched without regard to
        // case.
        QTest::newRow("PNG upper case") << "PNG" << QByteArray("png") << photo;
        QTest::newRow("JPG upper case") << "JPG" << QByteArray("jpeg") << photo;
        QTest::newRow("Tiff mixed case") << "Tiff" << QByteArray("tiff") << photo;
    }

    void everyExtension()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, writer);
        QFETCH(QSize, size);
        const QString path = m_dir.write("photo." + extension, encoded(solid(size), writer));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.size(), size);
    }

    // A known extension is trusted: each of the 16 hands the file to its own reader alone. The
    // right format loads under it; another format under it fails with that reader's own message,
    // though the same bytes without an extension load (so the name, not the contents, decided).
    void extensionChoosesTheReader_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message"); // the reader's words where they are ours; else any
        // Left empty on purpose: the test takes an empty message as "any failure will do" and
        // skips the comparison of words.
        const QString anyMessage;
        QTest::newRow("bmp") << "bmp" << named(bmp::kNotBmp);
        QTest::newRow("xpm") << "xpm" << named(xpm::kNoValues);
        for (const char *ext : {"pbm", "pgm", "ppm"})
            QTest::newRow(ext) << ext << named(pnm::kNotPnm);
        for (const char *ext : {"png", "ico", "icns", "cur", "jpeg", "jpg", "jpe", "jfif", "tif", "tiff", "gif"})
            QTest::newRow(ext) << ext << anyMessage;
    }

    // Three loads for each extension: the right format under it must load, foreign bytes without
    // an extension must load, and the same foreign bytes under the extension must fail. The middle
    // load shows that the foreign file is sound, so the last failure can only come from the name.
    void extensionChoosesTheReader()
    {
        QFETCH(QString, extension);
        QFETCH(QString, message);
        const bool icon = extension == "ico" || extension == "cur" || extension == "icns";
        const QSize size = icon ? QSize(32, 32) : QSize(60, 40);
        QString right;
        if (extension == "gif") {
            right = m_dir.convert("right.gif", {"-size", "60x40", "xc:red"});
        } else {
            // The "jp" prefix covers jpeg, jpg and jpe; jfif needs its own check. The remaining
            // extensions are also the names of Qt's writers.
            const QByteArray writer = extension.startsWith("jp") || extension == "jfif" ? "jpeg"
                                      : extension == "tif"                            ? "tiff"
                                                                                      : extension.toLatin1();
            right = m_dir.write("right." + extension, encoded(solid(size), writer));
        }
        QCOMPARE(LoadPhoto(right).pixelSize, size);

        // A GIF under every other name; a PNG under .gif.
        QFile foreignFile(extension == "gif" ? m_dir.write("foreign.png", encoded(solid(QSize(60, 40)), "png"))
                                             : m_dir.convert("foreign.gif", {"-size", "60x40", "xc:blue"}));
        QVERIFY(foreignFile.open(QIODevice::ReadOnly));
        const QByteArray foreign = foreignFile.readAll();
        QCOMPARE(LoadPhoto(m_dir.write("foreign", foreign)).pixelSize, QSize(60, 40));
        const QString failure = failureOf(m_dir.write("foreign." + extension, foreign));
        QVERIFY2(!failure.isEmpty(), "another format loaded under a known extension");
        // These two messages would mean that the extension was not recognised, or that the
        // contents were searched for a format, rather than that the chosen reader refused the
        // file.
        QVERIFY(failure != "Unknown picture extension" && failure != "Unknown picture format");
        if (!message.isEmpty())
            QCOMPARE(failure, message);
    }

    // An XPM's values line is checked before anything is sized from it: its pixels are characters
    // of the file, so it cannot claim more of them than the file holds.
    void xpmClaimsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("message");
        // 900 million pixels stay below the bound of 1000 megapixels, so this row gets past the
        // size check and has to be caught by comparing the claim with the length of the file. The
        // 100000 x 100000 row, at 10000 megapixels, is stopped by the size bound instead.
        QTest::newRow("30000 x 30000") << QByteArray("30000 30000 2 1") << named(xpm::kCutShort);
        // 16 * 16 pixels of two characters each need 512 characters, more than the whole file of
        // about 200 holds.
        QTest::newRow("two characters a pixel") << QByteArray("16 16 2 2") << named(xpm::kCutShort);
        QTest::newRow("100000 x 100000") << QByteArray("100000 100000 2 1")
                                         << tooLarge(100000, 100000);
        QTest::newRow("a million colours") << QByteArray("4 4 1000000 1") << named(xpm::kCutShort);
        QTest::newRow("no values") << QByteArray("four by four") << named(xpm::kNoValues);
        QTest::newRow("fits") << QByteArray("8 8 2 1") << QString();
    }

    void xpmClaimsAreChecked()
    {
        QFETCH(QByteArray, values);
        QFETCH(QString, message);
        // The body stays the same for each row: two colours and eight lines of eight one-character
        // pixels. Only "8 8 2 1" describes it truthfully; the other rows change nothing but the
        // values line.
        QByteArray xpm = "/* XPM */\n/* colours, then pixels */\nstatic char *x[] = {\n\"" + values + "\",\n";
        xpm += "\"a c #FF0000\",\n\"b c #0000FF\",\n";
        for (int y = 0; y < 8; ++y)
            xpm += "\"aaaabbbb\",\n";
        xpm += "};\n";
        QCOMPARE(failureOf(m_dir.write("claims.xpm", xpm)), message);
        if (message.isEmpty())
            QCOMPARE(LoadPhoto(m_dir.filePath("claims.xpm")).pixelSize, QSize(8, 8));
    }

    // Only GIF87a and GIF89a are GIF signatures.
    void unknownGifVersionIsNoGif()
    {
        QFile gif(m_dir.convert("version.gif", {"-size", "20x10", "xc:red"}));
        QVERIFY(gif.open(QIODevice::ReadOnly));
        QByteArray bytes = gif.readAll();
        // Makes sure that convert wrote the 89a signature, since the replacement below assumes the
        // version sits in bytes 3 to 5.
        QVERIFY(bytes.startsWith("GIF89a"));
        QCOMPARE(LoadPhoto(m_dir.write("version-89", bytes)).pixelSize, QSize(20, 10));
        // The names have no extension, so the signature alone decides. With "GIF90a" no format
        // matches, and the message is the one for unknown contents, not one from the GIF reader.
        bytes.replace(3, 3, "90a");
        QCOMPARE(failureOf(m_dir.write("version-90", bytes)), QStringLiteral("Unknown picture format"));
    }

    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A loader that waited would hang this test instead of failing it.
    void fifoFailsAtOnce()
    {
        const QString path = m_dir.filePath("x.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(failureOf(path), "Unable to open file \"" + path + "\"");
    }

    // Names are bytes as the system gives them: a Latin-1 name is no UTF-8, and still loads.
    void nameThatIsNotUtf8()
    {
        // In Latin-1 the byte E9 is an accented e, but followed by a dot it is not valid UTF-8. A
        // QString might not carry it unchanged, so the path stays a QByteArray, the file is
        // written with POSIX calls and the load goes through LoadPhotoFromPath.
        const QByteArray path = QFile::encodeName(m_dir.path()) + "/caf\xe9.png";
        const QByteArray png = encoded(solid(QSize(60, 40)), "png");
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, png.constData(), size_t(png.size())), ssize_t(png.size()));
        ::close(fd);
        QCOMPARE(velmora::LoadPhotoFromPath(path).pixelSize, QSize(60, 40));
        try {
            velmora::LoadPhotoFromPath(path + ".missing");
            QFAIL("a missing file loaded");
        } catch (const velmora::EFOpenError &failure) {
            // Compared as bytes, since turning the message into a QString would lose the very byte
            // under test.
            QCOMPARE(QByteArray::fromStdString(failure.message()), "Unable to open file \"" + path + ".missing\"");
        }
    }

    void gifCountsItsFirstImageNotTheScreen()
    {
        // A 50 x 40 frame placed at (10, 10) on a 200 x 100 screen: the frame's size is expected,
        // and the picture has no margin around it.
        const QString single = m_dir.convert("frame.gif", {"-size", "50x40", "xc:red", "-page", "200x100+10+10"});
        QCOMPARE(LoadPhoto(single).pixelSize, QSize(50, 40));
        QCOMPARE(LoadPhoto(single).picture.size(), QSize(50, 40));
        // The second frame fills the screen and is larger than the first, so neither the last nor
        // the largest frame may be chosen.
        const QString animated = m_dir.convert("animated.gif", {"-size", "60x30", "xc:blue", "-page", "200x100+0+0",
                                                         "-size", "200x100", "xc:green", "-page", "200x100+0+0"});
        QCOMPARE(LoadPhoto(animated).pixelSize, QSize(60, 30));
        const QString full = m_dir.convert("full.gif", {"-size", "70x20", "xc:red"});
        QCOMPARE(LoadPhoto(full).pixelSize, QSize(70, 20));
    }

    void tiffCountsItsLargestPage()
    {
        // The largest page stands in the middle, so taking the first or the last page would fail.
        const QString pages = m_dir.convert("pages.tif", {"-size", "300x200", "xc:red", "-size", "640x480", "xc:green",
                                                   "-size", "100x50", "xc:blue"});
        QCOMPARE(LoadPhoto(pages).pixelSize, QSize(640, 480));
        QCOMPARE(LoadPhoto(pages).picture.size(), QSize(152, 114));
        // The first two pages have 5000 pixels each, and the later one is expected: on a tie the
        // later page wins.
        const QString equals = m_dir.convert("equals.tiff", {"-size", "100x50", "xc:red", "-size", "50x100", "xc:green",
                                                      "-size", "20x20", "xc:blue"});
        QCOMPARE(LoadPhoto(equals).pixelSize, QSize(50, 100));
    }

    void iconsShowTheImageNearestTheIconSize()
    {
        // The 40 x 40 image is neither first nor last, and neither smallest nor largest, so only a
        // choice by distance finds it. Each size has a colour of its own, and the blue pixel at
        // the centre shows that the picture comes from the same entry as the size.
        const QString icons = m_dir.convert("sizes.ico", {"-size", "16x16", "xc:red", "-size", "256x256", "xc:green",
                                                   "-size", "40x40", "xc:blue", "-size", "24x24", "xc:white"});
        QCOMPARE(LoadPhoto(icons).pixelSize, QSize(40, 40));
        QCOMPARE(LoadPhoto(icons).picture.pixelColor(20, 20), QColor(Qt::blue));
        // A cursor file is an icon file of type 2.
        QFile file(icons);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray cursor = file.readAll();
        // Byte 2 is the low byte of the little-endian type field, which is 1 in an icon file.
        cursor[2] = 2;
        QCOMPARE(LoadPhoto(m_dir.write("sizes.cur", cursor)).pixelSize, QSize(40, 40));
    }

    void noExtensionIsRecognisedByContents_data()
    {
        QTest::addColumn<QByteArray>("writer");
        for (const char *format : {"png", "jpeg", "bmp", "tiff", "ppm"})
            QTest::newRow(format) << QByteArray(format);
    }

    // The file name joins the format with a hyphen, not a dot, so it has no extension to go by.
    void noExtensionIsRecognisedByContents()
    {
        QFETCH(QByteArray, writer);
        const QString path = m_dir.write("photo-" + writer, encoded(solid(QSize(60, 40)), writer));
        QCOMPARE(LoadPhoto(path).pixelSize, QSize(60, 40));
    }

    void failuresSayWhatWentWrong()
    {
        QCOMPARE(failureOf(m_dir.filePath("missing.png")), "Unable to open file \"" + m_dir.filePath("missing.png") + "\"");
        // A directory can be opened read-only on Linux without an error, so a successful open is
        // not enough: it must still be reported as a file that cannot be opened.
        QVERIFY(QDir(m_dir.path()).mkpath("folder.png"));
        QCOMPARE(failureOf(m_dir.filePath("folder.png")), "Unable to open file \"" + m_dir.filePath("folder.png") + "\"");
        // An unknown extension fails by itself, while a name without one leads to a look at the
        // contents; hence the two different messages for files that are both plain text.
        QCOMPARE(failureOf(m_dir.write("notes.txt", "hello")), QStringLiteral("Unknown picture extension"));
        QCOMPARE(failureOf(m_dir.write("notes", "hello, not a picture")), QStringLiteral("Unknown picture format"));
        // A known extension is trusted: a PNG named .jpg fails with the JPEG reader's message.
        const QString mismatched = failureOf(m_dir.write("really-png.jpg", encoded(solid(QSize(60, 40)), "png")));
        QVERIFY(!mismatched.isEmpty());
        QVERIFY(mismatched != "Unknown picture extension" && mismatched != "Unknown picture format");
    }

    void unreadableFile()
    {
        // Permission bits do not stop root from reading, so the load would succeed and the check
        // would mean nothing.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = m_dir.write("locked.png", encoded(solid(QSize(8, 8)), "png"));
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QCOMPARE(failureOf(path), "Unable to open file \"" + path + "\"");
    }

    void brokenFilesFailCleanly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        QByteArray noise(4096, '\0');
        for (char &c : noise)
            c = char(random.bounded(256));
        const QByteArray png = encoded(solid(QSize(600, 400)), "png");
        for (const char *ext : {"bmp", "xpm", "png", "pbm", "pgm", "ppm", "ico", "icns", "cur", "jpeg", "jpg",
                                "jpe", "jfif", "tif", "tiff", "gif"}) {
            QTest::newRow(QByteArray("noise.") + ext) << QString("noise.") + ext << noise;
            QTest::newRow(QByteArray("empty.") + ext) << QString("empty.") + ext << QByteArray();
        }
        // The first third keeps the signature and the header, so this file gets further into the
        // PNG reader than noise does.
        QTest::newRow("truncated png") << "truncated.png" << png.left(png.size() / 3);
    }

    void brokenFilesFailCleanly()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // failureOf catches velmora::Exception only. An exception of another type escapes it and
        // fails the test, so this also checks the kind of failure.
        const QString message = failureOf(m_dir.write(name, bytes));
        QVERIFY2(!message.isEmpty(), "broken file loaded");
    }

    void hugeDeclaredSizesDoNotAllocate()
    {
        // A bitmap header declaring 100000 x 100000 pixels, and nothing behind it.
        QByteArray bmp("BM", 2);
        // With the two bytes of "BM" and the lines below this makes exactly the 54 bytes of the
        // file and info headers, and the data offset of 54 points at the end of the file. At 24
        // bits a pixel the claimed picture would take about 30 GB.
        bmp += le32(54) + le32(0) + le32(54) + le32(40) + le32(100000) + le32(100000);
        // The explicit length keeps the zero bytes, at which a plain string literal would end.
        bmp += QByteArray("\x01\0\x18\0", 4) + le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
        QVERIFY(!failureOf(m_dir.write("huge.bmp", bmp)).isEmpty());

        // A PNG whose header declares 100000 x 100000 and whose data ends at once.
        const QByteArray ihdr = be32(100000) + be32(100000) + QByteArray("\x08\x02\0\0\0", 5);
        // pngChunk computes correct CRCs, so the header is not refused for a bad checksum before
        // its size is looked at.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IEND", {});
        QVERIFY(!failureOf(m_dir.write("huge.png", png)).isEmpty());
    }

    void turnedPhotosCountUpright()
    {
        QImage stored = solid(QSize(600, 400), Qt::blue);
        QPainter(&stored).fillRect(0, 0, 300, 400, Qt::red); // left half red
        const QByteArray jpeg = encoded(stored, "jpeg");
        // Little-endian EXIF here; the JPEG reader's own test writes big-endian.
        const velmora::LoadedPhoto turned = LoadPhoto(m_dir.write("portrait.jpg", withOrientation(jpeg, 6, false)));
        // Width and height are swapped before fitting: 400 x 600 is limited by its height, giving
        // 150 * 400 / 600 = 100 wide.
        QCOMPARE(turned.pixelSize, QSize(400, 600));
        QCOMPARE(turned.picture.size(), QSize(100, 150));
        // Turned a quarter clockwise, the red left half ends up on top.
        QVERIFY(turned.picture.pixelColor(50, 20).red() > 200);
        // The limit of 200 leaves room for the small colour shifts of JPEG.
        QVERIFY(turned.picture.pixelColor(50, 130).blue() > 200);

        // The same pixels with orientation 1 must stay as stored, which shows that the turn above
        // came from the tag.
        const velmora::LoadedPhoto plain = LoadPhoto(m_dir.write("landscape.jpg", withOrientation(jpeg, 1, false)));
        QCOMPARE(plain.pixelSize, QSize(600, 400));
        QCOMPARE(plain.picture.size(), QSize(152, 101));
    }

    void progressiveJpegPreviewFromItsFirstScans_data()
    {
        QTest::addColumn<bool>("gray");
        QTest::addColumn<quint16>("orientation");
        QTest::addColumn<QSize>("pixelSize");
        QTest::addColumn<QSize>("pictureSize");
        // QTest checks that a value has exactly its column's type, hence the quint16 casts.
        QTest::newRow("colour") << false << quint16(1) << QSize(2400, 1600) << QSize(152, 101);
        QTest::newRow("colour turned") << false << quint16(6) << QSize(1600, 2400) << QSize(100, 150);
        QTest::newRow("gray") << true << quint16(1) << QSize(2400, 1600) << QSize(152, 101);
    }

    void progressiveJpegPreviewFromItsFirstScans()
    {
        QFETCH(bool, gray);
        QFETCH(quint16, orientation);
        QFETCH(QSize, pixelSize);
        QFETCH(QSize, pictureSize);
        QImage stored = solid(QSize(2400, 1600), Qt::blue);
        // The painter is a temporary and ends with the statement, so the image is no longer being
        // painted on when it is converted and encoded.
        QPainter(&stored).fillRect(0, 0, 1200, 1600, Qt::red); // left half red
        if (gray)
            stored = stored.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray jpeg = withOrientation(encoded(stored, "jpeg", true), orientation, false);
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("progressive.jpg", jpeg));
        QCOMPARE(photo.pixelSize, pixelSize);
        QCOMPARE(photo.picture.size(), pictureSize);

        // The same picture as a full decode shows, colour for colour.
        QImageReader reader(m_dir.filePath("progressive.jpg"));
        // Qt leaves the EXIF orientation alone unless asked, and the turned row would then be
        // compared with a picture lying on its side.
        reader.setAutoTransform(true);
        const QImage full = reader.read().scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The two points lie on opposite sides of the colour edge, also when turned: in the 152 x
        // 101 picture (10, 10) is red and (142, 91) blue; in the 100 x 150 one the edge runs
        // across and (90, 140) is blue.
        const QList<QPoint> corners{QPoint(10, 10), QPoint(pictureSize.width() - 10, pictureSize.height() - 10)};
        const QString mismatch = mismatchAt(photo.picture, full, corners, 11); // each channel within 11
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // Cut short after its first scans, it still loads or fails cleanly.
        try {
            // Either outcome is accepted, but only a velmora::Exception is caught; anything else
            // thrown fails the test.
            LoadPhoto(m_dir.write("cut.jpg", jpeg.left(jpeg.size() / 4)));
        } catch (const velmora::Exception &) {
        }
    }

    void tiffPreviewMatchesAFullDecode_data()
    {
        QTest::addColumn<bool>("gray");
        QTest::addColumn<int>("compression");
        QTest::newRow("rgb, uncompressed") << false << 0;
        QTest::newRow("rgb, LZW") << false << 1;
        QTest::newRow("gray, uncompressed") << true << 0;
    }

    void tiffPreviewMatchesAFullDecode()
    {
        QFETCH(bool, gray);
        QFETCH(int, compression);
        QImage stored = solid(QSize(1200, 800), Qt::blue);
        QPainter(&stored).fillRect(0, 0, 600, 800, Qt::red);
        // The yellow band covers the last eighth of the rows, from 88 down in the reduced picture,
        // so a preview that never reached the end of the file would show the wrong colour at (70,
        // 97).
        QPainter(&stored).fillRect(0, 700, 1200, 100, Qt::yellow);
        stored = stored.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const QString path = m_dir.filePath("scan.tif");
        QImageWriter writer(path, "tiff");
        writer.setCompression(compression);
        QVERIFY(writer.write(stored));

        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, QSize(1200, 800));
        QCOMPARE(photo.picture.size(), QSize(152, 101));
        // Neither setting loses any colour, so the image in memory can serve as the reference
        // without reading the file back.
        const QImage full = stored.scaled(QSize(152, 101), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // In order these fall on red, blue, the yellow band and red again at mid-height.
        const QList<QPoint> points{QPoint(10, 10), QPoint(140, 10), QPoint(70, 97), QPoint(20, 50)};
        const QString mismatch = mismatchAt(photo.picture, full, points, 11); // each channel within 11
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void largePhotoDecodesSmall()
    {
        const QString path = m_dir.write("big.jpg", encoded(solid(QSize(4000, 3000)), "jpeg"));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        // The size in the file is reported although only a small picture is returned: 152 * 3000 /
        // 4000 = 114 rows.
        QCOMPARE(photo.pixelSize, QSize(4000, 3000));
        QCOMPARE(photo.picture.size(), QSize(152, 114));
    }
};

// Runs with a QCoreApplication, so no display is needed; the slots can paint on a QImage but must
// not use QPixmap or anything else that needs a GUI application.
QTEST_GUILESS_MAIN(PhotoLoadingTest)
#include "photo_loading_test.moc"
