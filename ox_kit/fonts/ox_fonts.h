// The kits' three interface font families, shipped in the component kit's font
// folder in the weights 400, 500, 600 and 700 and loaded under names of the
// program's own, so that an installed font of the same name is never taken.
#pragma once

#include "ox_kit/scope/component_ox_scope.h"

#include <QHash>
#include <QString>

namespace pellavo::ox {

class LicenceRegistry;

// Text assets by name under a folder, read once and then served from memory. The
// default root is the program's resources.
class OxAssetBundle {
public:
    static inline const QString kFontFolder = QStringLiteral(":/packages/component_ox/assets/fonts/");

    explicit OxAssetBundle(QString root = kFontFolder) : m_root(std::move(root)) {}
    // Throws std::runtime_error naming the file when it cannot be read.
    [[nodiscard]] QString loadString(const QString& name);
    [[nodiscard]] QByteArray loadBytes(const QString& name) const;
    [[nodiscard]] const QString& root() const { return m_root; }

private:
    QString m_root;
    QHash<QString, QString> m_strings;
};

struct OxFontFamilyInfo {
    QString fileFamily;     // "NotoSans": the font files' family prefix
    QString licenceName;    // "Noto Sans"
    QString licenceFile;    // "OFL.txt"
};
[[nodiscard]] const OxFontFamilyInfo& infoOf(OxFontFamily family);

class OxFonts {
public:
    // The family name the interface fonts answer to once loaded ("Pellavo UI Noto
    // Sans"); before, or when the files are missing, Qt falls back on its own.
    [[nodiscard]] static QString familyName(OxFontFamily family);
    // Loads the twelve faces from the bundle; later calls do nothing. Answers the
    // number of faces loaded and reports each missing one on stderr.
    static int ensureLoaded(const OxAssetBundle& bundle = OxAssetBundle());
};

// Adds the source of the three fonts' licence entries (Noto Sans, IBM Plex Sans,
// Manrope) to the registry. A licence file that cannot be read is reported and the
// others are still listed.
void registerComponentOxLicences(LicenceRegistry& registry, const QString& fontFolder = OxAssetBundle::kFontFolder);

// Adds the source of the built-in document fonts' licence entries (one per family,
// in catalogue order). A failure to read them is reported by the registry.
void registerBuiltInFontLicences(LicenceRegistry& registry);

} // namespace pellavo::ox
