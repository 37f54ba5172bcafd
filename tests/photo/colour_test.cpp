// The box converted to sRGB from the file's colours: an RGB profile (Adobe RGB, ProPhoto), a
// CMYK one, PNG's gamma and primaries, against ImageMagick's conversion of the same colour
// through the same profiles; and the profiles that must change nothing.
#include "photo_test_support.h"
#include "core/colour.h"
#include "core/reader.h"

#include <QFile>
#include <QTest>

using namespace photo_test;
using velmora::photo::ColourTags;

namespace {

// Names are appended straight to this, so the closing slash must stay. Both the bytes handed to
// our converter and the paths handed to ImageMagick start here, so the two sides use the same
// profile files.
const QString kProfiles = QStringLiteral("/usr/share/color/icc/ghostscript/");

// A missing profile ends the whole run through qFatal, since a helper that returns a value can't
// use QtTest's checks to fail a single test.
std::vector<std::uint8_t> profileBytes(const QString &name)
{
    QFile file(kProfiles + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no colour profile %s (Debian's libgs-common)", qPrintable(name));
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Sets the ICC bytes alone and leaves the other tags at their defaults, so the profile is all a
// conversion has to go by.
ColourTags profile(const QString &name)
{
    ColourTags tags;
    tags.icc = profileBytes(name);
    return tags;
}

// ImageMagick's sRGB for one colour ("rgb(…)" or "cmyk(…)") given the profile `from`.
QColor referenceOf(const QString &colour, const QString &from)
{
    // A plain xc: colour carries no profile, so the first -profile only assigns `from` and the
    // second does the conversion to sRGB. Depth 8 with raw rgb output makes the one pixel exactly
    // three bytes.
    const QByteArray text = runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1x1"),
                                                               QStringLiteral("xc:") + colour, QStringLiteral("-profile"),
                                                               kProfiles + from, QStringLiteral("-profile"),
                                                               kProfiles + QStringLiteral("srgb.icc"), QStringLiteral("-depth"),
                                                               QStringLiteral("8"), QStringLiteral("rgb:-")});
    // Guards the three indexed reads below against empty or unexpected output.
    if (text.size() != 3)
        qFatal("convert gave %d bytes", int(text.size()));
    // char may be signed: without the cast a channel of 200 would arrive as -56, which QColor
    // rejects.
    return QColor(quint8(text[0]), quint8(text[1]), quint8(text[2]));
}

QImage onePixel(QColor colour)
{
    QImage image(1, 1, QImage::Format_RGB888);
    image.setPixelColor(0, 0, colour);
    return image;
}

} // namespace

class ColourTest : public QObject {
    Q_OBJECT

private slots:
    void rgbProfiles_data()
    {
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QColor>("colour");
        for (const char *name : {"a98.icc", "rommrgb.icc"}) {
            // Four colours for each of two profiles make eight rows, named like "a98.icc #008000".
            for (const QColor &colour : {QColor(0, 128, 0), QColor(200, 60, 30), QColor(128, 128, 128), QColor(30, 90, 220)})
                QTest::addRow("%s %s", name, qPrintable(colour.name())) << QString::fromLatin1(name) << colour;
        }
    }

    void rgbProfiles()
    {
        QFETCH(QString, profileName);
        QFETCH(QColor, colour);
        QImage image = onePixel(colour);
        // The conversion works in place and returns whether it took place, so `image` holds the
        // result from here on and the reference has to be asked for with `colour`.
        QVERIFY(velmora::photo::ConvertToSrgb(image, profile(profileName)));
        const QColor expected = referenceOf(QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()),
                                            profileName);
        // A few levels of difference are allowed because the two conversions may round
        // differently; a failure prints both colours.
        QVERIFY2(colourDistance(image.pixelColor(0, 0), expected) <= 3,
                 qPrintable(image.pixelColor(0, 0).name() + " against " + expected.name()));
    }

    void cmykProfile_data()
    {
        QTest::addColumn<QList<int>>("inks");
        // Inks run from 0 for none to 255 for full, in the order cyan, magenta, yellow, black: no
        // cyan with full magenta and yellow is red.
        QTest::newRow("red") << QList<int>{0, 255, 255, 0};
        QTest::newRow("cyan") << QList<int>{255, 0, 0, 0};
        QTest::newRow("paper") << QList<int>{0, 0, 0, 0};
        QTest::newRow("forest") << QList<int>{200, 60, 220, 40};
    }

    void cmykProfile()
    {
        QFETCH(QList<int>, inks);
        const std::uint8_t box[4] = {std::uint8_t(inks[0]), std::uint8_t(inks[1]), std::uint8_t(inks[2]), std::uint8_t(inks[3])};
        const std::optional<QImage> image = velmora::photo::ConvertCmykToSrgb(box, 1, 1, profile("default_cmyk.icc"));
        // Leaves the test when the result is empty, so the dereferences below are reached only
        // with a picture.
        QVERIFY(image);
        const QColor expected = referenceOf(QStringLiteral("cmyk(%1,%2,%3,%4)").arg(inks[0]).arg(inks[1]).arg(inks[2]).arg(inks[3]),
                                            QStringLiteral("default_cmyk.icc"));
        QVERIFY2(colourDistance(image->pixelColor(0, 0), expected) <= 4,
                 qPrintable(image->pixelColor(0, 0).name() + " against " + expected.name()));
    }

