#include "png/png_blocks.h"

#include <algorithm>
#include <cstring>

namespace velmora::photo::png {

BlockRing::BlockRing(std::size_t blocks, std::size_t blockBytes) : m_blocks(std::max<std::size_t>(blocks, 2)), m_blockBytes(blockBytes)
{
}

// One block is always the taking side's, so the inflating side fills at most all the others.
std::span<std::uint8_t> BlockRing::free()
{
    std::unique_lock lock(m_mutex);
    const auto room = [this] { return m_stopped || m_filled - m_taken < m_blocks.size() - 1; };
    if (!room()) {
        ++m_waitedFull;
        m_changed.wait(lock, room);
    }
    if (m_stopped)
        return {};
    std::vector<std::uint8_t> &bytes = m_blocks[m_filled % m_blocks.size()].bytes;
    lock.unlock();
    if (bytes.empty()) // first use: a ring the picture never fills costs nothing
        bytes.resize(m_blockBytes);
    return bytes;
}

void BlockRing::fill(std::size_t size)
{
    const std::lock_guard lock(m_mutex);
    m_blocks[m_filled % m_blocks.size()].size = size;
    ++m_filled;
    m_changed.notify_all();
}

void BlockRing::end(std::exception_ptr failure)
{
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_failure = std::move(failure);
    m_changed.notify_all();
}

void BlockRing::stop()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}

std::exception_ptr BlockRing::waitForEnd()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ended; });
    return m_failure;
}

// Hands back the spent block in use and waits for the next; false when none comes.
bool BlockRing::nextBlock()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_filled > m_taken || m_ended; });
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

std::size_t BlockRing::take(std::uint8_t *into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const Block *block = m_taken > 0 ? &m_blocks[(m_taken - 1) % m_blocks.size()] : nullptr;
        if (block == nullptr || m_at == block->size) {
            if (!nextBlock())
                break;
            continue;
        }
        const std::size_t part = std::min(count - done, block->size - m_at);
        std::memcpy(into + done, block->bytes.data() + m_at, part);
        done += part, m_at += part;
    }
    return done;
}

} // namespace velmora::photo::png
