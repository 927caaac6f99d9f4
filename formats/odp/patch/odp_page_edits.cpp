#include "formats/odp/patch/odp_page_edits.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/xml/xml_tree.h"

#include <vector>

namespace pellavo::formats {

namespace {

bool peIsAnim(const XElement& element)
{
    return element.namespaceUri() == kOdfAnimNs;
}

std::optional<QString> peHref(const XElement& element)
{
    if (auto href = element.attribute(kOdfXlinkNs, u"href"))
        return href;
    for (const XAttribute& attribute : element.attributes()) {
        if (attribute.isNamespaceDeclaration() || attribute.localName() != u"href" || attribute.prefix().isEmpty())
            continue;
        if (attribute.prefix() == u"xlink" || element.namespaceOf(attribute.prefix()) == kOdfXlinkNs)
            return attribute.currentValue().toString();
    }
    return std::nullopt;
}

void peRemoveHref(XElement& element)
{
    if (element.removeAttribute(kOdfXlinkNs, u"href"))
        return;
    for (const XAttribute& attribute : element.attributes())
        if (!attribute.isNamespaceDeclaration() && attribute.localName() == u"href" && attribute.prefix() == u"xlink") {
            element.putAttr(attribute.name(), std::nullopt);
            return;
        }
}

} // namespace

void odpDropEffectsOn(XElement& page, const std::set<QString>& ids)
{
    if (ids.empty())
        return;
    std::vector<XElementPtr> targeted;
    for (XElement* element : page.descendants())
        if (peIsAnim(*element))
            if (const auto target = element->odfAttr(kOdfSmilNs, u"targetElement"); target && ids.count(*target))
                targeted.emplace_back(element);
    for (const XElementPtr& element : targeted) {
        if (!element->parent())
            continue;
        // The whole effect goes: the nearest animation ancestor with a preset class.
        XElement* node = element.get();
        for (XParent* up = element->parent(); up; up = up->parent()) {
            const XElement* ancestor = up->tryAs<XElement>();
            if (!ancestor || !peIsAnim(*ancestor))
                break;
            if (ancestor->odfAttr(kOdfPresentationNs, u"preset-class")) {
                node = const_cast<XElement*>(ancestor);
                break;
            }
        }
        XParent* parent = node->parent();
        XNodePtr keep(node);
        (void)parent->remove(*node);
        while (XElement* container = parent->tryAs<XElement>()) {
            if (container->firstElement() || !peIsAnim(*container))
                break;
            const auto type = container->odfAttr(kOdfPresentationNs, u"node-type");
            if (type == u"timing-root" || type == u"main-sequence" || type == u"interactive-sequence")
                break;
            XParent* up = container->parent();
            if (!up)
                break;
            XNodePtr hold(container);
            (void)up->remove(*container);
            parent = up;
        }
    }
}

void odpDropLinksTo(XElement& root, const std::set<QString>& pageNames)
{
    if (pageNames.empty())
        return;
    std::vector<XElementPtr> snapshot;
    for (XElement* element : root.descendants())
        snapshot.emplace_back(element);
    for (const XElementPtr& element : snapshot) {
        const auto href = peHref(*element);
        if (!href || !href->startsWith(u'#') || !pageNames.count(href->mid(1)))
            continue;
        XParent* parent = element->parent();
        if (!parent)
            continue;
        if (element->isNamed(kOdfPresentationNs, u"event-listener")) {
            (void)parent->remove(*element);
            XElement* listeners = parent->tryAs<XElement>();
            if (listeners && listeners->isNamed(kOdfOfficeNs, u"event-listeners") && !listeners->firstElement())
                if (XParent* up = listeners->parent()) {
                    XNodePtr hold(listeners);
                    (void)up->remove(*listeners);
                }
        } else if (element->isNamed(kOdfTextNs, u"a")) {
            // The link's text stays where it stood, as plain text.
            size_t at = *parent->indexOf(*element);
            (void)parent->remove(*element);
            for (const XNodePtr& child : element->children()) {
                (void)element->remove(*child);
                parent->insert(at++, child);
            }
        } else {
            peRemoveHref(*element);
        }
    }
}

QString odpNewPageName(const QString& slideName, int position, std::set<QString>& taken)
{
    QString name = slideName.isEmpty() ? QStringLiteral("page") + QString::number(position) : slideName;
    const QString stem = slideName.isEmpty() ? QStringLiteral("page") : slideName;
    for (int n = 2; taken.count(name); ++n)
        name = stem + u' ' + QString::number(n);
    taken.insert(name);
    return name;
}

} // namespace pellavo::formats
