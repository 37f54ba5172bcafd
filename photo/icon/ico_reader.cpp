// ICO and CUR: a 6-byte header, then a directory of 16-byte entries; a width byte of 0 means 256.
// The chosen entry is a PNG, streamed by the PNG reader, or a bitmap, streamed by the BMP
// reader's icon-entry face; either reads that entry's bytes alone.
#include "icon/icon.h"

#include "bmp/bmp.h"
#include "icon/icon_entry.h"
#include "icon/icon_failures.h"
#include "png/png.h"

#include <vector>

namespace velmora::photo::icon {

namespace {

Entry chosenEntry(const SourceFile &file)
{
    std::uint8_t header[6];
    if (file.readAt(0, header, 6) != 6 || Le16(header) != 0)
        Fail(kNotIcon);
    const std::uint32_t count = Le16(header + 4);
    std::vector<std::uint8_t> directory(16 * std::size_t(count));
    if (file.readAt(6, directory.data(), qint64(directory.size())) != qint64(directory.size()))
        Fail(kDirectoryCut);
    EntryChoice choice;
    for (std::size_t at = 0; at < directory.size(); at += 16) {
        const std::uint8_t *entry = &directory[at];
        choice.offer(Entry{entry[0] == 0 ? 256 : entry[0], std::int64_t(Le32(entry + 12)), std::int64_t(Le32(entry + 8))});
    }
    return choice.chosen(file);
}

class IconDirectoryReader final : public Reader {
public:
    explicit IconDirectoryReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        const Entry entry = chosenEntry(m_file);
        m_entry = IsPngEntry(m_file, entry) ? png::OpenAt(m_file, entry.offset, entry.size)
                                            : bmp::OpenDib(m_file, entry.offset, entry.size);
        return m_entry->probe();
    }

    void stream(BoxStream &out) override { m_entry->stream(out); }

private:
    const SourceFile &m_file;
    std::unique_ptr<Reader> m_entry;
};

bool isDirectory(ByteView head, std::uint8_t type)
{
    return head.has(0, 6) && head.u16(0) == 0u && head.u16(2) == type && head.u16(4) != 0u;
}

} // namespace

bool RecognisesIco(ByteView head) { return isDirectory(head, 1); }
bool RecognisesCur(ByteView head) { return isDirectory(head, 2); }

std::unique_ptr<Reader> OpenIco(const SourceFile &file) { return std::make_unique<IconDirectoryReader>(file); }
std::unique_ptr<Reader> OpenCur(const SourceFile &file) { return std::make_unique<IconDirectoryReader>(file); }

} // namespace velmora::photo::icon
