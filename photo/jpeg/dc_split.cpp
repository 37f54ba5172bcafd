#include "jpeg/dc_split.h"

#include "core/cpus.h"
#include "jpeg/dc_mcu.h"
#include "jpeg/jpeg_failures.h"

#include <algorithm>
#include <array>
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
constexpr std::int64_t kMaxRestartSearch = 4 << 20; // bytes past the middle searched for a restart marker

thread_local std::optional<std::size_t> lastWalkShift; // the block of an MCU the halves met at

// Where the second thread starts: at `offset`, as if an MCU began there; or, in data with
// restart markers, just after marker `code`, where one does begin.
struct Start {
    std::int64_t offset = 0;
    int code = -1;
};

// The second thread's walk from the middle of the data, and its notes: where each block starts
// and its DC difference.
class SecondHalf {
public:
    // `most`: blocks noted at most.
    SecondHalf(const SourceFile &file, Start start, const McuLayout &layout, std::uint64_t most)
        : m_bytes(file, start.offset), m_bits(m_bytes), m_start(start), m_layout(layout), m_most(most)
        , m_starts(new std::uint32_t[most]) // address space only, until written
        , m_differences(new std::int16_t[most])
    {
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

    // The bit where each block noted so far starts, counted from the first byte (all of them
    // after finish()), and its DC difference. The walk took the first block for the first of an MCU.
    std::span<const std::uint32_t> starts() const { return {m_starts.get(), m_published.load(std::memory_order_acquire)}; }
    bool running() const
    {
        const std::lock_guard lock(m_mutex);
        return !m_done;
    }
    std::int32_t difference(std::size_t block) const { return m_differences[block]; }

private:
    void run()
    {
        try {
            walk();
        } catch (...) { // damaged bytes between the data (a run of stray bytes): the notes end there
        }
        m_published.store(m_noted, std::memory_order_release); // with the blocks of an MCU cut short
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_ended.notify_all();
    }

    // Notes blocks until a bad code, the end of the data, a restart marker out of turn (or
    // after stray bytes), the bound or a stop.
    void walk()
    {
        const std::vector<McuBlock> &blocks = m_layout.blocks;
        const unsigned interval = m_layout.interval;
        int next = (m_start.code + 1) & 7; // the restart marker due next, when there are any
        for (std::uint64_t mcu = 0; m_noted + blocks.size() <= m_most; ++mcu) {
            if (mcu % 1024 == 0 && m_stop)
                return;
            if (interval != 0 && mcu > 0 && mcu % interval == 0) {
                const Marker marker = m_bits.endOfData();
                if (marker.code != 0xD0 + next || marker.stray > 0)
                    return;
                next = (next + 1) & 7;
            }
            for (const McuBlock &block : blocks) {
                const std::uint64_t at = m_bits.position();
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
            m_published.store(m_noted, std::memory_order_release);
        }
    }

    ByteReader m_bytes;
    JpegBits m_bits;
    const Start m_start;
    const McuLayout &m_layout;
    const std::uint64_t m_most;
    std::unique_ptr<std::uint32_t[]> m_starts;
    std::unique_ptr<std::int16_t[]> m_differences;
    std::size_t m_noted = 0;
    std::atomic<std::size_t> m_published{0}; // the notes the loading thread may read while this walks
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

// Whether an MCU's blocks, read from block `shift` of an MCU on, use the same tables as read
// from its first: then a walk that took block `shift` for the first decodes as the file's own.
// (A CMYK file with one table for its four inks agrees at every shift; 4:2:0 only at 0.)
bool sameTablesAt(const McuLayout &layout, std::size_t shift)
{
    const std::size_t count = layout.blocks.size();
    for (std::size_t b = 0; b < count; ++b) {
        const McuBlock &mine = layout.blocks[b], &theirs = layout.blocks[(b + shift) % count];
        if (mine.dc != theirs.dc || mine.ac != theirs.ac)
            return false;
    }
    return true;
}

// Where the second thread starts, to take `share` of the data: a byte there that does not follow
// an FF; with restart markers, just after the first one past it (within kMaxRestartSearch).
std::optional<Start> secondStart(const SourceFile &file, std::int64_t from, unsigned interval, double share)
{
    std::int64_t middle = from + std::int64_t(double(file.size() - from) * (1 - share));
    if (interval != 0) {
        ByteReader bytes(file, middle, kMaxRestartSearch);
        for (int code = NextCodeAfterFf(bytes); code >= 0; code = NextCodeAfterFf(bytes)) {
            if (IsRestart(code))
                return Start{bytes.position(), code & 7};
            if (code != 0)
                return std::nullopt; // the data ends first
        }
        return std::nullopt;
    }
    // Within a run of FF fill bytes (a real file has none) no start: a split there would crawl.
    std::array<std::uint8_t, 16> before{};
    const qint64 got = file.readAt(middle - 1, before.data(), qint64(before.size()));
    for (qint64 i = 0; i < got; ++i) {
        if (before[std::size_t(i)] != 0xFF)
            return Start{middle + i, -1};
    }
    return std::nullopt;
}

// The loading thread's walk of the scan, from its start.
class FirstHalf {
public:
    FirstHalf(ByteReader &bytes, const SourceFile &file, const McuLayout &layout, JpegDcBox &box, BoxStream &out)
        : m_bytes(bytes), m_bits(bytes), m_layout(layout), m_box(box), m_out(out)
    {
        const std::uint64_t blocks = std::uint64_t(layout.columns) * layout.rows * layout.blocks.size();
        if (AvailableCpus() < 2 || file.size() - bytes.position() < kMinSplitBytes)
            return;
        // The second thread takes the last half, or less where its notes could not hold half.
        const std::uint64_t most = std::min(blocks, kMaxNoteBytes / 6);
        const double share = std::min(0.5, 0.9 * double(most) / double(blocks));
        const std::optional<Start> start = secondStart(file, bytes.position(), layout.interval, share);
        if (!start)
            return;
        m_half.emplace(file, *start, layout, most);
        if (m_half->started())
            m_bits.setMark(start->offset);
        else
            m_half.reset();
    }

    void walk()
    {
        const std::uint64_t total = std::uint64_t(m_layout.columns) * m_layout.rows;
        const unsigned interval = m_layout.interval;
        for (std::uint64_t mcu = 0; mcu < total; ++mcu) {
            if (interval != 0 && mcu > 0 && mcu % interval == 0) {
                CheckRestart(m_bits.endOfData(), int((mcu / interval - 1) & 7));
                m_predictions = {};
            }
            if (m_half && m_bits.bitsBeforeMark() && inStep(mcu, total))
                return;
            if (mcu % m_layout.columns == 0)
                m_out.advance(m_bytes.position(), m_bytes.end());
            if (!DecodeMcu(m_bits, m_layout, m_predictions, m_values.data()))
                Fail(kBadCode);
            if (m_bits.overran())
                DataEnded(m_bits.marker());
            AddMcu(m_box, m_layout, mcu, m_values.data());
        }
    }

private:
    // At the start of MCU `mcu`, past the middle: whether the second thread's notes, from a
    // block that starts at this bit, make the rest of the picture. It is looked for in the notes
    // made so far; once found, the rest of them are waited for.
    bool inStep(std::uint64_t mcu, std::uint64_t total)
    {
        const std::int64_t at = std::int64_t(m_bits.position()) - std::int64_t(*m_bits.bitsBeforeMark());
        if (at < 0)
            return false;
        std::span<const std::uint32_t> starts = m_half->starts();
        const std::size_t count = m_layout.blocks.size();
        while (m_block < starts.size() && std::int64_t(starts[m_block]) < at)
            ++m_block;
        const bool found = m_block < starts.size() && std::int64_t(starts[m_block]) == at && sameTablesAt(m_layout, m_block % count);
        if (!found) {
            // Past every note of a walk that has ended (its last notes read after it ended).
            const bool past = m_block == starts.size() && !m_half->running() && m_block == m_half->starts().size();
            if (++m_searched > kSearchMcus || past)
                m_half.reset(); // never in step: on alone
            return false;
        }
        m_half->finish([&] { m_out.advance(m_bytes.position(), m_bytes.end()); });
        starts = m_half->starts();
        // The marker the second thread began after, if any, was checked on the way here.
        if (starts.size() - m_block < (total - mcu) * count) {
            m_half.reset(); // out of notes (the data ends or is damaged there): on alone, to fail in its words
            return false;
        }
        takeNotes(mcu, total);
        return true;
    }

    // The second thread's differences from MCU `mcu` on are the file's.
    void takeNotes(std::uint64_t mcu, std::uint64_t total)
    {
        lastWalkShift = m_block % m_layout.blocks.size();
        const unsigned interval = m_layout.interval;
        for (std::uint64_t m = mcu; m < total; ++m) {
            if (interval != 0 && m > mcu && m % interval == 0)
                m_predictions = {};
            for (std::size_t b = 0; b < m_layout.blocks.size(); ++b)
                m_values[b] = m_predictions[m_layout.blocks[b].slot] += m_half->difference(m_block++);
            AddMcu(m_box, m_layout, m, m_values.data());
        }
    }

    ByteReader &m_bytes;
    JpegBits m_bits;
    const McuLayout &m_layout;
    JpegDcBox &m_box;
    BoxStream &m_out;
    std::optional<SecondHalf> m_half;
    std::array<std::int64_t, 4> m_predictions{};
    std::array<std::int64_t, kMaxMcuBlocks> m_values{};
    std::size_t m_block = 0; // the second thread's block looked at
    std::uint64_t m_searched = 0;
};

} // namespace

void WalkBaselineScan(ByteReader &bytes, const SourceFile &file, const JpegFrame &frame, const JpegTables &tables,
                      const JpegScan &scan, JpegDcBox &box, BoxStream &out)
{
    lastWalkShift.reset();
    const McuLayout layout = LayoutOf(frame, tables, scan);
    FirstHalf(bytes, file, layout, box, out).walk();
}

std::optional<std::size_t> LastBaselineWalkSplit() { return lastWalkShift; }

} // namespace velmora::photo::jpeg
