// The inflater and CRC from ISA-L: its inflate and CRC use the CPU's vector units.
#include "png/png_inflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velmora::photo::png {

namespace {

class IsalInflater final : public Inflater {
public:
    IsalInflater()
    {
        isal_inflate_init(&m_state);
        m_state.crc_flag = ISAL_DEFLATE;
        m_state.hist_bits = 15;
    }

    Result inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize) override
    {
        if (m_state.block_state == ISAL_BLOCK_FINISH)
            return Result{0, 0, Status::StreamEnd};
        m_state.next_in = const_cast<std::uint8_t *>(in);
        m_state.avail_in = std::uint32_t(inSize);
        m_state.next_out = out;
        m_state.avail_out = std::uint32_t(outSize);
        const int code = isal_inflate(&m_state);
        // At the stream's end ISA-L hands back the bytes it read ahead, some perhaps from earlier
        // calls: more than this call's input may be left.
        const std::size_t left = std::min<std::size_t>(m_state.avail_in, inSize);
        Result result{inSize - left, outSize - m_state.avail_out, Status::Ok};
        if (code < 0)
            result.status = Status::Damaged;
        else if (m_state.block_state == ISAL_BLOCK_FINISH)
            result.status = Status::StreamEnd;
        return result;
    }

    // Out of input, ISA-L stops between blocks with the next header's bits unread, or puts back
    // a header it could not finish: either way those are all the bits it holds.
    bool atBlockStart(unsigned bitsLeft) const override
    {
        if (m_state.block_state != ISAL_BLOCK_NEW_HDR && m_state.block_state != ISAL_BLOCK_HDR)
            return false;
        const std::uint64_t held = std::uint64_t(std::max(m_state.read_in_length, 0))
                                 + 8 * (std::uint64_t(std::max<int>(m_state.tmp_in_size, 0)) + m_state.avail_in);
        return held == bitsLeft;
    }

private:
    inflate_state m_state{};
};

// Two inflaters run on the same data from the block on, each with a 32 KiB window of its own
// made up, the two different in every byte. A byte out is a literal, or a copy of a byte
// before it, so it comes out the same from both exactly when it owes nothing to the made-up
// windows: then it is the true byte. Once 32 KiB have come out alike, nothing after them can
// reach the made-up windows, and one inflater goes on alone.
class MidStreamIsal final : public MidStreamInflater {
public:
    MidStreamIsal(int skipBits, std::uint64_t mostUnsure, const std::atomic<bool> *stop)
        : m_skip(skipBits), m_mostUnsure(mostUnsure), m_stop(stop)
    {
        std::array<std::uint8_t, kWindow> guess{};
        for (std::size_t i = 0; i < kWindow; ++i)
            guess[i] = std::uint8_t(i * 7 + 3);
        start(m_states[0], guess);
        for (std::uint8_t &byte : guess)
            byte = std::uint8_t(~byte);
        start(m_states[1], guess);
    }

    Result inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize) override
    {
        Result result;
        if (m_skip > 0 && inSize > 0) {
            for (inflate_state &state : m_states)
                state.read_in = in[0] >> m_skip, state.read_in_length = 8 - m_skip;
            m_skip = 0;
            ++in, --inSize, result.consumed = 1;
        }
        while (!m_inStep && result.status == Status::Ok) {
            if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) {
                result.status = Status::Damaged;
                break;
            }
            const Round round = inflateBoth(in, inSize);
            in += round.consumed, inSize -= round.consumed, result.consumed += round.consumed;
            result.status = round.status;
            if ((round.produced < kRound && inSize == 0) || (round.consumed == 0 && round.produced == 0))
                break; // wants more input
        }
        m_damaged = result.status == Status::Damaged;
        if (!m_inStep)
            return result;
        const std::size_t fromAgreed = std::min(outSize, m_agreed.size() - m_handed);
        std::memcpy(out, m_agreed.data() + m_handed, fromAgreed);
        m_handed += fromAgreed, result.produced = fromAgreed;
        if (m_handed < m_agreed.size())
            return result;
        if (m_states[0].block_state == ISAL_BLOCK_FINISH) {
            result.status = Status::StreamEnd;
            return result;
        }
        const Round rest = inflateOne(in, inSize, out + fromAgreed, outSize - fromAgreed);
        result.consumed += rest.consumed, result.produced += rest.produced, result.status = rest.status;
        m_damaged = rest.status == Status::Damaged;
        return result;
    }

    std::uint64_t dropped() const override { return m_dropped; }
    bool damaged() const override { return m_damaged; }
    bool neverInStep() const override { return m_neverInStep; }

