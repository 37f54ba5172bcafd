// A baseline JPEG with restart markers decoded on two cores.
//
// At a restart marker the decoder starts afresh (DC predictions reset, the bits byte-aligned),
// so the data after one that begins an MCU row is a scan of its own: a second libjpeg
// decompressor reads it behind a header made from the first one's tables (the frame's height
// cut to the rows left), its restart markers renumbered from RST0. The first decompressor
// decodes the rows above the split, the second those below into a buffer of its own, at the
// same scale, on another thread; the rows then go into the box in order. Only when the
// decoded raster is small (a scaled decode) and the machine gives the load two cores.
//   12000 x 9000, 4:2:0, a restart every MCU row: split at MCU row 298 of 563; at 1/8 scale
//   rows 0..595 by the first, 596..1124 by the second
// Should the second part fail in any way, the first decompressor decodes those rows itself, so
// a damaged file fails with libjpeg's words for the whole file; and the first decodes one row
// past the split, so the restart marker there is checked as one decode of the whole file checks it.
#pragma once

#include "jpeg/jpeg_library.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::photo::jpeg {

struct SplitPlan {
    std::uint32_t mcuRow = 0;     // the first MCU row of the second part
    std::uint64_t restart = 0;    // the number of restart markers before it
    std::uint32_t outputRow = 0;  // its first output row
    std::uint32_t outputRows = 0; // output rows of the second part
};

// After jpeg_start_decompress: where to split, when the file and the machine suit it.
std::optional<SplitPlan> PlanSplit(const jpeg_decompress_struct &info);

// The second part, decoded on a thread from its start; stopped and joined on destruction.
class SecondPart {
public:
    // `first`: the started decompressor of the whole file; `dataStart`: the offset of its scan data.
    SecondPart(const SourceFile &file, const jpeg_decompress_struct &first, qint64 dataStart, const SplitPlan &plan);
    ~SecondPart();
    SecondPart(const SecondPart &) = delete;
    SecondPart &operator=(const SecondPart &) = delete;

    // Waits for the part; false when it could not be decoded.
    bool finished();
    // Output row `i` of the part (from 0), as libjpeg gave it.
    const std::uint8_t *row(std::uint32_t i) const { return m_rows.data() + std::size_t(i) * m_rowBytes; }

private:
    // What the second decompressor is set to, copied from the first before the thread starts.
    struct Settings {
        J_COLOR_SPACE in = JCS_UNKNOWN, out = JCS_UNKNOWN;
        unsigned scaleNum = 8;
        J_DCT_METHOD dct = JDCT_ISLOW;
        JDIMENSION width = 0;
    };
    void run();
    void decode();
    qint64 afterRestart() const;

    const SourceFile &m_file;
    std::vector<std::uint8_t> m_header;
    Settings m_settings;
    qint64 m_dataStart;
    SplitPlan m_plan;
    std::size_t m_rowBytes;
    std::vector<std::uint8_t> m_rows;
    std::atomic<bool> m_stop{false};
    bool m_ok = false;
    std::thread m_thread;
};

} // namespace velmora::photo::jpeg
