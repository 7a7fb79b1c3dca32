/*
 * Turns a set of loaded controls into a working window: scales them to the screen, sizes the
 * scrolled client area, and keeps the Enter button and the scroll position in step with the focus.
 * Loaded prepares the tab list, the button list and the default button, which the focus and key
 * rules read afterwards. From then on FocusChanged follows the focus inside the client and updates
 * enterButton_, which HandleKey clicks.
 */
#include "toolkit/TForm.h"

#include "base/Errors.h"
#include "toolkit/EventHandler.h"
#include "toolkit/MulDiv.h"
#include "toolkit/NativeCaption.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TEdit.h"
#include "toolkit/TLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

TForm::TForm(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    connect(qApp, &QApplication::focusChanged, this, &TForm::FocusChanged);
}

TForm::~TForm()
{
    // Destroying the controls moves the focus; this part of the window is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, &TForm::FocusChanged);
    for (QWidget* w : tabList_)
        w->removeEventFilter(this);
}

void TForm::setFramePosition(QPoint position)
{
    framePosition_ = position;
    move(position);
}

void TForm::setColor(const QColor& color)
{
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void TForm::Loaded()
{
    QWidget* client = widget();
    if (!client)
        return;
    client->setAutoFillBackground(true);
    client->setFocusPolicy(Qt::NoFocus);

    // Must precede the sizing loop because it scales whole geometries: a field already sized to 13
    // + 8 = 21 pixels would have its fixed 8 border pixels scaled too.
    const int textHeight = ScaleToScreen();

    const QList<QWidget*> controls = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QRect extent;
    for (QWidget* control : controls) {
        if (auto* label = qobject_cast<TLabel*>(control))
            label->AutoSize(textHeight);
        else if (auto* edit = qobject_cast<TEdit*>(control))
            edit->AdjustHeight(textHeight);
        // Read once a label or field has its final size. QRect's right() is the last pixel inside,
        // so an extent ending at 299 gives a client 300 wide; without controls the client becomes
        // 0 by 0.
        extent |= control->geometry();
        if (auto* button = qobject_cast<TBitBtn*>(control)) {
            BindClick(button);
            buttons_.push_back(button);
            if (button->DefaultRole() && !defaultButton_)
                defaultButton_ = button;
        }
    }
    // The area the controls occupy, from the client origin; less of it shows scroll bars.
    client->resize(extent.right() + 1, extent.bottom() + 1);

    // The description's tab order is Qt's focus chain.
    tabList_.clear();
    // The chain is a ring, so the walk ends on coming back to the form. The ancestor test leaves
    // out the scroll area's own parts, such as its scroll bars.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus && client->isAncestorOf(w))
            tabList_.push_back(w);
    }
    for (QWidget* w : tabList_)
        w->installEventFilter(this);

    SetEnterButton(defaultButton_);
}

void TForm::BindClick(TBitBtn* button)
{
    if (button->onClick().isEmpty())
        return;
    // Only a slot without parameters can match: "Save" is looked up as "Save()". The virtual
    // metaObject() includes the slots of the derived window.
    const QByteArray signature = QMetaObject::normalizedSignature(
        (button->onClick() + QStringLiteral("()")).toUtf8().constData());
    const int index = metaObject()->indexOfSlot(signature.constData());
    if (index < 0)
        throw Exception("Method " + button->onClick().toStdString() + " not found");
    button->BindClick(this, index);
}

int TForm::ScaleToScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int ppi = screen ? qRound(screen->logicalDotsPerInchY()) : pixelsPerInch_;

    QFont font(fontName_);
    font.setPixelSize(fontHeight_);
    // At the design density the description's text height holds; elsewhere the scaled font's.
    int m = textHeight_;
    if (ppi != pixelsPerInch_ && pixelsPerInch_ > 0) {
        font.setPixelSize(MulDiv(fontHeight_, ppi, pixelsPerInch_));
        m = QFontMetrics(font).height();
        const int d = textHeight_;
        // Edges are scaled, not sizes, so that controls that touch keep touching.
        for (QWidget* control : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The ratio is that of the text heights, not of the densities. With m 16 and d 13, a
            // control at x 13 and 26 wide gets edges 16 and 48, hence width 32; a neighbour
            // starting at 39 also lands on 48.
            const QRect g = control->geometry();
            const int x = MulDiv(g.x(), m, d);
            const int y = MulDiv(g.y(), m, d);
            control->setGeometry(x, y, MulDiv(g.x() + g.width(), m, d) - x,
                                 MulDiv(g.y() + g.height(), m, d) - y);
        }
    }
    setFont(font);
    return m;
}

bool TForm::event(QEvent* event)
{
    CallHandler([this, event] {
        switch (event->type()) {
        case QEvent::Show:
            // Only the first showing picks a control, and not when the program has already chosen
            // one.
            if (!shown_) {
                shown_ = true;
                if (!focusWidget()) {
                    if (QWidget* first = FindNextControl(nullptr, true, true))
                        first->setFocus(Qt::OtherFocusReason);
                }
            }
            ClearNativeCaption(this);
            break;
        case QEvent::WinIdChange:
            if (isVisible())
                ClearNativeCaption(this);
            break;
        default:
            break;
        }
    });
    return QScrollArea::event(event);
}

void TForm::FocusChanged(QWidget*, QWidget* now)
{
    // The signal covers the whole application and passes null when the focus leaves it; the Enter
    // button then stays as it was.
    if (!now || !widget() || !widget()->isAncestorOf(now))
        return;
    CallHandler([this, now] {
        auto* button = qobject_cast<TBitBtn*>(now);
        SetEnterButton(button ? button : defaultButton_);
        ScrollInView(now);
    });
}

void TForm::ScrollInView(QWidget* control)
{
    // The whole control, not only a field's caret as Qt's own scrolling would; a control larger
    // than the view shows its top-left part.
    const QRect r(control->mapTo(widget(), QPoint(0, 0)), control->size());
    const auto scroll = [](QScrollBar* bar, int start, int length, int page) {
        // With value 100 and page 200, a control at 280 of length 50 ends at 330, beyond 300, so
        // the value becomes 130. A length of 300 counts as 200 and gives 280, the control's own
        // start.
        int value = bar->value();
        if (start < value)
            value = start;
        else if (start + std::min(length, page) > value + page)
            value = start + std::min(length, page) - page;
        bar->setValue(value);
    };
    scroll(horizontalScrollBar(), r.x(), r.width(), viewport()->width());
    scroll(verticalScrollBar(), r.y(), r.height(), viewport()->height());
}

void TForm::SetEnterButton(TBitBtn* button)
{
    enterButton_ = button;
    for (TBitBtn* b : buttons_)
        b->setDefault(b == button);
}
