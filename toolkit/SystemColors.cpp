/*
 * Builds the palette from the scheme's fixed colours, general roles first, then single overrides.
 */
#include "toolkit/SystemColors.h"

QPalette SystemPalette()
{
    // Argument order: window text, button, light, dark, mid, text, bright text, base, window.
    QPalette palette(clWindowText, clBtnFace, clBtnHighlight, clBtnShadow, clBtnShadow, clWindowText,
                     clBtnHighlight, clWindow, clBtnFace);
    palette.setColor(QPalette::Midlight, cl3DLight);
    palette.setColor(QPalette::Shadow, cl3DDkShadow);
    palette.setColor(QPalette::ButtonText, clWindowText);
    palette.setColor(QPalette::Highlight, clHighlight);
    palette.setColor(QPalette::HighlightedText, clHighlightText);
    // Must follow the ButtonText call above, which sets every colour group and would undo the
    // grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, clGrayText);
    return palette;
}
