// The program's one theme service: the built-in library read from the
// program's resources with its texts in every interface language, and new
// presentations made from it.
#pragma once

#include "core/themes/theme_library.h"
#include "core/themes/theme_texts.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pellavo::model {
class Presentation;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::core {

struct LibraryThemeRef;
struct ThemeBundle;

class AppThemes {
public:
    // Where the assets live, "packages/pellavo_core/assets/themes".
    static constexpr const char* kAssetRoot = "packages/pellavo_core/assets/themes";

    // An asset's text by its key under the root ("biblioteca.json",
    // "papel/theme.json"); nullopt when it cannot be read.
    using AssetReader = std::function<std::optional<QString>(const QString& key)>;

    // Reads the library and builds its texts. Throws ThemeSpecException for the
    // library's failures and std::runtime_error for an asset that cannot be read
    // or a "biblioteca.json" without its two lists of texts.
    [[nodiscard]] static AppThemes fromAssets(const AssetReader& read);
    // The program's own assets by default. A failure is logged and gives null:
    // start-up goes on, and callers make blank presentations of their own.
    [[nodiscard]] static std::shared_ptr<const AppThemes> create(const AssetReader& read = resourceReader());
    // The program's resources, under the root.
    [[nodiscard]] static AssetReader resourceReader();

    [[nodiscard]] const ThemeLibrary& library() const { return m_library; }
    [[nodiscard]] const ThemeTextCatalog& catalog() const { return m_catalog; }

    // The texts for a locale tag ("pt_BR", "en_US") and the catalogue key used.
    [[nodiscard]] std::pair<ThemeTexts, QString> textsFor(const QString& tag) const;

    // The theme, master and nine layouts with one title slide; nothing to undo.
    // Throws ThemeArgumentError ("ref") for a theme the library lacks.
    [[nodiscard]] model::Presentation newPresentation(const QString& tag, const model::SlideSize& size,
                                                      const QString& themeId = QStringLiteral("papel"),
                                                      ThemeVariant variant = ThemeVariant::light) const;

    // The library theme at the deck's size, in the texts found for the
    // reference's locale (which becomes the locale used).
    [[nodiscard]] ThemeBundle bundleFor(const model::Presentation& presentation, const LibraryThemeRef& ref) const;

private:
    AppThemes(ThemeLibrary library, ThemeTextCatalog catalog)
        : m_library(std::move(library)), m_catalog(std::move(catalog))
    {
    }

    ThemeLibrary m_library;
    ThemeTextCatalog m_catalog;
};

} // namespace pellavo::core
