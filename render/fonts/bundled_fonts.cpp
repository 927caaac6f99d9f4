/*
 * Builds the catalogue of built-in font families from the formats library's table and reads their
 * files from the linked-in resources. The catalogue is made once, on first use, in the order of
 * the table's rows. Lookups by name are left to the formats library, which answers with a row; the
 * row's position then picks the shared handle, so each lookup of a family gives the same object.
 * Font bytes are not touched until load is called.
 */
#include "render/fonts/bundled_fonts.h"

#include "render/fonts/open_type_reader.h"

#include <QResource>

#include <stdexcept>

// The built-in fonts live in a resource object of the render library's archive: naming its
// initialiser here links it in, and the first read registers it.
static void registerFontResources()
{
    // A local static is initialised once even when several threads arrive together. The function
    // stands outside the namespace because Q_INIT_RESOURCE declares the initialiser it calls and
    // cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_fonts);
        return true;
    }();
    (void)registered;
}

namespace pellavo::render {

namespace {

QStringList builtInNamesOf(std::span<const char* const> names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromUtf8(n);
    return list;
}

std::vector<FontFamilyHandle> makeCatalogue()
{
    std::vector<FontFamilyHandle> all;
    // One family per row, in row order and with none skipped: builtInHandleOf uses a row's index
    // to find its family here.
    for (const formats::BuiltInFamily& row : formats::builtInFamilies()) {
        FontFamilyRef f;
        f.name = QString::fromUtf8(row.name);
        f.role = row.role;
        f.category = row.category;
        const QString prefix = QString::fromUtf8(row.filePrefix);
        // The file names are derived, not listed: a prefix "Abc" gives "Abc-Regular.ttf",
        // "Abc-Bold.ttf" and so on. Nothing checks here that the files exist; a missing one shows
        // when it is loaded.
        f.faces = {{FontFaceStyle::regular, prefix + QStringLiteral("-Regular.ttf")},
                   {FontFaceStyle::bold, prefix + QStringLiteral("-Bold.ttf")},
                   {FontFaceStyle::italic, prefix + QStringLiteral("-Italic.ttf")},
                   {FontFaceStyle::boldItalic, prefix + QStringLiteral("-BoldItalic.ttf")}};
        f.licenseFile = QString::fromUtf8(row.licenseFile);
        f.licenseName = QString::fromUtf8(row.licenseName);
        f.version = QString::fromUtf8(row.version);
        f.compatibleWith = builtInNamesOf(row.compatibleWith);
        f.aliases = builtInNamesOf(row.aliases);
        all.push_back(model::makeRef<FontFamilyRef>(std::move(f)));
    }
    return all;
}

// The family of a row of the table.
FontFamilyHandle builtInHandleOf(const formats::BuiltInFamily* row)
{
    // The row must point into the table itself, not to a copy, as its index is found by pointer
    // subtraction: the third row gives 2. A null row, meaning no match, gives a null handle.
    return row ? BundledFonts::all().at(size_t(row - formats::builtInFamilies().data())) : nullptr;
}

std::unordered_map<QString, FontFamilyHandle> builtInHandlesOf(const std::unordered_map<QString, const formats::BuiltInFamily*>& keys)
{
    std::unordered_map<QString, FontFamilyHandle> t;
    // Several keys may lead to one row; they then share one handle.
    for (const auto& [key, row] : keys)
        t.emplace(key, builtInHandleOf(row));
    return t;
}

} // namespace

const std::vector<FontFamilyHandle>& BundledFonts::all()
{
    static const std::vector<FontFamilyHandle> catalogue = makeCatalogue();
    return catalogue;
}

const std::unordered_map<QString, FontFamilyHandle>& BundledFonts::byName()
{
    // The first call also builds the catalogue, through all().
    static const std::unordered_map<QString, FontFamilyHandle> table = builtInHandlesOf(formats::builtInFamilyNames());
    return table;
}

const std::unordered_map<QString, FontFamilyHandle>& BundledFonts::compatible()
{
    static const std::unordered_map<QString, FontFamilyHandle> table = builtInHandlesOf(formats::builtInFamilyCompatibles());
    return table;
}

FontFamilyHandle BundledFonts::find(const QString& name)
{
    return builtInHandleOf(formats::builtInFamilyNamed(name));
}

FontFamilyHandle BundledFonts::compatibleWith(const QString& name)
{
    return builtInHandleOf(formats::builtInFamilyCompatibleWith(name));
}

FontFamilyHandle BundledFonts::fallbackFor(FontCategory category)
{
    // Goes by name through find, so the fallback row's name has to be one that the name lookup
    // knows.
    return find(QString::fromUtf8(formats::builtInFallbackFor(category).name));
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
    // An exception from any family leaves the function, so the caller gets a full list or none.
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
