/*
 * Maps an extension or a file's first bytes to the row holding that format's functions. Both
 * lookups scan one constant table and return a pointer into it, so the caller must not free it,
 * and null means that no row matched.
 */
#include "format_table.h"

#include "bmp/bmp.h"
#include "gif/gif.h"
#include "icon/icon.h"
#include "jpeg/jpeg.h"
#include "png/png.h"
#include "pnm/pnm.h"
#include "tiff/tiff.h"
#include "xpm/xpm.h"

#include <QByteArray>

#include <array>

namespace velmora::photo {

namespace {

// In the order the formats are registered; recognition by contents runs it backwards.
const std::array<Format, 10> kFormats{{
    {"BMP", {"bmp"}, bmp::Recognises, bmp::Open},
    {"XPM", {"xpm"}, xpm::Recognises, xpm::Open},
    {"PNG", {"png"}, png::Recognises, png::Open},
    {"PNM", {"pbm", "pgm", "ppm"}, pnm::Recognises, pnm::Open},
    {"ICO", {"ico"}, icon::RecognisesIco, icon::OpenIco},
    {"ICNS", {"icns"}, icon::RecognisesIcns, icon::OpenIcns},
    {"CUR", {"cur"}, icon::RecognisesCur, icon::OpenCur},
    {"JPEG", {"jpeg", "jpg", "jpe", "jfif"}, jpeg::Recognises, jpeg::Open},
    {"TIFF", {"tif", "tiff"}, tiff::Recognises, tiff::Open},
    {"GIF", {"gif"}, gif::Recognises, gif::Open},
}};

} // namespace

const Format *FormatForExtension(QByteArrayView extension)
{
    // Extensions are compared whole, after lowering: "JPG" matches "jpg", but ".jpg" with its dot
    // matches nothing.
    const QByteArray lower = extension.toByteArray().toLower();
    for (const Format &format : kFormats) {
        for (const char *known : format.extensions) {
            if (lower == known)
                return &format;
        }
    }
    return nullptr;
}

const Format *FormatForContents(ByteView head)
{
    // The first row to accept wins, so where two tests accept the same head, the later row in the
    // table takes it. Moving a row can change the outcome.
    for (auto format = kFormats.rbegin(); format != kFormats.rend(); ++format) {
        if (format->recognises(head))
            return &*format;
    }
    return nullptr;
}

} // namespace velmora::photo
