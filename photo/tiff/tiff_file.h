// A TIFF file opened with libtiff over a SourceFile, on the page the
// size rule picks.
//
// libtiff's errors and warnings never reach standard error: they are collected, and the first
// error becomes the load's one message, in libtiff's own words:
//   a PNG named x.tif          -> "Not a TIFF file, bad magic number 20617 (0x5089)"
//   a strip cut short          -> "Read error on strip 3; got 120 bytes, expected 4000" (or the codec's words)
// Warnings are dropped unless they say pixels were lost (a CCITT strip cut short), and so are
// errors about one tag of a directory that was read all the same (a bad Orientation reads as
// upright): only a page that cannot be read, or its pixels, fail.
#pragma once

#include "core/source_file.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <tiffio.h>

namespace velmora::photo::tiff {

class TiffFile {
public:
    // Opens the file and reads its first page. Raises EInvalidGraphic with libtiff's message.
    explicit TiffFile(const SourceFile &file);
    // Another handle on `file`, at the page whose directory starts at `pageOffset`.
    TiffFile(const SourceFile &file, std::uint64_t pageOffset);
    ~TiffFile();
    TiffFile(const TiffFile &) = delete;
    TiffFile &operator=(const TiffFile &) = delete;

    TIFF *get() const { return m_tiff; }

    // Makes current the page with the largest width x height, the last of equals, in one pass over
    // the pages. Every page's size passes the size bound (one beyond it refuses the file), and a file
    // of more than limits::kMaxTiffPages pages is refused rather than sized by a part of it.
    //   pages 300x200, 640x480, 100x50 -> the 640x480 page
    //   pages 100x50, 50x100, 20x20    -> the 50x100 page
    void selectLargestPage();

    // Raises EInvalidGraphic with libtiff's first error, or `fallback` when libtiff said nothing.
    [[noreturn]] void fail(const std::string &fallback) const;
    // A strip or tile that starts at `row` cannot be read: the codec's words where it gave them
    // (their "at scanline N" made "at row <row>"), else "damaged or cut short at row N"
    // (libtiff's own words name no row a person knows).
    [[noreturn]] void failRead(std::uint32_t row) const;
    // libtiff's first error since the last forgetTagErrors(), empty when it said nothing.
    const std::string &error() const { return m_error; }
    void forgetTagErrors();
    // Whether libtiff warned, since, that a decoder filled in pixels it could not read (a CCITT
    // line cut short, damaged JPEG data): then the block fails with the warning's words.
    bool lostPixels() const;
    // libjpeg's words where it said, since the page was opened, that a JPEG block's data ended
    // where its end marker would come (whole, or short: tiff_jpeg.h tells); empty if it did not.
    const std::string &endSupplied() const { return m_endSupplied; }
    // Where the chosen page's directory starts (for another handle on the same page).
    std::uint64_t pageOffset() const { return m_pageOffset; }
    const SourceFile &source() const { return m_file; }

private:
    static bool saysPixelsLost(std::string_view warning);
    static int collectError(TIFF *, void *self, const char *module, const char *format, va_list args);
    static int collectWarning(TIFF *, void *self, const char *module, const char *format, va_list args);
    static tmsize_t read(thandle_t self, void *into, tmsize_t count);
    static toff_t seek(thandle_t self, toff_t offset, int whence);
    static toff_t size(thandle_t self);

    const SourceFile &m_file;
    std::uint64_t m_position = 0;
    std::string m_error;
    std::string m_warning; // the first warning that says pixels were lost
    std::string m_endSupplied;
    std::uint64_t m_pageOffset = 0;
    TIFF *m_tiff = nullptr;
};

} // namespace velmora::photo::tiff
