/*
 * Chooses one image of an icon file by its claimed width and prepares it for decoding. ChosenEntry
 * runs first, because it checks the range that BytesOf then trusts for its allocation. Bytes
 * handed to DecodedByQt stay in the reader until probe() decodes them and keeps the image, which
 * stream() scales, so probe() has to come before stream().
 */
#include "icon/icon_entry.h"

#include "core/qt_decoded.h"
#include "icon/icon_failures.h"

#include <QBuffer>

#include <cstdlib>
#include <cstring>

namespace velmora::photo::icon {

namespace {

// The system's icon size, which decides among the images of an icon or cursor file.
constexpr int kIconWidth = 32;

class QtEntryReader final : public Reader {
public:
    QtEntryReader(QByteArray single, const char *format) : m_single(std::move(single)), m_format(format) {}

    Probe probe() override
    {
        QBuffer buffer(&m_single);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, m_format);
        UseOnly(reader);
        m_image = reader.read();
        if (m_image.isNull())
            Fail(kUnreadableEntry);
        return Probe{m_image.size()};
    }

    void stream(BoxStream &out) override { out.setPicture(FittedCopy(m_image, out.fit())); }

private:
    QByteArray m_single;
    const char *m_format;
    QImage m_image;
};

} // namespace

const Entry &ChosenEntry(const std::vector<Entry> &entries, const SourceFile &file)
{
    if (entries.empty())
        Fail(kNoImage);
    const Entry *best = &entries.front();
    for (const Entry &entry : entries) {
        // Strictly less, so the earlier entry wins a tie: 16 and 48 are both 16 away from 32.
        if (std::abs(entry.width - kIconWidth) < std::abs(best->width - kIconWidth))
            best = &entry;
    }
    // Offset is tested before the subtraction, which therefore cannot go negative, and no sum of
    // offset and size can overflow.
    if (best->size <= 0 || best->offset < 0 || best->offset > file.size() || best->size > file.size() - best->offset)
        Fail(kPastEnd);
    // Refers into the caller's vector, which must stay alive and unchanged.
    return *best;
}

bool IsPngEntry(const SourceFile &file, const Entry &entry)
{
    char signature[8];
    return entry.size >= 8 && file.readAt(entry.offset, signature, 8) == 8
           && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

QByteArray BytesOf(const SourceFile &file, const Entry &entry)
{
    QByteArray bytes(qsizetype(entry.size), Qt::Uninitialized);
    if (file.readAt(entry.offset, bytes.data(), entry.size) != entry.size)
        Fail(kPastEnd);
    return bytes;
}

std::unique_ptr<Reader> DecodedByQt(QByteArray single, const char *format)
{
    return std::make_unique<QtEntryReader>(std::move(single), format);
}

} // namespace velmora::photo::icon
