#include "png/png_inflated.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace velmora::photo::png {

namespace {

// Blocks in flight: enough that neither thread waits on the other for long, few enough to stay
// in the caches' reach.
constexpr std::size_t kBlocks = 4;
constexpr std::size_t kBlockBytes = 256 * 1024;

} // namespace

InflatedBytes::InflatedBytes(IdatStream &idat, std::uint64_t total, bool ahead) : m_idat(idat), m_total(total)
{
    if (!ahead)
        return;
    m_blocks.resize(kBlocks);
    for (Block &block : m_blocks)
        block.bytes.resize(kBlockBytes);
    try {
        m_thread = std::thread([this] { inflateAhead(); });
    } catch (const std::system_error &) {
        m_blocks.clear(); // out of threads: inflated as the rows ask, on this one
    }
}

InflatedBytes::~InflatedBytes()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// The second thread: the rows' bytes, block after block, then the stream's end checked.
void InflatedBytes::inflateAhead()
{
    std::uint64_t left = m_total;
    try {
        while (left > 0) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_filled - m_taken < kBlocks - 1; });
            if (m_stop)
                return;
            Block &block = m_blocks[m_filled % kBlocks];
            lock.unlock();
            const std::size_t wanted = std::size_t(std::min<std::uint64_t>(left, kBlockBytes));
            block.size = m_idat.inflateInto(block.bytes.data(), wanted);
            left -= block.size;
            lock.lock();
            ++m_filled;
            m_changed.notify_all();
            if (block.size < wanted)
                break;
        }
    } catch (...) {
        m_failure = std::current_exception();
    }
    try {
        if (!m_failure)
            m_idat.finish();
    } catch (...) {
        m_finishFailure = std::current_exception();
    }
    const std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

// Hands back the spent block in use (the second thread may fill it again) and waits for the
// next; false when none comes.
bool InflatedBytes::nextBlock()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_filled > m_taken || m_done; });
    if (m_filled == m_taken) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return false;
    }
    ++m_taken;
    m_at = 0;
    m_changed.notify_all();
    return true;
}

bool InflatedBytes::take(std::uint8_t *into, std::size_t count)
{
    if (!m_thread.joinable())
        return m_idat.inflateInto(into, count) == count;
    while (count > 0) {
        const Block *block = m_taken > 0 ? &m_blocks[(m_taken - 1) % kBlocks] : nullptr;
        if (block == nullptr || m_at == block->size) {
            if (!nextBlock())
                return false;
            continue;
        }
        const std::size_t part = std::min(count, block->size - m_at);
        std::memcpy(into, block->bytes.data() + m_at, part);
        into += part, count -= part, m_at += part;
    }
    return true;
}

void InflatedBytes::finish()
{
    if (!m_thread.joinable()) {
        m_idat.finish();
        return;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    if (m_finishFailure)
        std::rethrow_exception(m_finishFailure);
}

} // namespace velmora::photo::png
