#include "jpeg/dc_split.h"

#include "core/cpus.h"
#include "jpeg/jpeg_failures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

namespace velmora::photo::jpeg {

namespace {

constexpr std::int64_t kMinSplitBytes = 1 << 20;     // below, a thread costs more than it saves
constexpr std::uint64_t kMaxNoteBytes = 24u << 20;   // the second thread's notes at most (6 bytes a block)
constexpr std::uint64_t kSearchMcus = 4096;          // MCUs past the middle looked at for a match
constexpr std::size_t kMaxMcuBlocks = 10;

thread_local bool lastWalkInStep = false;

[[noreturn]] void endedEarly(int marker) { Fail(marker < 0 ? kFileEnds : kSegmentEnds); }

struct McuBlock {
    std::size_t slot = 0; // the scan's component slot, whose prediction it updates
    std::size_t component = 0;
    std::uint32_t across = 1, down = 1; // the component's blocks an MCU
    std::uint32_t x = 0, y = 0;         // the block's place in its MCU
    const JpegHuffman *dc = nullptr;
    const JpegHuffman *ac = nullptr;
    std::int64_t step = 1; // the DC quantisation step
};

struct Layout {
    std::vector<McuBlock> blocks;
    std::uint32_t columns = 0, rows = 0; // MCUs across and down
};

Layout layoutOf(const JpegFrame &frame, const JpegTables &tables, const JpegScan &scan)
{
    Layout layout;
    const bool single = scan.count == 1;
    for (std::size_t i = 0; i < std::size_t(scan.count); ++i) {
        const std::size_t c = scan.components[i];
        const JpegComponent &component = frame.components[c];
        const auto across = std::uint32_t(single ? 1 : component.h);
        const auto down = std::uint32_t(single ? 1 : component.v);
        for (std::uint32_t y = 0; y < down; ++y) {
            for (std::uint32_t x = 0; x < across; ++x) {
                layout.blocks.push_back({i, c, across, down, x, y, &tables.dc[std::size_t(scan.dcTable[i])],
                                         &tables.ac[std::size_t(scan.acTable[i])],
                                         tables.quantDc[std::size_t(component.quantTable)]});
            }
        }
    }
    const auto mcus = [](std::int64_t pixels, int factor) {
        return std::uint32_t((pixels + 8 * factor - 1) / (8 * factor));
    };
    layout.columns = single ? frame.blockColumns(scan.components[0]) : mcus(frame.size.width(), frame.maxH());
    layout.rows = single ? frame.blockRows(scan.components[0]) : mcus(frame.size.height(), frame.maxV());
    return layout;
}

// One MCU: each block's DC value after its prediction into `values`; false for a bad code.
bool decodeMcu(JpegBits &bits, const Layout &layout, std::array<std::int64_t, 4> &predictions, std::int64_t *values)
{
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const McuBlock &block = layout.blocks[b];
        const int size = bits.decode(*block.dc);
        if (size < 0 || size > 15)
            return false;
        values[b] = predictions[block.slot] += bits.difference(size);
        if (!bits.skipAc(*block.ac))
            return false;
    }
    return true;
}

// The blocks of MCU `mcu` into the box, each as its 1 x 1 inverse DCT: the mean, rounded as
// libjpeg rounds it.
void addMcu(JpegDcBox &box, const Layout &layout, std::uint64_t mcu, const std::int64_t *values)
{
    const auto column = std::uint32_t(mcu % layout.columns), row = std::uint32_t(mcu / layout.columns);
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const McuBlock &block = layout.blocks[b];
        const std::int64_t mean = ((values[b] * block.step + 4) >> 3) + 128;
        box.add(block.component, column * block.across + block.x, row * block.down + block.y,
                int(std::clamp<std::int64_t>(mean, 0, 255)));
    }
}

