#include "photos.h"

#include "decimal_text.h"
#include "message_filter.h"
#include "output.h"
#include "photo_loading.h"
#include "reporters.h"

#include <QCoreApplication>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Why `path` cannot be opened, asked of the system again: the loader refuses without saying.
std::string whyUnopenable(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return SystemReason(errno);
    if (S_ISDIR(status.st_mode))
        return SystemReason(EISDIR);
    if (!S_ISREG(status.st_mode))
        return "Not a regular file"; // a FIFO or a device is never opened: it could hang the run
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return SystemReason(errno);
    ::close(fd);
    return std::string(); // readable now: it changed since
}

bool readableDpi(std::string_view dpi, const Separators &separators)
{
    try {
        static_cast<void>(TextToDecimal(dpi, separators));
    } catch (const Exception &failure) {
        WriteMessage(failure.message());
        return false;
    }
    return true;
}

// One photo through the reporter; false when it failed.
bool reportPhoto(Reporter &reporter, std::string_view file, std::string_view dpi)
{
    LoadedPhoto photo;
    try {
        const QuietWhileLoading quiet;
        photo = LoadPhotoFromPath(QByteArray(file.data(), qsizetype(file.size())));
    } catch (const EFOpenError &failure) {
        const std::string reason = whyUnopenable(std::string(file));
        reporter.unreadable(file, failure.message() + (reason.empty() ? "" : ": " + reason));
        return false;
    } catch (const Exception &failure) {
        reporter.unreadable(file, failure.message());
        return false;
    }
    return reporter.calculate(file, dpi, IntegerToText(photo.pixelSize.width()),
                              IntegerToText(photo.pixelSize.height()));
}

} // namespace

int ReportPhotos(int argc, char **argv, const CliCommand &command)
{
    const Separators separators = ReadLocaleSeparators();
    if (!readableDpi(command.dpi, separators))
        return 1;
    InstallMessageFilter();
    QCoreApplication application(argc, argv); // image readers come as plugins
    SetUpPhotoReaders();
    const std::unique_ptr<Reporter> reporter = MakeReporter(command.tsv, separators);
    int status = 0;
    for (std::string_view file : command.operands) {
        if (!reportPhoto(*reporter, file, command.dpi))
            status = 1;
    }
    return status;
}

} // namespace velmora
