// The form's key rules: offered every key press of its controls before the control sees it.

#include "toolkit/TForm.h"

#include "toolkit/EventHandler.h"
#include "toolkit/TBitBtn.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

QChar FoldLatin(QChar c)
{
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() - u'A' + u'a') : c;
}

bool CanFocus(const QWidget* control, const QWidget* window, bool tabStopsOnly)
{
    return control->isVisibleTo(window) && control->isEnabled() &&
           (!tabStopsOnly || (control->focusPolicy() & Qt::TabFocus));
}

} // namespace

QWidget* TForm::FindNextControl(QWidget* from, bool forward, bool tabStopsOnly) const
{
    const auto count = static_cast<std::ptrdiff_t>(tabList_.size());
    if (count == 0)
        return nullptr;
    const auto it = std::find(tabList_.begin(), tabList_.end(), from);
    // Without a current control the walk starts before the first (or after the last) one.
    std::ptrdiff_t start = it == tabList_.end() ? (forward ? count - 1 : 0) : it - tabList_.begin();
    const bool fromInList = it != tabList_.end();
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        const std::ptrdiff_t i = ((start + (forward ? step : -step)) % count + count) % count;
        if (fromInList && i == start)
            break;
        if (CanFocus(tabList_[i], this, tabStopsOnly))
            return tabList_[i];
    }
    return nullptr;
}

TBitBtn* TForm::ButtonForAccelerator(QChar character) const
{
    for (TBitBtn* button : buttons_) {
        const QChar accelerator = button->Accelerator();
        if (!accelerator.isNull() && FoldLatin(accelerator) == FoldLatin(character) &&
            button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key whose rule failed counts as handled.
        bool consumed = true;
        CallHandler([&] {
            consumed = HandleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        });
        return consumed;
    }
    return QScrollArea::eventFilter(watched, event);
}

// Keys that no control takes do not scroll the window.
void TForm::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

bool TForm::HandleKey(QWidget* focused, QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Super (Meta) counts like Ctrl.
    const bool super = mods & Qt::MetaModifier;
    const bool ctrl = (mods & Qt::ControlModifier) || super;
    const bool alt = mods & Qt::AltModifier;
    auto* focusedButton = qobject_cast<TBitBtn*>(focused);

    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!shift && !ctrl && !alt) {
            if (TBitBtn* button = focusedButton ? focusedButton : enterButton_)
                button->click();
        }
        return true;
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!ctrl && !alt) {
            const bool forward = key->key() == Qt::Key_Tab && !shift;
            if (QWidget* next = FindNextControl(focused, forward, true))
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (focusedButton && !alt) {
            const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
            if (QWidget* next = FindNextControl(focused, forward, false))
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return false;
    default:
        break;
    }

    // Accelerators compare the character the keyboard produced, not the key.
    const QString text = key->text();
    if (text.size() != 1)
        return false;
    const QChar character = text[0];
    // Ctrl's own combinations (copy, paste) stay the field's; a Super combination, which the
    // field would type, types nothing.
    if (ctrl)
        return super && character.isPrint();
    if (alt || focusedButton) {
        if (TBitBtn* button = ButtonForAccelerator(character)) {
            button->click();
            return true;
        }
    }
    // An Alt combination types nothing.
    return alt && character.isPrint();
}
