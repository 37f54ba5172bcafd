/*
 * Fits the bitmap header and pixel code to the Reader interface. probe() parses the header and
 * keeps it; stream() takes the sampler's size, its channels and the choice of decoder from that
 * kept header, so probe() has to run first.
 */
#include "bmp/bmp.h"

#include "bmp/bmp_header.h"
#include "bmp/bmp_pixels.h"

namespace velmora::photo::bmp {

namespace {

class BmpReader final : public Reader {
public:
    explicit BmpReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        m_header = ReadHeader(m_file);
        return Probe{QSize(int(m_header.width), int(m_header.height))};
    }

    void stream(BoxStream &out) override
    {
        BoxSampler &sampler = out.sampler(QSize(int(m_header.width), int(m_header.height)),
                                          m_header.hasAlpha() ? Channels::Rgba : Channels::Rgb);
        if (m_header.runLengths())
            ReadRunLengths(m_file, m_header, sampler, out);
        else
            ReadRows(m_file, m_header, sampler, out);
    }

private:
    // A reference, so the SourceFile must outlive the reader.
    const SourceFile &m_file;
    Header m_header;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("BM"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<BmpReader>(file); }

} // namespace velmora::photo::bmp
