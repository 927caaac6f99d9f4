// The document root patched in place: slide size, first slide number, the
// default text style, ruler guides (presentation part and view properties)
// and the core properties part.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_doc_props.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/base/ref.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/style/appearance_props.h"
#include "model/text/body_props.h"
#include "model/text/text_levels.h"

#include <cmath>

namespace pellavo::formats {

namespace {

// Turns the changed facets of the document root into small edits on XML trees already in the
// package, so markup that no edit names stays as it was. patchDocumentRoot() takes the facets one
// by one and hands each to a helper or refuses it. The slide size, first slide number and text
// style go into the presentation root, guides also into the view properties, and metadata into the
// core properties part, which is made if the package has none. Helpers share the patcher's
// baseline anchors to find those parts.
const QString kDocXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Order counts: the same guides listed in another order compare as different and are written
// again. Only direction and position are compared.
bool docGuidesEqual(const std::vector<model::SlideGuide>& a, const std::vector<model::SlideGuide>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].vertical != b[i].vertical || a[i].position != b[i].position)
            return false;
    }
    return true;
}

// The root a document had before it had one: what a new, empty deck holds.
const model::DocumentRoot& docDefaultRoot()
{
    // Built once and returned by reference, so patchDocumentRoot() can bind to it for the whole
    // call.
    static const model::DocumentRoot root(model::SlideSize{12192000, 6858000}, model::DocumentMetadata{}, {}, {},
                                          model::DocumentDefaults::forNewDocument(), model::FormatDefaults::ooxml());
    return root;
}

} // namespace

// A null beforeRoot means the baseline had no root; the comparisons then run against the default
// one, so only what differs from a new 12192000 by 6858000 deck counts as changed.
void PptxPatcher::patchDocumentRoot(const model::DocumentRoot* beforeRoot, const model::DocumentRoot& after,
                                    const std::vector<model::Facet>& facets)
{
    const model::DocumentRoot& before = beforeRoot ? *beforeRoot : docDefaultRoot();
    const QString& id = model::DocumentRoot::rootId();
    XElement* root = presentationRoot();
    for (const model::Facet facet : facets) {
        switch (facet) {
        case model::Facet::naming:
            patchCoreProperties(before.metadata(), after.metadata());
            break;
        case model::Facet::geometry:
            patchSlideSize(before, after);
            break;
        case model::Facet::children:
            // The slide order and set are the slide steps' work; masters are not relisted.
            if (before.masterIds() != after.masterIds())
                refuse(id, model::facetName(facet));
            break;
        case model::Facet::behavior: {
            // 1 is the format's default, so it is expressed by leaving the attribute out: 5 writes
            // "5", and going back to 1 takes the attribute away. This comes before the guide
            // comparison, whose break leaves the whole case.
            root->putAttr(u"firstSlideNum", after.firstSlideNumber() == 1
                                                ? std::nullopt
                                                : std::optional<QString>(QString::number(after.firstSlideNumber())));
            if (docGuidesEqual(before.guides(), after.guides()))
                break;
            patchGuideExtension(*root, namesFor(m_baselineAnchors->presentationPart), after.guides());
            // Guides live in two places, and the view copy is optional. The result of
            // patchViewGuides() is dropped because a view part without a guide list is simply left
            // alone.
            if (const auto& viewPart = m_baselineAnchors->viewPropsPart; viewPart && m_package.contains(*viewPart))
                patchViewGuides(*partRoot(*viewPart), namesFor(*viewPart), after.guides());
            break;
        }
        // Both facets lead to the same defaults, of which only the text levels can be patched. A
        // difference in format defaults, appearance or body properties is refused before anything
        // is written.
        case model::Facet::appearance:
        case model::Facet::text: {
            const model::DocumentDefaults& o = before.defaults();
            const model::DocumentDefaults& n = after.defaults();
            const bool formatsEqual = model::refEquals(before.formatDefaults(), after.formatDefaults());
            if (!formatsEqual || !model::refEquals(o.appearance, n.appearance) || !model::refEquals(o.body, n.body))
                refuse(id, model::facetName(facet));
            if (sameLevels(o.levels, n.levels))
                break;
            // The presentation's children have a fixed sequence in the schema, hence the order
            // table passed along with the name.
            XElement& style = presentationChild(*root, u"defaultTextStyle", namesFor(m_baselineAnchors->presentationPart),
                                                PptxOrder::presentation());
            patchListStyle(style, *o.levels, *n.levels, m_baselineAnchors->presentationPart);
            break;
        }
        case model::Facet::content:
            break;
        // A facet without a case is refused, so that a change is not silently lost from the saved
        // file.
        default:
            refuse(id, model::facetName(facet));
        }
    }
}

