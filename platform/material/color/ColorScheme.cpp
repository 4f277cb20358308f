/*
 * Turns one seed colour into a map from role name to colour for a light scheme.
 * lightTonalSpotScheme builds the palettes, fills a table of roles and only then asks each role
 * for its tone, which its palette turns into a colour. Role::resolveTone follows the references
 * between roles, settling a background before what stands on it, with the help of the small
 * contrast functions. The references are looked up when called, so the table has to be complete
 * first and the chain of backgrounds must not loop.
 */
#include "ColorScheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

// A port of the dynamic-colour rules of the published Material colour utilities, limited to
// what a light scheme at standard contrast needs. Each role has a palette, a preferred tone, and
// optionally a background it must stand out against and a partner it must keep a tone
// distance from; the rules below then settle the final tone.
namespace material {
namespace {

// Zero lands on the second number of every ContrastCurve; the other three have no effect at this
// setting.
constexpr double kContrastLevel = 0.0;

class TonalPalette
{
public:
    TonalPalette(double hue, double chroma)
        : m_hue(hue)
        , m_chroma(chroma)
    {
    }
    Argb tone(double tone) const { return Hct::from(m_hue, m_chroma, tone).argb(); }

private:
    double m_hue;
    double m_chroma;
};

struct Palettes
{
    // lightTonalSpotScheme fills these by position, so the order must match there.
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// Contrast of two luminances on a 0 to 100 scale, in either order: 100 against 0 gives 105 / 5 =
// 21, equal values give 1.
double ratioOfYs(double y1, double y2)
{
    const double lighter = std::max(y1, y2);
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

double ratioOfTones(double a, double b)
{
    return ratioOfYs(yFromLstar(std::clamp(a, 0.0, 100.0)), yFromLstar(std::clamp(b, 0.0, 100.0)));
}

// -1 where no tone reaches the ratio.
double lighterTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = yFromLstar(tone);
    // The contrast formula solved for the lighter side. For tone 0 and ratio 4.5 this is 4.5 * 5 -
    // 5 = 17.5, about tone 48.9; the 0.4 added below makes it 49.3, a margin over the bare ratio.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04)
        return -1;
    const double value = lstarFromY(lightY) + 0.4;
    return value < 0 || value > 100 ? -1 : value;
}

double darkerTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04)
        return -1;
    const double value = lstarFromY(darkY) - 0.4;
    return value < 0 || value > 100 ? -1 : value;
}

// Falls back to white where lighterTone finds nothing, so the result may miss the ratio and the
// caller has to measure it.
double lighterUnsafe(double tone, double ratio)
{
    const double t = lighterTone(tone, ratio);
    return t < 0.0 ? 100.0 : t;
}

double darkerUnsafe(double tone, double ratio)
{
    const double t = darkerTone(tone, ratio);
    return t < 0.0 ? 0.0 : t;
}

// Rounds to a whole tone first: 59.4 still prefers a light foreground, 59.5 does not.
bool tonePrefersLightForeground(double tone)
{
    return std::floor(tone + 0.5) < 60.0;
}

// Measures the best candidate on each side. The side that suits the background wins if it reaches
// the ratio or does no worse than the other. Background 50 at ratio 7 is out of reach both ways:
// white gives 4.48, black 4.68, so black is returned although 50 prefers light.
double foregroundTone(double bgTone, double ratio)
{
    const double lighter = lighterUnsafe(bgTone, ratio);
    const double darker = darkerUnsafe(bgTone, ratio);
    const double lighterRatio = ratioOfTones(lighter, bgTone);
    const double darkerRatio = ratioOfTones(darker, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        const bool negligibleDifference
            = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighter : darker;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// Ratios wanted at levels -1, 0, 0.5 and 1, with straight lines between them. { 3, 4.5, 7, 11 } at
// 0.25 gives 4.5 + 2.5 * 0.5 = 5.75.
struct ContrastCurve
{
    double low, normal, medium, high;
    double get(double level) const
    {
        if (level <= -1.0)
            return low;
        if (level < 0.0)
            return low + (normal - low) * (level + 1);
        if (level < 0.5)
            return normal + (medium - normal) * (level / 0.5);
        if (level < 1.0)
            return medium + (high - medium) * ((level - 0.5) / 0.5);
        return high;
    }
};

struct Role;
using RoleRef = const Role *;

// Two roles whose tones must end up at least delta apart. Both polarities make roleA the one
// nearer the background in resolveTone, so roleB is the darker partner.
struct ToneDeltaPair
{
    RoleRef roleA;
    RoleRef roleB;
    double delta;
    enum class Polarity { Nearer, Lighter } polarity;
    bool stayTogether;
};

// A role with a background needs a contrastCurve too, and one with a toneDeltaPair needs both,
// because resolveTone reads them without asking.
struct Role
{
    std::string name;
    TonalPalette Palettes::*palette;
    double tone;
    bool isBackground = false;
    std::function<RoleRef()> background = {};
    std::function<RoleRef()> secondBackground = {};
    std::optional<ContrastCurve> contrastCurve = {};
    std::function<ToneDeltaPair()> toneDeltaPair = {};

    double resolveTone() const;
};

// A paired role works out both partners together; any other starts from its preferred tone and
// moves only if a rule demands it. Recursion runs through backgrounds alone and ends at a role
// without one, such as surfaceDim. Partners are read by preferred tone, so a pair does not call
// itself.
double Role::resolveTone() const
{
    constexpr double expansionDir = -1; // light scheme: partners spread towards darker tones
    if (toneDeltaPair) {
        const ToneDeltaPair pair = toneDeltaPair();
        const double bgTone = background()->resolveTone();
        const bool aIsNearer
            = pair.polarity == ToneDeltaPair::Polarity::Nearer || pair.polarity == ToneDeltaPair::Polarity::Lighter;
        const RoleRef nearer = aIsNearer ? pair.roleA : pair.roleB;
        const RoleRef farther = aIsNearer ? pair.roleB : pair.roleA;
        const double delta = pair.delta;
        const double nContrast = nearer->contrastCurve->get(kContrastLevel);
        const double fContrast = farther->contrastCurve->get(kContrastLevel);
        // For primary the background is surfaceDim at 87. The container keeps 90, since any tone
        // meets its ratio of 1, and primary keeps 40, which gives about 4.6 where 4.5 is wanted.
        double nTone
            = ratioOfTones(bgTone, nearer->tone) >= nContrast ? nearer->tone : foregroundTone(bgTone, nContrast);
        double fTone
            = ratioOfTones(bgTone, farther->tone) >= fContrast ? farther->tone : foregroundTone(bgTone, fContrast);
        // The farther partner moves first. Only if it is stopped at 0 does the nearer one give
        // way: nearer 4 with delta 10 clamps the farther to 0 and lifts the nearer to 10.
        if ((fTone - nTone) * expansionDir < delta) {
            fTone = std::clamp(nTone + delta * expansionDir, 0.0, 100.0);
            if ((fTone - nTone) * expansionDir < delta)
                nTone = std::clamp(fTone - delta * expansionDir, 0.0, 100.0);
        }
        // Neither partner may stay from 50 up to 60. A nearer tone there drops to 49 and takes the
        // farther one along; a farther tone drops alone, unless the pair stays together.
        if (50 <= nTone && nTone < 60) {
            nTone = 49;
            fTone = std::min(fTone, nTone + delta * expansionDir);
        } else if (50 <= fTone && fTone < 60) {
            if (pair.stayTogether) {
                nTone = 49;
                fTone = std::min(fTone, nTone + delta * expansionDir);
            } else {
                fTone = 49;
            }
        }
        // Both partners run this same calculation, so their results agree; the name picks this
        // role's own.
        return name == nearer->name ? nTone : fTone;
    }

    double answer = tone;
    if (!background)
        return answer;
    const double bgTone = background()->resolveTone();
    const double desiredRatio = contrastCurve->get(kContrastLevel);
    // The ratio is a goal, not a guarantee: onPrimary wants 7 on primary's 40, white gives only
    // 6.5, and foregroundTone still returns 100 as the best there is.
    if (ratioOfTones(bgTone, answer) < desiredRatio)
        answer = foregroundTone(bgTone, desiredRatio);
    if (isBackground && 50 <= answer && answer < 60)
        answer = ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
    if (!secondBackground)
        return answer;

    // A light foreground has least contrast on the upper tone and a dark one on the lower, so each
    // option is measured from that end.
    const double bgTone1 = background()->resolveTone();
    const double bgTone2 = secondBackground()->resolveTone();
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    if (ratioOfTones(upper, answer) >= desiredRatio && ratioOfTones(lower, answer) >= desiredRatio)
        return answer;
    const double lightOption = lighterTone(upper, desiredRatio);
    const double darkOption = darkerTone(lower, desiredRatio);
    const int available = (lightOption != -1) + (darkOption != -1);
    // Light wins if either background prefers it, even when only white is left to fall back on.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0 ? 100 : lightOption;
    if (available == 1)
        return lightOption != -1 ? lightOption : darkOption;
    return darkOption < 0 ? 0 : darkOption;
}

} // namespace

// Only the seed's hue counts: two seeds of equal hue give the same scheme, however pale or dark.
ColorScheme lightTonalSpotScheme(Argb seed)
{
    const Hct source = Hct::fromArgb(seed);
    const double hue = source.hue();
    // hue + 60 can pass 360 (330 gives 390), hence sanitizeDegrees. The last palette, error,
    // ignores the seed.
    const Palettes palettes {
        { hue, 36.0 },
        { hue, 16.0 },
        { sanitizeDegrees(hue + 60.0), 24.0 },
        { hue, 6.0 },
        { hue, 8.0 },
        { 25.0, 84.0 },
    };

    using P = Palettes;
    using Polarity = ToneDeltaPair::Polarity;
    const ContrastCurve onContainer { 3, 4.5, 7, 11 };
    const ContrastCurve onAccent { 4.5, 7, 11, 21 };
    const ContrastCurve accent { 3, 4.5, 7, 7 };
    const ContrastCurve container { 1, 1, 3, 4.5 };

    // Role definitions refer to each other, so they live in one table with stable addresses.
    std::map<std::string, Role> roles;
    // Looking the name up at the call lets a role refer to one added later, as highestSurface
    // does. The lambdas hold the local table by reference, so they must not outlive this function.
    auto ref = [&roles](const char *name) { return [&roles, name]() -> RoleRef { return &roles.at(name); }; };
    auto pair = [&roles](const char *a, const char *b, Polarity polarity, bool stayTogether) {
        return [&roles, a, b, polarity, stayTogether]() {
            return ToneDeltaPair { &roles.at(a), &roles.at(b), 10, polarity, stayTogether };
        };
    };
    auto add = [&roles](Role role) { roles.emplace(role.name, std::move(role)); };
    // At 87 this is the darkest of the light surfaces below, so a dark foreground with enough
    // contrast here has more on the others.
    const auto highestSurface = ref("surfaceDim");

    add({ .name = "background", .palette = &P::neutral, .tone = 98, .isBackground = true });
    add({ .name = "onBackground",
        .palette = &P::neutral,
        .tone = 10,
        .background = ref("background"),
        .contrastCurve = ContrastCurve { 3, 3, 4.5, 7 } });
    add({ .name = "surface", .palette = &P::neutral, .tone = 98, .isBackground = true });
    add({ .name = "surfaceDim", .palette = &P::neutral, .tone = 87, .isBackground = true });
    add({ .name = "surfaceBright", .palette = &P::neutral, .tone = 98, .isBackground = true });
    add({ .name = "surfaceContainerLowest", .palette = &P::neutral, .tone = 100, .isBackground = true });
    add({ .name = "surfaceContainerLow", .palette = &P::neutral, .tone = 96, .isBackground = true });
    add({ .name = "surfaceContainer", .palette = &P::neutral, .tone = 94, .isBackground = true });
    add({ .name = "surfaceContainerHigh", .palette = &P::neutral, .tone = 92, .isBackground = true });
    add({ .name = "surfaceContainerHighest", .palette = &P::neutral, .tone = 90, .isBackground = true });
    add({ .name = "onSurface",
        .palette = &P::neutral,
        .tone = 10,
        .background = highestSurface,
        .contrastCurve = ContrastCurve { 4.5, 7, 11, 21 } });
    add({ .name = "surfaceVariant", .palette = &P::neutralVariant, .tone = 90, .isBackground = true });
    add({ .name = "onSurfaceVariant",
        .palette = &P::neutralVariant,
        .tone = 30,
        .background = highestSurface,
        .contrastCurve = ContrastCurve { 3, 4.5, 7, 11 } });
    add({ .name = "inverseSurface", .palette = &P::neutral, .tone = 20 });
    add({ .name = "inverseOnSurface",
        .palette = &P::neutral,
        .tone = 95,
        .background = ref("inverseSurface"),
        .contrastCurve = ContrastCurve { 4.5, 7, 11, 21 } });
    add({ .name = "outline",
        .palette = &P::neutralVariant,
        .tone = 50,
        .background = highestSurface,
        .contrastCurve = ContrastCurve { 1.5, 3, 4.5, 7 } });
    add({ .name = "outlineVariant",
        .palette = &P::neutralVariant,
        .tone = 80,
        .background = highestSurface,
        .contrastCurve = ContrastCurve { 1, 1, 3, 4.5 } });
    add({ .name = "shadow", .palette = &P::neutral, .tone = 0 });
    add({ .name = "scrim", .palette = &P::neutral, .tone = 0 });
    add({ .name = "surfaceTint", .palette = &P::primary, .tone = 40, .isBackground = true });
    add({ .name = "inversePrimary",
        .palette = &P::primary,
        .tone = 80,
        .background = ref("inverseSurface"),
        .contrastCurve = accent });

    struct Accent
    {
        const char *name, *onName, *containerName, *onContainerName;
        TonalPalette Palettes::*palette;
    };
    for (const Accent &a : { Accent { "primary", "onPrimary", "primaryContainer", "onPrimaryContainer", &P::primary },
             Accent { "secondary", "onSecondary", "secondaryContainer", "onSecondaryContainer", &P::secondary },
             Accent { "tertiary", "onTertiary", "tertiaryContainer", "onTertiaryContainer", &P::tertiary },
             Accent { "error", "onError", "errorContainer", "onErrorContainer", &P::error } }) {
        // Both roles get this same pair, container first as the nearer one.
        const auto withContainer = pair(a.containerName, a.name, Polarity::Nearer, false);
        add({ .name = a.name,
            .palette = a.palette,
            .tone = 40,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = accent,
            .toneDeltaPair = withContainer });
        add({ .name = a.onName,
            .palette = a.palette,
            .tone = 100,
            .background = ref(a.name),
            .contrastCurve = onAccent });
        add({ .name = a.containerName,
            .palette = a.palette,
            .tone = 90,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = container,
            .toneDeltaPair = withContainer });
        add({ .name = a.onContainerName,
            .palette = a.palette,
            .tone = 30,
            .background = ref(a.containerName),
            .contrastCurve = onContainer });
    }

    struct Fixed
    {
        const char *fixed, *dim, *on, *onVariant;
        TonalPalette Palettes::*palette;
    };
    for (const Fixed &f :
        { Fixed { "primaryFixed", "primaryFixedDim", "onPrimaryFixed", "onPrimaryFixedVariant", &P::primary },
            Fixed {
                "secondaryFixed", "secondaryFixedDim", "onSecondaryFixed", "onSecondaryFixedVariant", &P::secondary },
            Fixed {
                "tertiaryFixed", "tertiaryFixedDim", "onTertiaryFixed", "onTertiaryFixedVariant", &P::tertiary } }) {
        // The preferred 90 and 80 are exactly the 10 apart that the pair asks for, so neither
        // moves.
        const auto fixedPair = pair(f.fixed, f.dim, Polarity::Lighter, true);
        add({ .name = f.fixed,
            .palette = f.palette,
            .tone = 90,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = container,
            .toneDeltaPair = fixedPair });
        add({ .name = f.dim,
            .palette = f.palette,
            .tone = 80,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = container,
            .toneDeltaPair = fixedPair });
        // Must be readable on both tones: 10 has a contrast of about 10 on the dim 80 and more on
        // 90, so it stays.
        add({ .name = f.on,
            .palette = f.palette,
            .tone = 10,
            .background = ref(f.dim),
            .secondBackground = ref(f.fixed),
            .contrastCurve = onAccent });
        add({ .name = f.onVariant,
            .palette = f.palette,
            .tone = 30,
            .background = ref(f.dim),
            .secondBackground = ref(f.fixed),
            .contrastCurve = onContainer });
    }

    ColorScheme scheme;
    for (const auto &[name, role] : roles)
        scheme[name] = (palettes.*role.palette).tone(role.resolveTone());
    return scheme;
}

} // namespace material
