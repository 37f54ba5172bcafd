/*
 * Connects libjpeg to the program's own byte reader and failure handling. Open() installs the
 * callbacks, which find their object again through client_data. Input is lent to libjpeg piece by
 * piece without copying, and the bytes left in the piece are shared between libjpeg, skip() and
 * the APP1 reader. Errors, and warnings that count as damage, write their message into the object
 * and jump back to the Guarded() call in progress, so no callback may run outside one.
 */
#include "jpeg/jpeg_library.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

namespace velmora::photo::jpeg {

JpegLibrary::JpegLibrary(const SourceFile &file) : m_in(file) {}

JpegLibrary::~JpegLibrary()
{
    if (m_created)
        jpeg_destroy_decompress(&m_info);
}

JpegLibrary &JpegLibrary::of(j_common_ptr info) { return *static_cast<JpegLibrary *>(info->client_data); }
JpegLibrary &JpegLibrary::of(j_decompress_ptr info) { return *static_cast<JpegLibrary *>(info->client_data); }

void JpegLibrary::onError(j_common_ptr info)
{
    // The text is stored in the object because it has to outlast the jump; Guarded() reads it
    // afterwards.
    JpegLibrary &self = of(info);
    (*info->err->format_message)(info, self.m_message.data());
    std::longjmp(self.m_jump, 1);
}

// Trace messages (level >= 0) are dropped; a warning fails the load unless it says nothing
// about the data being damaged.
void JpegLibrary::onMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level >= 0 || code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR)
        return;
    onError(info);
}

boolean JpegLibrary::fill(j_decompress_ptr info)
{
    JpegLibrary &self = of(info);
    const std::span<const std::uint8_t> piece = self.m_in.piece();
    if (piece.empty()) {
        // Running out of input is only a warning to libjpeg, at level -1. onMessage turns it into
        // a failure, so libjpeg does not carry on with made-up data.
        WARNMS(info, JWRN_JPEG_EOF); // jumps out through onMessage
        return FALSE;
    }
    self.m_source.next_input_byte = piece.data();
    self.m_source.bytes_in_buffer = piece.size();
    return TRUE;
}

void JpegLibrary::skip(j_decompress_ptr info, long count)
{
    JpegLibrary &self = of(info);
    if (count <= 0)
        return;
    // Within the current piece only the pointer moves. Beyond it, the reader already stands at the
    // end of the piece, so it skips just the remainder: 1000 bytes with 300 left means 700.
    if (std::size_t(count) <= self.m_source.bytes_in_buffer) {
        self.m_source.next_input_byte += count;
        self.m_source.bytes_in_buffer -= std::size_t(count);
        return;
    }
    self.m_in.skip(count - long(self.m_source.bytes_in_buffer)); // seeks: the bytes are never read
    // An empty buffer makes libjpeg, or nextByte(), call fill() before the next read.
    self.m_source.bytes_in_buffer = 0;
}

int JpegLibrary::nextByte()
{
    if (m_source.bytes_in_buffer == 0)
        fill(&m_info);
    --m_source.bytes_in_buffer;
    return *m_source.next_input_byte++;
}

// Called by libjpeg with the marker already read, so the length comes first. It must consume the
// whole segment, or the search for the next marker would start inside it.
boolean JpegLibrary::readApp1(j_decompress_ptr info)
{
    JpegLibrary &self = of(info);
    const int high = self.nextByte();
    const long length = long(high << 8 | self.nextByte()) - 2;
    if (length < 0)
        ERREXIT(info, JERR_BAD_LENGTH);
    long taken = 0;
    // m_exif stays empty until an Exif segment is found, so an earlier APP1 of another kind does
    // not block it. The size is at most 65533 bytes, as the length has 16 bits.
    if (self.m_exif.empty()) { // read into the member: the error jump may leave mid-segment
        self.m_exif.resize(std::size_t(length));
        for (; taken < std::min(length, 6L); ++taken)
            self.m_exif[std::size_t(taken)] = std::uint8_t(self.nextByte());
        if (length >= 6 && std::memcmp(self.m_exif.data(), "Exif\0\0", 6) == 0) {
            for (; taken < length; ++taken)
                self.m_exif[std::size_t(taken)] = std::uint8_t(self.nextByte());
        } else {
            // Another kind of APP1: the bytes already taken are dropped, and the skip below covers
            // only the rest.
            self.m_exif.clear();
        }
    }
    skip(info, length - taken);
    return TRUE;
}

std::unique_ptr<JpegLibrary> JpegLibrary::Open(const SourceFile &file)
{
    std::unique_ptr<JpegLibrary> self(new JpegLibrary(file));
    jpeg_decompress_struct &info = self->m_info;
    // The error manager has to be in place before jpeg_create_decompress, which reports its own
    // failures through it.
    info.err = jpeg_std_error(&self->m_errors);
    self->m_errors.error_exit = onError;
    self->m_errors.emit_message = onMessage;
    JpegLibrary *raw = self.get();
    info.client_data = raw; // kept by jpeg_create_decompress, needed by its error exit
    raw->Guarded([raw] {
        raw->m_created = true; // destroying a half-made decompressor is safe
        jpeg_create_decompress(&raw->m_info);
        // jpeg_create_decompress clears the structure apart from err and client_data and creates
        // the memory manager, so the limit, the source and the marker processor can be set only
        // after it.
        raw->m_info.mem->max_memory_to_use = limits::kMaxJpegMemory;
        raw->m_source.init_source = nothing;
        // bytes_in_buffer starts at 0, so the first read calls fill(), and init_source has nothing
        // to do.
        raw->m_source.fill_input_buffer = fill;
        raw->m_source.skip_input_data = skip;
        raw->m_source.resync_to_restart = jpeg_resync_to_restart;
        raw->m_source.term_source = nothing;
        raw->m_info.src = &raw->m_source;
        jpeg_set_marker_processor(&raw->m_info, JPEG_APP0 + 1, readApp1);
    });
    return self;
}

} // namespace velmora::photo::jpeg
