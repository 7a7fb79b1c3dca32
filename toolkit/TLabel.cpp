/*
 * Shows text literally; AutoSize must run again after the text or font changes.
 */
#include "toolkit/TLabel.h"

#include <QFontMetrics>

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    // Markup stays literal, as AutoSize measures it.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void TLabel::AutoSize(int textHeight)
{
    resize(QFontMetrics(font()).horizontalAdvance(text()), textHeight);
}
