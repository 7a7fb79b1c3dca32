#include "toolkit/ErrorText.h"

QString ErrorDisplayText(const QString& message)
{
    // Every character outside ASCII counts as above the full stop, as the 8-bit codes of the
    // original code page do.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}