private:
    static constexpr std::size_t kWindow = 32 * 1024;
    static constexpr std::size_t kRound = 64 * 1024;

    struct Round {
        std::size_t consumed = 0;
        std::size_t produced = 0;
        Status status = Status::Ok;
    };

    static void start(inflate_state &state, std::array<std::uint8_t, kWindow> &window)
    {
        isal_inflate_init(&state);
        state.crc_flag = ISAL_DEFLATE;
        state.hist_bits = 15;
        isal_inflate_set_dict(&state, window.data(), std::uint32_t(window.size()));
    }

    static Round run(inflate_state &state, const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize)
    {
        state.next_in = const_cast<std::uint8_t *>(in);
        state.avail_in = std::uint32_t(inSize);
        state.next_out = out;
        state.avail_out = std::uint32_t(outSize);
        const int code = isal_inflate(&state);
        Round round{inSize - std::min<std::size_t>(state.avail_in, inSize), outSize - state.avail_out, Status::Ok};
        if (code < 0)
            round.status = Status::Damaged;
        else if (state.block_state == ISAL_BLOCK_FINISH)
            round.status = Status::StreamEnd;
        return round;
    }

    Round inflateOne(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize)
    {
        return run(m_states[0], in, inSize, out, outSize);
    }

    // One round of both on the same input, the bytes alike since the last difference kept.
    Round inflateBoth(const std::uint8_t *in, std::size_t inSize)
    {
        const Round a = run(m_states[0], in, inSize, m_round[0].data(), kRound);
        const Round b = run(m_states[1], in, inSize, m_round[1].data(), kRound);
        if (a.status == Status::Damaged || b.status == Status::Damaged || a.consumed != b.consumed || a.produced != b.produced)
            return Round{a.consumed, 0, Status::Damaged};
        std::size_t alike = a.produced; // from the round's end back to its last difference
        while (alike > 0 && m_round[0][alike - 1] == m_round[1][alike - 1])
            --alike;
        if (alike > 0)
            m_agreed.clear();
        m_agreed.insert(m_agreed.end(), m_round[0].begin() + std::ptrdiff_t(alike), m_round[0].begin() + std::ptrdiff_t(a.produced));
        m_out += a.produced;
        if (m_agreed.size() >= kWindow || a.status == Status::StreamEnd) {
            m_inStep = true;
            m_dropped = m_out - m_agreed.size();
        } else if (m_out > m_mostUnsure) { // not a block after all, or one that copies on and on
            m_neverInStep = true;
            return Round{a.consumed, 0, Status::Damaged};
        }
        return Round{a.consumed, a.produced, a.status == Status::StreamEnd ? Status::Ok : a.status};
    }

    int m_skip;
    std::uint64_t m_mostUnsure;
    const std::atomic<bool> *m_stop;
    inflate_state m_states[2]{};
    std::array<std::vector<std::uint8_t>, 2> m_round{std::vector<std::uint8_t>(kRound), std::vector<std::uint8_t>(kRound)};
    std::vector<std::uint8_t> m_agreed; // the true bytes so far not handed out
    std::size_t m_handed = 0;
    std::uint64_t m_out = 0; // inflated by each, all told
    std::uint64_t m_dropped = 0;
    bool m_inStep = false;
    bool m_damaged = false;
    bool m_neverInStep = false;
};

} // namespace

std::unique_ptr<Inflater> MakeInflater() { return std::make_unique<IsalInflater>(); }

std::unique_ptr<MidStreamInflater> MakeMidStreamInflater(int skipBits, std::uint64_t mostUnsure, const std::atomic<bool> *stop)
{
    return std::make_unique<MidStreamIsal>(skipBits, mostUnsure, stop);
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t *bytes, std::size_t size)
{
    return crc32_gzip_refl(crc, bytes, size);
}

const char *InflaterName() { return "isal"; }

} // namespace velmora::photo::png
