#include "toolkit/TBitBtn.h"

#include "toolkit/EventHandler.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kGlyphSpacing = 4;

} // namespace

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::Clicked);
}

void TBitBtn::setKind(Kind kind)
{
    kind_ = kind;
    switch (kind) {
    case bkOK:
        caption_ = QStringLiteral("OK");
        glyph_ = QPixmap(QStringLiteral(":/glyphs/ok.xpm"));
        break;
    case bkRetry:
        caption_ = QStringLiteral("&Retry");
        glyph_ = QPixmap(QStringLiteral(":/glyphs/retry.xpm"));
        break;
    case bkClose:
        caption_ = QStringLiteral("&Close");
        glyph_ = QPixmap(QStringLiteral(":/glyphs/close.xpm"));
        break;
    case bkCustom:
        caption_.clear();
        glyph_ = QPixmap();
        break;
    }
    // Qt's own text would bind the accelerator by key code; the form's rules compare characters.
    setText(QString(caption_).remove(QLatin1Char('&')));
    update();
}

QChar TBitBtn::Accelerator() const
{
    const qsizetype amp = caption_.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption_.size())
        return {};
    return caption_[amp + 1];
}

void TBitBtn::BindClick(QObject* window, int slotIndex)
{
    clickReceiver_ = window;
    clickSlot_ = slotIndex;
}

void TBitBtn::Clicked()
{
    CallHandler([this] {
        // The kind's own action: Close closes the window and runs no handler.
        if (kind_ == bkClose) {
            window()->close();
        } else if (clickReceiver_) {
            // Through the window's own generated dispatch, so that no Qt frame lies between
            // this catch and the handler.
            void* arguments[] = {nullptr};
            clickReceiver_->qt_metacall(QMetaObject::InvokeMetaMethod, clickSlot_, arguments);
        }
    });
}

void TBitBtn::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The button that Enter presses: a dark outline round the whole button, the bevel inside it.
    QStyleOptionButton bevel = option;
    if (isDefault()) {
        painter.setPen(palette().color(QPalette::Shadow));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        bevel.rect = rect().adjusted(1, 1, -1, -1);
    }
    painter.drawPrimitive(QStyle::PE_PanelButtonCommand, bevel);

    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    const QSize textSize = fontMetrics().size(flags, caption_);
    const int glyphWidth = glyph_.isNull() ? 0 : glyph_.width() + kGlyphSpacing;
    const int totalWidth = glyphWidth + textSize.width();
    // The content moves one pixel right and down while the button is held down.
    const int shift = isDown() ? 1 : 0;
    const int left = (width() - totalWidth) / 2 + shift;
    if (!glyph_.isNull())
        painter.drawPixmap(left, (height() - glyph_.height()) / 2 + shift, glyph_);
    const QRect textRect(left + glyphWidth, shift, textSize.width(), height());
    style()->drawItemText(&painter, textRect, flags, palette(), isEnabled(), caption_,
                          QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        focus.backgroundColor = palette().color(QPalette::Button);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
