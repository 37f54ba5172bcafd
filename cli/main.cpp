// velmora-cli: the window's calculation from a terminal, for scripts and for people who
// size photos by the folder.
#include "command_line.h"
#include "failure_guard.h"
#include "output.h"
#include "reporters.h"

#ifndef VELMORA_NO_PHOTO // a core-only build (64-bit ARM) reads no photos
#include "photos.h"
#endif

namespace {

// The two failing exit statuses as kUsageText describes them, so the numbers and that text change
// together.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: velmora-cli [--tsv] [--] DPI WIDTH HEIGHT\n"
    "       velmora-cli [--tsv] --dpi DPI [--] FILE...\n"
    "       velmora-cli --help | --version\n"
    "\n"
    "Prints the print size of a photo of WIDTH x HEIGHT pixels at DPI dots per inch:\n"
    "the size in whole centimetres, the precise size, the size at twice the resolution\n"
    "and the megapixel count, one per line. With --dpi, the pixel size is read from each\n"
    "photo FILE as the window reads it, and each report follows a line with the file name.\n"
    "With --tsv, a tab-separated table instead: a header line, then one row per calculation\n"
    "or photo, with the pixel size and every figure, numbers always with \".\".\n"
    "Numbers are read with the decimal separator of the current locale (LC_ALL, LC_NUMERIC,\n"
    "LANG), and the report is written with it. \"--\" ends the options, so that a file name\n"
    "starting with \"-\" can follow. Exit status: 0 when every report was printed, 1 when a\n"
    "number, the arithmetic, a file or a write failed (the message is on standard error),\n"
    "2 on wrong usage.\n";

int usage(const std::string &problem)
{
    velmora::WriteMessage(problem);
    velmora::WriteErrorLine("Try 'velmora-cli --help'.");
    return kUsage;
}

int calculate(const velmora::CliCommand &command)
{
    // The table form writes its header line while it is being constructed, so with --tsv the
    // header is printed even when the numbers then fail.
    const std::unique_ptr<velmora::Reporter> reporter =
        velmora::MakeReporter(command.tsv, velmora::ReadLocaleSeparators());
    // The operands stand in the order DPI, WIDTH, HEIGHT. Nothing here checks their count, so
    // Action::Numbers must come only with at least three. The empty first argument below marks
    // typed numbers, which get no file name in the report.
    const auto &numbers = command.operands;
    return reporter->calculate({}, numbers[0], numbers[1], numbers[2]) ? 0 : kFailed;
}

int run(int argc, char **argv)
{
    const velmora::CliCommand command = velmora::ReadCliCommand({argv + 1, argv + argc});
    switch (command.action) {
    case velmora::CliCommand::Action::Help: velmora::WriteOut(kUsageText); return 0;
    // VELMORA_VERSION has to be a string literal, because it is joined to its neighbours at
    // compile time.
    case velmora::CliCommand::Action::Version: velmora::WriteOut("velmora-cli " VELMORA_VERSION "\n"); return 0;
    case velmora::CliCommand::Action::Usage: return usage(command.problem);
    case velmora::CliCommand::Action::Numbers: return calculate(command);
    // Leaves the switch because what follows depends on the build: without photo support, --dpi is
    // still parsed but ends as wrong usage, status 2.
    case velmora::CliCommand::Action::Photos: break;
    }
#ifndef VELMORA_NO_PHOTO
    return velmora::ReportPhotos(argc, argv, command);
#else
    return usage("--dpi: this build reads no photos");
#endif
}

} // namespace

int main(int argc, char **argv)
{
    velmora::ReserveStandardStreams();
    // The whole run happens inside the callable, so a WriteError raised at any depth leaves
    // through RunGuarded().
    return velmora::RunGuarded([argc, argv] { return run(argc, argv); });
}
