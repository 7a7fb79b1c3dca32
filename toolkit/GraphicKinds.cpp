/*
 * Keeps one process-wide list of picture kinds, which registration fills and the lookups search
 * from the front. Class names are unique and compared with case, while extensions are held in
 * lower case and the one sought is lowered too. A TGraphicKindRegistration ties an entry to its
 * own lifetime.
 */
#include "toolkit/GraphicKinds.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TGraphicKind>& Kinds()
{
    // Built on first use, so even a registration made during static initialisation finds it ready.
    static std::vector<TGraphicKind> kinds;
    return kinds;
}

} // namespace

void RegisterGraphicKind(const QString& className, const QStringList& extensions,
                         const QString& description, TGraphicFactory create)
{
    // Removing first keeps one entry per class name. The new entry goes to the end, so where two
    // kinds share an extension the one registered earlier is found.
    UnregisterGraphicKind(className);
    QStringList lower;
    for (const QString& e : extensions)
        lower << e.toLower();
    Kinds().push_back({className, lower, description, create});
}

void UnregisterGraphicKind(const QString& className)
{
    std::erase_if(Kinds(), [&](const TGraphicKind& k) { return k.className == className; });
}

const TGraphicKind* FindGraphicKind(const QString& className)
{
    const auto& kinds = Kinds();
    auto it = std::find_if(kinds.begin(), kinds.end(),
                           [&](const TGraphicKind& k) { return k.className == className; });
    // Points into the vector, so it holds only until the next registration or removal.
    return it == kinds.end() ? nullptr : &*it;
}

const TGraphicKind* FindGraphicKindByExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    const auto& kinds = Kinds();
    auto it = std::find_if(kinds.begin(), kinds.end(),
                           [&](const TGraphicKind& k) { return k.extensions.contains(lower); });
    return it == kinds.end() ? nullptr : &*it;
}

TGraphicKindRegistration::TGraphicKindRegistration(const QString& className,
                                                   const QStringList& extensions,
                                                   const QString& description,
                                                   TGraphicFactory create)
    : className_(className)
{
    RegisterGraphicKind(className, extensions, description, create);
}

TGraphicKindRegistration::~TGraphicKindRegistration()
{
    UnregisterGraphicKind(className_);
}
