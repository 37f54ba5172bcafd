#include "gif/gif.h"

#include "core/limits.h"
#include "core/qt_decoded.h"
#include "gif/gif_failures.h"

#include <QRect>

namespace velmora::photo::gif {

namespace {

// What the header and the first image descriptor claim, read before any pixel is decoded.
struct GifLayout {
    QSize screen;
    QRect first;
};

// Skips a chain of data sub-blocks, up to and including its empty terminator.
void skipSubBlocks(ByteReader &in)
{
    for (std::uint8_t size = in.u8(); size != 0; size = in.u8()) {
        if (in.remaining() < size)
            Fail(kBlockEnds);
        in.skip(size);
    }
}

void skipColourTable(ByteReader &in, std::uint8_t flags)
{
    const std::int64_t bytes = 3 * (std::int64_t(1) << ((flags & 0x07) + 1));
    if (!(flags & 0x80))
        return;
    if (in.remaining() < bytes)
        Fail(kColourTableEnds);
    in.skip(bytes);
}

QSize readScreen(ByteReader &in)
{
    std::uint8_t header[13]; // signature, version, logical screen descriptor
    const std::size_t got = in.readSome(header, sizeof header);
    const ByteView view(header, got);
    if (!view.startsWith("GIF87a") && !view.startsWith("GIF89a"))
        Fail(kNotGif);
    if (got != sizeof header)
        Fail(kHeaderEnds);
    skipColourTable(in, header[10]);
    return QSize(int(Le16(header + 6)), int(Le16(header + 8)));
}

// Extensions before the first image: a label, then sub-blocks. Gives the block that follows.
int skipExtensions(ByteReader &in)
{
    int block = in.get();
    for (; block == 0x21; block = in.get()) {
        if (in.get() < 0)
            Fail(kExtensionEnds);
        skipSubBlocks(in);
    }
    return block;
}

// The logical screen and the first image's rectangle; the first image's data is walked to its end,
// so that a file cut short fails here rather than showing what a decoder padded.
GifLayout readLayout(const SourceFile &file)
{
    ByteReader in(file, 0, -1, kBlockEnds);
    const QSize screen = readScreen(in);
    if (skipExtensions(in) != 0x2C)
        Fail(kNoImage);
    std::uint8_t d[9];
    if (in.readSome(d, 9) != 9)
        Fail(kDescriptorEnds);
    const QRect first(int(Le16(d)), int(Le16(d + 2)), int(Le16(d + 4)), int(Le16(d + 6)));
    skipColourTable(in, d[8]);
    if (in.get() < 0) // the LZW code size
        Fail(kImageEnds);
    skipSubBlocks(in);
    return GifLayout{screen, first};
}

// The first image's own rectangle, not the logical screen that Qt decodes onto. That rectangle
// must lie on the screen: a first image elsewhere is a damaged file, not a picture to allocate.
class GifReader final : public Reader {
public:
    explicit GifReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        m_layout = readLayout(m_file);
        if (m_layout.first.isEmpty())
            Fail(kEmptyImage);
        if (!QRect(QPoint(0, 0), m_layout.screen).contains(m_layout.first))
            Fail(kOutsideScreen);
        limits::CheckPictureSize(m_layout.screen.width(), m_layout.screen.height());
        return Probe{m_layout.first.size()};
    }

    void stream(BoxStream &out) override
    {
        QImageReader reader(&m_file.device(), "gif");
        UseOnly(reader);
        const QImage screen = reader.read(); // the first frame only
        if (screen.isNull())
            FailWith(reader.errorString().toStdString());
        const QImage own = screen.size() == m_layout.first.size() ? screen : screen.copy(m_layout.first);
        out.setPicture(FittedCopy(own, out.fit()));
    }

private:
    const SourceFile &m_file;
    GifLayout m_layout;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<GifReader>(file); }

} // namespace velmora::photo::gif
