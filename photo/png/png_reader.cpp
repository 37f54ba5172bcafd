#include "png/png.h"

#include "core/cpus.h"
#include "png/png_chunks.h"
#include "png/png_failures.h"
#include "png/png_idat.h"
#include "png/png_inflated.h"
#include "png/png_rows.h"
#include "png/png_unfilter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::photo::png {

namespace {

// Pictures of at least this many filtered bytes are inflated on a second thread; below it a
// thread costs more than it saves.
constexpr std::uint64_t kInflateAheadBytes = 4 << 20;

// Inflating on a second thread pays for a large picture, where a second processor can run it.
bool inflatesAhead(std::uint64_t total) { return total >= kInflateAheadBytes && AvailableCpus() >= 2; }

// Where each Adam7 pass starts and how far apart its pixels are.
constexpr std::uint32_t kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kStepY[7] = {8, 8, 8, 4, 4, 2, 2};

std::uint32_t passSpan(std::uint32_t size, std::uint32_t start, std::uint32_t step)
{
    return size > start ? (size - start + step - 1) / step : 0;
}

// Rows of Paeth's filter are taken a few ahead and undone together where their lines are at
// most this long (a few of them are held at once).
constexpr std::size_t kMostPaethAheadBytes = 256 << 10;

// The rows of a picture or of one pass, each unfiltered against the one before it, in a ring of
// lines: the row last handed out (the next one's above), then those taken ahead of it.
class RowDecoder {
public:
    RowDecoder(const Header &header, InflatedBytes &bytes) : m_header(header), m_bytes(bytes)
    {
        const std::size_t line = std::size_t(header.rowBytes(header.width)) + 1;
        const bool ahead = header.filterStep() >= 3 && line <= kMostPaethAheadBytes;
        m_lines.assign(ahead ? kPaethRows + 1 : 2, std::vector<std::uint8_t>(line));
    }
    // Starts a picture or pass of `rows` rows `width` pixels wide: the first row has nothing above it.
    void start(std::uint32_t width, std::uint32_t rows)
    {
        m_rowBytes = std::size_t(m_header.rowBytes(width));
        m_rowsLeft = rows;
        std::fill(line(0).begin(), line(0).end(), std::uint8_t(0));
        m_aboveZero = true;
    }
    // The next row's samples; `y` names the row in a failure.
    const std::uint8_t *next(std::uint32_t y)
    {
        if (m_ready == 0) {
            if (m_taken == 0)
                take();
            undoFilters(y);
        }
        m_at = (m_at + 1) % m_lines.size();
        --m_taken, --m_ready;
        return line(0).data() + 1;
    }

private:
    // Line `i` of the ring: 0 the row above, 1 on those taken ahead.
    std::vector<std::uint8_t> &line(std::size_t i) { return m_lines[(m_at + i) % m_lines.size()]; }

    void take()
    {
        if (!m_bytes.take(line(m_taken + 1).data(), m_rowBytes + 1))
            Fail(kNotEnoughData);
        ++m_taken, --m_rowsLeft;
    }

    // Makes the first row taken ready (row `y`), and with it the rows of Paeth's filter after it.
    void undoFilters(std::uint32_t y)
    {
        std::uint8_t *row = line(1).data();
        const std::uint8_t filter = row[0];
        m_ready = 1;
        // Zeros under zeros stay zeros whatever the filter (none and sub need nothing above):
        // a blank canvas, or a gigapixel of them inflated from a few megabytes, is not unfiltered.
        if (filter <= 4 && (filter <= 1 || m_aboveZero) && AllZero(row + 1, m_rowBytes)) {
            m_aboveZero = true;
            return;
        }
        m_aboveZero = false;
        if (filter == 4 && m_lines.size() > 2) {
            while (m_taken < kPaethRows && m_rowsLeft > 0 && line(m_taken)[0] == 4)
                take();
            std::uint8_t *rows[kPaethRows];
            for (std::size_t j = 0; j < m_taken && line(j + 1)[0] == 4; ++j)
                rows[j] = line(j + 1).data() + 1, m_ready = j + 1;
            UnfilterPaethRows(rows, m_ready, line(0).data() + 1, m_rowBytes, m_header.filterStep());
            return;
        }
        if (!Unfilter(filter, row + 1, line(0).data() + 1, m_rowBytes, m_header.filterStep()))
            Fail(kBadFilter, {std::to_string(filter), std::to_string(y)});
    }

    const Header &m_header;
    InflatedBytes &m_bytes;
    std::vector<std::vector<std::uint8_t>> m_lines;
    std::size_t m_at = 0;       // the ring's row above
    std::size_t m_taken = 0;    // rows taken ahead of it
    std::size_t m_ready = 0;    // of them, those unfiltered
    std::uint32_t m_rowsLeft = 0; // of the picture or pass, not yet taken
    std::size_t m_rowBytes = 0;
    bool m_aboveZero = true; // the row above is all zero bytes
};

// The passes to read: all of them for line art and palette pictures, whose thin lines and
// few colours a grid of every other pixel would miss; otherwise the fewest whose grid is at
// least four times the box each way (GridFor).
Adam7Grid passesFor(const Header &h, QSize fit)
{
    const QSize size(int(h.width), int(h.height));
    if (h.depth == 1 || h.colourType == 3)
        return Adam7Grid{6, 1, 1, size};
    return GridFor(size, fit);
}

class PngReader final : public Reader {
public:
    PngReader(const SourceFile &file, std::int64_t offset, std::int64_t length)
        : m_file(file), m_in(file, offset, length, kEndsEarly)
    {
    }

