#include "Material.h"

#include "color/ColorScheme.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWindow>
#if defined(SOLVANE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace {

struct TypeRole
{
    const char *name;
    int size;
    int lineHeight;
    double letterSpacing;
    QFont::Weight weight = QFont::Normal;
};

// Material 3's type scale, sizes and line heights in dp (Qt's logical pixels).
constexpr TypeRole kTypeScale[] = {
    { "headlineMedium", 28, 36, 0.0 },
    { "headlineSmall", 24, 32, 0.0 },
    { "titleLarge", 22, 28, 0.0 },
    { "labelLarge", 14, 20, 0.1, QFont::Medium },
    { "bodyMedium", 14, 20, 0.25 },
    { "bodySmall", 12, 16, 0.4 },
};

#if defined(SOLVANE_FONTCONFIG)
// Debian ships the Material icon font as TrueType and, for the web, as WOFF and WOFF2 too, and
// fontconfig offers the WOFF2 copy first: FreeType then inflates it (Brotli) each time a thread
// loads it, about 15 ms of the page's start-up. fontconfig is set up here with those web copies
// left out, which leaves the TrueType file. Only while no window shows yet: once one does, Qt
// may have laid out text with the set it has, which then stays as it is.
void leaveOutWebCopiesOfTheIconFont()
{
    const auto windows = QGuiApplication::allWindows();
    if (std::any_of(windows.begin(), windows.end(), [](const QWindow *window) { return window->isVisible(); }))
        return;
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return;
    static const char kRule[] = R"(<?xml version="1.0"?><fontconfig><selectfont><rejectfont>
        <glob>*/MaterialIcons-Regular.woff</glob><glob>*/MaterialIcons-Regular.woff2</glob>
        </rejectfont></selectfont></fontconfig>)";
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kRule), FcFalse)
        && FcConfigBuildFonts(config) && FcConfigSetCurrent(config)) {
#if FC_VERSION >= 21391
        FcConfigDestroy(config); // being current holds a reference of its own since 2.13.91
#endif
        return;
    }
    FcConfigDestroy(config);
}
#endif

// The fonts an application bundle carries beside its program (Roboto, the Material icon font),
// so that text and icons look the same wherever it is unpacked; a system package uses the
// system's fonts instead.
void registerBundledFonts()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
#if defined(SOLVANE_FONTCONFIG)
    leaveOutWebCopiesOfTheIconFont();
    // Qt makes fontconfig's set of application fonts, when it adds the first one, by adding a
    // file named ":/non-existent": a path relative to the working folder, where whoever controls
    // that folder could plant a font for FreeType to parse and the page to show. Made here first,
    // from a path that is no one's to plant, Qt finds the set and names no such file.
    if (!FcConfigGetFonts(nullptr, FcSetApplication))
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>("/dev/null"));
#endif
    const QDir fonts(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts")));
    for (const QString &name : fonts.entryList({ QStringLiteral("*.ttf"), QStringLiteral("*.otf") }, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}

} // namespace

Material::Material(QObject *parent)
    : QObject(parent)
    , m_basePointSize(QGuiApplication::font().pointSizeF())
{
    registerBundledFonts();
    setSeedColor(QColor::fromRgb(0xFF6750A4)); // Material's baseline seed until the app sets its own
    updateTypeScale();
    // The platform's text scale reaches Qt as a change of the application font.
    qApp->installEventFilter(this);
}

void Material::setSeedColor(const QColor &seed)
{
    if (seed == m_seedColor && !m_scheme.isEmpty())
        return;
    m_seedColor = seed;
    m_scheme.clear();
    for (const auto &[role, argb] : material::lightTonalSpotScheme(seed.rgba()))
        m_scheme.insert(QString::fromStdString(role), QColor::fromRgba(argb));
    emit schemeChanged();
}

bool Material::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationFontChange)
        updateTypeScale();
    return QObject::eventFilter(watched, event);
}

void Material::updateTypeScale()
{
    const double pointSize = QGuiApplication::font().pointSizeF();
    const double textScale = m_basePointSize > 0 && pointSize > 0 ? pointSize / m_basePointSize : 1.0;
    m_fonts.clear();
    m_lineHeights.clear();
    for (const TypeRole &role : kTypeScale) {
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(int(std::lround(role.size * textScale)));
        font.setWeight(role.weight);
        font.setLetterSpacing(QFont::AbsoluteSpacing, role.letterSpacing);
        m_fonts.insert(QLatin1String(role.name), font);
        m_lineHeights.insert(QLatin1String(role.name), int(std::lround(role.lineHeight * textScale)));
    }
    emit typeScaleChanged();
}
