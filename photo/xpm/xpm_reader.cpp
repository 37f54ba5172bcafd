#include "xpm/xpm.h"

#include "core/limits.h"
#include "xpm/xpm_colours.h"
#include "xpm/xpm_failures.h"
#include "xpm/xpm_text.h"

#include <bit>
#include <cstdlib>
#include <random>
#include <vector>

namespace velmora::photo::xpm {

namespace {

struct Values {
    std::int64_t width = 0, height = 0, colours = 0, charsPerPixel = 0;
};

// "<width> <height> <colours> <chars per pixel>", then perhaps a hot spot and "XPMEXT".
Values readValues(XpmText &text)
{
    std::string line;
    if (!text.nextString() || !text.rest(line, 1024))
        Fail(kNoValues);
    std::int64_t numbers[4] = {};
    const char *at = line.c_str();
    for (std::int64_t &number : numbers) {
        char *end = nullptr;
        number = std::strtoll(at, &end, 10);
        if (end == at)
            Fail(kNoValues);
        at = end;
    }
    return Values{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// An XPM's pixels are characters of the file, so the values line cannot claim more of them
// than the file holds; checked before anything is sized from it.
void checkValues(const SourceFile &file, const Values &v)
{
    limits::CheckPictureSize(v.width, v.height);
    if (v.colours <= 0 || v.charsPerPixel <= 0 || v.charsPerPixel > file.size()
        || v.width * v.height > file.size() / v.charsPerPixel || v.colours > file.size() / v.charsPerPixel)
        Fail(kCutShort);
    if (v.charsPerPixel > 8)
        Fail(kCharsPerPixel);
    if (v.colours > limits::kMaxXpmColours)
        Fail(kTooManyColours, {std::to_string(limits::kMaxXpmColours)});
}

// The colours by their characters (up to 8, packed in a 64-bit key), open addressed. The keys
// are the file's to choose, so their slots are mixed with a seed of this load's own: no file can
// pile its colours into one run of slots and make each lookup a walk through all of them.
class ColourTable {
public:
    explicit ColourTable(std::int64_t colours)
        : m_bits(int(std::bit_width(std::uint64_t(2 * colours - 1)))), m_seed(randomSeed()),
          m_keys(std::size_t(1) << m_bits), m_colours(m_keys.size()), m_used(m_keys.size(), 0)
    {
    }
    void put(std::uint64_t key, Rgba colour)
    {
        std::size_t at = slot(key);
        m_used[at] = 1, m_keys[at] = key, m_colours[at] = colour;
    }
    const Rgba *find(std::uint64_t key) const
    {
        const std::size_t at = slot(key);
        return m_used[at] ? &m_colours[at] : nullptr;
    }

private:
    static std::uint64_t randomSeed()
    {
        std::random_device device;
        return std::uint64_t(device()) << 32 | device();
    }
    // splitmix64's finaliser over the seeded key: every bit of the key reaches the top bits.
    std::size_t slot(std::uint64_t key) const
    {
        std::uint64_t x = key ^ m_seed;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        std::size_t at = std::size_t((x ^ (x >> 31)) >> (64 - m_bits));
        while (m_used[at] && m_keys[at] != key)
            at = (at + 1) & (m_keys.size() - 1);
        return at;
    }

    int m_bits;
    std::uint64_t m_seed;
    std::vector<std::uint64_t> m_keys;
    std::vector<Rgba> m_colours;
    std::vector<std::uint8_t> m_used;
};

// The next pixel's characters as a key; false when the string ends first.
bool readKey(XpmText &text, std::int64_t chars, std::uint64_t &key)
{
    key = 0;
    for (std::int64_t i = 0; i < chars; ++i) {
        const int c = text.get();
        if (c < 0)
            return false;
        key = key << 8 | std::uint64_t(c);
    }
    return true;
}

class XpmReader final : public Reader {
public:
    explicit XpmReader(const SourceFile &file) : m_file(file), m_text(file) {}

    Probe probe() override
    {
        m_values = readValues(m_text);
        checkValues(m_file, m_values);
        return Probe{QSize(int(m_values.width), int(m_values.height))};
    }

    // Colours first, then each row through them into the box, as RGB, or RGBA when a colour is None.
    void stream(BoxStream &out) override
    {
        ColourTable colours(m_values.colours);
        const bool alpha = readColours(colours);
        const int channels = alpha ? 4 : 3;
        BoxSampler &sampler = out.sampler(QSize(int(m_values.width), int(m_values.height)), alpha ? Channels::Rgba : Channels::Rgb);
        std::vector<std::uint8_t> row(std::size_t(m_values.width) * std::size_t(channels));
        for (std::int64_t y = 0; y < m_values.height; ++y) {
            const std::string number = std::to_string(y + 1);
            if (!m_text.nextString())
                Fail(kRowMissing, {number});
            std::uint8_t *pixel = row.data();
            for (std::int64_t x = 0; x < m_values.width; ++x, pixel += channels) {
                std::uint64_t key;
                if (!readKey(m_text, m_values.charsPerPixel, key))
                    Fail(kShortRow, {number});
                const Rgba *colour = colours.find(key);
                if (!colour)
                    Fail(kNoSuchColour, {number});
                std::copy_n(colour->data(), channels, pixel);
            }
            sampler.addRow(std::uint32_t(y), row.data());
            out.advance(y + 1, m_values.height);
        }
    }

private:
    // Whether any colour is None.
    bool readColours(ColourTable &colours)
    {
        bool transparent = false;
        std::string line;
        for (std::int64_t i = 0; i < m_values.colours; ++i) {
            std::uint64_t key;
            if (!m_text.nextString() || !readKey(m_text, m_values.charsPerPixel, key) || !m_text.rest(line, 4096))
                Fail(kColourLine, {std::to_string(i + 1)});
            const std::optional<Rgba> colour = ColourOf(line);
            if (!colour)
                Fail(kColourLine, {std::to_string(i + 1)});
            transparent = transparent || (*colour)[3] == 0;
            colours.put(key, *colour);
        }
        return transparent;
    }

    const SourceFile &m_file;
    XpmText m_text;
    Values m_values;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("/* XPM") || head.startsWith("! XPM2"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<XpmReader>(file); }

} // namespace velmora::photo::xpm
