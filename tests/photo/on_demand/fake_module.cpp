// A stand-in for the photo module: it answers each file name with the failure the name asks for,
// so the window's side can be seen turning every kind back into its own exception.
#include "module/photo_module.h"

using namespace velmora::photo_module;

extern "C" __attribute__((visibility("default"))) const char velmora_photo_module_build[] = FAKE_MODULE_BUILD;

extern "C" __attribute__((visibility("default"))) void velmora_photo_module_load(const Request &request,
                                                                                  Reply &reply) noexcept
{
    const QByteArray name = request.path.mid(request.path.lastIndexOf('/') + 1);
    if (name == "open") {
        reply.failure = Failure::OpenError;
        reply.message = "Unable to open file \"open\"";
    } else if (name == "graphic") {
        reply.failure = Failure::InvalidGraphic;
        reply.message = "Damaged GIF file: its first image is empty";
    } else if (name == "other") {
        reply.failure = Failure::OtherFailure;
        reply.message = "Floating point overflow";
    } else if (name == "memory") {
        reply.failure = Failure::OutOfMemory;
    } else if (name == "standard") {
        reply.failure = Failure::Unknown;
        reply.message = "vector too long";
    } else if (name == "unknown") {
        reply.failure = Failure::Unknown;
    } else {
        reply.photo.pixelSize = QSize(7, 5);
        reply.photo.picture = QImage(request.box.size, QImage::Format_RGB32);
    }
}
