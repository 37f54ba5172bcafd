#include "box_picture.h"
#include "readers.h"
#include "tiff_file.h"
#include "tiff_samples.h"
#include "tiff_stream.h"

namespace velmora::detail {

// The page with the largest area, the last of equals, sampled in stored orientation and turned
// upright once the box picture is made.
LoadedPhoto ReadTiff(SourceFile &file, QSize box)
{
    TiffFile tiff(file);
    tiff.selectLargestPage();
    std::uint32_t width = 0, height = 0;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    CheckPictureSize(width, height);
    const QSize stored{int(width), int(height)};
    const Turn turn = OrientationTurn(orientation);
    const std::optional<TiffPixels> pixels = TiffPixels::For(tiff.get());
    BoxSampler sampler(stored, FitInStoredOrientation(stored, turn, box), pixels ? pixels->channels() : Channels::Rgba);
    if (pixels)
        StreamTiffPixels(tiff, *pixels, sampler);
    else
        StreamTiffRgba(tiff, sampler);
    return Finished(stored, turn, sampler.picture());
}

} // namespace velmora::detail
