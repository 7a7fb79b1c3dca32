#pragma once
// A single-line edit field with a sunken border whose height follows the font. Entered by the
// keyboard or by the program it selects its whole text; entered by a mouse click it does not.
// It holds at most 32,767 characters: an edit that would make the text longer is refused whole.

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 32767;

    explicit TEdit(QWidget* parent = nullptr);

    // One text line of the form's text height plus the sunken border: 21 pixels for 13.
    void AdjustHeight(int textHeight);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
