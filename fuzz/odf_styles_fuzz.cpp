// Fuzzes the ODF style readers: any styles part must load into a sheet whose
// every style, list style and master reads without failing, and reading the
// same style twice must give equal values (the ODP patch compares what these
// readers give with the model to decide what to rewrite).
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_list_styles.h"
#include "formats/zip/package_problem.h"
#include "formats/xml/xml_part.h"

#include "model/document/document_root.h"
#include "model/style/appearance_props.h"
#include "model/text/body_props.h"
#include "model/text/text_levels.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace pellavo::formats;

namespace {

void readStyle(const OdfStyleSheet& sheet, const OdfStyle& style, const OdfStyleContext& context)
{
    for (bool image : {false, true})
        if (!(*sheet.appearance(style, context, image) == *sheet.appearance(style, context, image)))
            std::abort();
    if (!(*sheet.bodyProps(style) == *sheet.bodyProps(style)))
        std::abort();
    if (!(*sheet.textLevelStyle(style, context) == *sheet.textLevelStyle(style, context)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<XmlPart> part;
    try {
        part.emplace(XmlPart::parse(QStringLiteral("styles.xml"), bytes));
    } catch (const PackageRejected&) {
        return 0;
    }
    const XElement* root = part->root();
    OdfStyleSheet sheet;
    sheet.loadFontFaces(root->element(kOdfOfficeNs, u"font-face-decls"));
    sheet.loadScope(root->element(kOdfOfficeNs, u"styles"), OdfStyleScope::named);
    sheet.loadScope(root->element(kOdfOfficeNs, u"automatic-styles"), OdfStyleScope::contentAuto);

    OdfStyleContext context;
    context.themeColors = pellavo::model::ThemeColors::office();
    context.mediaFor = [](const QString& href) -> std::optional<QString> { return href; };
    for (const auto& entry : sheet.namedStyles())
        readStyle(sheet, entry.second, context);
    for (const auto& entry : sheet.contentAutoStyles())
        readStyle(sheet, entry.second, context);
    for (const auto& entry : sheet.namedLists())
        (void)readListLevels(sheet, entry.second, context);
    (void)sheet.documentDefaults(context);

    // Masters named after every presentation style, as "<master>-outline1" and the like.
    OdpClassTextCache cache;
    for (const auto& entry : sheet.namedStyles()) {
        const QString& name = entry.second.name;
        const qsizetype dash = name.lastIndexOf(u'-');
        if (entry.second.family == u"presentation" && dash > 0) {
            const OdpClassTexts& texts = cache.classTextsOf(sheet, name.left(dash), context);
            for (const auto& [role, text] : texts)
                (void)OdpClassTextCache::textContext(nullptr, role, texts).marginAt(3);
        }
    }
    return 0;
}
