/*
 * Builds font file names from a family table and a style table, reads the files through an asset
 * bundle and hands them to the font engine in one batch. The same family table supplies the names
 * and licence files for one of the two licence sources. Those sources are lambdas left with the
 * registry, which passes them a sink to fill. Reading a file fails by exception, and both the font
 * loader and the component licence source catch it per file, so one bad file does not stop the
 * rest.
 */
#include "ox_kit/fonts/ox_fonts.h"

#include "ox_kit/base/licence_registry.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/font_registry.h"

#include <QFile>

#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

// The interface fonts live in a resource object of the kit's archive: naming its
// initialiser links it in.
static void registerKitFontResources()
{
#ifdef PELLAVO_HAVE_KIT_FONTS
    // Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace,
    // hence this helper at global scope.
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_kit_fonts);
        return true;
    }();
    (void)registered;
#endif
}

namespace pellavo::ox {

namespace {

// Indexed by the numeric value of OxFontFamily, so the rows must stay in the order of the enum.
const OxFontFamilyInfo kFamilies[] = {
    {QStringLiteral("NotoSans"), QStringLiteral("Noto Sans"), QStringLiteral("OFL.txt")},
    {QStringLiteral("IBMPlexSans"), QStringLiteral("IBM Plex Sans"), QStringLiteral("OFL-IBMPlexSans.txt")},
    {QStringLiteral("Manrope"), QStringLiteral("Manrope"), QStringLiteral("OFL-Manrope.txt")},
};

const QString kStyles[] = {QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("SemiBold"),
                           QStringLiteral("Bold")};

} // namespace

QString OxAssetBundle::loadString(const QString& name)
{
    // A failed read throws before the insert, so only texts that were read are kept and a missing
    // file is tried again on the next call.
    auto it = m_strings.find(name);
    if (it != m_strings.end()) {
        return *it;
    }
    const QString text = QString::fromUtf8(loadBytes(name));
    m_strings.insert(name, text);
    return text;
}

QByteArray OxAssetBundle::loadBytes(const QString& name) const
{
    registerKitFontResources();
    // Root and name are joined as they stand, so a root folder must end with a slash.
    QFile file(m_root + name);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(("cannot read " + m_root + name).toStdString());
    }
    return file.readAll();
}

const OxFontFamilyInfo& infoOf(OxFontFamily family)
{
    return kFamilies[static_cast<int>(family)];
}

QString OxFonts::familyName(OxFontFamily family)
{
    return QStringLiteral("Pellavo UI ") + infoOf(family).licenceName;
}

int OxFonts::ensureLoaded(const OxAssetBundle& bundle)
{
    static std::once_flag once;
    static int loaded = 0;
    // Only the first call's bundle is read; a later call with another bundle just answers the
    // count already reached.
    std::call_once(once, [&] {
        std::vector<QString> files;
        std::vector<std::pair<QByteArray, QString>> faces;
        for (int f = 0; f < 3; ++f) {
            const auto family = static_cast<OxFontFamily>(f);
            for (const QString& style : kStyles) {
                const QString file = infoOf(family).fileFamily + QLatin1Char('-') + style + QStringLiteral(".ttf");
                // loadBytes throws before either list grows, so files and faces stay index for
                // index and problems[i] below can be reported under files[i].
                try {
                    // Every weight under one family name: Qt picks the face by weight.
                    faces.emplace_back(bundle.loadBytes(file), familyName(family));
                    files.push_back(file);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "OxFonts: %s\n", e.what());
                }
            }
        }
        // Through the face cache, as the slides' faces: a later start neither
        // renames nor reads them again.
        const std::vector<std::optional<QString>> problems = render::FontRegistry::addToEngine(faces);
        for (size_t i = 0; i < problems.size(); ++i) {
            if (!problems[i])
                ++loaded;
            else
                std::fprintf(stderr, "OxFonts: %s: %s\n", qPrintable(files[i]), qPrintable(*problems[i]));
        }
    });
    return loaded;
}

void registerComponentOxLicences(LicenceRegistry& registry, const QString& fontFolder)
{
    // One bundle for the process: a second reading reuses the texts.
    auto bundle = std::make_shared<OxAssetBundle>(fontFolder);
    // The lambda shares ownership of the bundle, which therefore lives as long as the source does.
    registry.addSource([bundle](const LicenceSink& sink) {
        for (const auto& family : kFamilies) {
            QString text;
            try {
                text = bundle->loadString(family.licenceFile);
            } catch (const std::exception& e) {
                sink.fail(family.licenceName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
                continue;
            }
            LicenceEntry entry;
            entry.packages = QStringList{family.licenceName};
            // Blank lines are kept as empty paragraphs: "a\n\nb" gives "a", "" and "b".
            entry.paragraphs = text.split(QLatin1Char('\n'));
            // A false answer from the sink ends the listing; the remaining families are not read.
            if (!sink.add(std::move(entry))) {
                return;
            }
        }
    });
}

void registerBuiltInFontLicences(LicenceRegistry& registry)
{
    registry.addSource([](const LicenceSink& sink) {
        for (const auto& licence : render::BundledFontLicenses::collect()) {
            LicenceEntry entry;
            entry.packages = QStringList{licence.family};
            entry.paragraphs = licence.text.split(QLatin1Char('\n'));
            if (!sink.add(std::move(entry))) {
                return;
            }
        }
    });
}

} // namespace pellavo::ox
