/*
 * Turns stored preferences and system locales into one DesktopSeeds value, computes the scheduled
 * theme switches, and saves changed seeds. readSeeds falls back field by field, so one unreadable
 * preference does not spoil the rest. AppearanceSettings holds the current value and signals a
 * change only when it differs. writeAppearance stores the differences first and adopts the new
 * seeds once its chain of steps has succeeded.
 */
#include "desktop/app/desktop_seeds.h"

#include "ox_kit/fonts/ox_fonts.h"
#include "render/pictures/picture_decoder.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QDebug>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <array>
#include <exception>
#include <stdexcept>

namespace pellavo::desktop {

namespace {

// The name is what the preferences store; the tag serves locale lookups.
struct LanguageRow {
    AppLanguages value;
    const char* name;
    const char* tag;
};

// nameOf and localeTagOf index this table by enum value, so the rows must follow the order of
// AppLanguages. A stored name is matched letter for letter, so respelling one,
// "brazillianPortuguese" included, would make saved choices unrecognised.
constexpr std::array<LanguageRow, kAppLanguageCount> kLanguages{{
    {AppLanguages::portuguese, "portuguese", "pt"},
    {AppLanguages::brazillianPortuguese, "brazillianPortuguese", "pt_BR"},
    {AppLanguages::english, "english", "en"},
    {AppLanguages::french, "french", "fr"},
    {AppLanguages::spanish, "spanish", "es"},
    {AppLanguages::deutsch, "deutsch", "de"},
    {AppLanguages::esperanto, "esperanto", "eo"},
    {AppLanguages::italian, "italian", "it"},
    {AppLanguages::dutch, "dutch", "nl"},
    {AppLanguages::turkish, "turkish", "tr"},
    {AppLanguages::finnish, "finnish", "fi"},
    {AppLanguages::polish, "polish", "pl"},
    {AppLanguages::russian, "russian", "ru"},
    {AppLanguages::ukrainian, "ukrainian", "uk"},
    {AppLanguages::japanese, "japanese", "ja"},
}};

// Accepts both "AppLanguages.french" and "french": without a dot lastIndexOf gives -1, so the cut
// starts at 0 and keeps the whole text.
QString afterLastDot(const QString& text)
{
    return text.mid(text.lastIndexOf(QLatin1Char('.')) + 1);
}

// Deprecated language codes the locale data still replaces.
QString normalisedLanguage(const QString& code)
{
    if (code == QLatin1String("iw"))
        return QStringLiteral("he");
    if (code == QLatin1String("in"))
        return QStringLiteral("id");
    if (code == QLatin1String("ji"))
        return QStringLiteral("yi");
    return code;
}

std::optional<QString> guardedRead(const SeedReader& read, const QString& key)
{
    // Whatever the reader throws is logged by type and becomes "no value", so start-up goes on
    // with that field's default.
    try {
        return read(key);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("abertura: falha ao ler uma preferência (")
                                    + render::PictureDecoder::errorTypeName(std::current_exception())
                                    + QLatin1Char(')');
        return std::nullopt;
    }
}

} // namespace

QString nameOf(AppLanguages language)
{
    return QString::fromLatin1(kLanguages[size_t(language)].name);
}

QString localeTagOf(AppLanguages language)
{
    return QString::fromLatin1(kLanguages[size_t(language)].tag);
}

std::optional<AppLanguages> appLanguageFromName(const QString& text)
{
    const QString name = afterLastDot(text);
    for (const LanguageRow& row : kLanguages) {
        if (name == QLatin1String(row.name))
            return row.value;
    }
    return std::nullopt;
}

std::optional<AppLanguages> appLanguageOf(const QString& language, const QString& country)
{
    const QString code = normalisedLanguage(language);
    // Portuguese is settled before the loop because it is the one language whose country matters:
    // "pt" with "br" gives the Brazilian entry, "pt" with any other country or none the European
    // one. For the rest the country is ignored, so "fr" with "CA" is french.
    if (code == QLatin1String("pt")) {
        return country.toUpper() == QLatin1String("BR") ? AppLanguages::brazillianPortuguese
                                                         : AppLanguages::portuguese;
    }
    for (const LanguageRow& row : kLanguages) {
        if (row.value != AppLanguages::brazillianPortuguese && code == QLatin1String(row.tag))
            return row.value;
    }
    return std::nullopt;
}

std::optional<AppLanguages> appLanguageOfLocaleText(const QString& text)
{
    static const QRegularExpression cut(QStringLiteral("[.@]"));
    static const QRegularExpression split(QStringLiteral("[_-]"));
    // Encoding and modifier are cut off before splitting: "pt_BR.UTF-8" becomes "pt_BR", then "pt"
    // and "BR". An empty text splits into one empty part and gives none; "C" passes this test but
    // matches no row.
    const qsizetype end = text.indexOf(cut);
    const QStringList parts = (end < 0 ? text : text.left(end)).split(split);
    if (parts.isEmpty() || parts.first().isEmpty()) {
        return std::nullopt;
    }
    return appLanguageOf(parts.first().toLower(), parts.size() > 1 ? parts[1].toUpper() : QString());
}

DesktopSeeds readSeeds(const SeedReader& read, const QStringList& systemLocales, const QString& platformLocale)
{
    DesktopSeeds seeds;
    if (auto mode = guardedRead(read, QStringLiteral("desktop_theme_mode")))
        seeds.themeMode = ox::oxThemeModeFromString(*mode);
    if (auto light = guardedRead(read, QStringLiteral("desktop_light_theme_variant")))
        seeds.lightThemeVariant = ox::oxThemeVariantFromString(*light);
    if (auto dark = guardedRead(read, QStringLiteral("desktop_dark_theme_variant")))
        seeds.darkThemeVariant = ox::oxThemeVariantFromString(*dark);
    if (auto font = guardedRead(read, QStringLiteral("desktop_font_family")))
        seeds.fontFamily = ox::oxFontFamilyFromString(*font);
    std::optional<AppLanguages> language;
    if (auto stored = guardedRead(read, QStringLiteral("desktop_app_language")))
        language = appLanguageFromName(*stored);
    // The first system locale that maps to a known language wins: "zh_CN" followed by "de_DE"
    // gives deutsch. A stored name that is not recognised also ends up here, as if nothing had
    // been stored.
    for (qsizetype i = 0; !language && i < systemLocales.size(); ++i)
        language = appLanguageOfLocaleText(systemLocales[i]);
    if (!language)
        language = appLanguageOfLocaleText(platformLocale);
    seeds.language = language.value_or(AppLanguages::english);
    return seeds;
}

bool scheduledIsDark(const QTime& local)
{
    return ox::scheduledBrightness(local.hour()) == ox::OxBrightness::dark;
}

QDateTime nextThemeSwitch(const QDateTime& now)
{
    const int hour = now.time().hour();
    // Each boundary hour belongs to the period it opens: 07:59 leads to 08:00 today, 08:00 to
    // 18:00 today, and 18:00 to 08:00 tomorrow.
    if (hour < 8)
        return QDateTime(now.date(), QTime(8, 0), now.timeSpec());
    if (hour < 18)
        return QDateTime(now.date(), QTime(18, 0), now.timeSpec());
    return QDateTime(now.date().addDays(1), QTime(8, 0), now.timeSpec());
}

qint64 msUntilThemeSwitch(const QDateTime& now)
{
    const qint64 ms = now.msecsTo(nextThemeSwitch(now));
    // The extra second puts the timeout past the boundary, so the rebuild reads the new hour;
    // firing slightly early would pick the old brightness again. At 07:59:30 the result is 30,000
    // + 1,000 = 31,000 ms.
    return ms < 0 ? 0 : ms + 1000;
}

model::Future<void> preloadInterfaceFont(ox::OxFontFamily family, const std::vector<int>& weights)
{
    const QString name = ox::OxFonts::familyName(family);
    for (int weight : weights) {
        // The results are thrown away: asking for the family and height makes Qt resolve and load
        // the font now. The work is done synchronously, so the returned future is already
        // complete.
        QFont font(name);
        font.setWeight(QFont::Weight(weight));
        (void)QFontInfo(font).family();
        (void)QFontMetricsF(font).height();
    }
    return model::Future<void>::ready();
}

AppearanceSettings::AppearanceSettings(ux::UxWindowPrefsStorage* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_preload(preloadInterfaceFont)
{
}

void AppearanceSettings::setValue(const DesktopSeeds& seeds)
{
    // Equal seeds emit nothing, which spares listeners a needless rebuild.
    if (seeds == m_value)
        return;
    m_value = seeds;
    emit changed();
}

model::Future<void> AppearanceSettings::writeAppearance(const DesktopSeeds& previous, const DesktopSeeds& next)
{
    using Step = std::function<model::Future<void>()>;
    // Steps are collected first and run later, after this function may have returned, so they
    // capture values, not references to its arguments. The key may stay a bare pointer because the
    // callers pass string literals.
    std::vector<Step> steps;
    auto write = [&](bool differs, const char* key, QString value) {
        if (differs) {
            steps.push_back([this, key, value] {
                // A missing store fails only when a step needs it; if no field differs, the call
                // still succeeds.
                if (!m_store)
                    return model::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no preferences")));
                return m_store->setString(QString::fromLatin1(key), value);
            });
        }
    };
    write(next.themeMode != previous.themeMode, "desktop_theme_mode", ox::nameOf(next.themeMode));
    write(next.lightThemeVariant != previous.lightThemeVariant, "desktop_light_theme_variant",
          ox::nameOf(next.lightThemeVariant));
    write(next.darkThemeVariant != previous.darkThemeVariant, "desktop_dark_theme_variant",
          ox::nameOf(next.darkThemeVariant));
    write(next.fontFamily != previous.fontFamily, "desktop_font_family", ox::nameOf(next.fontFamily));
    // The preload is queued after the font's own write and ahead of setValue, so the font is ready
    // before listeners switch to it.
    if (next.fontFamily != previous.fontFamily) {
        steps.push_back([this, family = next.fontFamily] {
            const model::Future<void> loading = model::Future<void>::attempt(
                [&] { return m_preload ? m_preload(family, kPreloadWeights) : model::Future<void>::ready(); });
            model::Promise<void> done;
            loading.whenDone(this, [done](const model::Future<void>& f) mutable {
                // A font that fails to preload is only logged; the step completes anyway and the
                // chain goes on.
                if (auto error = f.error()) {
                    qWarning().noquote() << QStringLiteral("configurações: a fonte não carregou antes (")
                                                + render::PictureDecoder::errorTypeName(error) + QLatin1Char(')');
                }
                done.complete();
            });
            return done.future();
        });
    }
    write(next.language != previous.language, "desktop_app_language", nameOf(next.language));

    // One step after the other; the first failure ends the chain.
    model::Promise<void> result;
    // The function refers to itself through a weak pointer, since a strong one would form a cycle
    // and never be freed.
    auto run = std::make_shared<std::function<void(size_t)>>();
    *run = [this, steps = std::move(steps), result, next, weak = std::weak_ptr(run)](size_t i) mutable {
        // Listeners see the new seeds only after the last step. With no steps, this branch is
        // reached on the first call.
        if (i == steps.size()) {
            setValue(next);
            result.complete();
            return;
        }
        const model::Future<void> step = model::Future<void>::attempt([&] { return steps[i](); });
        step.whenDone(this, [result, weak, i](const model::Future<void>& f) mutable {
            // After a failure setValue is never reached, so the current value stays as it was, but
            // fields written by earlier steps remain stored.
            if (auto error = f.error()) {
                result.fail(error);
                return;
            }
            if (auto again = weak.lock())
                (*again)(i + 1);
        });
    };
    // The chain holds itself until it ends.
    auto keep = run;
    // This callback owns the strong reference that lets weak.lock() succeed between steps once the
    // local pointers are gone. It is attached before step 0 starts.
    result.future().whenDone(this, [keep](const model::Future<void>&) {});
    (*run)(0);
    return result.future();
}

} // namespace pellavo::desktop
