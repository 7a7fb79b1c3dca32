/*
 * Supplies the values of the JPEG entry; the base class registers and unregisters it.
 */
#include "toolkit/JPEGImageKind.h"

#include "toolkit/TJPEGImage.h"

JPEGImageKind::JPEGImageKind()
    : TGraphicKindRegistration(QStringLiteral("TJPEGImage"), {QStringLiteral("jpeg"), QStringLiteral("jpg")},
                               QStringLiteral("JPEG Image File"), TJPEGImage::Create)
{
}
