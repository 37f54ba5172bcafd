// The module's side: the readers behind one C entry.
#include "module/photo_module.h"

#include <new>

using namespace velmora;
using namespace velmora::photo_module;

namespace {

// Called from inside catch blocks of a noexcept function, where a second exception would end the
// process; copying the message can run out of memory, so that case is turned into a reply too.
void fail(Reply &reply, Failure failure, const char *message) noexcept
{
    reply.failure = failure;
    try {
        reply.message = message;
    } catch (...) { // not even the words fit
        reply.failure = Failure::OutOfMemory;
    }
}

} // namespace

#define VELMORA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

VELMORA_MODULE_EXPORT const char velmora_photo_module_build[] = VELMORA_PHOTO_MODULE_BUILD;

VELMORA_MODULE_EXPORT void velmora_photo_module_load(const Request &request, Reply &reply) noexcept
{
    try {
        // The static's initialiser runs the set-up once, even with concurrent first calls. Being
        // inside the try, a throw from it also becomes a reply, and the next call tries again.
        static const bool setUp = (SetUpPhotoReaders(), true);
        (void)setUp;
        reply.photo = LoadPhotoFromPath(request.path, request.box, request.control);
    } catch (const EFOpenError &failure) {
        fail(reply, Failure::OpenError, failure.what());
    } catch (const EInvalidGraphic &failure) {
        fail(reply, Failure::InvalidGraphic, failure.what());
    } catch (const ELoadStopped &failure) {
        // The specific types stand before Exception, which would otherwise take them and lose the
        // kind of failure.
        fail(reply, Failure::Stopped, failure.what());
    } catch (const Exception &failure) {
        fail(reply, Failure::OtherFailure, failure.what());
    } catch (const std::bad_alloc &) {
        fail(reply, Failure::OutOfMemory, "");
    } catch (const std::exception &failure) {
        fail(reply, Failure::Unknown, failure.what());
    } catch (...) {
        fail(reply, Failure::Unknown, "");
    }
}