    Probe probe() override
    {
        m_header = ReadHeader(m_in);
        return Probe{QSize(int(m_header.width), int(m_header.height)), m_header.turn};
    }

    void stream(BoxStream &out) override
    {
        out.setColour(m_header.colour);
        m_firstIdat = m_in.position();
        IdatStream idat(m_in, m_header.firstIdatLength);
        if (m_header.interlaced)
            streamPasses(idat, out);
        else
            streamRows(idat, out);
    }

private:
    // Every row, into the sampler; a box 0 pixels high still has the first row checked.
    void streamRows(IdatStream &idat, BoxStream &out)
    {
        const Header &h = m_header;
        RowPixels pixels(h, h.width);
        BoxSampler &sampler = out.sampler(QSize(int(h.width), int(h.height)), pixels.channels());
        const std::uint32_t rows = out.fit().isEmpty() ? 1 : h.height;
        const std::uint64_t total = std::uint64_t(rows) * (h.rowBytes(h.width) + 1);
        const bool ahead = inflatesAhead(total);
        InflatedBytes bytes(idat, total, ahead, tailFor(total, total, ahead));
        if (ahead)
            out.prepareColour(); // while the first block inflates
        RowDecoder decoder(h, bytes);
        decoder.start(h.width, rows);
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t *row = decoder.next(y);
            if (sampler.wantsRow(y))
                pixels.addRow(sampler, y, row);
            out.advance(y + 1, rows);
        }
        bytes.finish();
    }

    // The passes the box needs, each pixel into the grid of those passes.
    void streamPasses(IdatStream &idat, BoxStream &out)
    {
        const Header &h = m_header;
        const Adam7Grid grid = passesFor(h, out.fit());
        RowPixels pixels(h, h.width);
        BoxSampler &sampler = out.sampler(grid.size, pixels.channels());
        const bool firstRowOnly = out.fit().isEmpty();
        std::uint64_t total = 0, rowsTotal = 0, whole = 0;
        for (int pass = 0; pass < 7; ++pass) {
            const std::uint32_t columns = passSpan(h.width, kStartX[pass], kStepX[pass]);
            const std::uint32_t rows = columns == 0 ? 0 : passSpan(h.height, kStartY[pass], kStepY[pass]);
            whole += std::uint64_t(rows) * (h.rowBytes(columns) + 1);
            if (pass <= grid.lastPass)
                total = whole, rowsTotal += rows;
        }
        if (firstRowOnly)
            total = h.rowBytes(passSpan(h.width, 0, 8)) + 1, rowsTotal = 1;
        const bool ahead = inflatesAhead(total);
        InflatedBytes bytes(idat, total, ahead, tailFor(total, whole, ahead));
        RowDecoder decoder(h, bytes);
        std::uint64_t done = 0;
        for (int pass = 0; pass <= grid.lastPass && done < rowsTotal; ++pass) {
            const std::uint32_t columns = passSpan(h.width, kStartX[pass], kStepX[pass]);
            const std::uint32_t rows = columns == 0 ? 0 : passSpan(h.height, kStartY[pass], kStepY[pass]);
            decoder.start(columns, std::uint32_t(std::min<std::uint64_t>(rows, rowsTotal - done)));
            for (std::uint32_t r = 0; r < rows && done < rowsTotal; ++r, ++done) {
                const std::uint32_t y = kStartY[pass] + r * kStepY[pass];
                const std::uint8_t *row = pixels.pixels(decoder.next(y), columns);
                sampler.addRowStrided(y / grid.stepY, kStartX[pass] / grid.stepX, kStepX[pass] / grid.stepX, columns, row);
                out.advance(std::int64_t(done + 1), std::int64_t(rowsTotal));
            }
        }
        bytes.finish();
    }

    std::unique_ptr<StreamTail> tailFor(std::uint64_t total, std::uint64_t whole, bool ahead) const
    {
        return ahead ? StreamTail::Start(m_file, m_in.end(), m_firstIdat, m_header.firstIdatLength, total, whole) : nullptr;
    }

    const SourceFile &m_file;
    ByteReader m_in;
    Header m_header;
    std::int64_t m_firstIdat = 0;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith(std::string_view("\x89PNG\r\n\x1a\n", 8)); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return OpenAt(file, 0, file.size()); }

std::unique_ptr<Reader> OpenAt(const SourceFile &file, std::int64_t offset, std::int64_t length)
{
    return std::make_unique<PngReader>(file, offset, length);
}

} // namespace velmora::photo::png