// Needs an existing sldSz, since the lines after the check dereference it. Going from 9144000 by
// 6858000 to 12192000 by 6858000 rewrites cx and drops a type such as screen4x3; with equal sizes
// the type stays.
void PptxPatcher::patchSlideSize(const model::DocumentRoot& before, const model::DocumentRoot& after)
{
    XElement* size = presentationRoot()->element(PptxNamespaces::p, u"sldSz");
    if (!size)
        refuse(model::Presentation::rootId(), QStringLiteral("sldSz"));
    size->putAttr(u"cx", QString::number(after.slideSize().width));
    size->putAttr(u"cy", QString::number(after.slideSize().height));
    // A named paper or screen type no longer describes another size.
    if (!(before.slideSize() == after.slideSize()))
        size->putAttr(u"type", std::nullopt);
}

// Brings the guide extension in line with the list: removed when there are no guides, made whole
// when it is missing, otherwise only its inner list is swapped.
void PptxPatcher::patchGuideExtension(XElement& presentation, PptxNames& names,
                                      const std::vector<model::SlideGuide>& guides)
{
    XElement* list = presentation.element(PptxNamespaces::p, u"extLst");
    XElement* extension = nullptr;
    if (list) {
        for (XElement* ext : list->elements(PptxNamespaces::p, u"ext")) {
            if (ext->attr(u"uri") == PptxExtensionUris::guideList)
                extension = ext;
        }
    }
    if (guides.empty()) {
        if (extension)
            (void)list->remove(*extension);
        // An extLst still holding other extensions stays; one left without elements goes too.
        if (list && !list->firstElement())
            (void)presentation.remove(*list);
        return;
    }
    if (!extension) {
        if (!list)
            list = &presentationChild(presentation, u"extLst", names, PptxOrder::presentation());
        list->append(PptxWrite::guideListExtension(names, guides));
        return;
    }
    // The ext element itself is kept, along with whatever else it contains.
    XElementPtr fresh = PptxWrite::slideGuideList(guides);
    if (XElement* old = extension->element(PptxNamespaces::p15, u"sldGuideLst"))
        (void)extension->replaceChild(*old, std::move(fresh));
    else
        extension->append(std::move(fresh));
}

// Replaces an existing guideLst and returns true; if any element on the path to it is missing,
// nothing is created and the result is false. An empty list of guides leaves an empty guideLst.
bool PptxPatcher::patchViewGuides(XElement& viewRoot, PptxNames& names, const std::vector<model::SlideGuide>& guides)
{
    XElement* slideView = viewRoot.element(PptxNamespaces::p, u"slideViewPr");
    XElement* common = slideView ? slideView->element(PptxNamespaces::p, u"cSldViewPr") : nullptr;
    XElement* old = common ? common->element(PptxNamespaces::p, u"guideLst") : nullptr;
    if (!old)
        return false;
    std::vector<XNodePtr> items;
    for (const model::SlideGuide& guide : guides) {
        XElement::AttributeList attributes;
        // Vertical is the schema's default for orient, so only horizontal guides carry the
        // attribute.
        if (!guide.vertical)
            attributes.emplace_back(QStringLiteral("orient"), QStringLiteral("horz"));
        // Eighths of a point, halves away from zero.
        const auto position = int64_t(std::round(double(guide.position) / 1587.5));
        attributes.emplace_back(QStringLiteral("pos"), QString::number(position));
        items.push_back(names.p(u"guide", std::move(attributes)));
    }
    (void)common->replaceChild(*old, names.p(u"guideLst", {}, std::move(items)));
    return true;
}

