#include "box_picture.h"
#include "png_stream.h"
#include "readers.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <cstring>

namespace velmora::detail {

namespace {

// The system's icon size, which decides among the images of an icon or cursor file.
constexpr int kIconWidth = 32;

// One image of an icon file: the width its directory claims and where its bytes are.
struct Entry {
    int width;
    qint64 offset;
    qint64 size;
    QByteArray directoryEntry; // an ICO entry as stored, or an ICNS element's type
};

[[noreturn]] void damaged(const char *why) { throw EInvalidGraphic(std::string("Damaged icon file: ") + why); }

quint32 littleEndian(const QByteArray &bytes, qsizetype at, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at + 2])) << 8
           | quint32(quint8(bytes[at + 3]));
}

QByteArray bytes32(quint32 value, bool big)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[big ? 3 - i : i] = char(value >> (8 * i) & 0xFF);
    return bytes;
}

// The entry whose claimed width is nearest the icon size, the first of equals. Only the chosen
// entry is read: when it is damaged or lies past the end of the file, the load fails with it.
const Entry &chosen(const std::vector<Entry> &entries, const SourceFile &file)
{
    if (entries.empty())
        damaged("it holds no image");
    const Entry *best = &entries.front();
    for (const Entry &entry : entries) {
        if (std::abs(entry.width - kIconWidth) < std::abs(best->width - kIconWidth))
            best = &entry;
    }
    if (best->size <= 0 || best->offset < 0 || best->offset > file.size() || best->size > file.size() - best->offset)
        damaged("its image lies past the end of the file");
    return *best;
}

bool isPngAt(const SourceFile &file, const Entry &entry)
{
    char signature[8];
    return entry.size >= 8 && file.readAt(entry.offset, signature, 8) == 8
           && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// An image Qt decodes from memory: the chosen entry alone, in a file of its own.
LoadedPhoto decodedByQt(const QByteArray &single, const QByteArray &format, QSize box)
{
    QBuffer buffer;
    buffer.setData(single);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        damaged("its chosen image cannot be read");
    return Finished(image.size(), QImageIOHandler::TransformationNone,
                    image.scaled(FitIntoBox(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray bytesOf(const SourceFile &file, const Entry &entry)
{
    QByteArray bytes(qsizetype(entry.size), Qt::Uninitialized);
    if (file.readAt(entry.offset, bytes.data(), entry.size) != entry.size)
        damaged("its image lies past the end of the file");
    return bytes;
}

// ICO and CUR: a directory of 16-byte entries; a width byte of 0 means 256.
LoadedPhoto readIconDirectory(SourceFile &file, const QByteArray &format, QSize box)
{
    const QByteArray header = file.head(6);
    if (header.size() < 6 || littleEndian(header, 0, 2) != 0)
        throw EInvalidGraphic("Not an icon file");
    const quint32 count = littleEndian(header, 4, 2);
    QByteArray directory(qsizetype(16 * count), Qt::Uninitialized);
    if (file.readAt(6, directory.data(), directory.size()) != directory.size())
        damaged("its directory is cut short");
    std::vector<Entry> entries;
    for (qsizetype at = 0; at < directory.size(); at += 16) {
        const int width = quint8(directory[at]) == 0 ? 256 : quint8(directory[at]);
        entries.push_back(Entry{width, qint64(littleEndian(directory, at + 12, 4)), qint64(littleEndian(directory, at + 8, 4)),
                                directory.mid(at, 16)});
    }
    const Entry &entry = chosen(entries, file);
    if (isPngAt(file, entry))
        return ReadPngAt(file, entry.offset, entry.size, box);
    const QByteArray image = bytesOf(file, entry);
    if (image.size() >= 12 && littleEndian(image, 0, 4) >= 40) // a bitmap header: its own size, checked
        CheckPictureSize(qint32(littleEndian(image, 4, 4)), std::abs(qint64(qint32(littleEndian(image, 8, 4)))) / 2);
    QByteArray single = header.left(4) + QByteArray("\x01\0", 2) + entry.directoryEntry;
    single.replace(6 + 12, 4, bytes32(6 + 16, false)); // the image now follows the one entry
    return decodedByQt(single + image, format, box);
}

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

} // namespace

LoadedPhoto ReadIco(SourceFile &file, QSize box) { return readIconDirectory(file, "ico", box); }
LoadedPhoto ReadCur(SourceFile &file, QSize box) { return readIconDirectory(file, "cur", box); }

// ICNS: elements of a type and a length; the type gives the size. PNG payloads stream through
// the PNG reader; the others (RLE, JPEG 2000) go to Qt's reader as a one-element file.
LoadedPhoto ReadIcns(SourceFile &file, QSize box)
{
    const QByteArray header = file.head(8);
    if (header.size() < 8 || !header.startsWith("icns"))
        throw EInvalidGraphic("Not an ICNS file");
    const qint64 end = std::min<qint64>(file.size(), bigEndian32(header, 4));
    std::vector<Entry> entries;
    for (qint64 at = 8; at + 8 <= end;) {
        QByteArray element(8, Qt::Uninitialized);
        file.readAt(at, element.data(), 8);
        const qint64 length = bigEndian32(element, 4);
        if (length < 8)
            break; // the element chain is broken here: what follows is not an element
        if (const int width = icnsWidth(element.left(4)); width > 0)
            entries.push_back(Entry{width, at + 8, length - 8, element.left(4)});
        at += length;
    }
    const Entry &entry = chosen(entries, file);
    if (isPngAt(file, entry))
        return ReadPngAt(file, entry.offset, entry.size, box);
    const QByteArray payload = bytesOf(file, entry);
    const QByteArray single = "icns" + bytes32(quint32(16 + payload.size()), true) + entry.directoryEntry
                              + bytes32(quint32(8 + payload.size()), true) + payload;
    return decodedByQt(single, "icns", box);
}

} // namespace velmora::detail
