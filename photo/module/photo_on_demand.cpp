// The window's side of the photo module: LoadPhoto and LoadPhotoFromPath load the module at the
// first call and hand each photo to it; its failures are raised here as the readers raise them.
#include "module/photo_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace velmora {

namespace {

using namespace photo_module;

// Beside the program (a build tree), then where an installation puts it relative to the program
// (bin -> lib/<arch>/velmora). The program's own folder comes first: it is as trusted as the
// program, where the installed place, seen from a build tree, may be anybody's folder.
QStringList moduleFiles()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + QLatin1Char('/') + QLatin1String(kFileName),
            programDir + QStringLiteral("/" VELMORA_PHOTO_MODULE_FROM_BINDIR "/") + QLatin1String(kFileName)};
}

LoadEntry loadModule()
{
    // Loads may start on two threads at once (a drop during the first load): one opens the module.
    static std::mutex opening;
    const std::lock_guard lock(opening);
    static LoadEntry entry = nullptr;
    if (entry)
        return entry;
    QString problem = QStringLiteral("%1 is neither beside the program nor in %2")
                          .arg(QLatin1String(kFileName), QStringLiteral(VELMORA_PHOTO_MODULE_FROM_BINDIR));
    for (const QString &file : moduleFiles()) {
        if (!QFileInfo(file).isFile())
            continue;
        QLibrary library(file); // never unloaded: the entry stays valid
        // Every symbol bound now: a module missing one fails here, not with the process later.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            problem = library.errorString();
            continue;
        }
        const auto *build = reinterpret_cast<const char *>(library.resolve(kBuildSymbol));
        if (!build || std::strcmp(build, VELMORA_PHOTO_MODULE_BUILD) != 0) {
            problem = file + QStringLiteral(" is of another version of Velmora (restart Velmora if it was just updated)");
            continue;
        }
        entry = reinterpret_cast<LoadEntry>(library.resolve(kLoadSymbol));
        if (entry)
            return entry;
        problem = library.errorString();
    }
    throw EInvalidGraphic("Photo reading is not installed: " + problem.toStdString());
}

} // namespace

LoadedPhoto LoadPhotoFromPath(const QByteArray &path, PhotoBox box, LoadControl *control)
{
    const Request request{path, box, control};
    Reply reply;
    loadModule()(request, reply);
    switch (reply.failure) {
    case Failure::None: return std::move(reply.photo);
    case Failure::OpenError: throw EFOpenError(reply.message);
    case Failure::InvalidGraphic: throw EInvalidGraphic(reply.message);
    case Failure::Stopped: throw ELoadStopped();
    case Failure::OtherFailure: throw Exception(reply.message);
    case Failure::OutOfMemory: throw std::bad_alloc();
    case Failure::Unknown: break;
    }
    throw std::runtime_error(reply.message.empty() ? std::string("Unknown failure") : reply.message);
}

} // namespace velmora
