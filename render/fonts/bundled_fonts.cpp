#include "render/fonts/bundled_fonts.h"

#include "render/fonts/open_type_reader.h"

#include <QResource>

#include <stdexcept>

// The built-in fonts live in a resource object of the render library's archive: naming its
// initialiser here links it in, and the first read registers it.
static void registerFontResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_fonts);
        return true;
    }();
    (void)registered;
}

namespace pellavo::render {

namespace {

struct BundledRow {
    const char* name;
    const char* prefix;
    FontFamilyRole role;
    FontCategory category;
    const char* licenseFile;
    const char* licenseName;
    const char* version;
    std::vector<const char*> compatible;
    std::vector<const char*> aliases;
};

QStringList latinList(const std::vector<const char*>& names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromUtf8(n);
    return list;
}

std::vector<FontFamilyHandle> makeCatalogue()
{
    using R = FontFamilyRole;
    using C = FontCategory;
    const char* ofl = "SIL Open Font License 1.1";
    // Versions are those of the files the set-up fetches (see scripts/fetch_fonts).
    const std::vector<BundledRow> rows = {
        {"Inter", "Inter_18pt", R::theme, C::sans, "Inter-OFL.txt", ofl, "4.001", {}, {"Inter 18pt"}},
        {"IBM Plex Sans", "IBMPlexSans", R::theme, C::sans, "IBMPlexSans-OFL.txt", ofl, "3.201", {}, {}},
        {"Playfair Display", "PlayfairDisplay", R::theme, C::serif, "PlayfairDisplay-OFL.txt", ofl, "1.203", {}, {}},
        {"DM Sans", "DMSans", R::theme, C::sans, "DMSans-OFL.txt", ofl, "4.004", {}, {}},
        {"Work Sans", "WorkSans", R::theme, C::sans, "WorkSans-OFL.txt", ofl, "2.012", {}, {}},
        {"Source Serif 4", "SourceSerif4", R::theme, C::serif, "SourceSerif4-OFL.txt", ofl, "4.004", {}, {}},
        {"Source Sans 3", "SourceSans3", R::theme, C::sans, "SourceSans3-OFL.txt", ofl, "3.052", {}, {}},
        {"Noto Sans", "NotoSans", R::reserve, C::sans, "NotoSans-OFL.txt", ofl, "2.004", {}, {}},
        {"Noto Serif", "NotoSerif", R::reserve, C::serif, "NotoSerif-OFL.txt", ofl, "2.004", {}, {}},
        {"Carlito", "Carlito", R::metricCompatible, C::sans, "Carlito-OFL.txt", ofl, "1.103", {"Calibri"}, {}},
        {"Liberation Sans", "LiberationSans", R::metricCompatible, C::sans, "Liberation-OFL.txt", ofl, "2.1.5",
         {"Arial", "Helvetica", "Arimo", "ArialMT", "Helvetica Neue LT", "Nimbus Sans", "Nimbus Sans L"}, {}},
        {"Liberation Serif", "LiberationSerif", R::metricCompatible, C::serif, "Liberation-OFL.txt", ofl, "2.1.5",
         {"Times New Roman", "Times", "Tinos", "TimesNewRomanPSMT", "Times-Roman", "Nimbus Roman",
          "Nimbus Roman No9 L"},
         {}},
        {"Liberation Mono", "LiberationMono", R::metricCompatible, C::mono, "Liberation-OFL.txt", ofl, "2.1.5",
         {"Courier New", "Courier", "Cousine", "CourierNewPSMT", "Nimbus Mono", "Nimbus Mono L", "Nimbus Mono PS"},
         {}},
        {"Caladea", "Caladea", R::metricCompatible, C::serif, "Caladea-Apache-2.0.txt", "Apache License 2.0", "1.001",
         {"Cambria"}, {}},
    };
    std::vector<FontFamilyHandle> all;
    for (const BundledRow& row : rows) {
        FontFamilyRef f;
        f.name = QString::fromUtf8(row.name);
        f.role = row.role;
        f.category = row.category;
        const QString prefix = QString::fromUtf8(row.prefix);
        f.faces = {{FontFaceStyle::regular, prefix + QStringLiteral("-Regular.ttf")},
                   {FontFaceStyle::bold, prefix + QStringLiteral("-Bold.ttf")},
                   {FontFaceStyle::italic, prefix + QStringLiteral("-Italic.ttf")},
                   {FontFaceStyle::boldItalic, prefix + QStringLiteral("-BoldItalic.ttf")}};
        f.licenseFile = QString::fromUtf8(row.licenseFile);
        f.licenseName = QString::fromUtf8(row.licenseName);
        f.version = QString::fromUtf8(row.version);
        f.compatibleWith = latinList(row.compatible);
        f.aliases = latinList(row.aliases);
        all.push_back(model::makeRef<FontFamilyRef>(std::move(f)));
    }
    return all;
}

} // namespace

const std::vector<FontFamilyHandle>& BundledFonts::all()
{
    static const std::vector<FontFamilyHandle> catalogue = makeCatalogue();
    return catalogue;
}

const std::unordered_map<QString, FontFamilyHandle>& BundledFonts::byName()
{
    static const std::unordered_map<QString, FontFamilyHandle> table = [] {
        std::unordered_map<QString, FontFamilyHandle> t;
        for (const FontFamilyHandle& f : all()) {
            t.emplace(fontFamilyKey(f->name), f);
            for (const QString& alias : f->aliases)
                t.emplace(fontFamilyKey(alias), f);
        }
        return t;
    }();
    return table;
}

const std::unordered_map<QString, FontFamilyHandle>& BundledFonts::compatible()
{
    static const std::unordered_map<QString, FontFamilyHandle> table = [] {
        std::unordered_map<QString, FontFamilyHandle> t;
        for (const FontFamilyHandle& f : all()) {
            for (const QString& name : f->compatibleWith)
                t.emplace(fontFamilyKey(name), f);
        }
        return t;
    }();
    return table;
}

FontFamilyHandle BundledFonts::find(const QString& name)
{
    const auto it = byName().find(fontFamilyKey(name));
    return it == byName().end() ? nullptr : it->second;
}

FontFamilyHandle BundledFonts::compatibleWith(const QString& name)
{
    const auto it = compatible().find(fontFamilyKey(name));
    return it == compatible().end() ? nullptr : it->second;
}

FontFamilyHandle BundledFonts::fallbackFor(FontCategory category)
{
    return find(formats::fallbackFamilyName(category));
}

QByteArray AssetFontSource::load(const QString& name) const
{
    registerFontResources();
    // The faces are stored uncompressed in the program: their bytes are used where
    // they lie, not copied (18 MB at every start).
    const QResource resource(QStringLiteral(":/") + prefix + name);
    if (!resource.isValid())
        throw std::runtime_error(("missing font asset " + prefix + name).toStdString());
    return resource.uncompressedData();
}

std::vector<BundledFontLicense> BundledFontLicenses::collect(const AssetFontSource& assets)
{
    std::vector<BundledFontLicense> entries;
    for (const FontFamilyHandle& f : BundledFonts::all()) {
        // fromUtf8 replaces malformed sequences instead of failing.
        const QString licence = QString::fromUtf8(assets.load(f->licenseFile));
        const OpenTypeInfo info = OpenTypeReader(assets.load(f->faces.at(FontFaceStyle::regular))).read();
        entries.push_back({f->name, f->name + QLatin1Char(' ') + f->version + QStringLiteral(" (") + f->licenseName
                                        + QStringLiteral(")\n") + info.copyright.value_or(QString())
                                        + QStringLiteral("\n\n") + licence});
    }
    return entries;
}

} // namespace pellavo::render
