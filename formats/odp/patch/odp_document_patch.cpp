#include "formats/odp/patch/odp_document_patch.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_guides.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/xml/odp_masters_record.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/theme/theme_font_spec.h"

#include <cmath>
#include <map>
#include <set>

namespace pellavo::formats {

namespace {

const QString kDocDcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kDocMetaNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QString kDocConfigNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");

XElement* docOfficeMeta(XmlPart* meta)
{
    return meta && meta->root() ? meta->root()->element(kOdfOfficeNs, u"meta") : nullptr;
}

// Sets, replaces or drops the first child of office:meta with that name.
void docSetMetaField(XElement& office, OdfNames& names, const QString& namespaceUri, QStringView localName,
                     const std::optional<QString>& before, const std::optional<QString>& after)
{
    if (before == after)
        return;
    XElement* element = office.element(namespaceUri, localName);
    if (after && !after->isEmpty()) {
        if (element)
            element->setText(*after);
        else
            office.append(names.element(namespaceUri, localName, {}, {makeNode<XText>(*after)}));
    } else if (element) {
        office.remove(*element);
    }
}

std::optional<QString> docText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

bool OdpDocumentPatch::metadata(XmlPart* meta, const model::DocumentMetadata& before,
                                const model::DocumentMetadata& after)
{
    XElement* office = docOfficeMeta(meta);
    if (!office)
        return false;
    OdfNames names(meta->root());
    docSetMetaField(*office, names, kDocDcNs, u"title", docText(before.title), docText(after.title));
    docSetMetaField(*office, names, kDocDcNs, u"subject", docText(before.subject), docText(after.subject));
    if (before.author != after.author) {
        const bool initial = office->element(kDocMetaNs, u"initial-creator") || !office->element(kDocDcNs, u"creator");
        docSetMetaField(*office, names, initial ? kDocMetaNs : kDocDcNs, initial ? u"initial-creator" : u"creator",
                        docText(before.author), docText(after.author));
    }
    docSetMetaField(*office, names, kDocMetaNs, u"creation-date", before.created, after.created);
    docSetMetaField(*office, names, kDocDcNs, u"date", before.modified, after.modified);
    if (before.keywords != after.keywords) {
        office->removeWhere([](const XElement& e) { return e.isNamed(kDocMetaNs, u"keyword"); });
        for (const QString& item : after.keywords.split(u',')) {
            const QString keyword = item.trimmed();
            if (!keyword.isEmpty())
                office->append(names.element(kDocMetaNs, u"keyword", {}, {makeNode<XText>(keyword)}));
        }
    }
    return true;
}

bool OdpDocumentPatch::snapLines(XElement& settingsRoot, const std::vector<model::SlideGuide>& guides)
{
    if (const XElement* found = OdpGuides::snapLinesItem(settingsRoot)) {
        auto* item = const_cast<XElement*>(found);
        const QString current = item->text();
        const QString text = OdpGuides::encode(guides, current);
        if (text != current)
            item->setText(text);
        return true;
    }
    for (XElement* entry : settingsRoot.descendants()) {
        if (!entry->isNamed(kDocConfigNs, u"config-item-map-entry"))
            continue;
        const XElement* parent = entry->parent() ? entry->parent()->tryAs<XElement>() : nullptr;
        if (!parent || parent->odfAttr(kDocConfigNs, u"name") != u"Views")
            continue;
        const QString prefix = entry->prefix().isEmpty() ? QStringLiteral("config") : entry->prefix().toString();
        entry->append(makeNode<XElement>(prefix + QStringLiteral(":config-item"), kDocConfigNs,
                                         XElement::AttributeList{{prefix + QStringLiteral(":name"),
                                                                  QStringLiteral("SnapLinesDrawing")},
                                                                 {prefix + QStringLiteral(":type"),
                                                                  QStringLiteral("string")}},
                                         std::vector<XNodePtr>{makeNode<XText>(OdpGuides::encode(guides, {}))}));
        return true;
    }
    return false;
}

bool OdpDocumentPatch::pageSize(XElement& stylesRoot, int64_t width, int64_t height)
{
    const XElement* masterStyles = stylesRoot.element(kOdfOfficeNs, u"master-styles");
    if (!masterStyles)
        return false;
    // Page layouts are automatic styles of styles.xml.
    std::map<QString, XElement*> layouts;
    if (const XElement* automatic = stylesRoot.element(kOdfOfficeNs, u"automatic-styles"))
        for (XElement* layout : automatic->elements(kOdfStyleNs, u"page-layout"))
            if (const auto name = layout->odfAttr(kOdfStyleNs, u"name"))
                layouts.emplace(*name, layout);
    std::set<XElement*> done;
    const auto setLength = [](XElement& properties, QStringView localName, int64_t emu) {
        const std::optional<double> current = OdfUnits::lengthEmu(odfView(properties.odfAttr(kOdfFoNs, localName)));
        if (!current || int64_t(std::round(*current)) != emu)
            properties.setAttribute(kOdfFoNs, localName, OdfUnits::fixed(6, double(emu) / 360000.0) + QStringLiteral("cm"),
                                    u"fo");
    };
    for (const XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page")) {
        const auto found = layouts.find(page->odfAttr(kOdfStyleNs, u"page-layout-name").value_or(QString()));
        if (found == layouts.end())
            continue;
        XElement* properties = found->second->element(kOdfStyleNs, u"page-layout-properties");
        if (!properties || !done.insert(properties).second)
            continue;
        setLength(*properties, u"page-width", width);
        setLength(*properties, u"page-height", height);
        properties->setAttribute(kOdfStyleNs, u"print-orientation",
                                 width < height ? QStringLiteral("portrait") : QStringLiteral("landscape"), u"style");
    }
    return true;
}

bool OdpDocumentPatch::themeFonts(const model::ThemeFontSpec& newHeading, const model::ThemeFontSpec& newBody,
                                  const model::ThemeFontSpec& oldHeading, const model::ThemeFontSpec& oldBody,
                                  XmlPart* meta, const std::vector<XElement*>& roots, const QStringList& masterNames)
{
    if (!docOfficeMeta(meta))
        return false;
    std::map<QString, QString> changed; // slot name to the family value
    if (!(newHeading == oldHeading))
        changed.emplace(QStringLiteral("heading"), OdpStyleWriter::quoteFamily(newHeading.latin));
    if (!(newBody == oldBody))
        changed.emplace(QStringLiteral("body"), OdpStyleWriter::quoteFamily(newBody.latin));
    if (changed.empty())
        return true;
    for (XElement* root : roots) {
        if (!root)
            continue;
        for (XElement* element : root->descendants()) {
            const auto slot = element->odfAttr(kOdfOwnNs, u"font");
            const auto found = slot ? changed.find(*slot) : changed.end();
            if (found == changed.end())
                continue;
            element->setAttribute(kOdfFoNs, u"font-family", found->second, u"fo");
            element->removeAttribute(kOdfStyleNs, u"font-name");
            if (const XAttribute* kept = element->findMemoryAttribute(kOdfStyleNs, u"font-name", u"style"))
                element->putAttr(kept->name(), std::nullopt);
        }
    }
    const auto triple = [](const model::ThemeFontSpec& spec) {
        OdpMastersRecord::Json out = OdpMastersRecord::Json::array();
        out.push_back(spec.latin.toStdString());
        for (const auto& name : {spec.eastAsian, spec.complexScript})
            out.push_back(name ? OdpMastersRecord::Json(name->toStdString()) : OdpMastersRecord::Json(nullptr));
        return out;
    };
    return OdpMastersRecord::setThemeFonts(meta, std::vector<QString>(masterNames.begin(), masterNames.end()),
                                           triple(newHeading), triple(newBody));
}

} // namespace pellavo::formats
