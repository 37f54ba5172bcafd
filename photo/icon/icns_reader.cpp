// ICNS: elements of a four-letter type and a length; the type gives the width. The chain is
// walked once, keeping only the best element so far and the masks, so a file of millions of
// elements costs its walk and nothing more. PNG payloads stream through the PNG reader; RGB and
// ARGB ones are read here (icns_pixels.h); JPEG 2000 is refused by name.
#include "icon/icon.h"

#include "core/limits.h"
#include "icon/icns_pixels.h"
#include "icon/icon_entry.h"
#include "icon/icon_failures.h"
#include "png/png.h"

#include <array>

namespace velmora::photo::icon {

namespace {

constexpr std::uint32_t fourcc(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
           | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

struct Kind {
    std::uint32_t type;
    int width;
};

// The width an ICNS element type stands for.
constexpr Kind kImages[] = {
    {fourcc("is32"), 16}, {fourcc("il32"), 32},  {fourcc("ih32"), 48},  {fourcc("it32"), 128}, {fourcc("icp4"), 16},
    {fourcc("icp5"), 32}, {fourcc("icp6"), 64},  {fourcc("ic07"), 128}, {fourcc("ic08"), 256}, {fourcc("ic09"), 512},
    {fourcc("ic10"), 1024}, {fourcc("ic11"), 32}, {fourcc("ic12"), 64}, {fourcc("ic13"), 256}, {fourcc("ic14"), 512},
    {fourcc("ic04"), 16}, {fourcc("ic05"), 32}};
// The 8-bit masks of the 24-bit elements, by the same widths.
constexpr Kind kMasks[] = {{fourcc("s8mk"), 16}, {fourcc("l8mk"), 32}, {fourcc("h8mk"), 48}, {fourcc("t8mk"), 128}};
constexpr std::array<std::uint32_t, 4> kRgbTypes = {fourcc("is32"), fourcc("il32"), fourcc("ih32"), fourcc("it32")};

int widthOf(std::uint32_t type, const auto &kinds)
{
    for (const Kind &kind : kinds) {
        if (kind.type == type)
            return kind.width;
    }
    return 0;
}

struct Walk {
    EntryChoice choice;
    std::array<std::optional<Entry>, 4> masks; // the first of each, in kMasks' order
};

// Each element's 8 bytes read alone: elements far apart cost a small read each, not a buffer's
// worth of the file.
Walk walkElements(const SourceFile &file)
{
    std::uint8_t head[8];
    if (file.readAt(0, head, 8) != 8 || !ByteView(head, 4).startsWith("icns"))
        Fail(kNotIcns);
    const std::int64_t end = std::min<std::int64_t>(file.size(), Be32(head + 4));
    Walk walk;
    std::int64_t count = 0;
    for (std::int64_t at = 8; at + 8 <= end && file.readAt(at, head, 8) == 8;) {
        if (++count > limits::kMaxIcnsElements)
            Fail(kTooManyElements, {std::to_string(limits::kMaxIcnsElements)});
        const std::uint32_t type = Be32(head);
        const std::int64_t length = Be32(head + 4);
        if (length < 8)
            break; // the element chain is broken here: what follows is not an element
        const Entry element{widthOf(type, kImages), at + 8, length - 8, type};
        if (element.width > 0 && element.size > 0)
            walk.choice.offer(element);
        for (std::size_t m = 0; m < walk.masks.size(); ++m) {
            if (type == kMasks[m].type && !walk.masks[m])
                walk.masks[m] = Entry{kMasks[m].width, at + 8, length - 8, type};
        }
        at += length;
    }
    return walk;
}

bool startsWith(const SourceFile &file, const Entry &entry, std::string_view signature)
{
    char head[12];
    const auto size = std::int64_t(signature.size());
    return entry.size >= size && file.readAt(entry.offset, head, size) == size
           && std::string_view(head, signature.size()) == signature;
}

// The reader for the chosen element, by what its payload is.
std::unique_ptr<Reader> elementReader(const SourceFile &file, const Walk &walk, const Entry &entry)
{
    if (IsPngEntry(file, entry))
        return png::OpenAt(file, entry.offset, entry.size);
    if (startsWith(file, entry, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) || startsWith(file, entry, "\xFF\x4F\xFF\x51"))
        Fail(kJpeg2000, {TypeName(entry.type)});
    if (startsWith(file, entry, "ARGB"))
        return OpenIcnsPixels(file, entry, std::nullopt, true);
    for (std::size_t m = 0; m < kRgbTypes.size(); ++m) {
        if (entry.type == kRgbTypes[m])
            return OpenIcnsPixels(file, entry, walk.masks[m], false);
    }
    Fail(kUnknownElement, {TypeName(entry.type)});
}

class IcnsReader final : public Reader {
public:
    explicit IcnsReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        const Walk walk = walkElements(m_file);
        m_entry = elementReader(m_file, walk, walk.choice.chosen(m_file));
        return m_entry->probe();
    }

    void stream(BoxStream &out) override { m_entry->stream(out); }

private:
    const SourceFile &m_file;
    std::unique_ptr<Reader> m_entry;
};

} // namespace

bool RecognisesIcns(ByteView head) { return head.startsWith("icns"); }

std::unique_ptr<Reader> OpenIcns(const SourceFile &file) { return std::make_unique<IcnsReader>(file); }

} // namespace velmora::photo::icon
