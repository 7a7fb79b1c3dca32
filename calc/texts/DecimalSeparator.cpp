/*
 * Holds the decimal separator in one atomic character shared by the whole process, a full stop
 * until it is set, and can take it from the user's numeric locale.
 */
#include <atomic>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "calc/texts/NumberTexts.h"

namespace {
std::atomic<char> separator{'.'};
}

char DecimalSeparator() { return separator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char c) { separator.store(c, std::memory_order_relaxed); }

char SeparatorFromRadix(const char* radix)
{
    if (radix == nullptr || radix[0] == '\0' || radix[1] != '\0') return '.';
    // Where char is signed, a byte of 0x80 or more is negative and would pass the comparison below
    // without this cast.
    const unsigned char c = static_cast<unsigned char>(radix[0]);
    return c < 0x80 ? radix[0] : '.';
}

void ReadLocaleSettings()
{
    // The user's locale as the environment names it, queried apart from the process's own locale.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        SetDecimalSeparator('.');
        return;
    }
    SetDecimalSeparator(SeparatorFromRadix(nl_langinfo_l(RADIXCHAR, user)));
    freelocale(user);
}
