#include "toolkit/TJPEGImage.h"

#include "toolkit/EJPEG.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

// libjpeg is C: a fatal error must not unwind its frames as a C++ exception. The error manager
// jumps back to the function that called the codec, which cleans up and returns the codec's
// message code; only then does C++ code throw. The functions between setjmp and the codec hold
// nothing with a destructor.

namespace {

constexpr int kPaletteColours = 236;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void JumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (damaged or missing entropy-coded data) and trace messages are not errors.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InstallErrorManager(jpeg_decompress_struct& cinfo, ErrorManager& err)
{
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JumpBack;
    err.pub.emit_message = IgnoreMessage;
    err.pub.output_message = IgnoreOutput;
}

// Runs `work` on a decompressor over `bytes` whose header has been read. Returns 0, or the message
// code of a fatal error, on which `work` is left by the jump: it holds nothing with a destructor.
template <class Work>
int WithHeaderRead(const QByteArray& bytes, Work work)
{
    jpeg_decompress_struct cinfo {};
    ErrorManager err;
    InstallErrorManager(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return err.pub.msg_code;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    work(cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

struct Header {
    int width;
    int height;
};

// Returns 0, or the message code of the fatal error.
int ReadHeader(const QByteArray& bytes, Header* header)
{
    return WithHeaderRead(bytes, [header](jpeg_decompress_struct& cinfo) {
        header->width = static_cast<int>(cinfo.image_width);
        header->height = static_cast<int>(cinfo.image_height);
    });
}

struct Target {
    unsigned char* pixels;  // first row
    qsizetype stride;       // bytes per row
    int width;              // pixels per row
    int height;             // rows
    int bytesPerPixel;      // 3 (RGB), or 1 with `palette`
    QRgb palette[256];      // filled when quantising
    int colours;
};

// Decodes the whole stream, row by row from the top, into the target. Returns 0, or the message
// code of the fatal error; the rows decoded before it stay in the target.
int DecodeInto(const QByteArray& bytes, Target* target)
{
    return WithHeaderRead(bytes, [target](jpeg_decompress_struct& cinfo) {
        cinfo.out_color_space = JCS_RGB;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.do_fancy_upsampling = TRUE;
        cinfo.do_block_smoothing = TRUE;
        if (target->bytesPerPixel == 1) {
            cinfo.quantize_colors = TRUE;
            cinfo.desired_number_of_colors = kPaletteColours;
        }
        jpeg_start_decompress(&cinfo);

        if (cinfo.quantize_colors) {
            target->colours = cinfo.actual_number_of_colors;
            for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
                target->palette[i] = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
        }

        // The codec's own row buffer, freed with the decompressor; the bitmap takes what fits of it.
        const JDIMENSION rowBytes = cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components);
        JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, rowBytes, 1);
        const size_t copyBytes = std::min<size_t>(rowBytes, static_cast<size_t>(target->width) * target->bytesPerPixel);
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = static_cast<int>(cinfo.output_scanline);
            if (jpeg_read_scanlines(&cinfo, row, 1) != 1)
                break;
            if (y < target->height)
                std::memcpy(target->pixels + y * target->stride, row[0], copyBytes);
        }
        jpeg_finish_decompress(&cinfo);
    });
}

// The image in another format, converted in bands small enough for Qt to convert each on the
// calling thread (Qt hands the conversion of 2^17 pixels or more to its thread pool).
QImage Converted(const QImage& image, QImage::Format format)
{
    QImage result(image.size(), format);
    if (result.isNull())
        throw EJPEG(JERR_OUT_OF_MEMORY);
    const int rows = std::max(1, 0xFFFF / std::max(1, image.width()));
    for (int y = 0; y < image.height(); y += rows) {
        const int band = std::min(rows, image.height() - y);
        QImage part(image.constScanLine(y), image.width(), band, image.bytesPerLine(), image.format());
        if (image.format() == QImage::Format_Indexed8)
            part.setColorTable(image.colorTable());
        const QImage converted = part.convertToFormat(format);
        if (converted.isNull())
            throw EJPEG(JERR_OUT_OF_MEMORY);
        const size_t rowBytes = std::min<size_t>(converted.bytesPerLine(), result.bytesPerLine());
        for (int r = 0; r < band; ++r)
            std::memcpy(result.scanLine(y + r), converted.constScanLine(r), rowBytes);
    }
    return result;
}

} // namespace

TJPEGImage::TJPEGImage(int displayDepth) : displayDepth_(displayDepth) {}

std::unique_ptr<TGraphic> TJPEGImage::Create()
{
    return std::make_unique<TJPEGImage>();
}

int TJPEGImage::ScreenDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

void TJPEGImage::LoadFromBytes(const QByteArray& bytes)
{
    Header header {};
    if (const int code = ReadHeader(bytes, &header))
        throw EJPEG(code);
    bytes_ = bytes;
    width_ = header.width;
    height_ = header.height;
    bitmap_.reset();
    shown_ = QImage();
}

void TJPEGImage::Decode()
{
    const bool palette = displayDepth_ <= 8;
    // Attached before decoding, so that a failure is not retried at the next paint.
    bitmap_.emplace(width_, height_, palette ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (bitmap_->isNull())
        throw EJPEG(JERR_OUT_OF_MEMORY);
    if (palette) {
        bitmap_->setColorTable({qRgb(255, 255, 255)});
        bitmap_->fill(0);
    } else {
        bitmap_->fill(Qt::white);
    }

    Target target {};
    target.pixels = bitmap_->bits();
    target.stride = bitmap_->bytesPerLine();
    target.width = width_;
    target.height = height_;
    target.bytesPerPixel = palette ? 1 : 3;
    const int code = DecodeInto(bytes_, &target);
    if (palette && target.colours > 0)
        bitmap_->setColorTable(QList<QRgb>(target.palette, target.palette + target.colours));
    if (code)
        throw EJPEG(code);
}

const QImage& TJPEGImage::ShownOn(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return *bitmap_;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format == bitmap_->format())
        return *bitmap_;
    if (shown_.format() != format)
        shown_ = Converted(*bitmap_, format);
    return shown_;
}

void TJPEGImage::Draw(QPainter& painter, const QRect& rect)
{
    if (!bitmap_)
        Decode();
    painter.drawImage(rect, ShownOn(painter));
}