// The second thread's walk from the middle of the data, and its notes: where each block starts
// and its DC difference.
class SecondHalf {
public:
    // `most`: blocks noted at most.
    SecondHalf(const SourceFile &file, std::int64_t start, const Layout &layout, std::uint64_t most)
        : m_bytes(file, start), m_bits(m_bytes), m_layout(layout), m_most(most)
        , m_starts(new std::uint32_t[most]) // address space only, until written
        , m_differences(new std::int16_t[most])
    {
        m_bits.keepTrail(&m_trail);
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_done = true; // out of threads: the loading thread walks alone
        }
    }
    ~SecondHalf()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    SecondHalf(const SecondHalf &) = delete;
    SecondHalf &operator=(const SecondHalf &) = delete;

    bool started() const { return m_thread.joinable(); }

    // Waits for the walk to end, calling `meanwhile` every few milliseconds (it may throw).
    template <class F>
    void finish(F meanwhile)
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            m_ended.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            meanwhile();
            lock.lock();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    // After finish(): the bit where each block noted starts, counted from the first byte, and its
    // DC difference. The walk took the first block for the first of an MCU.
    std::span<const std::uint32_t> starts() const { return {m_starts.get(), m_noted}; }
    std::int32_t difference(std::size_t block) const { return m_differences[block]; }

    // After finish(): the marker after data that ends where noted block `last` ends, found from
    // there as a walk from the start finds it (the stray bytes and fill before it counted alike,
    // so that too many fail alike), with `bytes` set on the file's bytes.
    int markerAfter(std::size_t last, ByteReader &bytes) const
    {
        const std::uint64_t end = last + 1 < m_noted ? m_starts[last + 1] : m_endBit;
        const auto after = std::upper_bound(m_trail.begin(), m_trail.end(), end,
                                            [](std::uint64_t bit, const JpegBits::Waypoint &w) { return bit < w.bits; });
        const JpegBits::Waypoint &from = *std::prev(after); // the first is at bit 0
        bytes.seek(from.offset);
        JpegBits tail(bytes);
        tail.skip(end - from.bits);
        return tail.endOfData().code;
    }

private:
    void run()
    {
        try {
            walk();
        } catch (...) { // damaged bytes between the data (a run of stray bytes): the notes end there
        }
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_ended.notify_all();
    }

    // Notes blocks until a bad code, the end of the data, the bound or a stop.
    void walk()
    {
        const std::vector<McuBlock> &blocks = m_layout.blocks;
        for (std::uint64_t mcu = 0; m_noted + blocks.size() <= m_most; ++mcu) {
            if (mcu % 1024 == 0 && m_stop)
                break;
            for (const McuBlock &block : blocks) {
                const std::uint64_t at = m_bits.position();
                m_endBit = at; // where the blocks noted end, should this one not be
                if (at > UINT32_MAX)
                    return;
                const int size = m_bits.decode(*block.dc);
                if (size < 0 || size > 15)
                    return;
                const std::int32_t difference = m_bits.difference(size);
                if (!m_bits.skipAc(*block.ac) || m_bits.overran())
                    return;
                m_starts[m_noted] = std::uint32_t(at);
                m_differences[m_noted++] = std::int16_t(difference); // 15 bits and a sign
            }
        }
        m_endBit = m_bits.position();
    }

    ByteReader m_bytes;
    JpegBits m_bits;
    const Layout &m_layout;
    const std::uint64_t m_most;
    std::unique_ptr<std::uint32_t[]> m_starts;
    std::unique_ptr<std::int16_t[]> m_differences;
    std::size_t m_noted = 0;
    std::uint64_t m_endBit = 0;
    std::vector<JpegBits::Waypoint> m_trail;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

// Whether an MCU's blocks, read from block `shift` of an MCU on, use the same tables as read
// from its first: then a walk that took block `shift` for the first decodes as the file's own.
// (A CMYK file with one table for its four inks agrees at every shift; 4:2:0 only at 0.)
bool sameTablesAt(const Layout &layout, std::size_t shift)
{
    const std::size_t count = layout.blocks.size();
    for (std::size_t b = 0; b < count; ++b) {
        const McuBlock &mine = layout.blocks[b], &theirs = layout.blocks[(b + shift) % count];
        if (mine.dc != theirs.dc || mine.ac != theirs.ac)
            return false;
    }
    return true;
}

