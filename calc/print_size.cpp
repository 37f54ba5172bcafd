#include "print_size.h"

#include "shown_figure.h"

namespace velmora {

namespace {

// The last values read, held in double between the steps of one calculation.
double Dpi = 0;
double PixelWidth = 0;
double PixelHeight = 0;
double Megapixels = 0;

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
    return Multiply(Divide(pixels, Dpi), CmPerInch);
}

std::string wholeCentimetres(Extended figure, const Separators &separators)
{
    return DecimalToText(detail::WholePartAsShown(figure), separators);
}

} // namespace

void ComputePrintSizeReport(std::string_view dpiText, std::string_view widthText,
                            std::string_view heightText, const Separators &separators,
                            const ReportSink &sink)
{
    Dpi = RoundToDouble(TextToDecimal(dpiText, separators));
    PixelWidth = RoundToDouble(TextToDecimal(widthText, separators));
    PixelHeight = RoundToDouble(TextToDecimal(heightText, separators));

    // Each line computes its figures afresh, width before height.
    Extended width = centimetres(PixelWidth);
    Extended height = centimetres(PixelHeight);
    sink(ReportLine::Size, text::kSize + wholeCentimetres(width, separators) + text::kBy
                               + wholeCentimetres(height, separators) + text::kCm);

    width = centimetres(PixelWidth);
    height = centimetres(PixelHeight);
    sink(ReportLine::Precise, text::kPrecise + DecimalToText(width, separators) + text::kBy
                                  + DecimalToText(height, separators) + text::kCm);

    const double doubledDpi = RoundToDouble(Multiply(kDpiFactor, Dpi));
    width = Divide(centimetres(PixelWidth), kHalving);
    height = Divide(centimetres(PixelHeight), kHalving);
    sink(ReportLine::DoubleResolution,
         text::kDoubleResolution + DecimalToText(doubledDpi, separators) + text::kWillBe
             + wholeCentimetres(width, separators) + text::kBy + wholeCentimetres(height, separators)
             + text::kCm);

    sink(ReportLine::Megapixels, MegapixelCaption(widthText, heightText, separators));
}

PrintSizeReport ComputePrintSizeReport(std::string_view dpiText, std::string_view widthText,
                                       std::string_view heightText, const Separators &separators)
{
    PrintSizeReport report;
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
    const Extended width = TextToDecimal(widthText, separators);
    const Extended height = TextToDecimal(heightText, separators);
    Megapixels = RoundToDouble(Divide(Multiply(width, height), kPixelsPerMegapixel));
    return text::kMegapixels + DecimalToText(Megapixels, separators);
}

} // namespace velmora
