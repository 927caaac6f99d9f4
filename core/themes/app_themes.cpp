/*
 * Loads the theme library from JSON assets and serves new presentations and theme bundles from it.
 * Assets come through a reader callback that maps a relative key to text, so the loading code does
 * not depend on where the files live. The index names the theme and template folders, their specs
 * and the shared layouts form the library, and the text catalog is built from that library.
 * Loading steps report failure by throwing, and the factory turns those exceptions into a logged
 * warning and a null pointer. Later queries are const and first resolve a language tag to texts
 * plus the tag actually used.
 */
#include "core/themes/app_themes.h"

#include "core/themes/theme_builder.h"
#include "core/themes/theme_spec_exception.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"

#include <QDebug>
#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

// Stays at global scope because Q_INIT_RESOURCE cannot be used inside a namespace. The static
// local makes repeated calls run the initialisation only once, even from several threads.
static void registerThemeResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_themes);
        return true;
    }();
    (void)registered;
}

namespace pellavo::core {

using namespace pellavo::model;

namespace {

using Json = nlohmann::ordered_json;

// Turns a missing asset into an exception that names the key. An asset that exists but is empty
// passes through as empty text.
QString readAsset(const AppThemes::AssetReader& read, const QString& key)
{
    const auto text = read(key);
    if (!text)
        throw std::runtime_error("asset not readable: " + key.toStdString());
    return *text;
}

// The folder names of one list of "biblioteca.json".
std::vector<QString> folders(const Json& index, const char* key)
{
    const auto found = index.find(key);
    if (found == index.end() || !found->is_array())
        throw std::runtime_error(std::string("biblioteca.json: no list ") + key);
    std::vector<QString> out;
    for (const Json& entry : *found) {
        if (!entry.is_string())
            throw std::runtime_error(std::string("biblioteca.json: ") + key + " holds a non-text entry");
        out.push_back(QString::fromStdString(entry.get<std::string>()));
    }
    return out;
}

} // namespace

AppThemes AppThemes::fromAssets(const AssetReader& read)
{
    const QByteArray indexBytes = readAsset(read, QStringLiteral("biblioteca.json")).toUtf8();
    // With exceptions switched off, malformed JSON yields a discarded value, so bad syntax and a
    // non-object root share one error below.
    const Json index = Json::parse(indexBytes.constData(), indexBytes.constData() + indexBytes.size(), nullptr, false);
    if (index.is_discarded() || !index.is_object())
        throw std::runtime_error("biblioteca.json is no JSON object");
    const std::vector<QString> themes = folders(index, "temas");
    const std::vector<QString> templates = folders(index, "modelos");

    const QString layouts = readAsset(read, QStringLiteral("leiautes.json"));
    SpecSources themeSources;
    for (const QString& id : themes) {
        const QString key = id + QStringLiteral("/theme.json");
        themeSources.emplace_back(key, readAsset(read, key));
    }
    SpecSources templateSources;
    for (const QString& id : templates) {
        // Template keys get the "modelos/" prefix, while theme keys start at the folder name: an
        // entry "a" gives "modelos/a/template.json" here but "a/theme.json" above.
        const QString key = QStringLiteral("modelos/") + id + QStringLiteral("/template.json");
        templateSources.emplace_back(key, readAsset(read, key));
    }
    ThemeLibrary library = ThemeLibrary::fromSources(layouts, templateSources, themeSources);
    // Must run before the return, which moves the library away.
    ThemeTextCatalog catalog = ThemeTextCatalog::build(library);
    return AppThemes(std::move(library), std::move(catalog));
}

AppThemes::AssetReader AppThemes::resourceReader()
{
    registerThemeResources();
    return [](const QString& key) -> std::optional<QString> {
        QFile file(QStringLiteral(":/") + QString::fromLatin1(kAssetRoot) + QLatin1Char('/') + key);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    };
}

// Callers must check for null, which is the only sign of a failed load besides the log.
std::shared_ptr<const AppThemes> AppThemes::create(const AssetReader& read)
{
    try {
        return std::make_shared<const AppThemes>(fromAssets(read));
    } catch (const ThemeSpecException& e) {
        qWarning().noquote() << "temas: a biblioteca não foi montada:" << e.toString();
    } catch (const std::exception& e) {
        qWarning().noquote() << "temas: a biblioteca não foi montada:" << e.what();
    }
    return nullptr;
}

std::pair<ThemeTexts, QString> AppThemes::textsFor(const QString& tag) const
{
    return m_catalog.textsFor(tag);
}

Presentation AppThemes::newPresentation(const QString& tag, const SlideSize& size, const QString& themeId,
                                        ThemeVariant variant) const
{
    const auto [texts, used] = textsFor(tag);
    // Carries the resolved locale rather than the requested tag, so the ref matches the texts
    // passed with it.
    const LibraryThemeRef ref{themeId, variant, used};
    DocumentState state(presentationFor(m_library, ref, size, texts));
    auto ids = RandomIdSource::unseeded();
    const QString layoutId = ref.idPrefix() + QStringLiteral("_layout_") + layoutRoleName(LayoutRole::title);
    // The first slide is applied with recording off, as part of the starting state.
    state.apply(SlideOps::createSlide(state.current(), layoutId, *ids).change, {.record = false});
    return state.current();
}

ThemeBundle AppThemes::bundleFor(const Presentation& presentation, const LibraryThemeRef& ref) const
{
    const auto [texts, used] = textsFor(ref.locale);
    LibraryThemeRef usedRef = ref;
    // The caller's locale is replaced by the one the texts were found for, keeping both in step.
    usedRef.locale = used;
    const auto root = presentation.require<DocumentRoot>(Presentation::rootId());
    return m_library.bundle(usedRef, root->slideSize(), texts);
}

} // namespace pellavo::core
