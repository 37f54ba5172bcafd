// ICNS: elements of a four-letter type and a length; the type gives the width. PNG payloads
// stream through the PNG reader; the others (RLE, JPEG 2000) go to Qt's reader as a one-element
// file.
#include "icon/icon.h"

#include "icon/icon_entry.h"
#include "icon/icon_failures.h"
#include "png/png.h"

namespace velmora::photo::icon {

namespace {

// The width an ICNS element type stands for; 0 for masks and elements that are not images.
int icnsWidth(const QByteArray &type)
{
    static const struct {
        const char *type;
        int width;
    } kTypes[] = {{"is32", 16},  {"il32", 32},  {"ih32", 48},  {"it32", 128}, {"icp4", 16}, {"icp5", 32},
                  {"icp6", 64},  {"ic07", 128}, {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}, {"ic11", 32},
                  {"ic12", 64},  {"ic13", 256}, {"ic14", 512}, {"ic04", 16},  {"ic05", 32}};
    for (const auto &known : kTypes) {
        if (type == known.type)
            return known.width;
    }
    return 0;
}

std::vector<Entry> readElements(const SourceFile &file)
{
    ByteReader in(file, 0, 8, kNotIcns);
    std::uint8_t magic[4];
    if (in.readSome(magic, 4) != 4 || !ByteView(magic, 4).startsWith("icns"))
        Fail(kNotIcns);
    const std::int64_t end = std::min<std::int64_t>(file.size(), in.be32());
    std::vector<Entry> entries;
    for (std::int64_t at = 8; at + 8 <= end;) {
        std::uint8_t element[8];
        file.readAt(at, element, 8);
        const std::int64_t length = Be32(element + 4);
        if (length < 8)
            break; // the element chain is broken here: what follows is not an element
        const QByteArray type(reinterpret_cast<const char *>(element), 4);
        if (const int width = icnsWidth(type); width > 0)
            entries.push_back(Entry{width, at + 8, length - 8, type});
        at += length;
    }
    return entries;
}

QByteArray be32(std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

class IcnsReader final : public Reader {
public:
    explicit IcnsReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        const std::vector<Entry> entries = readElements(m_file);
        const Entry &entry = ChosenEntry(entries, m_file);
        if (IsPngEntry(m_file, entry)) {
            m_entry = png::OpenAt(m_file, entry.offset, entry.size);
        } else {
            const QByteArray payload = BytesOf(m_file, entry);
            const QByteArray single = "icns" + be32(std::uint32_t(16 + payload.size())) + entry.directoryEntry
                                      + be32(std::uint32_t(8 + payload.size())) + payload;
            m_entry = DecodedByQt(single, "icns");
        }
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
