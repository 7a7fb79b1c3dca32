#pragma once
// A top-level window whose controls sit at fixed places in a client area that scrolls when the
// window is smaller than the controls need. It is laid out at a design density and scaled to the
// screen's; one key filter gives Enter, Tab, the arrow keys and the accelerators their rules.

#include <QColor>
#include <QPoint>
#include <QScrollArea>
#include <QString>

#include <vector>

class TBitBtn;

class TForm : public QScrollArea {
    Q_OBJECT
    // The outer window's top-left corner on the screen.
    Q_PROPERTY(QPoint framePosition READ framePosition WRITE setFramePosition)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QString fontName READ fontName WRITE setFontName)
    // The character height of the font in pixels at the design density.
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(int pixelsPerInch READ pixelsPerInch WRITE setPixelsPerInch)
    // The height of "0" in the font at the design density.
    Q_PROPERTY(int textHeight READ textHeight WRITE setTextHeight)

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    QPoint framePosition() const { return framePosition_; }
    void setFramePosition(QPoint position);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QString fontName() const { return fontName_; }
    void setFontName(const QString& name) { fontName_ = name; }
    int fontHeight() const { return fontHeight_; }
    void setFontHeight(int pixels) { fontHeight_ = pixels; }
    int pixelsPerInch() const { return pixelsPerInch_; }
    void setPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
    int textHeight() const { return textHeight_; }
    void setTextHeight(int height) { textHeight_ = height; }

    // To be called once the description has been read: applies font and colour, scales to the
    // screen density, sizes labels and fields, binds the buttons' click handlers, and takes up the
    // tab order and the key rules. Throws when a button names a handler the window lacks.
    void Loaded();

    // The controls that can take the focus, in tab order.
    const std::vector<QWidget*>& TabList() const { return tabList_; }
    // The control after (or before) `from` in the tab list that is visible and enabled and, when
    // `tabStopsOnly`, a tab stop; null when there is none but `from` itself.
    QWidget* FindNextControl(QWidget* from, bool forward, bool tabStopsOnly) const;
    // The button that Enter presses now: the focused button, else the default button.
    TBitBtn* EnterButton() const { return enterButton_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Returns the text height that labels and fields take.
    int ScaleToScreen();
    // A button's click handler named in the description: a slot of this window.
    void BindClick(TBitBtn* button);
    void FocusChanged(QWidget* old, QWidget* now);
    void SetEnterButton(TBitBtn* button);
    void ScrollInView(QWidget* control);
    bool HandleKey(QWidget* focused, QKeyEvent* key);
    TBitBtn* ButtonForAccelerator(QChar character) const;

    QPoint framePosition_;
    QColor color_;
    QString fontName_;
    int fontHeight_ = 11;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;

    std::vector<QWidget*> tabList_;
    std::vector<TBitBtn*> buttons_;
    TBitBtn* defaultButton_ = nullptr;
    TBitBtn* enterButton_ = nullptr;
    bool shown_ = false;
};
