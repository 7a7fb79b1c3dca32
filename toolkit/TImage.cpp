#include "toolkit/TImage.h"

#include "base/Errors.h"
#include "toolkit/EventHandler.h"
#include "toolkit/StoredPicture.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

TImage::~TImage() = default;

void TImage::SetPicture(std::unique_ptr<TGraphic> picture)
{
    picture_ = std::move(picture);
    update();
}

void TImage::setPictureData(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot open " + resource.toStdString());
    // Comes before the name is recorded: if reading throws, the previous picture and its name both
    // stay, still matching each other.
    SetPicture(ReadStoredPicture(file.readAll()));
    pictureData_ = resource;
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (!picture_)
        return;
    QPainter painter(this);
    // What the picture throws is shown once the paint is over. One rectangle of the update at a
    // time: through a clip of several, Qt copies an image on its thread pool (TJPEGImage::Draw).
    CallHandler([&] {
        for (const QRect& part : event->region()) {
            painter.setClipRect(part);
            picture_->Draw(painter, QRect(0, 0, picture_->Width(), picture_->Height()));
        }
    });
}
