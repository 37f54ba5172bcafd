/*
 * Maps a file extension or the opening bytes of a file to the function that reads that format.
 * Both lookups go through the one table in formats(), where a row joins the extensions, a
 * signature test and a reader. Either returns nullptr when no row fits, so callers must test the
 * result before calling it.
 */
#include "picture_formats.h"

#include "readers.h"

#include <array>
#include <initializer_list>

namespace velmora::picture_formats {

namespace {

// The length is explicit because some signatures contain zero bytes, at which a plain C string
// would end.
bool startsWith(const QByteArray &head, const char *signature, qsizetype length)
{
    return head.startsWith(QByteArrayView(signature, length));
}

bool isBmp(const QByteArray &head) { return head.startsWith("BM"); }
bool isXpm(const QByteArray &head) { return head.startsWith("/* XPM"); }
bool isPng(const QByteArray &head) { return startsWith(head, "\x89PNG\r\n\x1a\n", 8); }
// "P6" and a newline pass; "P7" or "P6x" do not. The size test comes first, as it guards the
// indexing.
bool isPnm(const QByteArray &head)
{
    return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6'
           && QByteArrayView(" \t\r\n#").contains(head[2]);
}
// Icon and cursor directories: reserved 0, the type, and at least one entry.
bool isIconDirectory(const QByteArray &head, char type)
{
    // The entry count is two bytes, so either one being nonzero means at least one entry.
    return head.size() >= 6 && startsWith(head, "\0\0", 2) && head[2] == type && head[3] == 0
           && (head[4] != 0 || head[5] != 0);
}
bool isIco(const QByteArray &head) { return isIconDirectory(head, 1); }
bool isCur(const QByteArray &head) { return isIconDirectory(head, 2); }
bool isIcns(const QByteArray &head) { return head.startsWith("icns"); }
bool isJpeg(const QByteArray &head) { return startsWith(head, "\xFF\xD8", 2); }
bool isTiff(const QByteArray &head)
{
    // II and MM give the byte order; * marks classic TIFF and + marks BigTIFF.
    return startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) || startsWith(head, "II+\0", 4)
           || startsWith(head, "MM\0+", 4);
}
bool isGif(const QByteArray &head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }

struct Format {
    std::initializer_list<const char *> extensions;
    bool (*recognises)(const QByteArray &head);
    Reader read;
};

// In the order the formats are registered; recognition by contents runs it backwards.
const std::array<Format, 10> &formats()
{
    static const std::array<Format, 10> table{{
        {{"bmp"}, isBmp, detail::ReadBmp},
        {{"xpm"}, isXpm, detail::ReadXpm},
        {{"png"}, isPng, detail::ReadPng},
        {{"pbm", "pgm", "ppm"}, isPnm, detail::ReadPnm},
        {{"ico"}, isIco, detail::ReadIco},
        {{"icns"}, isIcns, detail::ReadIcns},
        {{"cur"}, isCur, detail::ReadCur},
        {{"jpeg", "jpg", "jpe", "jfif"}, isJpeg, detail::ReadJpeg},
        {{"tif", "tiff"}, isTiff, detail::ReadTiff},
        {{"gif"}, isGif, detail::ReadGif},
    }};
    return table;
}

} // namespace

Reader ReaderForExtension(const QByteArray &extension)
{
    // The whole extension must match, without its dot: "JPG" finds the JPEG row, "jp" finds none.
    const QByteArray lower = extension.toLower();
    for (const Format &format : formats()) {
        for (const char *known : format.extensions) {
            if (lower == known)
                return format.read;
        }
    }
    return nullptr;
}

Reader ReaderForContents(const QByteArray &head)
{
    // No two of the present signatures can match the same bytes, so the direction matters only
    // once an overlapping one is added: the later row then wins.
    for (auto format = formats().rbegin(); format != formats().rend(); ++format) {
        if (format->recognises(head))
            return format->read;
    }
    return nullptr;
}

} // namespace velmora::picture_formats
