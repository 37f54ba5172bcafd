// Internal to photo loading: one reader per format of the table in picture_formats.cpp.
//
// Each takes the opened file and the box, and returns the upright pixel size (the size rule of its
// format) with the box picture, or raises EInvalidGraphic with the reader's own words. Each checks
// every claimed size with CheckPictureSize before it sizes anything, and streams into a BoxSampler.
#pragma once

#include "photo_loading.h"
#include "source_file.h"

namespace velmora::detail {

LoadedPhoto ReadBmp(SourceFile &file, QSize box);
LoadedPhoto ReadXpm(SourceFile &file, QSize box);
LoadedPhoto ReadPng(SourceFile &file, QSize box);
LoadedPhoto ReadPnm(SourceFile &file, QSize box);
LoadedPhoto ReadIco(SourceFile &file, QSize box);
LoadedPhoto ReadIcns(SourceFile &file, QSize box);
LoadedPhoto ReadCur(SourceFile &file, QSize box);
LoadedPhoto ReadJpeg(SourceFile &file, QSize box);
LoadedPhoto ReadTiff(SourceFile &file, QSize box);
LoadedPhoto ReadGif(SourceFile &file, QSize box);

// Qt's reader of `format` alone (no guessing from the contents), decoded whole under the
// allocation limit and fitted: for the small formats that have no streamed reader of their own.
LoadedPhoto ReadWithQt(SourceFile &file, const QByteArray &format, QSize box);

} // namespace velmora::detail
