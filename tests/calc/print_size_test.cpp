/*
 * Checks the print size calculation from three input texts (dpi, width, height) to its finished
 * lines and its separate figures. The table compares whole reports, with small helpers wrapping
 * the expected numbers in the Russian sentences. The failure tests pass a callback instead and
 * store what it receives, so whatever was delivered before an exception can still be examined. The
 * last tests cover the megapixel caption on its own, which accepts inputs the full report rejects.
 */
#include "print_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

const Separators kPoint{U'.', U','};
const Separators kComma{U',', U'\u00a0'};

std::string sizeLine(const std::string &w, const std::string &h)
{
    return "Размер печатаемого снимка: " + w + " см x " + h + " см";
}
std::string preciseLine(const std::string &w, const std::string &h)
{
    return "Точнее: " + w + " см x " + h + " см";
}
// The dpi is put in as given, so callers pass the doubled value.
std::string doubleLine(const std::string &dpi, const std::string &w, const std::string &h)
{
    return "Размер снимка при dpi " + dpi + " составит: " + w + " см x " + h + " см";
}
std::string caption(const std::string &mp) { return "  Мегапиксели: " + mp; }

// One table row. The inputs stay texts because reading them is part of what is tested, and lines
// must follow the order size, precise, doubled resolution, megapixels.
struct ReportCase {
    const char *dpi, *width, *height;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of ReportCase; without it a failing row would be shown as raw bytes.
void PrintTo(const ReportCase &c, std::ostream *os) { *os << c.dpi << ' ' << c.width << ' ' << c.height; }

class PrintSize : public testing::TestWithParam<ReportCase> {};

TEST_P(PrintSize, ProducesTheFourLines)
{
    const ReportCase &c = GetParam();
    const PrintSizeReport r = ComputePrintSizeReport(c.dpi, c.width, c.height, kPoint);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{r.sizeLine, r.preciseLine, r.doubleResolutionLine, r.megapixelCaption}),
              c.lines);
}

// Whole centimetres are cut, not rounded: 3000 pixels at 72 dpi are 105.83 cm, shown as 105. The
// doubled resolution starts again from the exact size rather than halving the cut one: 700 pixels
// at 127 dpi are 14 cm, and at 254 dpi 7 cm. Megapixels are width * height / 1000000, so 1 by 1
// gives 1E-6. Rows are named by their index, so inserting one renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintSize,
    testing::Values(
        ReportCase{"300", "2048", "1536",
                   {sizeLine("17", "13"), preciseLine("17.3397333333333", "13.0048"),
                    doubleLine("600", "8", "6"), caption("3.145728")}},
        ReportCase{"72", "4000", "3000",
                   {sizeLine("141", "105"), preciseLine("141.111111111111", "105.833333333333"),
                    doubleLine("144", "70", "52"), caption("12")}},
        ReportCase{"96", "640", "480",
                   {sizeLine("16", "12"), preciseLine("16.9333333333333", "12.7"),
                    doubleLine("192", "8", "6"), caption("0.3072")}},
        ReportCase{"240", "3264", "2448",
                   {sizeLine("34", "25"), preciseLine("34.544", "25.908"),
                    doubleLine("480", "17", "12"), caption("7.990272")}},
        ReportCase{"3", "1", "1",
                   {sizeLine("0", "0"), preciseLine("0.846666666666667", "0.846666666666667"),
                    doubleLine("6", "0", "0"), caption("1E-6")}},
        // Cut toward zero on the negative side too; the megapixels ignore the dpi.
        ReportCase{"-300", "2048", "1536",
                   {sizeLine("-17", "-13"), preciseLine("-17.3397333333333", "-13.0048"),
                    doubleLine("-600", "-8", "-6"), caption("3.145728")}},
        ReportCase{"300", "0", "1536",
                   {sizeLine("0", "13"), preciseLine("0", "13.0048"), doubleLine("600", "0", "6"),
                    caption("0")}},
        // A negative fraction cuts up to 0, not down to -1.
        ReportCase{"-300", "100", "100",
                   {sizeLine("0", "0"), preciseLine("-0.846666666666667", "-0.846666666666667"),
                    doubleLine("-600", "0", "0"), caption("0.01")}},
        ReportCase{"-300", "0", "-3",
                   {sizeLine("0", "0"), preciseLine("0", "0.0254"), doubleLine("-600", "0", "0"),
                    caption("0")}},
        // Exactly whole figures stored a hair low still cut to the number the precise line shows.
        ReportCase{"127", "350", "700",
                   {sizeLine("7", "14"), preciseLine("7", "14"), doubleLine("254", "3", "7"),
                    caption("0.245")}},
        ReportCase{"2.54", "1", "3",
                   {sizeLine("1", "3"), preciseLine("1", "3"), doubleLine("5.08", "0", "1"),
                    caption("3E-6")}},
        // The last digit shows the order of the arithmetic: (pixels * 2.54) / dpi ends in ...345.
        ReportCase{"119", "3.05", "1",
                   {sizeLine("0", "0"), preciseLine("0.0651008403361344", "0.0213445378151261"),
                    doubleLine("238", "0", "0"), caption("3.05E-6")}},
        // 2.54 held in double instead of extended makes the width end in ...487.
        ReportCase{"37", "1407", "1",
                   {sizeLine("96", "0"), preciseLine("96.5886486486486", "0.0686486486486486"),
                    doubleLine("74", "48", "0"), caption("0.001407")}}));

