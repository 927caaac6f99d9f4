// Localization costs. Goals: building the four message class instances of a
// locale under 1 ms; loading a locale's four instances and formatting every
// message of the catalogue once under 5 ms for each locale; a language switch of a window of 500 kit texts (a new
// scope with Qt's texts installed, then 500 texts of the two kit classes read
// anew) within 50 ms.
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/catalogue.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "model/base/worker_pool.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace pellavo;

const std::vector<l10n::Locale>& switchLocales()
{
    static const std::vector<l10n::Locale> locales = {
        {QStringLiteral("en"), {}, {}}, {QStringLiteral("ja"), {}, {}}, {QStringLiteral("ru"), {}, {}},
        {QStringLiteral("pt"), {}, QStringLiteral("BR")}, {QStringLiteral("eo"), {}, {}}};
    return locales;
}

void BM_BuildFourInstances(benchmark::State& state)
{
    const l10n::Locale de{QStringLiteral("de"), {}, {}};
    for (auto _ : state) {
        auto app = desktop::lookupAppLocalizations(de);
        auto core = core::lookupPellavoCoreLocalizations(de);
        auto kit = ux::lookupDesktopOxLocalizations(de);
        auto component = ox::lookupComponentOxLocalizations(de);
        benchmark::DoNotOptimize(app);
        benchmark::DoNotOptimize(core);
        benchmark::DoNotOptimize(kit);
        benchmark::DoNotOptimize(component);
    }
}
BENCHMARK(BM_BuildFourInstances)->Unit(benchmark::kMicrosecond);

// Every message of a kit class, called with plain arguments, until n texts are read.
int readKitTexts(const l10n::CatalogueSchema& schema, const l10n::CatalogueTexts& texts, int n)
{
    if (schema.messageCount == 0)
        return 0;
    const QString title = QStringLiteral("Deck");
    int read = 0;
    for (int i = 0; read < n; i = (i + 1) % schema.messageCount, ++read) {
        const l10n::MessageSchema& message = schema.messages[i];
        std::vector<l10n::MessageArg> args;
        for (int p = 0; p < message.paramCount; ++p) {
            if (message.paramTypes[p] == l10n::ParamType::string)
                args.emplace_back(title);
            else
                args.emplace_back(read % 7 + 1);
        }
        QString text = message.paramCount == 0
                           ? l10n::catalogueMessage(texts, i)
                           : l10n::formatCatalogueMessage(schema, texts, i, args.data(), int(args.size()));
        benchmark::DoNotOptimize(text);
    }
    return read;
}

// Every message of a class once: a count of 3 for whole numbers (so plural
// rows take a counted form), sample texts and a decimal for the rest.
int formatEveryMessage(const l10n::CatalogueSchema& schema, const l10n::CatalogueTexts& texts)
{
    static const QString sample = QStringLiteral("Quarterly report");
    std::vector<l10n::MessageArg> args;
    for (int i = 0; i < schema.messageCount; ++i) {
        const l10n::MessageSchema& message = schema.messages[i];
        args.clear();
        for (int p = 0; p < message.paramCount; ++p) {
            switch (message.paramTypes[p]) {
            case l10n::ParamType::string: args.emplace_back(sample); break;
            case l10n::ParamType::number: args.emplace_back(1.5); break;
            case l10n::ParamType::integer:
            case l10n::ParamType::object: args.emplace_back(3); break;
            }
        }
        QString text = message.paramCount == 0
                           ? l10n::catalogueMessage(texts, i)
                           : l10n::formatCatalogueMessage(schema, texts, i, args.data(), int(args.size()));
        benchmark::DoNotOptimize(text);
    }
    return schema.messageCount;
}

const char* const kCatalogueLocales[] = {"de", "en", "eo", "es", "fi", "fr", "it", "ja",
                                         "nl", "pl", "pt", "pt_BR", "ru", "tr", "uk"};

void BM_LoadLocaleAndFormatEveryMessage(benchmark::State& state)
{
    const QString name = QString::fromLatin1(kCatalogueLocales[state.range(0)]);
    const qsizetype cut = name.indexOf(u'_');
    const l10n::Locale locale = cut < 0 ? l10n::Locale{name, {}, {}}
                                        : l10n::Locale{name.left(cut), {}, name.mid(cut + 1)};
    int messages = 0;
    for (auto _ : state) {
        const auto app = desktop::lookupAppLocalizations(locale);
        const auto core = core::lookupPellavoCoreLocalizations(locale);
        const auto kit = ux::lookupDesktopOxLocalizations(locale);
        const auto component = ox::lookupComponentOxLocalizations(locale);
        messages = formatEveryMessage(desktop::AppLocalizations::schema(), app->texts()) +
                   formatEveryMessage(core::PellavoCoreLocalizations::schema(), core->texts()) +
                   formatEveryMessage(ux::DesktopOxLocalizations::schema(), kit->texts()) +
                   formatEveryMessage(ox::ComponentOxLocalizations::schema(), component->texts());
    }
    state.SetLabel(name.toStdString());
    state.counters["messages"] = messages;
}
BENCHMARK(BM_LoadLocaleAndFormatEveryMessage)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

void BM_WindowLanguageSwitch500KitTexts(benchmark::State& state)
{
    size_t next = 0;
    for (auto _ : state) {
        const l10n::Locale& locale = switchLocales()[next++ % switchLocales().size()];
        const l10n::LocalizationsScope scope = desktop::installWindowLocalizations(locale);
        const auto kit = ux::DesktopOxLocalizations::of(&scope);
        const auto component = ox::ComponentOxLocalizations::of(&scope);
        // The desktop kit's texts where it has any, the component kit's for the rest.
        const int fromKit = readKitTexts(ux::DesktopOxLocalizations::schema(), kit->texts(), 450);
        readKitTexts(ox::ComponentOxLocalizations::schema(), component->texts(), 500 - fromKit);
    }
}
BENCHMARK(BM_WindowLanguageSwitch500KitTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt's texts go into the application's translator.
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
