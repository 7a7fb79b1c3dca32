#pragma once
// The application title, derived from the executable's path.

#include <QString>

// The file name after the last "/", cut at its first dot, every character after the first in lower
// case: "/opt/CALC.EXE" gives "Calc", "calc.new.exe" gives "calc".
QString TitleFromPath(const QString& path);
