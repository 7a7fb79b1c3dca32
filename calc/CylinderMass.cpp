#include "calc/CylinderMass.h"

#include "base/Errors.h"
#include "calc/extended/Extended.h"
#include "calc/sum/WallSum.h"
#include "calc/texts/NumberTexts.h"

namespace {

double ToDoubleOrOverflow(Extended x)
{
    double d;
    if (!x.ToDouble(d)) throw EOverflow();
    return d;
}

}  // namespace

std::string CalculateCylinderMass(const std::string& nText, const std::string& hText,
                                  const std::string& densityText, const std::string& thicknessText,
                                  const std::string& rText)
{
    const int32_t n = ReadInteger(nText);
    // Each value is rounded to double before the next text is looked at: an overflow of H wins
    // over an invalid density.
    const double h = ToDoubleOrOverflow(ReadReal(hText));
    const double density = ToDoubleOrOverflow(ReadReal(densityText));
    const double t = ToDoubleOrOverflow(ReadReal(thicknessText));
    const double r = ToDoubleOrOverflow(ReadReal(rText));

    const WallSum walls = SumWalls(n, h, t, r);
    if (walls.overflowPass != 0) throw EOverflow();

    const double mass = ToDoubleOrOverflow(Extended::FromDouble(walls.sum) * Extended::FromDouble(density));
    return FormatResult(mass);
}
