// The photo readers as a module of their own. The window loads it at its first photo, so that
// libjpeg, libtiff and the five libraries libtiff brings are not mapped before the window shows;
// the command line, the tests and the fuzz target link the readers directly.
//
// The module offers two C symbols: the build it belongs to (a module of another build is
// refused: the structs below cross by layout) and one entry that loads a photo, handing failures
// back as values, so no exception crosses between the two.
#pragma once

#include "photo_loading.h"

#include <string>

namespace velmora::photo_module {

inline constexpr char kFileName[] = "velmora-photo.so";
inline constexpr char kBuildSymbol[] = "velmora_photo_module_build";
inline constexpr char kLoadSymbol[] = "velmora_photo_module_load";

enum class Failure { None, OpenError, InvalidGraphic, Stopped, OtherFailure, OutOfMemory, Unknown };

struct Request {
    QByteArray path; // as the system gives it
    PhotoBox box;
    LoadControl *control = nullptr; // the caller's, called from the module's code
};

struct Reply {
    LoadedPhoto photo;
    Failure failure = Failure::None;
    std::string message; // the failure's own words
};

extern "C" {
using LoadEntry = void (*)(const Request &, Reply &) noexcept;
}

} // namespace velmora::photo_module
