// The photo readers as a module of their own. The window loads it at its first photo, so that
// libjpeg, libtiff and the five libraries libtiff brings are not mapped before the window shows;
// the command line, the tests and the fuzz target link the readers directly.
//
// The module offers two C symbols: its version (a module of another build is refused) and one
// entry that loads a photo, handing failures back as values: no exception crosses the boundary.
#pragma once

#include "photo_loading.h"

#include <string>

namespace velmora::photo_module {

inline constexpr char kFileName[] = "velmora-photo.so";
inline constexpr char kVersionSymbol[] = "velmora_photo_module_version";
inline constexpr char kLoadSymbol[] = "velmora_photo_module_load";

enum class Failure { None, OpenError, InvalidGraphic, OtherFailure, OutOfMemory, Unknown };

struct Request {
    QByteArray path; // as the system gives it
    QSize box;
};

struct Reply {
    LoadedPhoto photo;
    Failure failure = Failure::None;
    std::string message; // the failure's own words
};

using LoadEntry = void (*)(const Request &, Reply &);

} // namespace velmora::photo_module
