#pragma once
// The picture kinds known to the program. A window description names a picture's kind by its class
// name; the frame registers the kinds at start-up and unregisters them at the end.

#include "toolkit/TGraphic.h"

#include <QString>
#include <QStringList>

struct TGraphicKind {
    QString className;
    QStringList extensions;  // file extensions without the dot, lower case
    QString description;
    TGraphicFactory create;
};

// A kind registered again under the same class name replaces the earlier entry.
void RegisterGraphicKind(const QString& className, const QStringList& extensions,
                         const QString& description, TGraphicFactory create);
void UnregisterGraphicKind(const QString& className);

// Null when no kind of that name (or for that extension, in any case) is registered.
const TGraphicKind* FindGraphicKind(const QString& className);
const TGraphicKind* FindGraphicKindByExtension(const QString& extension);

// Registers a kind for as long as it lives.
class TGraphicKindRegistration {
public:
    TGraphicKindRegistration(const QString& className, const QStringList& extensions,
                             const QString& description, TGraphicFactory create);
    ~TGraphicKindRegistration();
    TGraphicKindRegistration(const TGraphicKindRegistration&) = delete;
    TGraphicKindRegistration& operator=(const TGraphicKindRegistration&) = delete;

private:
    QString className_;
};
