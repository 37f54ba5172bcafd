// The ancillary chunks that change the box picture. Each is read whole and its CRC checked; a
// damaged one is dropped, as if the file had none, since the picture is whole without it.
#include "core/exif.h"
#include "core/limits.h"
#include "png/png_chunks.h"
#include "png/png_inflate.h"

#include <cmath>

namespace velmora::photo::png {

namespace {

// The most a tRNS, gAMA, cHRM or sRGB chunk holds (tRNS: one alpha per palette entry).
constexpr std::uint32_t kMaxSmallChunk = 256;

// The chunk's data, or nothing when its CRC is wrong.
std::optional<std::vector<std::uint8_t>> readData(ByteReader &in, const ChunkHead &chunk)
{
    std::vector<std::uint8_t> data(chunk.length);
    in.read(data.data(), data.size());
    std::uint32_t crc = Crc32(0, reinterpret_cast<const std::uint8_t *>(chunk.type.data()), 4);
    crc = Crc32(crc, data.data(), data.size());
    if (in.be32() != crc)
        return std::nullopt;
    return data;
}

bool useTransparency(const std::vector<std::uint8_t> &d, Header &h)
{
    if (h.colourType == 3 && !d.empty() && d.size() <= std::size_t(h.colours)) {
        std::copy(d.begin(), d.end(), h.alphas.begin());
        h.alphaCount = int(d.size());
        return true;
    }
    if ((h.colourType == 0 && d.size() == 2) || (h.colourType == 2 && d.size() == 6)) {
        h.hasTransparentColour = true;
        for (std::size_t i = 0; i < d.size() / 2; ++i)
            h.transparentColour[i] = std::uint16_t(Be16(&d[2 * i]));
        return true;
    }
    return false; // a picture with its own alpha, a wrong length: a tRNS libpng drops too
}

// The profile inflated, when it is a real one: at most kMaxIccBytes, whatever the chunk claims.
std::vector<std::uint8_t> inflatedProfile(const std::vector<std::uint8_t> &d)
{
    const auto name = std::find(d.begin(), d.end(), std::uint8_t(0));
    const auto at = std::size_t(name - d.begin()) + 2; // the name's NUL, the compression method
    if (name == d.end() || at + 2 > d.size() || d[at - 1] != 0 || !ReadZlibHeader(d[at], d[at + 1]))
        return {};
    std::vector<std::uint8_t> profile(static_cast<std::size_t>(limits::kMaxIccBytes));
    const Inflater::Result r =
        MakeInflater()->inflate(d.data() + at + 2, d.size() - at - 2, profile.data(), profile.size());
    if (r.status != Inflater::Status::StreamEnd) // damaged, cut short, or a bomb: no profile
        return {};
    profile.resize(r.produced);
    return profile;
}

// Whether white and primaries (x, y pairs) make a colour space: each point a real colour (x, y
// and x + y within 0..1, no primary or white of y 0) and white inside the primaries' triangle,
// where each primary's share of it comes out positive.
bool possibleChromaticities(const std::array<double, 8> &c)
{
    for (std::size_t i = 0; i < 8; i += 2) {
        if (c[i] < 0 || c[i] > 1 || c[i + 1] < 0.00005 || c[i] + c[i + 1] > 1)
            return false;
    }
    // Primary i's XYZ at Y = 1 in column i; white's XYZ at Y = 1 on the right: M s = w.
    double m[3][3], w[3];
    for (int i = 0; i < 4; ++i) {
        const double x = c[std::size_t(2 * i)], y = c[std::size_t(2 * i + 1)];
        const double xyz[3] = {x / y, 1, (1 - x - y) / y};
        for (int row = 0; row < 3; ++row)
            (i == 0 ? w[row] : m[row][i - 1]) = xyz[row];
    }
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double whole = det(m);
    if (std::abs(whole) < 1e-9)
        return false; // primaries in a line
    for (int column = 0; column < 3; ++column) { // Cramer's rule: each share must be positive
        double swapped[3][3];
        for (int row = 0; row < 3; ++row) {
            for (int k = 0; k < 3; ++k)
                swapped[row][k] = k == column ? w[row] : m[row][k];
        }
        if (det(swapped) / whole <= 0)
            return false;
    }
    return true;
}

// Whether the chunk was taken; a tRNS the picture cannot use leaves room for another.
bool useData(const ChunkHead &chunk, const std::vector<std::uint8_t> &d, Header &h)
{
    if (chunk.is("tRNS"))
        return useTransparency(d, h);
    if (chunk.is("gAMA") && d.size() == 4)
        h.colour.gamma = Be32(d.data()) / 100000.0;
    else if (chunk.is("cHRM") && d.size() == 32) {
        std::array<double, 8> c{};
        for (std::size_t i = 0; i < 8; ++i)
            c[i] = Be32(&d[4 * i]) / 100000.0;
        if (possibleChromaticities(c))
            h.colour.chromaticities = c;
        else
            h.impossibleChromaticities = true;
    } else if (chunk.is("sRGB") && d.size() == 1)
        h.colour.srgb = true;
    else if (chunk.is("iCCP"))
        h.colour.icc = inflatedProfile(d); // one inflated, whatever comes of it
    else if (chunk.is("eXIf"))
        h.turn = ExifTiffTurn(d.data(), d.size());
    else
        return false;
    return true;
}

// One bit for each kind read; of each, the first sound chunk counts, as in libpng, and later
// ones are skipped unread, so a file of a million profiles costs no more than its bytes.
unsigned kindOf(const ChunkHead &chunk)
{
    static constexpr const char *kKinds[] = {"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "eXIf"};
    for (unsigned i = 0; i < std::size(kKinds); ++i) {
        if (chunk.is(kKinds[i]))
            return 1u << i;
    }
    return 0;
}

std::uint32_t mostBytesOf(const ChunkHead &chunk)
{
    if (chunk.is("tRNS") || chunk.is("gAMA") || chunk.is("cHRM") || chunk.is("sRGB"))
        return kMaxSmallChunk;
    if (chunk.is("iCCP"))
        return std::uint32_t(limits::kMaxIccBytes);
    if (chunk.is("eXIf"))
        return std::uint32_t(limits::kMaxExifBytes);
    return 0; // not wanted: skipped
}

// Whether gAMA and cHRM describe sRGB as writers commonly tag it: gamma 1/2.2, and sRGB's white
// and primaries if any are given.
bool taggedAsSrgb(const ColourTags &tags)
{
    static constexpr std::array<double, 8> kSrgb{0.3127, 0.329, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    if (std::abs(tags.gamma - 1 / 2.2) > 0.0005)
        return false;
    if (!tags.chromaticities)
        return true;
    for (std::size_t i = 0; i < 8; ++i) {
        if (std::abs((*tags.chromaticities)[i] - kSrgb[i]) > 0.001)
            return false;
    }
    return true;
}

} // namespace

void SettleColour(Header &header)
{
    ColourTags &tags = header.colour;
    if (header.impossibleChromaticities)
        tags.gamma = 0, tags.chromaticities.reset();
    // The encoder's 2.2 stands for sRGB's curve here, as every common reader takes it: converting
    // by the letter would darken the shadows of most PNGs in the world by a few levels.
    if (tags.icc.empty() && taggedAsSrgb(tags))
        tags.srgb = true;
}

void ReadAncillary(ByteReader &in, const ChunkHead &chunk, Header &header)
{
    const unsigned kind = kindOf(chunk);
    if ((header.kept & kind) != 0 || chunk.length > mostBytesOf(chunk) || (chunk.length == 0 && !chunk.is("tRNS"))) {
        in.skip(std::int64_t(chunk.length) + 4);
        return;
    }
    const std::optional<std::vector<std::uint8_t>> data = readData(in, chunk);
    if (data && useData(chunk, *data, header))
        header.kept |= kind;
}

} // namespace velmora::photo::png
