// The module's side: the readers behind one C entry.
#include "photo_module.h"

#include <new>

using namespace velmora;
using namespace velmora::photo_module;

#define VELMORA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// A const at namespace scope is normally private to its file; the extern in the macro gives it an
// unmangled, exported name that can be looked up at run time.
VELMORA_MODULE_EXPORT const char velmora_photo_module_version[] = VELMORA_VERSION;

VELMORA_MODULE_EXPORT void velmora_photo_module_load(const Request &request, Reply &reply)
{
    // The comma expression lets a function returning nothing initialise a static, so the settings
    // are made once, before the first load.
    static const bool setUp = (SetUpPhotoReaders(), true);
    (void)setUp;
    try {
        reply.photo = LoadPhotoFromPath(request.path, request.box);
        return;
    } catch (const EFOpenError &failure) {
        reply.failure = Failure::OpenError;
        reply.message = failure.message();
    } catch (const EInvalidGraphic &failure) {
        reply.failure = Failure::InvalidGraphic;
        reply.message = failure.message();
    } catch (const Exception &failure) {
        reply.failure = Failure::OtherFailure;
        reply.message = failure.message();
    } catch (const std::bad_alloc &) {
        // The message stays empty; the failure kind alone tells the caller.
        reply.failure = Failure::OutOfMemory;
    } catch (const std::exception &failure) {
        reply.failure = Failure::Unknown;
        reply.message = failure.what();
    } catch (...) {
        reply.failure = Failure::Unknown;
    }
}
