#pragma once
// The JPEG picture kind as the program knows it: class TJPEGImage, files "jpeg" and "jpg",
// "JPEG Image File". Registered for as long as the object lives.

#include "toolkit/GraphicKinds.h"

class JPEGImageKind : public TGraphicKindRegistration {
public:
    JPEGImageKind();
};
