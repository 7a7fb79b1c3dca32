#pragma once
// A picture kind that a TImage can hold: the window description names the kind by its class name
// and carries its bytes. Kinds are registered by the frame at start-up.

#include <QByteArray>
#include <QRect>

#include <memory>

class QPainter;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    // Takes the picture's stored bytes. May parse only what Width and Height need; throws an
    // Exception for bytes it cannot use.
    virtual void LoadFromBytes(const QByteArray& bytes) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the picture into `rect` of the painter's device. May throw an Exception.
    virtual void Draw(QPainter& painter, const QRect& rect) = 0;
};

using TGraphicFactory = std::unique_ptr<TGraphic> (*)();
