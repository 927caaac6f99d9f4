#include "render/fonts/font_registry.h"

#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_file_cache.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <set>

namespace pellavo::render {

QString LoadedFontFace::toString() const
{
    return QStringLiteral("LoadedFontFace(") + runtimeFamily + QLatin1Char(')');
}

QString FontMatch::toString() const
{
    return QStringLiteral("FontMatch(") + requestedFamily + QStringLiteral(" → ") + family->name + QLatin1Char(' ')
        + fontFaceStyleName(style) + QStringLiteral(", ") + fontMatchKindName(kind) + QLatin1Char(')');
}

FontRegistry& FontRegistry::shared()
{
    static FontRegistry registry;
    return registry;
}

QString FontRegistry::runtimeFamily(const FontFamilyRef& family, FontFaceStyle style)
{
    return QStringLiteral("Pellavo ") + family.name + QLatin1Char(' ') + fontFaceStyleName(style);
}

std::optional<std::pair<FontFamilyHandle, FontMatchKind>> FontRegistry::builtInFor(const QString& name)
{
    if (FontFamilyHandle f = BundledFonts::find(name))
        return std::make_pair(f, FontMatchKind::exact);
    if (FontFamilyHandle f = BundledFonts::compatibleWith(name))
        return std::make_pair(f, FontMatchKind::metricCompatible);
    return std::nullopt;
}

FontMatch FontRegistry::match(const QString& family, bool bold, bool italic, const FontMatchOptions& options) const
{
    const FontFaceStyle style = fontFaceStyleOf(bold, italic);
    const QString key = familyKey(family);
    if (FontFamilyHandle f = BundledFonts::find(family))
        return {family, f, style, FontMatchKind::exact};
    if (const auto it = m_families.find(key); it != m_families.end())
        return {family, it->second, it->second->availableStyle(style), FontMatchKind::exact};
    if (options.useSubstitutes) {
        if (const auto it = m_substitutes.find(key); it != m_substitutes.end()) {
            if (FontFamilyHandle f = familyOf(it->second))
                return {family, f, f->availableStyle(style), FontMatchKind::substitute};
        }
    }
    if (FontFamilyHandle f = BundledFonts::compatibleWith(family))
        return {family, f, style, FontMatchKind::metricCompatible};
    if (const std::optional<FontCategory> category = guessFontCategory(family))
        return {family, BundledFonts::fallbackFor(*category), style, FontMatchKind::substitute};
    if (options.fallbackFamily) {
        if (const auto builtIn = builtInFor(*options.fallbackFamily))
            return {family, builtIn->first, style, FontMatchKind::substitute};
        if (const auto it = m_families.find(familyKey(*options.fallbackFamily)); it != m_families.end())
            return {family, it->second, it->second->availableStyle(style), FontMatchKind::substitute};
    }
    return {family, BundledFonts::fallbackFor(FontCategory::sans), style, FontMatchKind::substitute};
}

const LoadedFontFace* FontRegistry::loadedFace(const FontMatch& match) const
{
    return loadedFace(runtimeFamily(*match.family, match.style));
}

const LoadedFontFace* FontRegistry::loadedFace(const QString& runtimeFamily) const
{
    const auto it = m_faces.find(runtimeFamily);
    return it == m_faces.end() ? nullptr : &it->second;
}

FontFamilyHandle FontRegistry::familyOf(const QString& name) const
{
    if (FontFamilyHandle f = BundledFonts::find(name))
        return f;
    const auto it = m_families.find(familyKey(name));
    return it == m_families.end() ? nullptr : it->second;
}

bool FontRegistry::hasFamily(const QString& name) const
{
    return m_families.count(familyKey(name)) > 0;
}

std::vector<FontFamilyHandle> FontRegistry::families() const
{
    std::vector<FontFamilyHandle> out;
    std::set<const FontFamilyRef*> seen;
    for (const auto& [key, f] : m_families) {
        if (seen.insert(f.get()).second)
            out.push_back(f);
    }
    return out;
}

void FontRegistry::setSubstitutes(const std::map<QString, QString>& substitutes)
{
    std::map<QString, QString> next;
    for (const auto& [name, substitute] : substitutes) {
        const QString trimmed = substitute.trimmed();
        if (!trimmed.isEmpty())
            next[familyKey(name)] = trimmed;
    }
    if (next == m_substitutes)
        return;
    m_substitutes = std::move(next);
    changed();
}

bool FontRegistry::loadIntoEngine(const QByteArray& bytes, const QString& runtimeFamily)
{
    QString problem;
    if (!QGuiApplication::instance()) {
        problem = QStringLiteral("sem aplicação gráfica");
    } else {
        try {
            // From a file where the cache can hold one, so that the SVG renderer can
            // open the face the font configuration then lists.
            const QByteArray renamed = renameFontFace(bytes, runtimeFamily);
            const QString path = FontFileCache::shared().place(renamed);
            const int id = path.isEmpty() ? QFontDatabase::addApplicationFontFromData(renamed)
                                          : QFontDatabase::addApplicationFont(path);
            if (id < 0)
                problem = QStringLiteral("o motor recusou a fonte");
            else if (!QFontDatabase::applicationFontFamilies(id).contains(runtimeFamily))
                problem = QStringLiteral("o motor não encontrou a família");
        } catch (const FontFormatError& e) {
            problem = e.message();
        }
    }
    if (problem.isEmpty())
        return true;
    m_loadProblems << runtimeFamily + QStringLiteral(": ") + problem;
    return false;
}

const BundledLoad& FontRegistry::loadBundled()
{
    if (m_bundled)
        return *m_bundled;
    m_bundled = std::make_unique<BundledLoad>();
    const AssetFontSource assets;
    try {
        for (const FontFamilyHandle& family : BundledFonts::all()) {
            for (const FontFaceStyle style : kFontFaceStyles) {
                const QString n = runtimeFamily(*family, style);
                if (m_faces.count(n))
                    continue;
                QByteArray bytes = assets.load(family->faces.at(style));
                OpenTypeInfo info = OpenTypeReader(bytes).read();
                if (!loadIntoEngine(bytes, n)) {
                    m_bundled->problems << m_loadProblems.back();
                    continue;
                }
                m_faces.emplace(n, LoadedFontFace{family, n, std::move(bytes), std::move(info)});
                m_faceOrder.push_back(n);
                ++m_bundled->loaded;
            }
        }
    } catch (const std::exception& e) {
        m_bundled->error = QString::fromUtf8(e.what());
    }
    return *m_bundled;
}

bool FontRegistry::registerSystemFamily(const FontFamilyHandle& family,
                                        const std::map<FontFaceStyle, std::pair<QByteArray, OpenTypeInfo>>& faces,
                                        const QStringList& requestedNames)
{
    if (!family || faces.empty() || BundledFonts::find(family->name))
        return false;
    int usable = 0;
    for (const auto& [style, face] : faces) {
        const QString n = runtimeFamily(*family, style);
        if (m_faces.count(n)) {
            ++usable;
            continue;
        }
        if (!loadIntoEngine(face.first, n))
            continue;
        m_faces.emplace(n, LoadedFontFace{family, n, face.first, face.second});
        m_faceOrder.push_back(n);
        ++usable;
    }
    // A family none of whose faces the engine took would match exactly and draw with
    // whatever the engine picks instead: leave it unregistered.
    if (usable == 0)
        return false;
    QStringList names{family->name};
    for (const QString& name : requestedNames) {
        if (!names.contains(name))
            names << name;
    }
    for (const QString& name : names) {
        if (!BundledFonts::find(name))
            m_families[familyKey(name)] = family;
    }
    changed();
    return true;
}

int FontRegistry::addListener(std::function<void()> listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void FontRegistry::removeListener(int id)
{
    m_listeners.erase(id);
}

void FontRegistry::changed()
{
    ++m_revision;
    // A listener may remove itself: walk a copy.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener();
}

} // namespace pellavo::render
