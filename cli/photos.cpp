#include "photos.h"

#include "decimal_text.h"
#include "load_pool.h"
#include "message_filter.h"
#include "output.h"
#include "photo_loading.h"
#include "progress.h"
#include "reporters.h"

#include <QCoreApplication>

namespace velmora {

namespace {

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

// One photo's result through the reporter; false when it failed.
bool reportPhoto(Reporter &reporter, std::string_view file, std::string_view dpi, const PhotoResult &photo)
{
    if (!photo.loaded) {
        reporter.unreadable(file, photo.message);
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
    const std::vector<std::string_view> &files = command.operands;
    // The progress line outlives the pool: a write error stops the loads first, and the line is
    // wiped before the error's message is written.
    Progress progress(files.size());
    LoadPool pool(files, LoadWorkerCount());
    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PhotoResult photo = pool.take(i);
        progress.clear();
        if (!reportPhoto(*reporter, files[i], command.dpi, photo))
            status = 1;
        progress.show(i + 1);
    }
    return status;
}

} // namespace velmora
