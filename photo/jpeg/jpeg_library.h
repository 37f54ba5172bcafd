// libjpeg, held so that its errors and warnings become the load's one
// message and its reads go through the opened file.
//
// Every libjpeg call runs inside Guarded(): libjpeg's error exit jumps back there and the load
// fails with libjpeg's own words (EInvalidGraphic), nothing printed. Warnings that mean damaged
// data fail the same way; stray bytes between two segments do not (libjpeg skips them and has
// the whole picture), except before a restart marker, where they mean the scan data is broken:
//   a PNG named .jpg             -> "Not a JPEG file: starts with 0x89 0x50"
//   a file cut short             -> "Premature end of JPEG file"
//   a one-scan file without EOI  -> loads: its end reads as EOI, the picture being whole (and a
//                                   progressive one whose last scan refined every coefficient)
//   bytes before DHT             -> loads, as libjpeg decodes it
//   bytes before RST3            -> "Corrupt JPEG data: 3 extraneous bytes before marker 0xd3"
//   4 GiB of zeros after SOI     -> kStrayBytes, after 4 MiB of them (limits::kMaxJpegStrayBytes)
// The first APP1 "Exif" segment is kept (64 KiB at most) for the orientation, and the APP2
// "ICC_PROFILE" pieces (limits::kMaxIccBytes in all) for the colours; other APPn segments are
// passed over by seeking. The jump is set before the decompressor is created.
//
// A decompressor may also read a made-up stream: `prefix` bytes (a header made from another
// decompressor's tables), then the file from `offset`, its restart markers renumbered by
// `restartShift` so that the piece reads as a scan of its own (jpeg_split.h).
#pragma once

#include "core/byte_reader.h"
#include "core/failure.h"
#include "core/photo_types.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace velmora::photo::jpeg {

class JpegLibrary {
public:
    // A decompressor reading `file`, or EInvalidGraphic.
    static std::unique_ptr<JpegLibrary> Open(const SourceFile &file);
    // A decompressor reading `prefix`, then `file` from `offset` (see above).
    static std::unique_ptr<JpegLibrary> OpenPiece(const SourceFile &file, std::vector<std::uint8_t> prefix,
                                                  qint64 offset, int restartShift);
    ~JpegLibrary();
    JpegLibrary(const JpegLibrary &) = delete;
    JpegLibrary &operator=(const JpegLibrary &) = delete;

    jpeg_decompress_struct &info() { return m_info; }
    // The EXIF segment after jpeg_read_header (empty when the file has none).
    const std::vector<std::uint8_t> &exif() const { return m_exif; }
    // The ICC profile after jpeg_read_header: its pieces joined in order; empty when the file
    // has none, or pieces are missing, repeated or too large in all.
    std::vector<std::uint8_t> iccProfile() const;
    // The offset of the byte libjpeg reads next.
    qint64 consumed() const { return m_in.position() - qint64(m_source.bytes_in_buffer); }

    // Runs `step` (libjpeg calls, plain data only: the error jump skips destructors) and turns a
    // libjpeg error into EInvalidGraphic with its message.
    template <typename Step> void Guarded(Step &&step)
    {
        if (setjmp(m_jump))
            FailWith(std::string(m_message.data()));
        step();
    }

private:
    JpegLibrary(const SourceFile &file, qint64 offset);
    static std::unique_ptr<JpegLibrary> create(std::unique_ptr<JpegLibrary> self);
    static JpegLibrary &of(j_common_ptr info);
    static JpegLibrary &of(j_decompress_ptr info);
    [[noreturn]] static void onError(j_common_ptr info);
    void setMessage(FailureText failure, std::optional<std::int64_t> value = std::nullopt);
    bool endsForEoi();
    bool progressionComplete() const;
    [[noreturn]] void failStrayBytes();
    static void onMessage(j_common_ptr info, int level);
    static boolean fill(j_decompress_ptr info);
    static void skip(j_decompress_ptr info, long count);
    static boolean readApp1(j_decompress_ptr info);
    static boolean readApp2(j_decompress_ptr info);
    static void nothing(j_decompress_ptr) {}
    void countFill(std::span<const std::uint8_t> piece);
    std::span<const std::uint8_t> renumbered(std::span<const std::uint8_t> piece);
    int nextByte();
    long segmentLength();
    void readInto(std::uint8_t *into, long count);

    jpeg_decompress_struct m_info{};
    jpeg_error_mgr m_errors{};
    jpeg_source_mgr m_source{};
    std::jmp_buf m_jump{};
    std::array<char, JMSG_LENGTH_MAX> m_message{};
    ByteReader m_in;
    std::vector<std::uint8_t> m_prefix;
    bool m_prefixGiven = false;
    int m_restartShift = 0;
    bool m_afterFf = false;           // the last byte handed over was FF (for renumbering)
    std::vector<std::uint8_t> m_copy; // a piece with its restart markers renumbered
    std::int64_t m_ffRun = 0;         // FF bytes in a row at the end of what was handed over
    std::vector<std::uint8_t> m_exif;
    std::vector<std::vector<std::uint8_t>> m_icc; // by sequence number - 1
    std::int64_t m_iccBytes = 0;
    bool m_iccBroken = false;
    bool m_created = false;
    bool m_endedForEoi = false; // the end of the file was handed over as EOI
};

} // namespace velmora::photo::jpeg
