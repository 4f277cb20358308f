#pragma once

#include <cstdint>

// Colour in Material's HCT space: CAM16 hue and chroma with CIE L* as tone.
// The arithmetic follows the published Material colour utilities step for step, so that a
// scheme built here is the same, to the bit, as the one those utilities build.
namespace material {

using Argb = std::uint32_t;

class Hct
{
public:
    static Hct fromArgb(Argb argb);
    // The sRGB colour closest to the requested hue, chroma and tone; chroma is reduced
    // where the gamut has no colour with that much of it.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb argb() const { return m_argb; }

private:
    explicit Hct(Argb argb);

    Argb m_argb;
    double m_hue;
    double m_chroma;
    double m_tone;
};

double yFromLstar(double lstar);
double lstarFromY(double y);
double sanitizeDegrees(double degrees);

} // namespace material
