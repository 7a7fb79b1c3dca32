#pragma once
// A one-line label that sizes itself to its text and paints an opaque background in the window's
// colour. It takes no focus and has no accelerator.

#include <QLabel>

class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent = nullptr);

    // The text's width in the current font; `textHeight` is the form's text height.
    void AutoSize(int textHeight);
};