    // Without a profile, CMYK takes the plain formula.
    void cmykWithoutProfile()
    {
        // Two pixels of four inks each: full magenta and yellow leave 255, 0, 0, and black of 128
        // alone leaves 255 - 128 = 127 in every channel.
        const std::uint8_t box[8] = {0, 255, 255, 0, 0, 0, 0, 128};
        QVERIFY(!velmora::photo::ConvertCmykToSrgb(box, 2, 1, ColourTags{}));
        const QImage plain = velmora::photo::PlainCmykToRgb(box, QSize(2, 1));
        QCOMPARE(plain.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(plain.pixelColor(1, 0), QColor(127, 127, 127));
    }

    // PNG's gAMA of 1.0: linear light; a half becomes sRGB's encoding of a half.
    void pngGamma()
    {
        QImage image = onePixel(QColor(128, 128, 128));
        ColourTags tags;
        tags.gamma = 1.0;
        QVERIFY(velmora::photo::ConvertToSrgb(image, tags));
        // 128 / 255 is 0.502 of linear light; sRGB encodes it as 1.055 * 0.502^(1 / 2.4) - 0.055 =
        // 0.737, and 0.737 * 255 is about 188.
        QVERIFY2(std::abs(image.pixelColor(0, 0).red() - 188) <= 2, qPrintable(image.pixelColor(0, 0).name()));
    }

    // Made ready while the rows still come (a reader whose loading thread waits on another), the
    // conversion gives the box the one made afterwards gives; it takes pictures of its own format only.
    void preparedConversion()
    {
        using velmora::photo::BoxStream;
        using velmora::photo::Channels;
        // Two RGB pixels for a box of 2 x 1, so nothing is averaged and any change of colour comes
        // from the conversion.
        const std::uint8_t row[] = {200, 60, 30, 30, 90, 220};
        QList<QImage> boxes;
        // Each round builds its own stream, so the prepared one can't borrow anything from the
        // first. The colour is set before it is prepared, and both come before the row.
        for (const bool prepared : {false, true}) {
            BoxStream out(QSize(2, 1), nullptr);
            velmora::photo::BoxSampler &sampler = out.sampler(QSize(2, 1), Channels::Rgb);
            out.setColour(profile("rommrgb.icc"));
            if (prepared)
                out.prepareColour();
            sampler.addRow(0, row);
            boxes.append(out.picture());
        }
        QCOMPARE(boxes[1], boxes[0]);
        // Without this the comparison above would also pass if neither round had converted
        // anything.
        QVERIFY(boxes[0].pixelColor(0, 0) != QColor(200, 60, 30));
        const velmora::photo::SrgbConversion rgb(profile("rommrgb.icc"), QImage::Format_RGB888);
        QVERIFY(rgb.ready());
        QImage gray(2, 1, QImage::Format_Grayscale8);
        gray.fill(100);
        // The copy shares its pixels with `gray` until one of them is written to, and then keeps
        // the old values, so it shows whether a refused apply() touched the picture.
        const QImage before = gray;
        QVERIFY(!rgb.apply(gray));
        QCOMPARE(gray, before);
    }

    // What must change nothing: no tags, sRGB's own gamma, the sRGB chunk, a damaged profile, a
    // profile of another colour space, one too large.
    void nothingToConvert_data()
    {
        // The numbers select the branches in nothingToConvert(), so the two must be changed
        // together; 0 matches no branch and leaves the tags at their defaults.
        QTest::addColumn<int>("which");
        QTest::newRow("no tags") << 0;
        QTest::newRow("gamma of sRGB") << 1;
        QTest::newRow("sRGB chunk") << 2;
        QTest::newRow("damaged profile") << 3;
        QTest::newRow("CMYK profile on RGB") << 4;
        QTest::newRow("profile too large") << 5;
    }

    void nothingToConvert()
    {
        QFETCH(int, which);
        ColourTags tags;
        // About 1 / 2.2, the value PNG files give in gAMA for sRGB pictures.
        if (which == 1)
            tags.gamma = 0.45455;
        if (which == 2)
            tags = profile("a98.icc"), tags.srgb = true;
        if (which == 3) {
            tags.icc = profileBytes("a98.icc");
            // The first 40 bytes stay, which hold the ICC header's size field and its "acsp"
            // signature, so the data still begins like a profile and the damage lies further in.
            std::fill(tags.icc.begin() + 40, tags.icc.end(), std::uint8_t(0xEE));
        }
        // An intact profile, but one that describes four inks and so can't apply to three-channel
        // pixels.
        if (which == 4)
            tags.icc = profileBytes("default_cmyk.icc");
        if (which == 5)
            tags.icc.assign(std::size_t(5) << 20, 1);
        QImage image = onePixel(QColor(200, 60, 30));
        // Refusal must show in the return value and in the pixel too, which is compared exactly,
        // with no tolerance.
        QVERIFY(!velmora::photo::ConvertToSrgb(image, tags));
        QCOMPARE(image.pixelColor(0, 0), QColor(200, 60, 30));
    }
};

// Runs under QCoreApplication, so no display is needed; QImage and QColor work without a GUI
// application.
QTEST_GUILESS_MAIN(ColourTest)
#include "colour_test.moc"
