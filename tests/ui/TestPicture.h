#pragma once
// A picture kind for the tests: its bytes are "<width>x<height>" and it draws a red rectangle of
// that size, or throws when told to.

#include "UnwoundFrames.h"

#include "base/Errors.h"
#include "toolkit/TGraphic.h"

#include <QPainter>

class TTestPicture : public TGraphic {
public:
    static inline int draws = 0;
    static inline bool failDraw = false;
    static inline QRect lastRect;

    void LoadFromBytes(const QByteArray& bytes) override
    {
        const QList<QByteArray> parts = bytes.split('x');
        bool okW = false, okH = false;
        if (parts.size() == 2) {
            width_ = parts[0].toInt(&okW);
            height_ = parts[1].toInt(&okH);
        }
        if (!okW || !okH)
            throw Exception("Bad test picture");
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Draw(QPainter& painter, const QRect& rect) override
    {
        ++draws;
        lastRect = rect;
        if (failDraw)
            throw TracedError("Picture failed");
        painter.fillRect(rect, Qt::red);
    }

    static std::unique_ptr<TGraphic> Create() { return std::make_unique<TTestPicture>(); }

private:
    int width_ = 0;
    int height_ = 0;
};
