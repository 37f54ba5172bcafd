// The reader contract: what a format's code writes, and what the driver (core/driver.h) does
// for every format so that no reader repeats or forgets it.
//
// A reader is made for one file, or one window of a file (an icon's entry), and works in two
// phases:
//   probe()   reads the header only: the pixel size as stored, the turn that shows it upright,
//             which page, frame or entry the size rule picks. It sizes nothing from the file.
//   stream()  hands the box the rows, strips, tiles or scans it wants, through BoxStream:
//             `out.sampler(raster, channels)` once, then rows into it; `out.advance(done, total)`
//             between rows, strips or scans.
// The driver, between and around the two: the size bound on the probed size (core/limits.h),
// the fit, the sampler, the turn upright, the finished LoadedPhoto, progress to the caller and
// a stop on request (ELoadStopped out of advance()), and failure wrapping (a library's length or
// allocation failure becomes the load's failure). Failures are thrown with Fail() and the
// format's named texts (core/failure.h), or FailWith() for a library's own words.
//
// When a load fails: when pixels the box needs are missing or cannot be decoded (data cut short,
// corrupt compressed data, a broken chunk, strip or scan the picture needs), in the library's
// words where they are clear. A warning after which the library has the whole picture (stray bytes
// between JPEG segments, a tag libtiff could not read, a bad CRC in an ancillary PNG chunk) is not
// a failure: a photo every common reader opens intact opens here. A picture whose box is 0 pixels
// high still has its data checked to the end of its first row, so damage fails whatever the shape.
//
// A format is one folder: its reader (these two functions), its <format>_failures.h, and one
// row of the table in format_table.cpp (its extensions and how its contents are recognised).
//
// Worked example, a reader of a made-up format "RAW8": an 8-byte header "RAW8", a 16-bit
// width and height (little-endian), then 8-bit gray rows:
//
//   class Raw8Reader final : public Reader {
//   public:
//       explicit Raw8Reader(const SourceFile &file) : m_in(file, 0, -1, raw8::kCutShort) {}
//       Probe probe() override
//       {
//           std::uint8_t magic[4];
//           m_in.read(magic, 4);
//           if (std::memcmp(magic, "RAW8", 4) != 0)
//               Fail(raw8::kNotRaw8);
//           m_width = m_in.le16();
//           m_height = m_in.le16();
//           return Probe{QSize(int(m_width), int(m_height))};  // checked by the driver
//       }
//       void stream(BoxStream &out) override
//       {
//           BoxSampler &sampler = out.sampler(QSize(int(m_width), int(m_height)), Channels::Gray);
//           std::vector<std::uint8_t> row(m_width);
//           for (std::uint32_t y = sampler.nextWantedRow(0); y < m_height; y = sampler.nextWantedRow(y + 1)) {
//               m_in.seek(8 + std::int64_t(y) * m_width);         // rows the box skips are never read
//               m_in.read(row.data(), row.size());
//               sampler.addRow(y, row.data());
//               out.advance(y + 1, m_height);
//           }
//       }
//   private:
//       ByteReader m_in;
//       std::uint32_t m_width = 0, m_height = 0;
//   };
//   table row:  {"RAW8", {"raw8"}, [](ByteView head) { return head.has(0, 4) && !std::memcmp(head.at(0), "RAW8", 4); },
//                MakeReader<Raw8Reader>}
#pragma once

#include "core/box_fit.h"
#include "core/box_sampler.h"
#include "core/byte_reader.h"
#include "core/colour.h"
#include "core/failure.h"
#include "core/source_file.h"

#include <QImage>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::photo {

// What the header says: the size rule's raster as stored, and how to show it upright.
struct Probe {
    QSize stored;
    Turn turn = kUpright;
};

// The driver's side of stream(): the box to fill, and the caller's progress and stop.
class BoxStream {
public:
    BoxStream(QSize fit, LoadControl *control) : m_fit(fit), m_control(control) {}

    // The box picture's size in stored orientation; empty when a side fits to 0 pixels.
    QSize fit() const { return m_fit; }

    // Starts the box picture from a raster of `raster` pixels: the stored size, or a smaller
    // one the reader decodes instead (a scaled JPEG, an Adam7 pass grid). Once per load.
    // RowCost::Skippable where a row the box does not want is a row of the file not read.
    BoxSampler &sampler(QSize raster, Channels channels, RowCost cost = RowCost::DecodedAnyway);
    // How the file says its colours are meant (an embedded profile, PNG's gAMA/cHRM/sRGB): the
    // box picture is converted to sRGB from it. Before or after sampler(), once.
    void setColour(ColourTags tags) { m_colour = std::move(tags); }
    // Builds the sampler's colour conversion now, for a reader whose loading thread would
    // otherwise wait (on a second thread's inflating). After sampler() and setColour().
    void prepareColour();
    // For a reader that makes the fitted picture itself (the JPEG DC walk).
    void setPicture(QImage fitted);

    // `done` of `total` units read (rows, scans or bytes). Reports progress now and then, and
    // raises ELoadStopped when the caller asked to stop.
    void advance(std::int64_t done, std::int64_t total);

    // The picture made, the sampler's or the one set, in sRGB.
    QImage picture() const;

private:
    QSize m_fit;
    LoadControl *m_control;
    std::optional<BoxSampler> m_sampler;
    QImage m_picture;
    ColourTags m_colour;
    std::optional<SrgbConversion> m_conversion;
    std::chrono::steady_clock::time_point m_lastReport{};
};

class Reader {
public:
    virtual ~Reader() = default;
    virtual Probe probe() = 0;
    virtual void stream(BoxStream &out) = 0;
};

// The table's reader maker for a reader class constructed from the file.
template <class R>
std::unique_ptr<Reader> MakeReader(const SourceFile &file)
{
    return std::make_unique<R>(file);
}

} // namespace velmora::photo
