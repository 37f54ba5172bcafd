#include "png/png_tail.h"

#include "core/byte_reader.h"
#include "core/cpus.h"
#include "png/png_block_search.h"
#include "png/png_failures.h"
#include "png/png_idat.h"
#include "png/png_inflate.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

namespace velmora::photo::png {

namespace {

// A tail pays where the rows' bytes are many; its ring bounds the memory it holds.
std::uint64_t smallestTotal = 32 << 20;
std::size_t ringBytes = 24 << 20;
bool startWaits = false;
constexpr std::size_t kBlockBytes = 256 * 1024;
// The walk over the chunks gives up past this many (or past 4096 of less than 1 KiB each), the search for a
// block header past this much data or this many false starts.
constexpr std::size_t kMostChunks = 1 << 16;
constexpr std::size_t kSearchBytes = 512 * 1024; // zlib's blocks are a few dozen KiB
constexpr int kMostTries = 8;

struct Chunk {
    std::uint64_t start = 0;  // of the image data
    std::int64_t data = 0;    // file offset of the chunk's data
    std::uint32_t length = 0;
};

// The IDAT chunks one after another, from their heads alone; empty where they are too many.
std::vector<Chunk> walkChunks(const SourceFile &file, std::int64_t windowEnd, std::int64_t firstData, std::uint32_t firstLength,
                              const std::atomic<bool> &stopping)
{
    std::vector<Chunk> chunks{Chunk{0, firstData, firstLength}};
    for (;;) {
        if (chunks.size() % 1024 == 0 && stopping.load(std::memory_order_relaxed))
            return {};
        const Chunk &last = chunks.back();
        const std::int64_t head = last.data + last.length + 4;
        std::uint8_t bytes[8];
        if (head + 8 > windowEnd || file.readAt(head, bytes, 8) != 8 || std::memcmp(bytes + 4, "IDAT", 4) != 0)
            return chunks;
        const std::uint32_t length = Be32(bytes);
        if (length > 0x7FFFFFFFu)
            return chunks;
        if (chunks.size() == kMostChunks || (chunks.size() == 4096 && last.start < 4096 * 1024))
            return {}; // chunks too many, or too small to be worth the walk

        chunks.push_back(Chunk{last.start + last.length, head + 8, length});
    }
}

// The chunk holding byte `at` of the image data (the last one, past their end).
const Chunk &chunkHolding(const std::vector<Chunk> &chunks, std::uint64_t at)
{
    auto after = std::upper_bound(chunks.begin(), chunks.end(), at, [](std::uint64_t x, const Chunk &c) { return x < c.start; });
    return *std::prev(after);
}

// Up to `size` bytes of the image data from byte `at`, read straight from the chunks.
std::vector<std::uint8_t> gather(const SourceFile &file, const std::vector<Chunk> &chunks, std::uint64_t at, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    for (auto c = chunks.begin() + (&chunkHolding(chunks, at) - chunks.data()); c != chunks.end() && bytes.size() < size; ++c) {
        const std::uint64_t from = std::max(at, c->start);
        const std::size_t part = std::size_t(std::min<std::uint64_t>(c->start + c->length - from, size - bytes.size()));
        const std::size_t had = bytes.size();
        bytes.resize(had + part);
        if (file.readAt(c->data + std::int64_t(from - c->start), bytes.data() + had, std::int64_t(part)) != std::int64_t(part)) {
            bytes.resize(had);
            break;
        }
    }
    return bytes;
}

} // namespace

void StreamTail::SetTuningForTests(std::uint64_t smallest, std::size_t ring, bool waits)
{
    smallestTotal = smallest == 0 ? 32 << 20 : smallest;
    ringBytes = ring == 0 ? 24 << 20 : ring;
    startWaits = waits;
}

bool StreamTail::StartWaits() { return startWaits; }

std::unique_ptr<StreamTail> StreamTail::Start(const SourceFile &file, std::int64_t windowEnd, std::int64_t firstData,
                                              std::uint32_t firstLength, std::uint64_t total, std::uint64_t whole)
{
    if (total < smallestTotal || AvailableCpus() < 2 || !MakeMidStreamInflater(0))
        return nullptr;
    const std::size_t ring = std::max(2 * kBlockBytes, std::min<std::size_t>(ringBytes, std::size_t(total / 3)));
    try {
        return std::make_unique<StreamTail>(file, windowEnd, firstData, firstLength, total, std::max(whole, total), ring);
    } catch (const std::system_error &) {
        return nullptr; // out of threads
    }
}

StreamTail::StreamTail(const SourceFile &file, std::int64_t windowEnd, std::int64_t firstData, std::uint32_t firstLength,
                       std::uint64_t total, std::uint64_t whole, std::size_t ring)
    : m_file(file), m_windowEnd(windowEnd), m_firstData(firstData), m_firstLength(firstLength), m_total(total), m_whole(whole),
      m_ring(std::max<std::size_t>(ring / kBlockBytes, 2), std::min(ring, kBlockBytes))
{
    m_thread = std::thread([this] {
        try {
            run();
        } catch (...) { // out of memory on the way: raised where the tail's bytes would be, if taken
            settle(0, true);
            m_ring.end(std::current_exception());
        }
    });
}

StreamTail::~StreamTail()
{
    cancel();
    m_thread.join();
}

std::optional<StreamTail::Meeting> StreamTail::meeting() const
{
    if (!m_met.load(std::memory_order_acquire))
        return std::nullopt;
    return m_meeting;
}

// Where the rows take less than the ring holds, the tail's first fill must be over: a failure
// past what the rows take is one they would never have met.
std::optional<StreamTail::Meeting> StreamTail::waitForMeeting()
{
    std::unique_lock lock(m_mutex);
    m_decided.wait(lock, [this] { return m_met || m_settled || m_cancelled; });
    return meeting();
}

bool StreamTail::accept(std::uint64_t needed)
{
    {
        std::unique_lock lock(m_mutex);
        m_decided.wait(lock, [&] { return m_cancelled || m_settled || needed >= m_ring.capacity(); });
        if (!m_cancelled && !(m_failed && m_endedAt >= needed)) {
            m_needed = needed;
            m_decided.notify_all();
            return true;
        }
    }
    cancel();
    return false;
}

void StreamTail::cancel()
{
    m_stopping = true;
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_decided.notify_all();
    }
    m_ring.stop();
}

