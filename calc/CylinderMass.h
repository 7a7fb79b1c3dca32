#pragma once
// The program's one calculation: the mass of the side walls of N cylindrical reservoirs of height H
// with inner radii R, R*sqrt(2), ..., R*sqrt(N), wall thickness t and density rho.

#include <string>

// Texts are UTF-8, as the window's fields hold them. Returns the mass as text (with the current
// decimal separator), or throws EConvertError for a text that is not a number and EOverflow for a
// value too large for a double.
std::string CalculateCylinderMass(const std::string& nText, const std::string& hText,
                                  const std::string& densityText, const std::string& thicknessText,
                                  const std::string& rText);
