#pragma once
// How numbers are read from field texts and the result is written as text, with the process-wide
// decimal separator.

#include <cstdint>
#include <string>

#include "calc/extended/Extended.h"

// The decimal separator shared by the real reading and the result formatting.
char DecimalSeparator();
void SetDecimalSeparator(char separator);
// Takes the separator from the user's numeric locale (LC_ALL, LC_NUMERIC, LANG) without changing
// the process's own locale.
void ReadLocaleSettings();
// The separator for a locale's radix text: its one character if it is a single printable ASCII
// character, else the full stop.
char SeparatorFromRadix(const char* radix);

// Decimal or hexadecimal ($, x, 0x) 32-bit integer; throws EConvertError
// "'<text>' is not a valid integer value".
int32_t ReadInteger(const std::string& text);

// Decimal number with the current separator and an optional exponent, rounded to the nearest
// extended value; throws EConvertError "'<text>' is not a valid floating point value".
Extended ReadReal(const std::string& text);

// General format with 15 significant digits and the current separator.
std::string FormatResult(double value);
