#pragma once
// A plain picture control: draws its picture at the picture's own size from its top-left corner,
// over the window's background; no stretching, centring or scaling, no focus, no events.

#include "toolkit/TGraphic.h"

#include <QString>
#include <QWidget>

#include <memory>

class TImage : public QWidget {
    Q_OBJECT
    // The resource that holds the picture in its stored form (StoredPicture.h).
    Q_PROPERTY(QString pictureData READ pictureData WRITE setPictureData)

public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    TGraphic* Picture() const { return picture_.get(); }
    void SetPicture(std::unique_ptr<TGraphic> picture);

    QString pictureData() const { return pictureData_; }
    // Reads the picture from the resource; throws as ReadStoredPicture does.
    void setPictureData(const QString& resource);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<TGraphic> picture_;
    QString pictureData_;
};
