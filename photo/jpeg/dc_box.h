// The box picture of a progressive JPEG, built from the DC value of
// each 8 x 8 block, with no image-sized buffer.
//
// At 1/8 scale a block is one pixel of the value its DC coefficient gives. Each block adds its
// value to the box pixels its area covers, per component, weighed by the part of each it covers
// (as averaging its 64 pixels would), so a chroma block of a 4:2:0 file (16 x 16 pixels) and a
// luma block (8 x 8) land where they belong; the colours are converted once the scans are in.
// Memory: the box per component, and tables of block columns and rows.
//   a 12000 x 9000 4:2:0 photo fitted to 152 x 114: each box pixel sums about 79 x 79 / 64 luma
//   blocks and a quarter as many of each chroma block.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::photo::jpeg {

enum class JpegColours { Gray, YCbCr, Rgb, Cmyk, Ycck };

struct JpegComponent {
    int id = 0;
    int h = 1; // sampling factors, 1..4
    int v = 1;
    int quantTable = 0;
};

struct JpegFrame {
    QSize size;
    std::vector<JpegComponent> components; // 1, 3 or 4
    JpegColours colours = JpegColours::YCbCr;
    bool inverted = false;   // CMYK or YCCK storing 255 - ink (Adobe's)
    bool sequential = false; // a baseline frame: each block's AC coefficients follow its DC
    bool arithmetic = false; // arithmetic coding (progressive only), else Huffman
    int maxH() const;
    int maxV() const;
    // Blocks of component c across and down (without the padding of interleaved scans).
    std::uint32_t blockColumns(std::size_t c) const;
    std::uint32_t blockRows(std::size_t c) const;
};

class JpegDcBox {
public:
    // `fit` no larger than the frame's 1/8 size.
    JpegDcBox(const JpegFrame &frame, QSize fit);
    // The block of component c at (column, row) has `value`; padding blocks are ignored.
    void add(std::size_t c, std::uint32_t column, std::uint32_t row, int value);
    // The fitted picture: Grayscale8 for one component, else RGB888; for CMYK and YCCK see inks().
    QImage picture() const;
    // The fitted picture's ink amounts (0 none, 255 full), 4 bytes a pixel, of a CMYK or YCCK frame.
    std::vector<std::uint8_t> inks() const;

    // The cells [first, first + count) a block row or column covers, their weights from `weights`
    // on in the plane's table.
    struct Span {
        std::uint32_t first = 0, count = 0;
        std::size_t weights = 0;
    };

private:
    struct Plane {
        std::uint32_t columns = 0, rows = 0;
        std::vector<Span> columnSpans, rowSpans;
        std::vector<std::uint64_t> weights;
        std::vector<std::uint64_t> sums;   // value x area covered
        std::vector<std::uint64_t> totals; // area covered
    };
    double average(const Plane &plane, std::size_t cell) const;
    void colourAt(std::size_t cell, double out[4]) const;

    JpegFrame m_frame;
    QSize m_fit;
    std::vector<Plane> m_planes;
};

} // namespace velmora::photo::jpeg
