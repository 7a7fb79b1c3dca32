#include "toolkit/AccessibleControls.h"

#include "toolkit/TBitBtn.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeySequence>

namespace {

// The form is a top-level window; Qt would announce its scroll area as an unnamed filler.
class AccessibleForm : public QAccessibleWidget {
public:
    explicit AccessibleForm(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QGuiApplication::applicationDisplayName();
        return QAccessibleWidget::text(t);
    }
};

// The layer's button draws its own caption and leaves its accelerator to the form's key rules, so
// Qt knows no shortcut for it; this tells what the rules do.
class AccessibleBitBtn : public QAccessibleWidget {
public:
    explicit AccessibleBitBtn(TBitBtn* button) : QAccessibleWidget(button, QAccessible::PushButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            if (widget()->accessibleName().isEmpty())
                return button()->text();
            break;
        case QAccessible::Accelerator:
            return AcceleratorKey();
        default:
            break;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        // The button that Enter presses now.
        s.defaultButton = button()->isDefault();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Pressed later from the event loop, as a click would be, not inside the request.
        if (button()->isEnabled())
            button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction()) {
            const QString key = AcceleratorKey();
            return key.isEmpty() ? QStringList() : QStringList{key};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    TBitBtn* button() const { return static_cast<TBitBtn*>(widget()); }

    // "Alt+R" in the form Qt uses for its own buttons' mnemonics; empty without an accelerator.
    QString AcceleratorKey() const
    {
        const QChar letter = button()->Accelerator();
        if (letter.isNull())
            return {};
        return QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + letter.toUpper();
    }
};

QAccessibleInterface* LayerInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("TForm"))
        return new AccessibleForm(widget);
    if (className == QLatin1String("TBitBtn"))
        return new AccessibleBitBtn(static_cast<TBitBtn*>(widget));
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void InstallAccessibleControls()
{
    QAccessible::installFactory(LayerInterface);
}