TEST(PrintSizeCommaLocale, InitialTexts)
{
    const PrintSizeReport r = ComputePrintSizeReport("300", "2048", "1536", kComma);
    EXPECT_EQ(r.preciseLine, preciseLine("17,3397333333333", "13,0048"));
    EXPECT_EQ(r.megapixelCaption, caption("3,145728"));
    // A fractional dpi proves that the comma is honoured in reading as well as in writing: 1000 *
    // 2.54 / 72.5 = 35.03448...
    const PrintSizeReport half = ComputePrintSizeReport("72,5", "1000", "1000", kComma);
    EXPECT_EQ(half.preciseLine, preciseLine("35,0344827586207", "35,0344827586207"));
}

// Runs a calculation, keeping the lines produced before any failure.
struct Outcome {
    std::vector<std::string> lines;
    // Stays empty when nothing was thrown, so the message check in the test fails as well.
    std::string failure;
};

// Failure must be named by the caller, as it cannot be deduced. An exception of another type
// passes through and fails the test, so the type is checked here and the message by the caller.
template <typename Failure>
Outcome runExpectingFailure(const char *dpi, const char *width, const char *height)
{
    Outcome run;
    try {
        // The callback appends to run, which lives outside the try block, so lines delivered
        // before the exception are kept.
        ComputePrintSizeReport(dpi, width, height, kPoint,
                               [&run](ReportLine, const std::string &text) { run.lines.push_back(text); });
        ADD_FAILURE() << "no failure";
    } catch (const Failure &e) {
        run.failure = e.message();
    }
    return run;
}

TEST(PrintSizeFailures, StopWhereTheyHappen)
{
    Outcome r = runExpectingFailure<EConvertError>("abc", "2048", "1536");
    EXPECT_EQ(r.failure, "\"abc\" is an invalid float");
    EXPECT_TRUE(r.lines.empty());

    r = runExpectingFailure<EConvertError>("", "2048", "1536");
    EXPECT_EQ(r.failure, "\"\" is an invalid float");

    // The dpi and width are good here, yet no line comes out: the three texts are read before the
    // first line is delivered. Blanks around a number are accepted, but not one between its
    // digits, and the message quotes the text with its leading blank.
    r = runExpectingFailure<EConvertError>("300", "2048", " 15 36");
    EXPECT_EQ(r.failure, "\" 15 36\" is an invalid float");
    EXPECT_TRUE(r.lines.empty());

    r = runExpectingFailure<EDivByZero>("0", "2048", "1536");
    EXPECT_EQ(r.failure, "Division by zero");
    EXPECT_TRUE(r.lines.empty());

    // The width gives 0 / 0 and the height would give 1536 / 0, so the invalid operation also
    // shows that the width is worked out first.
    r = runExpectingFailure<EInvalidOp>("0", "0", "1536");
    EXPECT_EQ(r.failure, "Invalid floating point operation");
    EXPECT_TRUE(r.lines.empty());

    // 1e400 fits the extended range, so this overflow comes from narrowing the dpi to double.
    r = runExpectingFailure<EOverflow>("1e400", "2048", "1536");
    EXPECT_EQ(r.failure, "Floating point overflow");
    EXPECT_TRUE(r.lines.empty());

    // The doubled resolution leaves the double range after two lines are out.
    r = runExpectingFailure<EOverflow>("1e308", "2048", "1536");
    // The dpi itself fits a double, but twice it, 2e308, is past the largest one, about 1.8e308.
    EXPECT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], sizeLine("0", "0"));

    // The megapixel figure overflows last, after three lines.
    r = runExpectingFailure<EOverflow>("300", "1e200", "1e200");
    // An assertion that ends the test, since the next check indexes into the lines.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1], preciseLine("8.46666666666667E197", "8.46666666666667E197"));
}

