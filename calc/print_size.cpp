/*
 * Turns the texts of a resolution and a pixel size into the figures and sentences of a print-size
 * report. ComputePrintSizeFigures does the arithmetic and calls its sink after each of the four
 * lines; the sink form of ComputePrintSizeReport wraps that call to turn figures into sentences,
 * and the returning form gathers them in a struct. The inputs stay in variables shared by every
 * call, so they must be set before centimetres() runs, and one calculation must end before another
 * begins, a sink's own included.
 */
#include "print_size.h"

#include "shown_figure.h"

namespace velmora {

namespace {

// The last values read, held in double between the steps of one calculation.
double Dpi = 0;
double PixelWidth = 0;
double PixelHeight = 0;
double Megapixels = 0;

// Both operands are exact integers, so the quotient carries a single extended rounding; a double
// literal 2.54 would bring in the coarser error of double.
const Extended CmPerInch = Divide(254, 100); // 2.54 rounded once
const Extended kHalving = 2;       // divides the figures of the double-resolution line
const double kDpiFactor = 2;       // multiplies the resolution shown in that line
const Extended kPixelsPerMegapixel = 1000000;

namespace text {
const std::string kSize = "Размер печатаемого снимка: ";
const std::string kPrecise = "Точнее: ";
const std::string kDoubleResolution = "Размер снимка при dpi ";
const std::string kWillBe = " составит: ";
const std::string kBy = " см x ";
const std::string kCm = " см";
const std::string kMegapixels = "  Мегапиксели: ";
} // namespace text

// Division first, then the inch: the order fixes the last bits of every figure.
Extended centimetres(double pixels)
{
    // Reads the shared Dpi, so that must be set first. For 2048 pixels at 300 dpi: 2048 / 300 =
    // 6.82666…, times 2.54 = 17.33973333…. A zero Dpi fails in the division.
    return Multiply(Divide(pixels, Dpi), CmPerInch);
}

// Cuts the figure as it is shown, not as it is stored: a product held a hair under 7 shows as 7
// and gives 7 here, where plain truncation would give 6.
std::string wholeCentimetres(Extended figure, const Separators &separators)
{
    return DecimalToText(detail::WholePartAsShown(figure), separators);
}

// Multiplies the texts as read in extended, not the rounded PixelWidth and PixelHeight, so only
// the final quotient is rounded to double: 2048 × 1536 = 3145728, divided by 1000000 = 3.145728.
// No resolution is needed.
std::string megapixelFigure(std::string_view widthText, std::string_view heightText,
                            const Separators &reading, const Separators &writing)
{
    const Extended width = TextToDecimal(widthText, reading);
    const Extended height = TextToDecimal(heightText, reading);
    Megapixels = RoundToDouble(Divide(Multiply(width, height), kPixelsPerMegapixel));
    return DecimalToText(Megapixels, writing);
}

// One report line from its figures: the literal pieces live here and nowhere else.
std::string lineText(ReportLine line, const PrintSizeFigures &f)
{
    // Without a default label, a compiler that checks enum switches can point out a ReportLine
    // added but not handled here. The empty string below serves only values outside the
    // enumeration.
    switch (line) {
    case ReportLine::Size: return text::kSize + f.widthCm + text::kBy + f.heightCm + text::kCm;
    case ReportLine::Precise: return text::kPrecise + f.widthCmExact + text::kBy + f.heightCmExact + text::kCm;
    case ReportLine::DoubleResolution:
        return text::kDoubleResolution + f.doubledDpi + text::kWillBe + f.widthCm2x + text::kBy + f.heightCm2x
               + text::kCm;
    case ReportLine::Megapixels: return text::kMegapixels + f.megapixels;
    }
    return std::string();
}

} // namespace

void ComputePrintSizeFigures(std::string_view dpiText, std::string_view widthText,
                             std::string_view heightText, const Separators &reading,
                             const Separators &writing, const FigureSink &sink)
{
    // All three texts are read before the first sink call, so a text that is not a number yields
    // no line at all. Values left over from a failed call do no harm, since these assignments
    // replace them before any use.
    Dpi = RoundToDouble(TextToDecimal(dpiText, reading));
    PixelWidth = RoundToDouble(TextToDecimal(widthText, reading));
    PixelHeight = RoundToDouble(TextToDecimal(heightText, reading));
    PrintSizeFigures f;
    f.dpi = DecimalToText(Dpi, writing);
    f.width = DecimalToText(PixelWidth, writing);
    f.height = DecimalToText(PixelHeight, writing);

    // Each line computes its figures afresh, width before height.
    Extended width = centimetres(PixelWidth);
    // Both sides are computed before the sink is called, so a failure on either one withholds the
    // whole line.
    Extended height = centimetres(PixelHeight);
    f.widthCm = wholeCentimetres(width, writing);
    f.heightCm = wholeCentimetres(height, writing);
    sink(ReportLine::Size, f);

    width = centimetres(PixelWidth);
    height = centimetres(PixelHeight);
    f.widthCmExact = DecimalToText(width, writing);
    f.heightCmExact = DecimalToText(height, writing);
    sink(ReportLine::Precise, f);

    // This value is only displayed; the sizes below are halved from the original resolution
    // instead of being divided by it. At 300 dpi it shows 600, while 17.3397… / 2 = 8.66… is cut
    // to 8 and 13.0048 / 2 = 6.5024 to 6.
    const double doubledDpi = RoundToDouble(Multiply(kDpiFactor, Dpi));
    width = Divide(centimetres(PixelWidth), kHalving);
    height = Divide(centimetres(PixelHeight), kHalving);
    f.doubledDpi = DecimalToText(doubledDpi, writing);
    f.widthCm2x = wholeCentimetres(width, writing);
    f.heightCm2x = wholeCentimetres(height, writing);
    sink(ReportLine::DoubleResolution, f);

    // An overflow at this step comes after three lines have already reached the sink.
    f.megapixels = megapixelFigure(widthText, heightText, reading, writing);
    sink(ReportLine::Megapixels, f);
}

void ComputePrintSizeReport(std::string_view dpiText, std::string_view widthText,
                            std::string_view heightText, const Separators &separators,
                            const ReportSink &sink)
{
    // Capturing the sink by reference is enough because the figures are delivered before this call
    // returns.
    ComputePrintSizeFigures(dpiText, widthText, heightText, separators, separators,
                            [&sink](ReportLine line, const PrintSizeFigures &figures) {
                                sink(line, lineText(line, figures));
                            });
}

PrintSizeReport ComputePrintSizeReport(std::string_view dpiText, std::string_view widthText,
                                       std::string_view heightText, const Separators &separators)
{
    PrintSizeReport report;
    // A failure at any line leaves by exception and the partly filled report is lost; a caller
    // that wants the earlier lines uses the sink form.
    ComputePrintSizeReport(dpiText, widthText, heightText, separators,
                           [&report](ReportLine line, const std::string &text) {
                               switch (line) {
                               case ReportLine::Size: report.sizeLine = text; break;
                               case ReportLine::Precise: report.preciseLine = text; break;
                               case ReportLine::DoubleResolution: report.doubleResolutionLine = text; break;
                               case ReportLine::Megapixels: report.megapixelCaption = text; break;
                               }
                           });
    return report;
}

std::string MegapixelCaption(std::string_view widthText, std::string_view heightText,
                             const Separators &separators)
{
    return text::kMegapixels + megapixelFigure(widthText, heightText, separators, separators);
}

} // namespace velmora
