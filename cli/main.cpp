// velmora-cli: the window's calculation from a terminal, for scripts and for people who
// size photos by the folder.
#include "decimal_text.h"
#include "failure_guard.h"
#include "print_size.h"

#ifndef VELMORA_NO_PHOTO // a core-only build (64-bit ARM) reads no photos
#include "photo_loading.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#endif

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: velmora-cli [--] DPI WIDTH HEIGHT\n"
    "       velmora-cli --dpi DPI [--] FILE...\n"
    "       velmora-cli --help | --version\n"
    "\n"
    "Prints the print size of a photo of WIDTH x HEIGHT pixels at DPI dots per inch:\n"
    "the size in whole centimetres, the precise size, the size at twice the resolution\n"
    "and the megapixel count, one per line. With --dpi, the pixel size is read from each\n"
    "photo FILE as the window reads it, and each report follows a line with the file name.\n"
    "Numbers are read and written with the decimal separator of the current locale\n"
    "(LC_ALL, LC_NUMERIC, LANG). \"--\" ends the options, so that a file name starting\n"
    "with \"-\" can follow. Exit status: 0 when every report was printed, 1 when a number,\n"
    "the arithmetic or a file failed (the message is on standard error), 2 on wrong usage.\n";

void printLine(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printFailure(const std::string &message)
{
    const std::string line = "velmora-cli: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void report(std::string_view dpi, std::string_view width, std::string_view height,
            const velmora::Separators &separators)
{
    velmora::ComputePrintSizeReport(dpi, width, height, separators,
                                    [](velmora::ReportLine, const std::string &text) { printLine(text); });
}

int calculate(std::string_view dpi, std::string_view width, std::string_view height)
{
    try {
        report(dpi, width, height, velmora::ReadLocaleSeparators());
    } catch (const velmora::Exception &failure) {
        printFailure(failure.message());
        return kFailed;
    }
    return 0;
}

#ifndef VELMORA_NO_PHOTO
// A bad resolution would fail every file alike: it is read once, before any file is opened.
bool readableDpi(std::string_view dpi, const velmora::Separators &separators)
{
    try {
        static_cast<void>(velmora::TextToDecimal(dpi, separators));
    } catch (const velmora::Exception &failure) {
        printFailure(failure.message());
        return false;
    }
    return true;
}

// Each photo's report, going on past the ones that fail.
int calculateForPhotos(int argc, char **argv, std::string_view dpi, const std::vector<std::string_view> &files)
{
    const velmora::Separators separators = velmora::ReadLocaleSeparators();
    if (!readableDpi(dpi, separators))
        return kFailed;
    QCoreApplication application(argc, argv); // image readers come as plugins
    // A damaged file is reported once, in our own line; the readers' chatter would only repeat it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    velmora::SetUpPhotoReaders();
    int status = 0;
    for (std::string_view file : files) {
        try {
            const velmora::LoadedPhoto photo =
                velmora::LoadPhotoFromPath(QByteArray(file.data(), qsizetype(file.size())));
            printLine(std::string(file));
            report(dpi, velmora::IntegerToText(photo.pixelSize.width()),
                   velmora::IntegerToText(photo.pixelSize.height()), separators);
        } catch (const velmora::Exception &failure) {
            printFailure(std::string(file) + ": " + failure.message());
            status = kFailed;
        }
    }
    return status;
}
#else
int calculateForPhotos(int, char **, std::string_view, const std::vector<std::string_view> &)
{
    printFailure("--dpi: this build reads no photos");
    return kUsage;
}
#endif

int usage()
{
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// --dpi DPI [--] FILE...: the value is taken as it stands, so "--dpi -5" is a resolution.
int photoCommand(int argc, char **argv, const std::vector<std::string_view> &args)
{
    if (args.size() < 3)
        return usage();
    std::vector<std::string_view> files(args.begin() + 2, args.end());
    if (files.front() == "--")
        files.erase(files.begin());
    if (files.empty())
        return usage();
    return calculateForPhotos(argc, argv, args[1], files);
}

int run(int argc, char **argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::fputs("velmora-cli " VELMORA_VERSION "\n", stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--dpi")
        return photoCommand(argc, argv, args);
    if (!args.empty() && args[0] == "--")
        args.erase(args.begin());
    if (args.size() != 3)
        return usage();
    return calculate(args[0], args[1], args[2]);
}

} // namespace

int main(int argc, char **argv)
{
    return velmora::RunGuarded([argc, argv] { return run(argc, argv); });
}
