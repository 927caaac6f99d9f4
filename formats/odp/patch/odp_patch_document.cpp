// Named styles, document defaults, guides in settings.xml, the slide size and
// the document metadata.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/patch/odp_document_patch.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/xml/xml_part.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/master.h"
#include "model/style/appearance_props.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "model/theme/named_style.h"

namespace pellavo::formats {

namespace {

// Appearance, body, paragraph and text properties written into a copied style
// as the difference from the baseline.
void docWriteStyle(OdpStyleWriter& writer, StyleSpec& spec, const model::AppearanceProps& appearance0,
                   const model::AppearanceProps& appearance1, const model::BodyProps& body0,
                   const model::BodyProps& body1, const model::ParagraphProps& paragraph0,
                   const model::ParagraphProps& paragraph1, const model::RunProps& run0, const model::RunProps& run1)
{
    writer.appearance(spec, appearance0, appearance1);
    writer.bodyProperties(spec, body0, body1);
    // Left margin and indent are handed over together with one flag: a change to either sets it.
    // With the margin unchanged and the indent going from 0 to -100, the flag is true and both new
    // values are passed.
    const bool margins = paragraph0.marginLeft != paragraph1.marginLeft || paragraph0.indent != paragraph1.indent;
    writer.paragraphProperties(spec, paragraph0, paragraph1, std::nullopt, paragraph1.indent, paragraph1.marginLeft,
                               margins);
    writer.textProperties(spec, run0, run1);
}

} // namespace

// Reads the style element into a spec, writes the differences into that copy and puts the result
// back, so properties the model did not change start from what the element already says. Facets
// other than appearance and text are refused before anything is altered.
void OdpPatcher::patchNamedStyle(const model::NamedStyle& before, const model::NamedStyle& after,
                                 const model::FacetSet& facets)
{
    for (const model::Facet facet : facets.toList())
        if (facet != model::Facet::appearance && facet != model::Facet::text)
            unsupported(after.id(), model::facetName(facet));
    XElement* style = elementOf(after.id());
    const std::vector<model::Ref<model::Master>> masters = m_edited.masters();
    // The colours are set before the style is written. A named style belongs to no single master,
    // so the first one serves, or null when the document has none.
    useColorsOf(masters.empty() ? nullptr : masters.front().get());
    OdpWriteScope& scope = m_stylesScope ? *m_stylesScope : *m_contentScope;
    StyleSpec spec = StyleSpec::fromElement(*style);
    docWriteStyle(*scope.styles, spec, *before.appearance(), *after.appearance(), *before.body(), *after.body(),
                  *before.paragraph(), *after.paragraph(), *before.run(), *after.run());
    replaceStyleProperties(*style, spec);
}

// The defaults live in the default style of the "graphic" family. They are patched as a named
// style is, by copying the element into a spec and writing the difference, and equal defaults
// leave the element alone.
void OdpPatcher::patchDefaults(const model::DocumentRoot& before, const model::DocumentRoot& after, const QString& id)
{
    const model::DocumentDefaults& old = before.defaults();
    const model::DocumentDefaults& now = after.defaults();
    if (old == now)
        return;
    const XElement* const* found = m_anchors->sheet ? m_anchors->sheet->defaults().find(QStringLiteral("graphic")) : nullptr;
    // Just the default level is written below, so defaults with entries in their list of levels,
    // before or after the edit, are refused; otherwise those entries would be lost silently. A
    // missing default style, or one outside styles.xml, is refused too.
    if (!found || !*found || !m_anchors->isInStyles(**found) || !old.levels->levels.empty() || !now.levels->levels.empty())
        unsupported(id, QStringLiteral("defaults"));
    // The style sheet hands out const elements; the check above has made sure that this one
    // belongs to the styles part.
    auto* style = const_cast<XElement*>(*found);
    const std::vector<model::Ref<model::Master>> masters = m_edited.masters();
    useColorsOf(masters.empty() ? nullptr : masters.front().get());
    OdpWriteScope& scope = m_stylesScope ? *m_stylesScope : *m_contentScope;
    StyleSpec spec = StyleSpec::fromElement(*style);
    docWriteStyle(*scope.styles, spec, *old.appearance, *now.appearance, *old.body, *now.body,
                  *old.levels->defaultLevel->paragraph, *now.levels->defaultLevel->paragraph,
                  *old.levels->defaultLevel->run, *now.levels->defaultLevel->run);
    replaceStyleProperties(*style, spec);
}

void OdpPatcher::patchSettings(const std::vector<model::SlideGuide>& guides)
{
    // An existing settings.xml is edited in place even when the list of guides is empty, because
    // that is how removed guides disappear from it.
    if (m_package.isXmlEntry(u"settings.xml") && m_package.contains(u"settings.xml")) {
        XmlPart* settings = settingsPart();
        if (!settings || !settings->root() || !OdpDocumentPatch::snapLines(*settings->root(), guides))
            unsupported(QStringLiteral("doc"), QStringLiteral("settings.xml"));
        return;
    }
    // With no settings.xml to edit, an empty list needs no new part.
    if (guides.empty())
        return;
    m_edit->add(QStringLiteral("settings.xml"), OdpGenerator::settingsXml(guides));
    // A part added to the package also needs its file-entry in the manifest. The names are built
    // from the manifest root, so the new entry uses the prefixes of that tree.
    XmlPart& manifest = manifestPart();
    OdfNames names(manifest.root());
    const QString manifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
    manifest.root()->append(names.element(manifestNs, u"file-entry",
                                          {{names.qualify(manifestNs, u"full-path"), QStringLiteral("settings.xml")},
                                           {names.qualify(manifestNs, u"media-type"), QStringLiteral("text/xml")}}));
}

// The size is changed in the tree of styles.xml. Without that tree, or when pageSize reports
// failure, the edit is refused, so the caller does not go on with the old size.
void OdpPatcher::patchPageSize(const model::SlideSize& size)
{
    XElement* styles = m_anchors->styles ? m_anchors->styles->root() : nullptr;
    if (!styles || !OdpDocumentPatch::pageSize(*styles, size.width, size.height))
        unsupported(QStringLiteral("doc"), QStringLiteral("styles.xml"));
}

void OdpPatcher::patchMetadata(const model::DocumentMetadata& before, const model::DocumentMetadata& after)
{
    // The pointer stays null when the document has no metadata part; metadata is then called all
    // the same, and its result decides whether the edit is refused.
    XmlPart* meta = m_anchors->meta ? &const_cast<XmlPart&>(*m_anchors->meta) : nullptr;
    if (!OdpDocumentPatch::metadata(meta, before, after))
        unsupported(QStringLiteral("doc"), QStringLiteral("meta.xml"));
}

} // namespace pellavo::formats
