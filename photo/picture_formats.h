// Internal to photo loading: the one table of picture formats and their extensions.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QRect>
#include <QString>

#include <optional>

namespace velmora::picture_formats {

inline const QByteArray kTiff = QByteArrayLiteral("tiff");
inline const QByteArray kGif = QByteArrayLiteral("gif");

// The Qt reader for a file name's extension (without the dot, any case), if the loader knows it.
std::optional<QByteArray> FormatForExtension(const QString &suffix);

// The reader that recognises the file's contents, trying the formats from GIF back to bitmap.
std::optional<QByteArray> RecogniseByContents(const QString &fileName);

// Icon, cursor and Apple icon files hold several images, one of which is shown.
bool IsIconFormat(const QByteArray &format);

// Where the first image of a GIF stands on its logical screen, from its image descriptor.
std::optional<QRect> FirstGifImageRect(QIODevice &gif);

} // namespace velmora::picture_formats
