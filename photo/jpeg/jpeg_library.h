// libjpeg, held so that its errors and warnings become the load's one
// message and its reads go through the opened file.
//
// Every libjpeg call runs inside Guarded(): libjpeg's error exit jumps back there and the load
// fails with libjpeg's own words (EInvalidGraphic), nothing printed. Warnings that mean damaged
// data fail the same way:
//   a PNG named .jpg             -> "Not a JPEG file: starts with 0x89 0x50"
//   a file cut short             -> "Premature end of JPEG file"
//   bytes between two markers    -> "Corrupt JPEG data: 3 extraneous bytes before marker 0xd9"
// The first APP1 "Exif" segment is kept (64 KiB at most) for the orientation; other APP1s are
// passed over unread. The jump is set before the decompressor is created.
#pragma once

#include "core/byte_reader.h"
#include "core/photo_types.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace velmora::photo::jpeg {

class JpegLibrary {
public:
    // A decompressor reading `file`, or EInvalidGraphic.
    static std::unique_ptr<JpegLibrary> Open(const SourceFile &file);
    ~JpegLibrary();
    JpegLibrary(const JpegLibrary &) = delete;
    JpegLibrary &operator=(const JpegLibrary &) = delete;

    jpeg_decompress_struct &info() { return m_info; }
    // The EXIF segment after jpeg_read_header (empty when the file has none).
    const std::vector<std::uint8_t> &exif() const { return m_exif; }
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
    explicit JpegLibrary(const SourceFile &file);
    static JpegLibrary &of(j_common_ptr info);
    static JpegLibrary &of(j_decompress_ptr info);
    [[noreturn]] static void onError(j_common_ptr info);
    static void onMessage(j_common_ptr info, int level);
    static boolean fill(j_decompress_ptr info);
    static void skip(j_decompress_ptr info, long count);
    static boolean readApp1(j_decompress_ptr info);
    static void nothing(j_decompress_ptr) {}
    int nextByte();

    jpeg_decompress_struct m_info{};
    jpeg_error_mgr m_errors{};
    jpeg_source_mgr m_source{};
    std::jmp_buf m_jump{};
    std::array<char, JMSG_LENGTH_MAX> m_message{};
    ByteReader m_in;
    std::vector<std::uint8_t> m_exif;
    bool m_created = false;
};

} // namespace velmora::photo::jpeg
