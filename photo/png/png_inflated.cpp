#include "png/png_inflated.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace velmora::photo::png {

namespace {

// Blocks in flight: enough that neither thread waits on the other for long, few enough to stay
// in the caches' reach.
constexpr std::size_t kBlocks = 4;
constexpr std::size_t kBlockBytes = 256 * 1024;
// The tail is judged over these blocks (after the first, which the rows' setting up may let
// pile up): where this inflater found its ring full even at an eighth of them, the rows are
// about as slow as one inflater, and a tail would only take their processor. Where a tail
// pays, the rows wait for this inflater all along.
constexpr std::uint64_t kJudgedFrom = 8, kJudgedTo = 24;

std::mutex lastMutex;
std::optional<InflatedBytes::Meeting> lastMeeting;

void noteMeeting(std::optional<InflatedBytes::Meeting> meeting)
{
    const std::lock_guard lock(lastMutex);
    lastMeeting = meeting;
}

} // namespace

std::optional<InflatedBytes::Meeting> InflatedBytes::LastMeeting()
{
    const std::lock_guard lock(lastMutex);
    return lastMeeting;
}

InflatedBytes::InflatedBytes(IdatStream &idat, std::uint64_t total, bool ahead, std::unique_ptr<StreamTail> tail)
    : m_idat(idat), m_total(total), m_tail(ahead ? std::move(tail) : nullptr)
{
    noteMeeting(std::nullopt);
    if (!ahead)
        return;
    m_ring = std::make_unique<BlockRing>(kBlocks, kBlockBytes);
    try {
        m_thread = std::thread([this] { inflateAhead(); });
    } catch (const std::system_error &) {
        m_ring.reset(), m_tail.reset(); // out of threads: inflated as the rows ask, on this one
    }
}

InflatedBytes::~InflatedBytes()
{
    if (m_tail)
        m_tail->cancel();
    if (!m_thread.joinable())
        return;
    m_ring->stop();
    m_thread.join();
}

// At the tail's byte: whether a block starts at its bit, by this inflater's own account. If so,
// and the tail takes the rest, the rows go over to it `dropped` bytes on.
void InflatedBytes::meetTail(std::uint64_t produced)
{
    m_decided = true;
    const bool block = m_idat.blockStartsAt(m_meeting->bit);
    m_idat.clearStop();
    const std::uint64_t at = produced + m_meeting->dropped;
    if (block && at < m_total && m_tail->accept(m_total - at)) {
        m_handOver = at;
        noteMeeting(Meeting{at, m_meeting->bit, true});
        return;
    }
    noteMeeting(Meeting{at, m_meeting->bit, false});
    m_tail->cancel();
}

// Fills a block of `wanted` bytes, meeting the tail on the way; fewer where the stream ends.
std::size_t InflatedBytes::fillBlock(std::uint8_t *block, std::size_t wanted, std::uint64_t produced)
{
    if (m_tail && !m_decided && !m_meeting) {
        m_meeting = StreamTail::StartWaits() ? m_tail->waitForMeeting() : m_tail->meeting();
        if (m_meeting && m_idat.taken() < (m_meeting->bit + 7) / 8)
            m_idat.stopAt((m_meeting->bit + 7) / 8);
        else if (m_meeting || StreamTail::StartWaits() || m_idat.taken() >= m_tail->meetsBefore())
            m_decided = true, m_tail->cancel(); // already past it, or no meeting comes in time
    }
    std::size_t done = 0;
    while (done < wanted) {
        done += m_idat.inflateInto(block + done, wanted - done);
        if (!m_idat.atStop())
            break;
        meetTail(produced + done);
        wanted = std::size_t(std::min<std::uint64_t>(wanted, m_handOver - produced));
    }
    return done;
}

// After this inflater's `blocks`-th block: whether the rows have kept it waiting on a full ring
// (they are as slow as it is), so that a tail would only take their processor.
void InflatedBytes::judgeTail(std::uint64_t blocks)
{
    if (blocks == kJudgedFrom)
        m_waitedBefore = m_ring->waitedFull();
    // Tests have the start wait for the tail, which would count as the rows being slow.
    if (blocks != kJudgedTo || !m_tail || m_decided || StreamTail::StartWaits())
        return;
    if (m_ring->waitedFull() - m_waitedBefore >= (kJudgedTo - kJudgedFrom) / 8)
        m_decided = true, m_idat.clearStop(), m_tail->cancel(); // a stop for a meeting, too
}

// The second thread: the rows' bytes, block after block, then the stream's end checked; or,
// once the tail is taken, the bytes up to its first and no more.
void InflatedBytes::inflateAhead()
{
    std::uint64_t produced = 0, blocks = 0;
    std::exception_ptr failure;
    try {
        while (produced < m_total && produced < m_handOver) {
            const std::span<std::uint8_t> block = m_ring->free();
            if (block.empty())
                return;
            const std::uint64_t limit = std::min(m_total, m_handOver);
            const std::size_t wanted = std::size_t(std::min<std::uint64_t>(limit - produced, block.size()));
            const std::size_t got = fillBlock(block.data(), wanted, produced);
            m_ring->fill(got);
            judgeTail(++blocks);
            produced += got;
            if (got < wanted && produced < m_handOver)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_tail && produced == m_handOver && !failure) {
        m_handedOver = true;
        m_ring->end();
        return;
    }
    if (m_tail && !m_decided)
        m_tail->cancel(); // the stream's start ended, or failed, before the tail's byte
    try {
        if (!failure)
            m_idat.finish();
    } catch (...) {
        m_finishFailure = std::current_exception();
    }
    m_ring->end(failure);
}

bool InflatedBytes::take(std::uint8_t *into, std::size_t count)
{
    if (!m_thread.joinable())
        return m_idat.inflateInto(into, count) == count;
    std::size_t got = 0;
    if (!m_onTail) {
        got = m_ring->take(into, count);
        if (got == count)
            return true;
        if (!m_handedOver)
            return false;
        m_onTail = true;
    }
    return m_tail->take(into + got, count - got) == count - got;
}

void InflatedBytes::finish()
{
    if (!m_thread.joinable()) {
        m_idat.finish();
        return;
    }
    if (const std::exception_ptr failure = m_ring->waitForEnd())
        std::rethrow_exception(failure);
    if (m_handedOver) {
        m_tail->finish();
        return;
    }
    if (m_finishFailure)
        std::rethrow_exception(m_finishFailure);
}

} // namespace velmora::photo::png
