#pragma once
// The JPEG picture kind: holds the compressed stream, reads only its header when loaded, and decodes
// it with libjpeg once, at the first Draw, into a bitmap that it keeps from then on.

#include "toolkit/TGraphic.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <optional>

class TJPEGImage : public TGraphic {
public:
    // Displays of 8 or fewer bits per pixel get a bitmap of at most 236 colours.
    explicit TJPEGImage(int displayDepth = ScreenDepth());

    // The factory under which the frame registers the kind.
    static std::unique_ptr<TGraphic> Create();
    // Bits per pixel of the primary screen; 24 when there is none.
    static int ScreenDepth();

    // Throws EJPEG when the header cannot be read.
    void LoadFromBytes(const QByteArray& bytes) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Throws EJPEG when the first decoding fails; the bitmap stays, so it is never tried again.
    // Draws a copy of the bitmap in the format of the painter's image, made once, which Qt copies
    // as it is: a bitmap of another format Qt would convert on its thread pool while painting,
    // and wait forever for a worker thread that could not start.
    void Draw(QPainter& painter, const QRect& rect) override;

    // None until the first Draw.
    const QImage* Bitmap() const { return bitmap_ ? &*bitmap_ : nullptr; }

private:
    void Decode();
    const QImage& ShownOn(const QPainter& painter);

    int displayDepth_;
    QByteArray bytes_;
    int width_ = 0;
    int height_ = 0;
    std::optional<QImage> bitmap_;
    // The bitmap in the format of the image last painted on.
    QImage shown_;
};
