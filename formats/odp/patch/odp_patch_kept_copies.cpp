// Copies of kept objects (charts and other embedded objects the model does not
// read) saved in place. A copy made in this document carries the markup of its
// original, whose automatic styles this content.xml still holds: the markup is
// parsed back, its element ids dropped, the embedded objects and replacement
// pictures it points at copied under fresh names (pictures stay shared), and
// it is put at the copy's frame. A copy from another document has no twin here
// and keeps being refused.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_embedded.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/package/package.h"
#include "formats/xml/xml_copies.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/extras.h"
#include "model/objects/preserved_object.h"

#include <functional>

namespace pellavo::formats {

namespace {

const QString kKeptReplacements = QStringLiteral("ObjectReplacements/");

// What becomes of one attribute of the copy: its value, or none to drop it.
using KeptAttributeEdit = std::function<std::optional<QString>(const XElement&, const XAttribute&)>;

// A copy of `source` whose attributes pass through `edit`; the root also gets
// `extra`. (Attributes of markup parsed in memory carry no namespace, so they
// are matched by their prefix, and dropped by not being copied.)
XElementPtr keptRebuilt(const XElement& source, const KeptAttributeEdit& edit, const XElement::AttributeList& extra = {})
{
    XElement::AttributeList attributes;
    for (const XAttribute& attribute : source.attributes()) {
        if (attribute.isNamespaceDeclaration()) {
            attributes.emplace_back(attribute.name(), attribute.currentValue().toString());
        } else if (std::optional<QString> value = edit(source, attribute)) {
            attributes.emplace_back(attribute.name(), std::move(*value));
        }
    }
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    XElementPtr out = makeNode<XElement>(source.name(), source.namespaceUri(), std::move(attributes));
    for (const XNodePtr& node : source.childNodes()) {
        if (const XElement* element = node->tryAs<XElement>())
            out->append(keptRebuilt(*element, edit));
        else if (const XText* text = node->tryAs<XText>())
            out->append(makeNode<XText>(text->value().toString()));
    }
    return out;
}

// Whether the attribute is namespaceUri:localName in the part whose root is `root`.
bool keptIs(const XAttribute& attribute, const XElement& root, const QString& namespaceUri, QStringView localName)
{
    if (attribute.localName() != localName)
        return false;
    const QStringView prefix = attribute.prefix();
    if (prefix.isEmpty())
        return attribute.namespaceUri() == namespaceUri;
    return (prefix == u"xml" ? kXmlNamespace : root.namespaceOf(prefix)) == namespaceUri;
}

} // namespace

XElementPtr OdpPatcher::keptCopy(const model::PreservedObject& copy, OdpPartWriter& writer)
{
    const model::Extras& extras = copy.base().extras;
    const auto items = extras.itemsFor(QStringLiteral("element"));
    if (extras.format() != model::SourceFormat::odp || items.size() != 1)
        return nullptr;
    // The original: a kept object of the saved document with the same markup,
    // on a slide, as the copy is.
    const auto onSlide = [](const model::Presentation& presentation, const QString& id) {
        const model::EntityRef owner = presentation.ownerOf(id);
        return owner && owner->is<model::Slide>();
    };
    if (!onSlide(m_edited, copy.id()))
        return nullptr;
    bool twin = false;
    for (const model::EntityRef& entity : m_baseline.whereType(model::EntityKind::preservedObject)) {
        if (entity->id() != copy.id() && entity->as<model::PreservedObject>().base().extras == extras
            && onSlide(m_baseline, entity->id())) {
            twin = true;
            break;
        }
    }
    if (!twin || !m_charts)
        return nullptr;

    const XElement& root = *m_anchors->content->root();
    XElementPtr parsed;
    try {
        parsed = XmlCopies::parseIn(root, items.front().xml, m_package.limits());
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!parsed)
        return nullptr;
    const OdfFrame read = OdfFrames::read(*parsed);
    if (read.skewed || parsed->odfAttr(kOdfSvgNs, u"x1"))
        return nullptr;

    // Embedded objects and their replacement pictures are copied, never shared;
    // pictures are. Element ids name one element each: the copy takes none.
    std::map<QString, QString> copied;  // source path -> copy
    bool unreadable = false;
    const auto copyEntry = [&](const QString& source, const QString& target) {
        m_charts->add(target, manifestTypeOf(source).value_or(QString()), m_package.readBytes(source));
    };
    const auto hrefOf = [&](const XElement& node, const QString& href) -> QString {
        QString path = href.startsWith(QStringLiteral("./")) ? href.mid(2) : href;
        while (path.endsWith(u'/'))
            path.chop(1);
        if (path.isEmpty() || path.contains(QStringLiteral("://")) || path.startsWith(u'/') || path.startsWith(u'#'))
            return href;
        const QString folder = path + u'/';
        std::vector<QString> inside;
        for (const ZipEntry& entry : m_package.index().entries())
            if (entry.name.startsWith(folder))
                inside.push_back(entry.name);
        const bool replacement = path.startsWith(kKeptReplacements);
        const bool objectFile = node.localName() == u"object-ole" || node.localName() == u"object";
        if (inside.empty() && !replacement && !objectFile)
            return href;
        if (inside.empty() && !m_package.entry(path)) {
            unreadable = true;
            return href;
        }
        if (const auto seen = copied.find(path); seen != copied.end())
            return QStringLiteral("./") + seen->second;
        // A replacement picture takes the name its object's copy took.
        const auto object = replacement ? copied.find(path.mid(kKeptReplacements.size())) : copied.end();
        const QString name = object != copied.end() ? object->second : m_charts->newObjectName();
        const QString target = replacement ? kKeptReplacements + name : name;
        if (!inside.empty()) {
            m_charts->add(target + u'/', manifestTypeOf(folder).value_or(QString()), std::nullopt);
            for (const QString& entry : inside)
                copyEntry(entry, target + u'/' + entry.mid(folder.size()));
        } else {
            copyEntry(path, target);
        }
        copied[path] = target;
        return QStringLiteral("./") + target;
    };
    const auto edit = [&](const XElement& node, const XAttribute& attribute) -> std::optional<QString> {
        for (const QString* ns : {&kXmlNamespace, &kOdfDrawNs, &kOdfTextNs})
            if (keptIs(attribute, root, *ns, u"id"))
                return std::nullopt;
        const QString value = attribute.currentValue().toString();
        if (keptIs(attribute, root, kOdfXlinkNs, u"href"))
            return hrefOf(node, value);
        if (&node == parsed.get()) {
            // The copy's frame, written as a new object's is.
            for (const auto& [ns, local] : {std::pair<const QString*, QStringView>{&kOdfSvgNs, u"x"},
                                            {&kOdfSvgNs, u"y"}, {&kOdfSvgNs, u"width"}, {&kOdfSvgNs, u"height"},
                                            {&kOdfDrawNs, u"transform"}})
                if (keptIs(attribute, root, *ns, local))
                    return std::nullopt;
        }
        return value;
    };
    XElementPtr element = keptRebuilt(*parsed, edit, writer.frameAttributes(writer.frameOf(copy)));
    return unreadable ? nullptr : std::move(element);
}

std::optional<QString> OdpPatcher::manifestTypeOf(const QString& path)
{
    XElement* root = manifestPart().root();
    if (!root)
        return std::nullopt;
    for (XElement* entry : root->elements(kOdfManifestNs, u"file-entry"))
        if (entry->odfAttr(kOdfManifestNs, u"full-path") == path)
            return entry->odfAttr(kOdfManifestNs, u"media-type");
    return std::nullopt;
}

} // namespace pellavo::formats
