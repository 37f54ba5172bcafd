// The DC values of an arithmetic-coded JPEG scan (the QM coder), for the DC walk of
// dc_preview.h: each component's difference decoded with its table's statistics and its own
// conditioning context, as libjpeg decodes a first DC scan, using libjpeg's own table of
// probability estimates. Past a marker the coder is given zeros, which arithmetic coding allows;
// the end of the file is a failure (kFileEnds), a magnitude beyond 15 bits kBadArithCode.
#pragma once

#include "core/byte_reader.h"
#include "jpeg/entropy.h"

#include <array>
#include <cstdint>

namespace velmora::photo::jpeg {

class JpegArithDc {
public:
    explicit JpegArithDc(ByteReader &bytes) : m_bytes(bytes) {}
    // At the start of a scan and after each restart marker: statistics and contexts cleared.
    void reset();
    // The next DC difference for component slot `slot` (0..3) coded with statistics `table`
    // (0..3) and conditioning bounds L and U.
    std::int32_t difference(std::size_t slot, std::size_t table, int lower, int upper);
    // The marker that follows the data, with the stray bytes before it.
    Marker endOfData();

private:
    int decision(std::uint8_t &state);
    void renormalise();

    ByteReader &m_bytes;
    std::int64_t m_c = 0, m_a = 0;
    int m_ct = -16; // two bytes are read before the first decision
    int m_marker = 0;
    std::array<std::array<std::uint8_t, 64>, 4> m_stats{};
    std::array<int, 4> m_context{};
};

} // namespace velmora::photo::jpeg
