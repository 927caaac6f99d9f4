// Kept foreign objects (OLE objects, controls, ink, unknown frames) given a new
// element: their kept markup parsed back with the namespaces of its source
// part, relationships recreated in the target part (a duplicate gets copies of
// the parts it must not share), shape ids renumbered and name, description,
// hidden flag, creation id and frame set from the model.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_quantize.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/xml/xml_copies.h"
#include "model/document/presentation.h"
#include "model/entity/extras.h"
#include "model/objects/preserved_object.h"

#include <QRegularExpression>

namespace pellavo::formats {

namespace {

const QString kFragmentRelationshipsNamespace = kRelationshipsNamespace;

// Linear search that returns the first item with the key. A missing key comes back as nullopt, so
// fragmentOf can refuse the object instead of parsing an empty string.
std::optional<QString> fragmentItem(const model::Extras& extras, QStringView key)
{
    for (const model::ExtraItem& item : extras.items()) {
        if (item.key == key)
            return item.xml;
    }
    return std::nullopt;
}

// The element and every element below it, in document order.
std::vector<XElement*> fragmentElements(XElement& root)
{
    // The root goes in by hand, ahead of its descendants, because its own attributes need the same
    // treatment. The list is built before the callers loop over it, so they can change attributes
    // without disturbing a live walk of the tree.
    std::vector<XElement*> out{&root};
    for (XNode* node : root.descendants()) {
        if (auto* element = node->tryAs<XElement>())
            out.push_back(element);
    }
    return out;
}

} // namespace

// Tells binary media, which several parts can point at, from parts that a duplicate must own.
// Images match by full type; the others match by suffix, so the same kind counts under different
// relationship namespaces.
bool PptxPatcher::isMediaRelationship(const QString& type)
{
    return type == PptxRelationshipTypes::image || type.endsWith(u"/media") || type.endsWith(u"/video")
        || type.endsWith(u"/audio") || type.endsWith(u"/hdphoto");
}

// Copies a part under a new name, then follows its internal relationships and copies those parts
// too, except media, which stays shared. Returns the name of the copy. The map from source to copy
// belongs to the caller and spans a whole fragment, so a part reached by two routes is copied
// once.
QString PptxPatcher::copyPart(const QString& source, std::map<QString, QString>& copies,
                              const model::PreservedObject& object)
{
    if (const auto found = copies.find(source); found != copies.end())
        return found->second;
    const QString refusal = QStringLiteral("preserved.") + object.preservedKind();
    const ZipEntry* entry = m_package.entry(source);
    // A part that is absent, or that this patch has already removed, cannot be copied. The next
    // lines dereference the entry, so they rely on refuse not returning.
    if (!entry || isRemoved(entry->name))
        refuse(object.id(), refusal);
    const QString actual = entry->name;
    // Splits the name for freshName: "ppt/embeddings/oleObject12.bin" gives the extension ".bin"
    // and, once the trailing digits are gone, the stem "ppt/embeddings/oleObject". A dot counts
    // only after the last slash, so a dotted folder name yields no extension.
    const qsizetype slash = actual.lastIndexOf(u'/');
    const qsizetype dot = actual.lastIndexOf(u'.');
    const QString extension = dot > slash ? actual.mid(dot) : QString();
    QString stem = dot > slash ? actual.left(dot) : actual;
    static const QRegularExpression trailingDigits(QStringLiteral("\\d+$"));
    stem.remove(trailingDigits);
    const QString copy = freshName(stem, extension);
    // Recorded before the relationships are followed: if a part further down points back here, the
    // recursion finds this name and stops instead of copying in circles.
    copies[source] = copy;
    m_edit->add(copy, m_package.readBytes(actual));
    m_report.added.insert(copy);

    // The copy has a new name, so an override written for the source part does not cover it.
    if (const OpcPackageInfo* opc = m_package.opc()) {
        const std::optional<QString> type = opc->contentTypeOf(actual);
        const QString bare = extension.mid(1).toLower();
        std::optional<QString> byDefault;
        // Extensions are compared in lower case, because content type defaults match without
        // regard to case.
        for (auto it = opc->defaults().cbegin(); it != opc->defaults().cend(); ++it) {
            if (it.key().toLower() == bare) {
                byDefault = it.value();
                break;
            }
        }
        // An override is written only where the extension's default would give another type. With
        // no default at all, byDefault is empty and differs from any known type, so the override
        // is written then too.
        if (type && type != byDefault)
            setOverride(copy, *type);
    }

    Rels& sourceRels = relsOf(actual);
    const std::vector<XElement*> relationships = sourceRels.relationships();
    if (relationships.empty())
        return copy;
    // Fetched only once there is something to write. The reference is used again after the
    // recursive copyPart calls below, which fetch other parts' relationships, so relsOf must hand
    // out references that stay valid.
    Rels& copyRels = relsOf(copy);
    // New entries take the prefix of the root they join: a root without a prefix gets
    // "Relationship", one with the prefix "x" gets "x:Relationship".
    const QStringView prefix = copyRels.root()->prefix();
    const QString elementName = prefix.isEmpty() ? QStringLiteral("Relationship")
                                                 : prefix.toString() + QStringLiteral(":Relationship");
    for (const XElement* relationship : relationships) {
        const QString type = relationship->attr(u"Type").value_or(QString());
        const bool external = relationship->attr(u"TargetMode") == QStringLiteral("External");
        QString target = relationship->attr(u"Target").value_or(QString());
        // Targets inside the package are relative to the part that owns them, so they are resolved
        // from the source and rewritten from the copy. External targets are carried over as they
        // stand.
        if (!external) {
            const std::optional<QString> resolved = relationshipTarget(actual, relationship->attr(u"Id"));
            if (!resolved)
                refuse(object.id(), refusal);
            const QString targetPart = isMediaRelationship(type) ? *resolved : copyPart(*resolved, copies, object);
            target = PptxRelations::relativePartPath(copy, targetPart);
        }
        // The Id stays as it was: the copied bytes still refer to their relationships by the old
        // ids, and new ones would break those references.
        XElement::AttributeList attributes{{QStringLiteral("Id"), relationship->attr(u"Id").value_or(QString())},
                                           {QStringLiteral("Type"), type},
                                           {QStringLiteral("Target"), target}};
        if (external)
            attributes.emplace_back(QStringLiteral("TargetMode"), QStringLiteral("External"));
        copyRels.root()->append(
            makeNode<XElement>(elementName, copyRels.root()->namespaceUri(), std::move(attributes)));
    }
    return copy;
}

// Builds a detached element for the target part from the markup stored in the object's extras. It
// parses first, then moves relationships, namespaces and shape ids over, and last applies the
// model's properties. Relationships and copied parts are registered along the way, so a refusal
// late in the method comes after such changes.
XElementPtr PptxPatcher::fragmentOf(const model::PreservedObject& object, const QString& targetPart)
{
    const QString& id = object.id();
    const QString refusal = QStringLiteral("preserved.") + object.preservedKind();
    const model::Extras& extras = object.base().extras;
    const std::optional<QString> markup = fragmentItem(extras, u"element");
    const std::optional<QString> sourcePart = fragmentItem(extras, u"part");
    // Both items are needed: the markup itself, and the part whose relationships and prefixes give
    // its ids and names their meaning.
    if (extras.format() != model::SourceFormat::pptx || !markup || !sourcePart)
        refuse(id, refusal);
    const ZipEntry* entry = m_package.entry(*sourcePart);
    // The source part must be one the baseline anchors list or one in m_early, and must still be
    // in the package; otherwise the ids in the markup could not be resolved.
    if ((!m_baselineAnchors->parts.contains(*sourcePart) && !m_early.count(*sourcePart)) || !entry
        || isRemoved(entry->name))
        refuse(id, refusal);
    XElement* sourceRoot = partRoot(*sourcePart);
    if (!sourceRoot)
        refuse(id, refusal);

    // The kept text read in the namespaces its source root declared.
    std::vector<std::pair<QString, QString>> declared;
    // Collects prefixed declarations only; a default xmlns does not start with "xmlns:". Cutting
    // six characters turns "xmlns:r" into "r".
    for (const XAttribute& attribute : sourceRoot->attributes()) {
        if (attribute.isNamespaceDeclaration() && attribute.name().startsWith(u"xmlns:"))
            declared.emplace_back(attribute.name().mid(6), attribute.value().toString());
    }
    XElementPtr element;
    try {
        // A parse failure becomes a refusal that names this object, so the parser's exception does
        // not leave this method.
        element = XmlCopies::parseIn(*sourceRoot, *markup, m_package.limits());
    } catch (const std::exception&) {
        refuse(id, refusal);
    }
    if (!element)
        refuse(id, refusal);

    // A duplicate: the baseline holds another kept object with the same markup.
    bool duplicate = false;
    // Extras are compared as a whole and the object's own id is left out, so an object does not
    // count as a duplicate of itself.
    for (const model::EntityRef& entity : m_baseline.entities()) {
        if (entity->id() != id && entity->is<model::PreservedObject>()
            && entity->as<model::PreservedObject>().base().extras == extras) {
            duplicate = true;
            break;
        }
    }

    // Relationships, recreated in the target part.
    std::map<QString, QString> newIds;
    // Both maps last for the whole fragment. Through newIds, two attributes that held the same
    // source id end up with the same target id; through copies, two relationships to one part end
    // up at the same copy.
    std::map<QString, QString> copies;
    Rels& sourceRels = relsOf(*sourcePart);
    Rels& targetRels = relsOf(targetPart);
    for (XElement* node : fragmentElements(*element)) {
        // Changes are collected here and applied after the loop, since setting attributes while
        // iterating over them could disturb the iteration.
        std::vector<std::pair<QString, QString>> renamed;
        for (const XAttribute& attribute : node->attributes()) {
            const QString& name = attribute.name();
            const qsizetype colon = name.indexOf(u':');
            // Passes over xmlns declarations, names without a prefix and empty values; an empty
            // relationship id refers to nothing and stays empty.
            if (attribute.isNamespaceDeclaration() || colon <= 0 || attribute.value().isEmpty())
                continue;
            if (sourceRoot->namespaceOf(QStringView(name).left(colon)) != kFragmentRelationshipsNamespace)
                continue;
            const QString value = attribute.value().toString();
            if (const auto seen = newIds.find(value); seen != newIds.end()) {
                renamed.emplace_back(name, seen->second);
                continue;
            }
            // An id without a relationship in the source part would dangle in the target, so the
            // object is refused.
            const XElement* relationship = sourceRels.find(value);
            if (!relationship)
                refuse(id, refusal);
            const QString type = relationship->attr(u"Type").value_or(QString());
            QString newId;
            if (relationship->attr(u"TargetMode") == QStringLiteral("External")) {
                newId = targetRels.ensure(type, relationship->attr(u"Target").value_or(QString()), true);
            } else {
                const std::optional<QString> resolved = relationshipTarget(*sourcePart, value);
                if (!resolved)
                    refuse(id, refusal);
                // Images are shared in either case. For a duplicate, other media is shared as well
                // and the remaining parts are copied. An object that is not a duplicate is refused
                // as soon as it has an internal relationship other than an image, such as an
                // embedded workbook.
                if (type == PptxRelationshipTypes::image || (duplicate && isMediaRelationship(type)))
                    newId = targetRels.ensure(type, PptxRelations::relativePartPath(targetPart, *resolved));
                else if (!duplicate)
                    refuse(id, refusal);
                else
                    newId = targetRels.ensure(
                        type, PptxRelations::relativePartPath(targetPart, copyPart(*resolved, copies, object)));
            }
            newIds[value] = newId;
            renamed.emplace_back(name, newId);
        }
        // Attributes of a copy carry their prefix but no namespace.
        for (const auto& [name, value] : renamed) {
            const qsizetype colon = name.indexOf(u':');
            (void)node->setAttribute(kFragmentRelationshipsNamespace, QStringView(name).mid(colon + 1), value,
                                     QStringView(name).left(colon));
        }
    }

    // Namespaces the target part does not declare come with the element.
    XElement* targetRoot = partRoot(targetPart);
    // Each prefix has three outcomes: already bound to the same namespace, nothing to do; bound to
    // another one, refused, because names in the markup would change meaning; not bound, declared
    // on the element itself. Without a target root, all of them are declared on the element.
    for (const auto& [prefix, uri] : declared) {
        const QString bound = targetRoot ? targetRoot->namespaceOf(prefix) : QString();
        if (bound == uri)
            continue;
        if (!bound.isEmpty())
            refuse(id, refusal);
        element->putAttr(QStringLiteral("xmlns:") + prefix, uri);
    }

    // Every cNvPr gets a shape id of its own in the target part.
    for (XElement* node : fragmentElements(*element)) {
        if (node->localName() == u"cNvPr" && node->name().contains(u':')) {
            // The count of ids handed out so far makes the key differ for each cNvPr of the
            // object, for example "id#7" and then "id#8". This holds as long as shapeIdFor records
            // every id in m_newShapeIds.
            const QString key = id + u'#' + QString::number(m_newShapeIds.size());
            node->putAttr(u"id", QString::number(shapeIdFor(targetPart, key)));
        }
    }

    const model::ObjectBase& base = object.base();
    // An AlternateContent wrapper has no non-visual properties of its own, since they sit inside
    // its branches, so the name, description and creation id are not set there.
    if (!(element->localName() == u"AlternateContent" && element->namespaceUri() == PptxNamespaces::mc)) {
        if (XElement* cNvPr = pChild(nonVisualOf(element.get()), u"cNvPr")) {
            cNvPr->putAttr(u"name", base.name);
            // An empty description or a visible object passes nullopt, so neither an empty descr
            // nor a hidden="0" is written.
            cNvPr->putAttr(u"descr", base.altText.isEmpty() ? std::nullopt : std::optional<QString>(base.altText));
            cNvPr->putAttr(u"hidden", base.hidden ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
            // Without a match key the extension is null, so the element does not keep the creation
            // id of the object it was copied from.
            setExtension(*cNvPr, PptxExtensionUris::creationId,
                         base.matchKey
                             ? partWriterFor(targetPart)->creationIdExtension(PptxQuantize::guidFor(*base.matchKey))
                             : nullptr,
                         targetPart);
        }
    }
    // Outside the branch above, so an AlternateContent wrapper has its frames set from the model
    // as well.
    patchFrameTransforms(*element, std::nullopt, base.frameOrZero(), targetPart);
    return element;
}

} // namespace pellavo::formats
