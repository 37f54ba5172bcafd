#include "jpeg/jpeg_library.h"

#include "core/limits.h"
#include "jpeg/jpeg_failures.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>
#include <jpegint.h> // the marker reader's count of bytes skipped looking for a marker

namespace velmora::photo::jpeg {

namespace {

bool isRestart(int code) { return code >= 0xD0 && code <= 0xD7; }

constexpr char kIccSignature[] = "ICC_PROFILE"; // and its NUL: 12 bytes, then sequence and count
constexpr long kIccHeader = 14;

} // namespace

JpegLibrary::JpegLibrary(const SourceFile &file, qint64 offset) : m_in(file, offset) {}

JpegLibrary::~JpegLibrary()
{
    if (m_created)
        jpeg_destroy_decompress(&m_info);
}

JpegLibrary &JpegLibrary::of(j_common_ptr info) { return *static_cast<JpegLibrary *>(info->client_data); }
JpegLibrary &JpegLibrary::of(j_decompress_ptr info) { return *static_cast<JpegLibrary *>(info->client_data); }

void JpegLibrary::onError(j_common_ptr info)
{
    JpegLibrary &self = of(info);
    if (info->err->msg_code == JERR_NO_BACKING_STORE) { // libjpeg's words name no way out
        self.setMessage(kNeedsTooMuchMemory, limits::kMaxJpegMemory >> 20);
        std::longjmp(self.m_jump, 1);
    }
    (*info->err->format_message)(info, self.m_message.data());
    std::longjmp(self.m_jump, 1);
}

// The words are made and their string freed before the jump, which runs no destructors.
void JpegLibrary::setMessage(FailureText failure, std::optional<std::int64_t> value)
{
    const std::string words = value ? Text(failure, {std::to_string(*value)}) : Text(failure);
    std::snprintf(m_message.data(), m_message.size(), "%s", words.c_str());
}

void JpegLibrary::failStrayBytes()
{
    setMessage(kStrayBytes, limits::kMaxJpegStrayBytes >> 20);
    std::longjmp(m_jump, 1);
}

// Trace messages (level >= 0) are dropped; a warning fails the load unless it says nothing
// about the picture being damaged. Bytes skipped before a segment's marker leave every pixel as
// it is; before a restart marker they mean the interval before it did not end where it should.
void JpegLibrary::onMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level >= 0 || code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR)
        return;
    if (code == JWRN_EXTRANEOUS_DATA && !isRestart(info->err->msg_parm.i[1]))
        return;
    JpegLibrary &self = of(info);
    if (self.m_endedForEoi) { // the data libjpeg still wanted is past the end of the file
        self.setMessage(kFileEnds);
        std::longjmp(self.m_jump, 1);
    }
    onError(info);
}

