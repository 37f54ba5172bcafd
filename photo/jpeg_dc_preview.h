// Internal to photo loading: a fast preview of a progressive JPEG.
//
// A progressive JPEG sends the DC coefficient of every 8 x 8 block first, and at 1/8 scale a
// block is exactly its DC coefficient: so the 1/8-scale image is known once the first scans are
// in, and the rest of a 100-megapixel file never needs decoding.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace velmora::detail {

// The 1/8-scale image of a progressive YCbCr or grayscale JPEG, in stored orientation, from
// its DC scans alone; nothing when the file is not such a JPEG or cannot be read this way (the
// caller then reads it the ordinary way, which also words any failure).
std::optional<QImage> ProgressiveDcPreview(const QString &fileName);

} // namespace velmora::detail