void StreamTail::finish()
{
    if (const std::exception_ptr failure = m_ring.waitForEnd())
        std::rethrow_exception(failure);
    if (m_finishFailure) // set before the ring ended
        std::rethrow_exception(m_finishFailure);
}

// The first fill is over: the tail failed, or its stream ended, after `produced` bytes.
void StreamTail::settle(std::uint64_t produced, bool failed)
{
    const std::lock_guard lock(m_mutex);
    if (m_settled && !failed)
        return;
    m_settled = true, m_failed = m_failed || failed, m_endedAt = produced;
    m_decided.notify_all();
}

// The stream's end checked as the rows' own inflater would check it, from their last byte:
// bytes the first fill inflated past them count against what it inflates after them.
void StreamTail::finishAsTheRowsWould(IdatStream &idat, std::uint64_t produced)
{
    std::uint64_t needed = 0;
    {
        std::unique_lock lock(m_mutex);
        m_decided.wait(lock, [this] { return m_cancelled || m_needed; });
        if (m_cancelled)
            return;
        needed = *m_needed;
    }
    try {
        idat.finish(produced > needed ? produced - needed : 0);
    } catch (...) {
        m_finishFailure = std::current_exception();
    }
}

// Fills the ring: before the rows have said how much they take, no more than it holds; then
// just that much. False when stopped.
bool StreamTail::produce(IdatStream &idat, std::uint64_t &produced)
{
    for (;;) {
        std::uint64_t limit;
        {
            std::unique_lock lock(m_mutex);
            if (!m_needed && produced >= m_ring.capacity() && !m_settled) {
                m_settled = true, m_endedAt = produced; // the ring is full: the rows may say now
                m_decided.notify_all();
            }
            m_decided.wait(lock, [&] { return m_cancelled || m_needed || produced < m_ring.capacity(); });
            if (m_cancelled)
                return false;
            limit = m_needed ? *m_needed : m_ring.capacity();
        }
        if (produced >= limit)
            return true;
        const std::span<std::uint8_t> block = m_ring.free();
        if (block.empty())
            return false;
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(block.size(), limit - produced));
        const std::size_t got = idat.inflateInto(block.data(), wanted);
        m_ring.fill(got);
        produced += got;
        if (got < wanted)
            return true; // the stream ends
    }
}

