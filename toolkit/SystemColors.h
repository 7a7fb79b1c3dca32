#pragma once
// The standard scheme's system colours and the palette built from them.

#include <QColor>
#include <QPalette>

inline const QColor cl3DLight{0xE3, 0xE3, 0xE3};
inline const QColor clBtnFace{0xF0, 0xF0, 0xF0};
inline const QColor clBtnHighlight{0xFF, 0xFF, 0xFF};
inline const QColor clBtnShadow{0xA0, 0xA0, 0xA0};
inline const QColor cl3DDkShadow{0x69, 0x69, 0x69};
inline const QColor clWindow{0xFF, 0xFF, 0xFF};
inline const QColor clWindowText{0x00, 0x00, 0x00};
inline const QColor clHighlight{0x00, 0x78, 0xD7};
inline const QColor clHighlightText{0xFF, 0xFF, 0xFF};
inline const QColor clGrayText{0x6D, 0x6D, 0x6D};

// The application's palette: windows in clBtnFace, fields in clWindow, bevels from the 3D colours.
QPalette SystemPalette();
