// The print-size calculation: three field texts in, four result texts out. Touches no window.
//
// Failures: those of TextToDecimal for a text that is not a number; EDivByZero for a dpi of 0,
// EInvalidOp for a dpi and a width both 0; EOverflow where a figure leaves the double range.
#pragma once

#include "decimal_text.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// The four texts of one calculation, in the order they are produced and shown.
enum class ReportLine {
    Size,             // "Размер печатаемого снимка: 17 см x 13 см"
    Precise,          // "Точнее: 17.3397333333333 см x 13.0048 см"
    DoubleResolution, // "Размер снимка при dpi 600 составит: 8 см x 6 см"
    Megapixels,       // "  Мегапиксели: 3.145728"
};

struct PrintSizeReport {
    std::string sizeLine;
    std::string preciseLine;
    std::string doubleResolutionLine;
    std::string megapixelCaption;
};

// Receives each text the moment it exists, so a failure in a later step leaves the earlier
// texts with the caller.
using ReportSink = std::function<void(ReportLine, const std::string &)>;

// The figures of one calculation as texts, the very ones its report lines are made of. The
// inputs are filled once all three are read; each line's figures once that line exists. What a
// failure stops before stays empty.
struct PrintSizeFigures {
    std::string dpi, width, height;                // the inputs as read, held in double
    std::string widthCm, heightCm;                 // the size line: whole centimetres
    std::string widthCmExact, heightCmExact;       // the precise line
    std::string doubledDpi, widthCm2x, heightCm2x; // the double-resolution line
    std::string megapixels;                        // the caption
};

// Called once per report line, after that line's figures are in place.
using FigureSink = std::function<void(ReportLine, const PrintSizeFigures &)>;

// Print size of a photo of width × height pixels at dpi dots per inch. Centimetre figures are
// computed in extended from the inputs rounded to double, as (pixels / dpi) × 2.54. Whole
// figures are cut toward zero from the figure as the precise line shows it, so "7" never
// reads "6 см" beside "7 см"; the double-resolution line halves first, then cuts.
//   ("300", "2048", "1536") -> 17 x 13; 17.3397333333333 x 13.0048; dpi 600: 8 x 6; 3.145728
//   ("127", "350", "350")   -> 7 x 7;   7 x 7;                      dpi 254: 3 x 3; 0.1225
//   ("0", "2048", "1536")   -> EDivByZero before any text
void ComputePrintSizeReport(std::string_view dpiText, std::string_view widthText,
                            std::string_view heightText, const Separators &separators,
                            const ReportSink &sink);
PrintSizeReport ComputePrintSizeReport(std::string_view dpiText, std::string_view widthText,
                                       std::string_view heightText, const Separators &separators);

// The same calculation as figures: the texts are read under `reading` and the figures written
// under `writing`, so a table can show "." figures whatever the locale reads.
//   ("72,5", "1000", "1000"), reading {',', 0xA0}, writing {'.', ','}
//     -> dpi "72.5", widthCmExact "35.0344827586207", doubledDpi "145", megapixels "1"
void ComputePrintSizeFigures(std::string_view dpiText, std::string_view widthText,
                             std::string_view heightText, const Separators &reading,
                             const Separators &writing, const FigureSink &sink);

// The megapixel caption alone, from the texts read afresh in extended:
//   MegapixelCaption("2048", "1536", {',', 0xA0}) -> "  Мегапиксели: 3,145728"
//   MegapixelCaption("1", "1", {'.', ','})        -> "  Мегапиксели: 1E-6"
std::string MegapixelCaption(std::string_view widthText, std::string_view heightText,
                             const Separators &separators);

} // namespace velmora
