#pragma once
// What assistive technology is told about the layer's window and controls where Qt's defaults for
// their base classes say too little: the form is a window named by the application's title (its
// own caption stays empty), the picture control is a graphic, and a button's accelerator is the
// key binding of its press action. Names and descriptions come from the window description
// (label buddies, accessibleName).

// Makes Qt ask the layer first for the accessible interface of its classes. Once per process.
void InstallAccessibleControls();
