#pragma once
// Qt never leaves an X11 window's title empty: it puts the application's name there instead. A
// window that is to show no caption has WM_NAME and _NET_WM_NAME emptied through its native handle.

class QWidget;

// Empties the native title properties of a shown top-level window; does nothing off X11.
void ClearNativeCaption(QWidget* window);