// The figures as the last call of the sink left them, and the failure that stopped them.
struct FiguresRun {
    std::vector<std::string> fields; // dpi, width, height, then the line figures in order
    std::vector<ReportLine> lines;
    std::string failure;
};

// Only the reading separators vary; the figures are written with kPoint, so expected values carry
// a point whatever the input used.
FiguresRun runFigures(const char *dpi, const char *width, const char *height, const Separators &reading)
{
    FiguresRun run;
    // Declared outside the try block so that the last snapshot survives an exception; if the
    // callback is never reached, its texts remain empty.
    PrintSizeFigures last;
    try {
        ComputePrintSizeFigures(dpi, width, height, reading, kPoint,
                                [&](ReportLine line, const PrintSizeFigures &f) {
                                    run.lines.push_back(line);
                                    // Replaces the earlier snapshot as a whole, so what remains is
                                    // the state at the last delivered line.
                                    last = f;
                                });
    } catch (const Exception &e) {
        // Catches the common base, so the tests tell failures apart by message rather than by
        // type.
        run.failure = e.message();
    }
    // The expected lists rely on this order: three inputs, two cut sizes, two exact sizes, the
    // doubled dpi with its two cut sizes, then the megapixels.
    run.fields = {last.dpi,           last.width,         last.height,     last.widthCm,
                  last.heightCm,      last.widthCmExact,  last.heightCmExact, last.doubledDpi,
                  last.widthCm2x,     last.heightCm2x,    last.megapixels};
    return run;
}

TEST(PrintSizeFigures, ReadUnderTheLocaleWrittenWithAPoint)
{
    FiguresRun r = runFigures("72,5", "1000", "1000,5", kComma);
    EXPECT_EQ(r.fields, (std::vector<std::string>{"72.5", "1000", "1000.5", "35", "35", "35.0344827586207",
                                                  "35.052", "145", "17", "17", "1.0005"}));
    EXPECT_EQ(r.lines, (std::vector<ReportLine>{ReportLine::Size, ReportLine::Precise,
                                                ReportLine::DoubleResolution, ReportLine::Megapixels}));
    EXPECT_EQ(r.failure, "");
    // The report under the same reading shows the same figures, with its own separator.
    const PrintSizeReport report = ComputePrintSizeReport("72,5", "1000", "1000,5", kComma);
    EXPECT_EQ(report.preciseLine, preciseLine("35,0344827586207", "35,052"));
    EXPECT_EQ(report.megapixelCaption, caption("1,0005"));

    r = runFigures("300", "2048", "1536", kPoint);
    EXPECT_EQ(r.fields, (std::vector<std::string>{"300", "2048", "1536", "17", "13", "17.3397333333333",
                                                  "13.0048", "600", "8", "6", "3.145728"}));
}

TEST(PrintSizeFigures, AFailureLeavesTheLaterFiguresEmpty)
{
    FiguresRun r = runFigures("1e308", "2048", "1536", kPoint);
    EXPECT_EQ(r.failure, "Floating point overflow");
    // The last snapshot is the one from the precise line. Doubling the dpi failed after it, so the
    // final four figures are empty.
    EXPECT_EQ(r.fields, (std::vector<std::string>{"1E308", "2048", "1536", "0", "0", "5.20192E-305",
                                                  "3.90144E-305", "", "", "", ""}));
    r = runFigures("300", "2048", "1.5", kComma);
    EXPECT_EQ(r.failure, "\"1.5\" is an invalid float");
    EXPECT_TRUE(r.lines.empty());
    // Eleven empty texts: the dpi and width were readable, but the callback never ran, so not even
    // they were recorded.
    EXPECT_EQ(r.fields, std::vector<std::string>(11));
}

TEST(MegapixelCaption, ReadsTheTextsAfreshInExtended)
{
    EXPECT_EQ(MegapixelCaption("4000", "3000", kPoint), caption("12"));
    EXPECT_EQ(MegapixelCaption("1", "1", kPoint), caption("1E-6"));
    // 1.0000000000000049 in double: only the fraction is nudged, so it stays below the half.
    EXPECT_EQ(MegapixelCaption("1000000", "1.00000000000000499", kPoint), caption("1"));
    // Beyond the double range alone, but the product fits once divided: read in extended.
    EXPECT_EQ(MegapixelCaption("1e400", "1e-400", kPoint), caption("1E-6"));
    // The result, 1e594, would fit the extended range but not a double, so the inputs may exceed
    // the double range while the final figure may not.
    EXPECT_THROW(MegapixelCaption("1e300", "1e300", kPoint), EOverflow);
    EXPECT_THROW(MegapixelCaption("2048", "abc", kPoint), EConvertError);
}

} // namespace
} // namespace velmora
