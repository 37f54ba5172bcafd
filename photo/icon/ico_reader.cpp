// ICO and CUR: a 6-byte header, then a directory of 16-byte entries; a width byte of 0 means 256.
#include "icon/icon.h"

#include "core/limits.h"
#include "icon/icon_entry.h"
#include "icon/icon_failures.h"
#include "png/png.h"

#include <cstdlib>

namespace velmora::photo::icon {

namespace {

// Fills header with the file's first 6 bytes, because singleEntryFile later copies its first four
// into the one-entry file. Entries keep their directory order, which settles ties in ChosenEntry.
std::vector<Entry> readDirectory(const SourceFile &file, QByteArray &header)
{
    header = file.head(6);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(header.constData());
    if (header.size() < 6 || Le16(bytes) != 0)
        Fail(kNotIcon);
    const std::uint32_t count = Le16(bytes + 4);
    // The count is 16 bits, so this buffer is at most 16 * 65535 = 1048560 bytes, whatever the
    // file claims.
    QByteArray directory(qsizetype(16 * count), Qt::Uninitialized);
    if (file.readAt(6, directory.data(), directory.size()) != directory.size())
        Fail(kDirectoryCut);
    std::vector<Entry> entries;
    for (qsizetype at = 0; at < directory.size(); at += 16) {
        const auto *entry = reinterpret_cast<const std::uint8_t *>(directory.constData() + at);
        // Size and offset are unsigned 32-bit fields widened to 64 bits, so a large value cannot
        // turn negative before ChosenEntry compares it with the file size.
        entries.push_back(Entry{entry[0] == 0 ? 256 : entry[0], std::int64_t(Le32(entry + 12)), std::int64_t(Le32(entry + 8)),
                                directory.mid(at, 16)});
    }
    return entries;
}

// A bitmap entry's own header claims its size (the height counts the mask too): checked before
// Qt decodes it.
void checkBitmapClaim(const QByteArray &image)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(image.constData());
    // Height may be negative, for rows stored top down. It is widened to 64 bits before abs, since
    // the lowest 32-bit value has no positive counterpart. A stored height of -64 is checked as
    // 32.
    if (image.size() >= 12 && Le32(bytes) >= 40)
        limits::CheckPictureSize(std::int32_t(Le32(bytes + 4)), std::abs(std::int64_t(std::int32_t(Le32(bytes + 8)))) / 2);
}

// The chosen entry alone as a one-entry file, its image right after the one directory entry.
QByteArray singleEntryFile(const QByteArray &header, const Entry &entry, const QByteArray &image)
{
    // Reserved word and type are kept and the count becomes 1. The explicit length 2 keeps the
    // zero byte, which would otherwise end the literal.
    QByteArray single = header.left(4) + QByteArray("\x01\0", 2) + entry.directoryEntry;
    const char offset[4] = {6 + 16, 0, 0, 0};
    // The offset field is bytes 12 to 15 of the entry, so 18 to 21 of the new file. It becomes 22,
    // where the image now starts.
    single.replace(6 + 12, 4, QByteArray(offset, 4));
    return single + image;
}

class IconDirectoryReader final : public Reader {
public:
    IconDirectoryReader(const SourceFile &file, const char *format) : m_file(file), m_format(format) {}

    // Creates m_entry, so it must succeed before stream() is called.
    Probe probe() override
    {
        QByteArray header;
        const std::vector<Entry> entries = readDirectory(m_file, header);
        const Entry &entry = ChosenEntry(entries, m_file);
        if (IsPngEntry(m_file, entry)) {
            m_entry = png::OpenAt(m_file, entry.offset, entry.size);
        } else {
            const QByteArray image = BytesOf(m_file, entry);
            checkBitmapClaim(image);
            m_entry = DecodedByQt(singleEntryFile(header, entry, image), m_format);
        }
        return m_entry->probe();
    }

    void stream(BoxStream &out) override { m_entry->stream(out); }

private:
    // Held by reference: the file must outlive this reader.
    const SourceFile &m_file;
    const char *m_format;
    std::unique_ptr<Reader> m_entry;
};

bool isDirectory(ByteView head, std::uint8_t type)
{
    return head.has(0, 6) && head.u16(0) == 0u && head.u16(2) == type && head.u16(4) != 0u;
}

} // namespace

bool RecognisesIco(ByteView head) { return isDirectory(head, 1); }
bool RecognisesCur(ByteView head) { return isDirectory(head, 2); }

std::unique_ptr<Reader> OpenIco(const SourceFile &file) { return std::make_unique<IconDirectoryReader>(file, "ico"); }
std::unique_ptr<Reader> OpenCur(const SourceFile &file) { return std::make_unique<IconDirectoryReader>(file, "cur"); }

} // namespace velmora::photo::icon
