#include "toolkit/TEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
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
