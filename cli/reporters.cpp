/*
 * Writes each result either as lines of text or as one table row, behind the common Reporter
 * interface. Both forms hand the typed or measured numbers to the print-size calculation, which
 * passes its results to a callback. Results go to standard output, and failures become a message
 * on standard error built by aboutFile().
 */
#include "reporters.h"

#include "name_quoting.h"
#include "output.h"
#include "print_size.h"

#include <array>

namespace velmora {

namespace {

// "FILE: message", or the message alone for typed numbers.
std::string aboutFile(std::string_view file, const std::string &message)
{
    return file.empty() ? message : ShellQuoted(file) + ": " + SafeMessage(message, file);
}

class TextReporter : public Reporter {
public:
    explicit TextReporter(const Separators &locale) : m_locale(locale) {}

    bool calculate(std::string_view file, std::string_view dpi, std::string_view width,
                   std::string_view height) override
    {
        // The name goes out before the calculation, so it is on standard output even when only an
        // error message follows.
        if (!file.empty())
            WriteLine(ShellQuoted(file));
        try {
            // Each line is written from inside the callback. A WriteError raised there is not an
            // Exception, so the handler below lets it through and the run ends.
            ComputePrintSizeReport(dpi, width, height, m_locale,
                                   [](ReportLine, const std::string &text) { WriteLine(text); });
        } catch (const Exception &failure) {
            WriteMessage(aboutFile(file, failure.message()));
            return false;
        }
        return true;
    }

    void unreadable(std::string_view file, const std::string &message) override
    {
        WriteMessage(aboutFile(file, message));
    }

private:
    Separators m_locale;
};

// Names and order have to match the fields array in writeRow(). The last name must be unique,
// because the header loop finds the end by comparing text.
constexpr std::array<std::string_view, 12> kColumns = {
    "file",           "width_px",        "height_px",   "dpi",          "width_cm",   "height_cm",
    "width_cm_exact", "height_cm_exact", "width_cm_2x", "height_cm_2x", "megapixels", "error"};

class TsvReporter : public Reporter {
public:
    explicit TsvReporter(const Separators &locale) : m_locale(locale)
    {
        std::string header;
        for (std::string_view column : kColumns)
            header += std::string(column) + (column == kColumns.back() ? "" : "\t");
        WriteLine(header);
    }

    bool calculate(std::string_view file, std::string_view dpi, std::string_view width,
                   std::string_view height) override
    {
        PrintSizeFigures figures;
        std::string error;
        try {
            // m_locale reads the numbers and kPoint writes the figures, so with a decimal comma an
            // input of 2,5 is understood and the output still has a point.
            ComputePrintSizeFigures(dpi, width, height, m_locale, kPoint,
                                    [&figures](ReportLine, const PrintSizeFigures &f) { figures = f; });
        } catch (const Exception &failure) {
            error = failure.message();
        }
        // The row is written on failure too, so each calculation keeps its place in the table; if
        // the callback never ran, the figures are still those of a default PrintSizeFigures.
        writeRow(file, figures, error);
        if (!error.empty())
            WriteMessage(aboutFile(file, error));
        return error.empty();
    }

    void unreadable(std::string_view file, const std::string &message) override
    {
        writeRow(file, PrintSizeFigures(), message);
        WriteMessage(aboutFile(file, message));
    }

private:
    static constexpr Separators kPoint{U'.', U','};

    static void writeRow(std::string_view file, const PrintSizeFigures &f, const std::string &error)
    {
        // These are views into the arguments, valid only during this call. A tab goes before each
        // field but the first, so empty fields still keep their column.
        const std::array<std::string_view, 12> fields = {
            file,           f.width,         f.height,     f.dpi,        f.widthCm,    f.heightCm,
            f.widthCmExact, f.heightCmExact, f.widthCm2x,  f.heightCm2x, f.megapixels, error};
        std::string row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                row += '\t';
            row += TsvField(fields[i]);
        }
        WriteLine(row);
    }

    Separators m_locale;
};

} // namespace

std::unique_ptr<Reporter> MakeReporter(bool tsv, const Separators &locale)
{
    if (tsv)
        return std::make_unique<TsvReporter>(locale);
    return std::make_unique<TextReporter>(locale);
}

} // namespace velmora
