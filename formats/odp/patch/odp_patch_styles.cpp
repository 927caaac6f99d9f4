// Automatic styles of a patch: which pool serves an element, the release of
// names an edit stops using, and the pruning of released styles nothing
// refers to any more.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/xml/xml_part.h"
#include "model/objects/preserved_object.h"

#include <QRegularExpression>

namespace pellavo::formats {

namespace {

std::optional<QString> odpStylesAttr(const XElement& element, const QString& namespaceUri, QStringView localName)
{
    return element.odfAttr(namespaceUri, localName);
}

// The draw:fill-image-name value of an element's own attributes, into names.
void odpStylesFillImageAttrs(const XElement& element, std::set<QString>& names)
{
    for (const XAttribute& attribute : element.attributes()) {
        if (attribute.isNamespaceDeclaration() || attribute.localName() != u"fill-image-name")
            continue;
        // Where the prefix is bound to no namespace, the literal prefix draw is accepted instead,
        // so a fragment without its declarations still counts. A draw prefix bound to another URI
        // does not match, while a different prefix bound to kOdfDrawNs does.
        const bool draw = attribute.namespaceUri().isEmpty() ? attribute.prefix() == u"draw"
                                                              : attribute.namespaceUri() == kOdfDrawNs;
        if (draw)
            names.insert(attribute.currentValue().toString());
    }
}

// draw:fill-image-name values below an element (the element itself excluded).
std::set<QString> odpStylesFillImageNames(const XElement* root)
{
    std::set<QString> names;
    if (!root)
        return names;
    for (const XElement* element : root->descendants())
        odpStylesFillImageAttrs(*element, names);
    return names;
}

} // namespace

AutoStylePool& OdpPatcher::poolOf(const XElement& element)
{
    // The styles pool serves an element only when such a pool exists; without one, an element of
    // the styles part falls through to the content pool.
    if (m_stylesPool && m_anchors->isInStyles(element))
        return *m_stylesPool;
    return *m_contentPool;
}

// Notes a name as a candidate for removal and deletes nothing itself: pruneReleased later checks
// whether something still refers to it. A missing or empty name is ignored.
void OdpPatcher::releaseStyle(AutoStylePool& pool, const QString& family, const std::optional<QString>& name)
{
    if (name && !name->isEmpty())
        pool.released.emplace(family, *name);
}

// Style names are unique per family, so a name is recorded together with the family its attribute
// stands for on this kind of element. The element's own attributes alone are read; releaseTree
// covers what lies below it.
void OdpPatcher::release(const XElement& element, AutoStylePool& pool)
{
    const QStringView local = element.localName();
    const bool drawPage = element.isNamed(kOdfDrawNs, u"page");
    const auto drawStyle = odpStylesAttr(element, kOdfDrawNs, u"style-name");
    if (drawPage)
        releaseStyle(pool, QStringLiteral("drawing-page"), drawStyle);
    // This runs for a page as well, so a page styled dp1 leaves both (drawing-page, dp1) and
    // (graphic, dp1). A pair with no matching style element removes none in pruneReleased.
    releaseStyle(pool, QStringLiteral("graphic"), drawStyle);
    releaseStyle(pool, QStringLiteral("presentation"), odpStylesAttr(element, kOdfPresentationNs, u"style-name"));
    releaseStyle(pool, QStringLiteral("paragraph"), odpStylesAttr(element, kOdfDrawNs, u"text-style-name"));
    releaseStyle(pool, element.isNamed(kOdfTextNs, u"span") ? QStringLiteral("text") : QStringLiteral("paragraph"),
                 odpStylesAttr(element, kOdfTextNs, u"style-name"));
    // Cells are the default; columns, rows and the table itself switch to their own family, since
    // table:style-name means a different one on each of them.
    QString tableFamily = QStringLiteral("table-cell");
    if (element.namespaceUri() == kOdfTableNs) {
        if (local == u"table-column")
            tableFamily = QStringLiteral("table-column");
        else if (local == u"table-row")
            tableFamily = QStringLiteral("table-row");
        else if (local == u"table")
            tableFamily = QStringLiteral("table");
    }
    releaseStyle(pool, tableFamily, odpStylesAttr(element, kOdfTableNs, u"style-name"));
    releaseStyle(pool, QStringLiteral("table-cell"), odpStylesAttr(element, kOdfTableNs, u"default-cell-style-name"));
}

void OdpPatcher::releaseTree(const XElement& element, AutoStylePool& pool)
{
    release(element, pool);
    for (const XElement* inner : element.descendants())
        release(*inner, pool);
}

// Preserved objects keep their elements as XML text, so names are searched with a pattern instead
// of through a tree. The pattern carries no prefix and also matches longer names ending in
// style-name: text-style-name="P2" yields P2. Edited and baseline presentations both count, so an
// object that exists in just one of them still protects its styles.
std::set<QString> OdpPatcher::preservedStyleNames() const
{
    // Either quote: a kept element written with single quotes names its
    // styles just as well.
    static const QRegularExpression pattern(QStringLiteral("style-name\\s*=\\s*(?:\"([^\"]+)\"|'([^']+)')"));
    std::set<QString> names;
    for (const model::Presentation* presentation : {&m_edited, &m_baseline}) {
        for (const model::EntityRef& entity :
             presentation->whereType(model::EntityKind::preservedObject)) {
            for (const model::ExtraItem& item : entity->as<model::PreservedObject>().base().extras.itemsFor(
                     QStringLiteral("element"))) {
                auto matches = pattern.globalMatch(item.xml);
                while (matches.hasNext()) {
                    const QRegularExpressionMatch match = matches.next();
                    // Just one of the two groups takes part in a match, depending on the quote, so
                    // the second is read when the first is unset.
                    names.insert(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
                }
            }
        }
    }
    return names;
}

// Removes the released styles that neither kept nor the tree under root names. References are
// compared by name without the family, so a paragraph reference to a1 also keeps a released
// graphic style a1: the check errs towards keeping.
void OdpPatcher::pruneReleased(AutoStylePool& pool, XElement& root, const std::set<QString>& kept)
{
    if (pool.released.empty())
        return;
    std::set<QString> referenced = kept;
    const auto collect = [&referenced](const XElement& element) {
        for (const XAttribute& attribute : element.attributes()) {
            if (attribute.isNamespaceDeclaration())
                continue;
            const QStringView name = attribute.name();
            const qsizetype colon = name.indexOf(u':');
            const QStringView local = colon < 0 ? name : name.mid(colon + 1);
            // The suffix test takes in draw:text-style-name and style:parent-style-name too, so a
            // style that another one under root inherits from stays.
            if (local.endsWith(u"style-name"))
                referenced.insert(attribute.currentValue().toString());
        }
    };
    collect(root);
    for (const XElement* element : root.descendants())
        collect(*element);

    XElement& container = pool.container();
    // Without the untouched pages a name this part no longer uses may still
    // be used there.
    const bool partial = m_local && &root == m_anchors->content->root();
    for (const auto& [family, name] : pool.released) {
        if (referenced.count(name))
            continue;
        // Reached once a released name has turned out unreferenced in the parsed part; names still
        // in use pass without declining.
        if (partial)
            declinePageLocal();
        // The matches are copied out first, since the loop removes children from the same
        // container.
        for (XElement* style : container.elements(kOdfStyleNs, u"style").toVector()) {
            if (style->odfAttr(kOdfStyleNs, u"name") != name || style->odfAttr(kOdfStyleNs, u"family") != family)
                continue;
            container.remove(*style);
            ++pool.removed;
        }
        pool.forget(family, name);
    }
    pool.released.clear();
}

void OdpPatcher::dropOrphanFillImages()
{
    XElement* stylesRoot = m_anchors->styles ? m_anchors->styles->root() : nullptr;
    XElement* officeStyles = stylesRoot ? stylesRoot->element(kOdfOfficeNs, u"styles") : nullptr;
    if (!officeStyles)
        return;
    const auto isFillImage = [](const XElement* e) {
        return e && e->localName() == u"fill-image" && (e->namespaceUri() == kOdfDrawNs || e->namespaceUri().isEmpty());
    };
    const XNodeList& definitions = officeStyles->childNodes();
    if (std::none_of(definitions.begin(), definitions.end(),
                     [&](const XNodePtr& node) { return isFillImage(node->tryAs<XElement>()); }))
        return; // nothing that could be dropped
    std::set<QString> before;
    if (m_local)
        forEachSourceElement([&before](const XElement& element) { odpStylesFillImageAttrs(element, before); });
    else
        before = odpStylesFillImageNames(m_sourceAnchors->content->root());
    if (m_sourceAnchors->styles)
        before.merge(odpStylesFillImageNames(m_sourceAnchors->styles->root()));
    if (before.empty())
        return;
    std::set<QString> after = odpStylesFillImageNames(m_anchors->content->root());
    after.merge(odpStylesFillImageNames(stylesRoot));
    // A name gone from what was parsed may live on in the untouched pages.
    if (m_local && std::any_of(before.begin(), before.end(), [&after](const QString& n) { return !after.count(n); }))
        declinePageLocal();
    // A definition goes when the source referred to it and the result no longer does. With A and B
    // used before and A after, B is dropped; C, unused in the source, stays, as does a definition
    // without a name.
    for (const XNodePtr& node : officeStyles->children()) {
        XElement* image = node->tryAs<XElement>();
        if (!isFillImage(image))
            continue;
        const auto name = image->odfAttr(kOdfDrawNs, u"name");
        if (name && before.count(*name) && !after.count(*name))
            officeStyles->remove(*image);
    }
}

} // namespace pellavo::formats
