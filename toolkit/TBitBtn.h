#pragma once
// A push button of a stock kind: the kind gives the caption, the 18 x 18 glyph drawn 4 pixels left
// of it (the pair centred), and the default role. The accelerator letter is always underlined;
// the form's key rules press the button by it.

#include <QPushButton>
#include <QString>

class TBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind WRITE setKind)
    // The name of the window's slot that a click runs (the window binds it when loaded).
    Q_PROPERTY(QString onClick READ onClick WRITE setOnClick)

public:
    enum Kind { bkCustom, bkOK, bkRetry, bkClose };
    Q_ENUM(Kind)

    explicit TBitBtn(QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);

    // The caption with "&" before the accelerator letter.
    const QString& Caption() const { return caption_; }
    // The letter after the single "&" of the caption, or a null character.
    QChar Accelerator() const;
    // The default button is the one Enter presses while no other button has the focus.
    bool DefaultRole() const { return kind_ == bkOK; }

    QString onClick() const { return onClick_; }
    void setOnClick(const QString& slot) { onClick_ = slot; }
    // A click runs the slot of that index on `window`, inside the layer's own catch.
    void BindClick(QObject* window, int slotIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Clicked();

    Kind kind_ = bkCustom;
    QString onClick_;
    QObject* clickReceiver_ = nullptr;
    int clickSlot_ = -1;
    QString caption_;
    QPixmap glyph_;
};