// Whether every coefficient of a progressive file has had its last bit: the scans still to come
// could add nothing.
bool JpegLibrary::progressionComplete() const
{
    if (!m_info.progressive_mode || !m_info.coef_bits)
        return false;
    for (int c = 0; c < m_info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (m_info.coef_bits[c][k] != 0)
                return false;
    return true;
}

// The one scan of a file, or the last of a progressive one, ending where its EOI would come: the
// end reads as EOI, as libjpeg's own readers take it, and the picture is whole unless libjpeg
// then finds data missing (onMessage). Other files ending early would be missing whole scans,
// with no word from libjpeg.
bool JpegLibrary::endsForEoi()
{
    const bool oneScan = m_info.global_state == DSTATE_SCANNING && !m_info.inputctl->has_multiple_scans;
    if (!oneScan && !progressionComplete())
        return false;
    static const std::uint8_t kEoi[] = {0xFF, JPEG_EOI};
    m_endedForEoi = true;
    m_source.next_input_byte = kEoi;
    m_source.bytes_in_buffer = sizeof kEoi;
    return true;
}

// A run of FF fill bytes longer than the limit is no file's: real data never holds two FFs in a row.
void JpegLibrary::countFill(std::span<const std::uint8_t> piece)
{
    std::size_t last = piece.size();
    while (last > 0 && piece[last - 1] == 0xFF)
        --last;
    m_ffRun = last == 0 ? m_ffRun + std::int64_t(piece.size()) : std::int64_t(piece.size() - last);
    if (m_ffRun > limits::kMaxJpegStrayBytes)
        failStrayBytes();
}

std::span<const std::uint8_t> JpegLibrary::renumbered(std::span<const std::uint8_t> piece)
{
    m_copy.assign(piece.begin(), piece.end());
    for (std::uint8_t &byte : m_copy) {
        if (m_afterFf && isRestart(byte))
            byte = std::uint8_t(0xD0 + ((byte - 0xD0 - m_restartShift) & 7));
        m_afterFf = byte == 0xFF;
    }
    return m_copy;
}

boolean JpegLibrary::fill(j_decompress_ptr info)
{
    JpegLibrary &self = of(info);
    if (std::int64_t(info->marker->discarded_bytes) > limits::kMaxJpegStrayBytes)
        self.failStrayBytes();
    std::span<const std::uint8_t> piece;
    if (!self.m_prefixGiven && !self.m_prefix.empty()) {
        self.m_prefixGiven = true;
        piece = self.m_prefix;
    } else {
        piece = self.m_in.piece();
        if (self.m_restartShift != 0)
            piece = self.renumbered(piece);
    }
    if (piece.empty()) {
        if (self.endsForEoi())
            return TRUE;
        WARNMS(info, JWRN_JPEG_EOF); // jumps out through onMessage
        return FALSE;
    }
    self.countFill(piece);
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

long JpegLibrary::segmentLength()
{
    const int high = nextByte();
    const long length = long(high << 8 | nextByte()) - 2;
    if (length < 0)
        ERREXIT(&m_info, JERR_BAD_LENGTH);
    return length;
}

void JpegLibrary::readInto(std::uint8_t *into, long count)
{
    while (count > 0) {
        if (m_source.bytes_in_buffer == 0)
            fill(&m_info);
        const std::size_t taken = std::min(std::size_t(count), m_source.bytes_in_buffer);
        std::memcpy(into, m_source.next_input_byte, taken);
        m_source.next_input_byte += taken;
        m_source.bytes_in_buffer -= taken;
        into += taken;
        count -= long(taken);
    }
}

boolean JpegLibrary::readApp1(j_decompress_ptr info)
{
    JpegLibrary &self = of(info);
    const long length = self.segmentLength();
    long taken = 0;
    if (self.m_exif.empty() && length >= 6) { // read into the member: the error jump may leave mid-segment
        self.m_exif.resize(std::size_t(length));
        self.readInto(self.m_exif.data(), 6);
        taken = 6;
        if (std::memcmp(self.m_exif.data(), "Exif\0\0", 6) == 0) {
            self.readInto(self.m_exif.data() + 6, length - 6);
            taken = length;
        } else {
            self.m_exif.clear();
        }
    }
    skip(info, length - taken);
    return TRUE;
}

// One piece of the ICC profile: "ICC_PROFILE\0", its sequence number (from 1) and the count.
boolean JpegLibrary::readApp2(j_decompress_ptr info)
{
    JpegLibrary &self = of(info);
    const long length = self.segmentLength();
    if (length < kIccHeader) {
        skip(info, length);
        return TRUE;
    }
    std::uint8_t header[kIccHeader];
    self.readInto(header, kIccHeader);
    const long data = length - kIccHeader;
    if (std::memcmp(header, kIccSignature, sizeof kIccSignature) != 0 || self.m_iccBroken) {
        skip(info, data);
        return TRUE;
    }
    const std::size_t sequence = header[12], count = header[13];
    if (self.m_icc.empty())
        self.m_icc.resize(count);
    const bool fits = self.m_iccBytes + data <= limits::kMaxIccBytes && data > 0;
    if (!fits || sequence == 0 || sequence > count || count != self.m_icc.size() || !self.m_icc[sequence - 1].empty()) {
        self.m_iccBroken = true; // a profile with a piece missing or twice is no profile
        self.m_icc.clear();
        skip(info, data);
        return TRUE;
    }
    self.m_iccBytes += data;
    self.m_icc[sequence - 1].resize(std::size_t(data));
    self.readInto(self.m_icc[sequence - 1].data(), data);
    return TRUE;
}

std::vector<std::uint8_t> JpegLibrary::iccProfile() const
{
    std::vector<std::uint8_t> profile;
    if (m_iccBroken)
        return profile;
    for (const std::vector<std::uint8_t> &piece : m_icc) {
        if (piece.empty())
            return {};
        profile.insert(profile.end(), piece.begin(), piece.end());
    }
    return profile;
}

std::unique_ptr<JpegLibrary> JpegLibrary::create(std::unique_ptr<JpegLibrary> self)
{
    jpeg_decompress_struct &info = self->m_info;
    info.err = jpeg_std_error(&self->m_errors);
    self->m_errors.error_exit = onError;
    self->m_errors.emit_message = onMessage;
    JpegLibrary *raw = self.get();
    info.client_data = raw; // kept by jpeg_create_decompress, needed by its error exit
    raw->Guarded([raw] {
        raw->m_created = true; // destroying a half-made decompressor is safe
        jpeg_create_decompress(&raw->m_info);
        raw->m_info.mem->max_memory_to_use = limits::kMaxJpegMemory;
        raw->m_source.init_source = nothing;
        raw->m_source.fill_input_buffer = fill;
        raw->m_source.skip_input_data = skip;
        raw->m_source.resync_to_restart = jpeg_resync_to_restart;
        raw->m_source.term_source = nothing;
        raw->m_info.src = &raw->m_source;
        jpeg_set_marker_processor(&raw->m_info, JPEG_APP0 + 1, readApp1);
        jpeg_set_marker_processor(&raw->m_info, JPEG_APP0 + 2, readApp2);
    });
    return self;
}

std::unique_ptr<JpegLibrary> JpegLibrary::Open(const SourceFile &file)
{
    return create(std::unique_ptr<JpegLibrary>(new JpegLibrary(file, 0)));
}

std::unique_ptr<JpegLibrary> JpegLibrary::OpenPiece(const SourceFile &file, std::vector<std::uint8_t> prefix,
                                                    qint64 offset, int restartShift)
{
    std::unique_ptr<JpegLibrary> self(new JpegLibrary(file, offset));
    self->m_prefix = std::move(prefix);
    self->m_restartShift = restartShift & 7;
    return create(std::move(self));
}

} // namespace velmora::photo::jpeg
