#include "tiff/tiff_file.h"

#include "core/failure.h"
#include "core/limits.h"
#include "tiff/tiff_failures.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::photo::tiff {

namespace {

tmsize_t noWrite(thandle_t, void *, tmsize_t) { return -1; }
// The SourceFile belongs to the caller, so closing the TIFF leaves it alone; it must outlive this
// object.
int noClose(thandle_t) { return 0; }
int noMap(thandle_t, void **, toff_t *) { return 0; }
void noUnmap(thandle_t, void *, toff_t) {}

struct OptionsFree {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

TiffFile::TiffFile(const SourceFile &file) : m_file(file)
{
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(limits::kMaxLibtiffAllocation));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), collectError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), collectWarning, this);
    // "O": strip and tile offsets are read when needed, so a walk over many pages stays light.
    m_tiff = TIFFClientOpenExt(file.path().constData(), "rmO", this, read, noWrite, seek, noClose, size, noMap,
                               noUnmap, options.get());
    if (!m_tiff)
        fail(Text(kUnreadable));
    forgetTagErrors();
}

TiffFile::TiffFile(const SourceFile &file, std::uint64_t pageOffset) : TiffFile(file)
{
    if (TIFFCurrentDirOffset(m_tiff) != pageOffset && !TIFFSetSubDirectory(m_tiff, pageOffset))
        fail(Text(kUnreadable));
    m_pageOffset = pageOffset;
    forgetTagErrors();
}

void TiffFile::failRead(std::uint32_t row) const
{
    if (m_error.empty() && lostPixels())
        FailWith(m_warning);
    if (m_error.empty() || m_error.starts_with("Read error"))
        Fail(kCutShortAt, {std::to_string(row)});
    // A codec's "at scanline N" counts within what it was decoding (a tile's rows, say), and its
    // "Strip N" of a tile is no strip at all: both become the row the block starts at.
    std::string words = m_error;
    const auto rename = [&](std::string_view from, const std::string &to) {
        if (const std::size_t at = words.find(from); at != std::string::npos) {
            const std::size_t end = words.find_first_not_of("0123456789", at + from.size());
            words.replace(at, (end == std::string::npos ? words.size() : end) - at, to);
        }
    };
    rename("at scanline ", "at row " + std::to_string(row));
    if (TIFFIsTiled(m_tiff))
        rename("Strip ", "Tile at row " + std::to_string(row));
    FailWith(words);
}

TiffFile::~TiffFile()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

void TiffFile::fail(const std::string &fallback) const
{
    FailWith(m_error.empty() ? fallback : m_error);
}

// A directory that was read in spite of an error lost only the tag named (a bad Orientation, a
// tag of an unexpected type): the tag is ignored, as every common reader does, and the pixels
// are still all there. A damaged strip or a directory that cannot be read fails later, on its own.
void TiffFile::forgetTagErrors()
{
    m_error.clear();
    m_warning.clear();
}

bool TiffFile::lostPixels() const { return !m_warning.empty(); }

// libtiff's warnings that mean a decoder filled in pixels it could not read. libjpeg's "Premature
// end of JPEG file" is not one: it says a block ended where its end marker would come, and
// libjpeg warns again ("Corrupt JPEG data: premature end of data segment") where pixels are lost.
bool TiffFile::saysPixelsLost(std::string_view warning)
{
    static constexpr std::string_view kLost[] = {"Premature EOF", "Premature EOL", "Bad code word", "Line length mismatch",
                                                 "Not enough data", "Corrupt JPEG data", "discarded"};
    for (std::string_view words : kLost)
        if (warning.find(words) != std::string_view::npos)
            return true;
    return false;
}

void TiffFile::selectLargestPage()
{
    std::int64_t bestArea = -1;
    std::uint64_t bestOffset = 0;
    for (std::uint32_t pages = 1;; ++pages) {
        std::uint32_t width = 0, height = 0;
        TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height);
        limits::CheckPictureSize(width, height);
        if (std::int64_t(width) * height >= bestArea) {
            bestArea = std::int64_t(width) * height;
            bestOffset = TIFFCurrentDirOffset(m_tiff);
        }
        if (!TIFFReadDirectory(m_tiff))
            break; // the last page, or a damaged directory (its error is collected)
        forgetTagErrors();
        if (pages == limits::kMaxTiffPages)
            Fail(kTooManyPages, {std::to_string(limits::kMaxTiffPages)});
    }
    if (!m_error.empty())
        fail(m_error);
    if (TIFFCurrentDirOffset(m_tiff) != bestOffset && !TIFFSetSubDirectory(m_tiff, bestOffset))
        fail(Text(kUnreadable));
    m_pageOffset = bestOffset;
    forgetTagErrors();
}

int TiffFile::collectError(TIFF *, void *self, const char *, const char *format, va_list args)
{
    auto *file = static_cast<TiffFile *>(self);
    if (file->m_error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        file->m_error = text;
        // libtiff starts some messages with the file's name; the load's message names it already.
        const std::string name = file->m_file.path().toStdString() + ": ";
        if (file->m_error.starts_with(name))
            file->m_error.erase(0, name.size());
    }
    return 1; // handled: nothing reaches libtiff's own handlers, which print
}

int TiffFile::collectWarning(TIFF *, void *self, const char *, const char *format, va_list args)
{
    auto *file = static_cast<TiffFile *>(self);
    if (file->m_warning.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        if (saysPixelsLost(text))
            file->m_warning = text;
        else if (std::string_view(text).starts_with("Premature end of JPEG"))
            file->m_endSupplied = text;
    }
    return 1;
}

tmsize_t TiffFile::read(thandle_t self, void *into, tmsize_t count)
{
    auto *file = static_cast<TiffFile *>(self);
    // seek accepts offsets past the end, so the unsigned comparison comes before the cast to
    // qint64, and such a read yields 0 bytes.
    if (count <= 0 || file->m_position > std::uint64_t(file->m_file.size()))
        return 0;
    const qint64 got = file->m_file.readAt(qint64(file->m_position), into, qint64(count));
    file->m_position += std::uint64_t(got);
    return tmsize_t(got);
}

toff_t TiffFile::seek(thandle_t self, toff_t offset, int whence)
{
    auto *file = static_cast<TiffFile *>(self);
    // toff_t is unsigned, so a step back relies on wrap-around: -8 from position 100 gives 92.
    if (whence == SEEK_CUR)
        offset += file->m_position;
    else if (whence == SEEK_END)
        offset += toff_t(file->m_file.size());
    file->m_position = offset;
    return offset;
}

toff_t TiffFile::size(thandle_t self)
{
    return toff_t(static_cast<TiffFile *>(self)->m_file.size());
}

} // namespace velmora::photo::tiff