void PptxPatcher::patchCoreProperties(const model::DocumentMetadata& before, const model::DocumentMetadata& after)
{
    const auto& anchored = m_baselineAnchors->corePropertiesPart;
    if (!anchored || !m_package.contains(*anchored)) {
        // The part was already made earlier in this patch, so a second call must not add another.
        if (m_newCoreProperties)
            return;
        const QString name = nameTaken(PptxDocProps::corePart)
                                 ? freshName(QStringLiteral("docProps/core"), QStringLiteral(".xml"))
                                 : PptxDocProps::corePart;
        addXmlPart(name, PptxDocProps::corePropertiesElement(after), PptxDocProps::coreContentType);
        (void)relsOf(QString()).ensure(PptxRelationshipTypes::coreProperties, name);
        // carryAnchorsOver() reads this to anchor the new part for the next save.
        m_newCoreProperties = name;
        return;
    }
    XElement& root = *partRoot(*anchored);
    // An absent date compares as empty text, so setting or clearing one shows up as an ordinary
    // difference.
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    setCoreProperty(root, PptxNamespaces::dc, u"dc", u"title", before.title, after.title);
    setCoreProperty(root, PptxNamespaces::dc, u"dc", u"subject", before.subject, after.subject);
    setCoreProperty(root, PptxNamespaces::dc, u"dc", u"creator", before.author, after.author);
    setCoreProperty(root, PptxNamespaces::cp, u"cp", u"keywords", before.keywords, after.keywords);
    setCoreProperty(root, PptxNamespaces::dcterms, u"dcterms", u"created", text(before.created), text(after.created),
                    true);
    setCoreProperty(root, PptxNamespaces::dcterms, u"dcterms", u"modified", text(before.modified),
                    text(after.modified), true);
}

// Equal values leave the element untouched. An empty new value, or a date that w3cdtf() gives
// nothing for, removes it.
void PptxPatcher::setCoreProperty(XElement& root, const QString& namespaceUri, QStringView prefix,
                                  QStringView localName, const QString& before, const QString& after, bool date)
{
    if (before == after)
        return;
    XElement* element = root.element(namespaceUri, localName);
    const std::optional<QString> value = date ? PptxDocProps::w3cdtf(after) : std::optional<QString>(after);
    if (!value || value->isEmpty()) {
        if (element)
            (void)root.remove(*element);
        return;
    }
    if (element) {
        // Only the text changes; attributes such as xsi:type stay.
        element->setText(*value);
        return;
    }
    // The file may bind the namespace to a prefix of its own, which is reused. The usual prefix is
    // declared on the root only when none is found.
    QString bound = root.prefixOf(namespaceUri).value_or(QString());
    if (bound.isEmpty()) {
        bound = prefix.toString();
        root.putAttr(QStringLiteral("xmlns:") + bound, namespaceUri);
    }
    XElement::AttributeList attributes;
    if (date) {
        QString xsi = root.prefixOf(kDocXsiNamespace).value_or(QString());
        if (xsi.isEmpty()) {
            xsi = QStringLiteral("xsi");
            root.putAttr(QStringLiteral("xmlns:xsi"), kDocXsiNamespace);
        }
        // The type's value is itself a qualified name, so it must use the prefix bound in this
        // file: dcterms:W3CDTF normally, dct:W3CDTF where the root binds dct.
        attributes.emplace_back(xsi + QStringLiteral(":type"), bound + QStringLiteral(":W3CDTF"));
    }
    auto made = makeNode<XElement>(bound + u':' + localName.toString(), namespaceUri, std::move(attributes));
    made->setText(*value);
    root.append(std::move(made));
}

} // namespace pellavo::formats