// A byte near the middle of the data that does not follow an FF, for the second thread to start
// at; -1 within a run of FF fill bytes (a real file has none: a split there would only crawl).
std::int64_t middleOf(const SourceFile &file, std::int64_t start)
{
    const std::int64_t middle = start + (file.size() - start) / 2;
    std::array<std::uint8_t, 16> before{};
    const qint64 got = file.readAt(middle - 1, before.data(), qint64(before.size()));
    for (qint64 i = 0; i < got; ++i) {
        if (before[std::size_t(i)] != 0xFF)
            return middle + i;
    }
    return -1;
}

} // namespace

int WalkBaselineScan(ByteReader &bytes, const SourceFile &file, const JpegFrame &frame, const JpegTables &tables,
                     const JpegScan &scan, JpegDcBox &box, BoxStream &out)
{
    lastWalkInStep = false;
    const Layout layout = layoutOf(frame, tables, scan);
    const std::size_t count = layout.blocks.size();
    const std::uint64_t total = std::uint64_t(layout.columns) * layout.rows;
    JpegBits bits(bytes);
    std::optional<SecondHalf> half;
    if (AvailableCpus() >= 2 && file.size() - bytes.position() >= kMinSplitBytes) {
        const std::int64_t middle = middleOf(file, bytes.position());
        if (middle >= 0)
            half.emplace(file, middle, layout, std::min(total * count, kMaxNoteBytes / 6));
        if (half && half->started())
            bits.setMark(middle);
        else
            half.reset();
    }
    std::array<std::int64_t, 4> predictions{};
    std::array<std::int64_t, kMaxMcuBlocks> values{};
    bool waited = false;
    std::size_t block = 0; // the second thread's block looked at
    std::uint64_t searched = 0;
    for (std::uint64_t mcu = 0; mcu < total; ++mcu) {
        if (half && bits.bitsBeforeMark()) {
            if (!waited) {
                half->finish([&] { out.advance(bytes.position(), bytes.end()); });
                waited = true;
            }
            const std::int64_t at = std::int64_t(bits.position()) - std::int64_t(*bits.bitsBeforeMark());
            const std::span<const std::uint32_t> starts = half->starts();
            while (at >= 0 && block < starts.size() && std::int64_t(starts[block]) < at)
                ++block;
            if (at >= 0 && block < starts.size() && std::int64_t(starts[block]) == at
                && sameTablesAt(layout, block % count)) {
                const std::uint64_t needed = (total - mcu) * count;
                if (starts.size() - block >= needed) {
                    // In step: the second thread's differences from here on are the file's.
                    lastWalkInStep = true;
                    const std::size_t last = block + std::size_t(needed) - 1;
                    for (std::uint64_t m = mcu; m < total; ++m) {
                        for (std::size_t b = 0; b < count; ++b)
                            values[b] = predictions[layout.blocks[b].slot] += half->difference(block++);
                        addMcu(box, layout, m, values.data());
                    }
                    return half->markerAfter(last, bytes);
                }
                half.reset(); // out of notes (the data ends or is damaged there): on alone, to fail in its words
            } else if (at >= 0 && (block == starts.size() || ++searched > kSearchMcus)) {
                half.reset(); // never in step: on alone
            }
        }
        if (mcu % layout.columns == 0)
            out.advance(bytes.position(), bytes.end());
        if (!decodeMcu(bits, layout, predictions, values.data()))
            Fail(kBadCode);
        if (bits.overran())
            endedEarly(bits.marker());
        addMcu(box, layout, mcu, values.data());
    }
    return bits.endOfData().code;
}

bool LastBaselineWalkSplit() { return lastWalkInStep; }

} // namespace velmora::photo::jpeg
