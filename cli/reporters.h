// Where velmora-cli's results go: the window's report, four lines a calculation (after the file's
// name for a photo), or with --tsv a table of one header line and one row a calculation or
// photo, its figures written with "." whatever the locale reads. Both take their figures from
// the same calculation, so a row holds the report's figures digit for digit. A failure is also
// a message on standard error, in both forms.
//
//   file  width_px  height_px  dpi  width_cm  height_cm  width_cm_exact  height_cm_exact
//   width_cm_2x  height_cm_2x  megapixels  error          (the columns, tab-separated)
//   \t2048\t1536\t300\t17\t13\t17.3397333333333\t13.0048\t8\t6\t3.145728\t   (300 2048 1536)
//
// Names are written as name_quoting.h says: ShellQuoted in the report and the messages,
// TsvField in the table. Every write may raise WriteError (output.h).
#pragma once

#include "separators.h"

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class Reporter {
public:
    virtual ~Reporter() = default;
    // One calculation; `file` is empty for numbers typed on the command line. False when it
    // failed (and was reported).
    virtual bool calculate(std::string_view file, std::string_view dpi, std::string_view width,
                           std::string_view height) = 0;
    // A photo that could not be read, with the reader's message.
    virtual void unreadable(std::string_view file, const std::string &message) = 0;
};

// `locale`: the separators the numbers are read with (and the report written with).
std::unique_ptr<Reporter> MakeReporter(bool tsv, const Separators &locale);

} // namespace velmora
