#include "toolkit/TEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

#include <limits>

namespace {

// Refuses a text over the field's limit; the field then undoes the whole edit.
class LengthLimit : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int&) const override
    {
        return text.size() <= TEdit::kMaxLength ? Acceptable : Invalid;
    }
};

} // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The line edit would cut an insertion at its own maximum before any validator saw it, so its
    // maximum lies beyond the field's limit and the validator keeps the limit.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new LengthLimit(this));
}

void TEdit::AdjustHeight(int textHeight)
{
    resize(width(), textHeight + 8);
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:        // the click places the caret
    case Qt::ActiveWindowFocusReason: // the window came back: the field is as it was left
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
    }
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    // In a one-line field Up and Down move the caret like Left and Right.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        QKeyEvent sideways(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                           event->modifiers(), event->text(), event->isAutoRepeat());
        QLineEdit::keyPressEvent(&sideways);
        event->setAccepted(sideways.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}
