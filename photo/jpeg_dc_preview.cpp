#include "jpeg_dc_preview.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace velmora::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void onMessage(j_common_ptr, int) {} // warnings about a damaged file: the ordinary read words them

bool dcComplete(const jpeg_decompress_struct &info)
{
    for (int c = 0; c < info.num_components; ++c) {
        if (info.coef_bits[c][0] < 0)
            return false;
    }
    return true;
}

// Only plain data and objects owned by the caller live here, so the jump out of libjpeg's
// error handler skips no destructor.
bool decodeDcScans(jpeg_decompress_struct &info, ErrorManager &errors, std::FILE *file, QImage &out)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const bool gray = info.jpeg_color_space == JCS_GRAYSCALE;
    if (!info.progressive_mode || !(gray || info.jpeg_color_space == JCS_YCbCr))
        return false;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.buffered_image = TRUE;
    info.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    info.do_fancy_upsampling = FALSE;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    out = QImage(int(info.output_width), int(info.output_height), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (out.isNull())
        return false;
    for (;;) {
        const int status = jpeg_consume_input(&info);
        if (status == JPEG_SUSPENDED)
            return false;
        if (status == JPEG_REACHED_EOI || (status == JPEG_SCAN_COMPLETED && dcComplete(info)))
            break;
    }
    if (!dcComplete(info))
        return false;
    jpeg_start_output(&info, info.input_scan_number);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_output(&info);
    return true;
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

std::optional<QImage> ProgressiveDcPreview(const QString &fileName)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(fileName).constData(), "rb"));
    if (!file)
        return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    jpeg_create_decompress(&info);
    QImage image;
    const bool decoded = decodeDcScans(info, errors, file.get(), image);
    jpeg_destroy_decompress(&info); // also after a failure: frees every pool
    if (!decoded)
        return std::nullopt;
    return image;
}

} // namespace velmora::detail
