#include "toolkit/ErrorText.h"

#include "base/Errors.h"

QString ErrorDisplayText(const QString& message)
{
    // Every character outside ASCII counts as above the full stop, as the 8-bit codes of the
    // original code page do.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString AccessibleErrorText(const QString& shown)
{
    return QString(shown).replace(QChar(0), QChar(0x25A1));
}

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Exception*>(&e))
        return QString::fromStdString(error->Message());
    return QString::fromUtf8(e.what());
}