void StreamTail::run()
{
    const std::vector<Chunk> chunks = walkChunks(m_file, m_windowEnd, m_firstData, m_firstLength, m_stopping);
    const std::uint64_t stored = chunks.empty() ? 0 : chunks.back().start + chunks.back().length;
    // Data that is stored (as large as the rows, give or take the blocks' heads), or copies on
    // and on, inflates about as fast as memory moves: a tail would not pay for its search. Data
    // only a little smaller than the rows is Huffman-coded noise, the slowest of all to inflate.
    if (chunks.empty() || stored > m_whole / 50 * 49 || stored < m_whole / 64) {
        settle(0, true);
        m_ring.end();
        return;
    }
    // The data the rows take, in proportion; of it, a tail of twice the ring's bytes out (never
    // before the middle): it fills its ring however well its part compresses, and inflates
    // the rest once taken.
    const double data = double(stored) * double(m_total) / double(m_whole);
    const double share = std::min(0.5, 2.0 * double(m_ring.capacity()) / double(m_total));
    const auto from = std::uint64_t(data * (1.0 - share));
    const std::vector<std::uint8_t> search = gather(m_file, chunks, from, kSearchBytes);
    m_meetsBefore = from + search.size();
    std::uint64_t produced = 0;
    std::exception_ptr failure;
    int tries = 0;
    for (std::uint64_t bit = NextBlockHeader(search, 0, m_stopping); bit < 8 * search.size() && tries < kMostTries && !m_met;
         bit = NextBlockHeader(search, bit + 1, m_stopping)) {
        ++tries;
        const std::uint64_t at = 8 * from + bit;
        const Chunk &chunk = chunkHolding(chunks, at / 8);
        ByteReader in(m_file, chunk.data, m_windowEnd - chunk.data, kEndsEarly);
        std::unique_ptr<MidStreamInflater> inflater = MakeMidStreamInflater(int(at % 8), 16 << 20, &m_stopping);
        MidStreamInflater &mid = *inflater;
        IdatStream idat(in, chunk.length, chunk.start, std::uint32_t(at / 8 - chunk.start), std::move(inflater));
        try {
            const std::span<std::uint8_t> block = m_ring.free();
            if (block.empty())
                break;
            const std::size_t got = idat.inflateInto(block.data(), block.size());
            if (got == 0)
                break; // the stream ends before the tail falls into step: too near its end
            {
                const std::lock_guard lock(m_mutex);
                m_meeting = Meeting{at, mid.dropped()};
                m_met.store(true, std::memory_order_release);
                m_decided.notify_all();
            }
            m_ring.fill(got);
            produced = got;
        } catch (...) {
            // No block after all: the next header; but not once stopped, nor where the data
            // copies on and on, as it will from the next header too.
            if (mid.damaged() && !mid.neverInStep() && !m_stopping)
                continue;
            break; // else the file's own damage: the start meets it too
        }
        try {
            if (!produce(idat, produced))
                break; // cancelled
        } catch (...) {
            failure = std::current_exception();
        }
        // A failure ends the bytes where it was met, not where the block it was filling began:
        // the rows that end before it never meet it.
        settle(failure ? idat.produced() : produced, failure != nullptr);
        if (!failure)
            finishAsTheRowsWould(idat, produced);
        break;
    }
    settle(produced, false); // where nothing settled it before
    m_ring.end(failure);
}

} // namespace velmora::photo::png
