// JPEG-compressed TIFF strips and tiles (Compression 7) decoded by libjpeg itself, at the
// smallest DCT scale (1/8, 1/4, 1/2 or 1) whose picture still covers the box, so a block costs
// its entropy decoding and little more. The tables shared by every block (JPEGTables) are read
// first, then the block's own stream. YCbCr pages are made RGB by libjpeg, whatever their
// subsampling; RGB and gray pages are taken as stored.
//   12000 x 8334 RGB in 128-row strips, box 152 x 105 -> scale 1/8, a 1500 x 1042 raster
// libjpeg's errors, and its warnings about damaged data, fail the load in libjpeg's words; a
// block whose data ends where its end marker would come is whole (a single scan read to its end).
#pragma once

#include "core/box_sampler.h"
#include "tiff/tiff_file.h"
#include "tiff/tiff_plan.h"

#include <tiffio.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::photo::tiff {

// For a block libtiff decoded after libjpeg said the data ended where the end marker would come
// (TiffFile::endSupplied(): libtiff's decoder says nothing more after its first warning), the
// block's own stream decoded again at 1/8 by libjpeg: raises its words where pixels are missing.
void CheckJpegBlock(const TiffFile &file, std::uint32_t number);

class JpegBlocks {
public:
    // The decoder for the current page, or nothing for a page left to libtiff (not 8-bit,
    // planar, CMYK, old-style JPEG).
    static std::optional<JpegBlocks> For(TIFF *tiff, const Grid &grid, QSize fit);

    Channels channels() const { return m_components == 3 ? Channels::Rgb : Channels::Gray; }
    std::uint32_t scale() const { return m_scale; }
    // The page at the chosen scale: what the sampler is given.
    QSize raster(const Grid &grid) const;

    // Decodes one block's stream into rows of ceil(columns / scale()) pixels, ceil(rows / scale())
    // of them, channels() bytes a pixel.
    void decode(const std::uint8_t *data, std::size_t bytes, std::uint32_t columns, std::uint32_t rows,
                std::vector<std::uint8_t> &out) const;

private:
    std::vector<std::uint8_t> m_tables;
    std::uint32_t m_scale = 1;
    int m_components = 3;
    bool m_ycbcr = false;
};

} // namespace velmora::photo::tiff
