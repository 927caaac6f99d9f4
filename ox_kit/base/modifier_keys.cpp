/*
 * Translates between Qt's modifier flags and a struct of named keys, then answers which key leads
 * on a target platform and how the held keys are written. The two flag constants are chosen at
 * compile time by the system built for, while primary(), secondary() and labels() go by the
 * platform passed at run time. Both of() and qtFlags() use the same constants, so a round trip
 * keeps the four keys.
 */
#include "ox_kit/base/modifier_keys.h"

#include "l10n/localizations_scope.h"
#include "l10n/qt_texts.h"
#include "ox_kit/base/kit_localizations.h"

namespace pellavo::ox {

namespace {

#ifdef Q_OS_MACOS
// Command arrives here as Qt::ControlModifier, so it matches kMetaFlag and of() sets meta, not
// control.
constexpr Qt::KeyboardModifier kControlFlag = Qt::MetaModifier;
constexpr Qt::KeyboardModifier kMetaFlag = Qt::ControlModifier;
#else
constexpr Qt::KeyboardModifier kControlFlag = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kMetaFlag = Qt::MetaModifier;
#endif

} // namespace

OxModifierKeys OxModifierKeys::of(Qt::KeyboardModifiers flags)
{
    // Filled by position: the order must stay that of the struct's fields, control, shift, alt,
    // meta.
    return {flags.testFlag(kControlFlag), flags.testFlag(Qt::ShiftModifier), flags.testFlag(Qt::AltModifier),
            flags.testFlag(kMetaFlag)};
}

// Flags outside the four keys, such as the keypad flag, are not stored by of() and so do not come
// back here.
Qt::KeyboardModifiers OxModifierKeys::qtFlags() const
{
    Qt::KeyboardModifiers flags;
    flags.setFlag(kControlFlag, control);
    flags.setFlag(Qt::ShiftModifier, shift);
    flags.setFlag(Qt::AltModifier, alt);
    flags.setFlag(kMetaFlag, meta);
    return flags;
}

bool OxModifierKeys::primary(OxTargetPlatform platform) const
{
    return isApplePlatform(platform) ? meta : control;
}

bool OxModifierKeys::secondary(OxTargetPlatform platform) const
{
    return isApplePlatform(platform) ? control : meta;
}

QStringList OxModifierKeys::labels(OxTargetPlatform platform, const QString& qtLocale) const
{
    QStringList out;
    if (isApplePlatform(platform)) {
        if (control)
            out << QStringLiteral("⌃");
        if (alt)
            out << QStringLiteral("⌥");
        if (shift)
            out << QStringLiteral("⇧");
        if (meta)
            out << QStringLiteral("⌘");
        return out;
    }
    // Qt's own key names (its context "QShortcut") are what the desktop writes in
    // the language; the Windows key keeps its name.
    if (control)
        out << l10n::qtText(qtLocale, "QShortcut", "Ctrl");
    if (alt)
        out << l10n::qtText(qtLocale, "QShortcut", "Alt");
    if (shift)
        out << l10n::qtText(qtLocale, "QShortcut", "Shift");
    if (meta)
        out << QStringLiteral("Win");
    return out;
}

// Without a localizations scope, or with one that holds no QtTexts, the result is the empty string
// that labels() takes as English.
QString qtTextsLocaleOf(const QWidget* context, bool listen)
{
    const l10n::LocalizationsScope* scope = localizationsScopeOf(context, listen);
    const auto texts = scope ? scope->get<l10n::QtTexts>() : nullptr;
    return texts ? texts->fileLocale : QString();
}

} // namespace pellavo::ox
