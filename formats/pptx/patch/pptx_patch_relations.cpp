// Relationships, content types and part names of a patch, and the clean-up
// that removes what nothing refers to any more.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_diagram.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/pptx/write/pptx_write.h"
#include "formats/xml/xml_copies.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "model/document/slide.h"
#include <algorithm>

#include <charconv>
#include <functional>
#include <set>
#include <unordered_set>

namespace pellavo::formats {

namespace {

const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kPackageRelsNamespace = opc::relationshipsNamespace.toString();
const QString kContentTypesNamespace = opc::contentTypesNamespace.toString();

// Used for part names and extensions in the content types, which compare without regard to ASCII
// case: "/ppt/Media" equals "/ppt/media".
bool relsEqualsIgnoringCase(QStringView a, QStringView b)
{
    return asciiLowerCase(a) == asciiLowerCase(b);
}

bool isExternalRelationship(const XElement& relationship)
{
    // A missing TargetMode counts as internal, which is the format's default.
    return relationship.attr(u"TargetMode") == QStringLiteral("External");
}

// The number after a leading "rId", when the rest is a whole number of at least 1.
std::optional<int64_t> relsIdNumber(QStringView id)
{
    if (!id.startsWith(u"rId"))
        return std::nullopt;
    // Characters outside Latin-1 turn into a question mark here, which then fails the check that
    // the whole text was read. So "rId7" gives 7, while "rId7a", "rId0", "rId-3" and a number too
    // large for 64 bits all give none.
    const QByteArray digits = id.mid(3).toLatin1();
    if (digits.isEmpty())
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (error != std::errc() || end != digits.constData() + digits.size() || value < 1)
        return std::nullopt;
    return value;
}

// Adds the relationship ids the element mentions (with its descendants:
// `deep`) to `ids`.
void relsIdsInto(const XElement& element, std::set<QString>& ids, bool deep = false)
{
    const auto visit = [&ids](const XElement& e) {
        for (const XAttribute& attribute : e.attributes()) {
            if (attribute.isNamespaceDeclaration())
                continue;
            QString uri = attribute.namespaceUri();
            // An attribute may carry a prefix without a resolved namespace, so the prefix is
            // looked up from the element. If that fails too, r is taken for the relationships
            // namespace, its customary meaning; otherwise ids in such markup would be missed and
            // their relationships could be dropped.
            if (uri.isEmpty() && !attribute.prefix().isEmpty()) {
                uri = e.namespaceOf(attribute.prefix());
                if (uri.isEmpty() && attribute.prefix() == u"r")
                    uri = kRelationshipsNamespace;
            }
            if (uri == kRelationshipsNamespace)
                ids.insert(attribute.currentValue().toString());
        }
    };
    if (!deep) {
        visit(element);
        return;
    }
    // An explicit stack replaces recursion, so deeply nested markup does not use up the call
    // stack. The visiting order does not matter, as the ids go into a set.
    std::vector<const XElement*> stack{&element};
    while (!stack.empty()) {
        const XElement* e = stack.back();
        stack.pop_back();
        visit(*e);
        for (const auto& child : e->childNodes())
            if (const auto* c = child->tryAs<XElement>())
                stack.push_back(c);
    }
}

// The relationship ids the element and its descendants mention.
std::set<QString> relsIdsIn(const XElement& element)
{
    std::set<QString> ids;
    relsIdsInto(element, ids, true);
    return ids;
}

// A node counts as lying under itself. For a detached element the parent chain ends before top is
// met, and the answer is false; this is how the comparison below notices that a subtree was taken
// out.
bool isUnder(const XNode* node, const XNode* top)
{
    for (; node; node = node->parent())
        if (node == top)
            return true;
    return false;
}

// The relationship ids a part whose tree as opened went may have lost: its
// working tree is walked from the root down through the elements the patch
// changed. The markup an element had, less the elements it still holds
// that were read from the text, is read again (a start tag, an end tag and
// what the patch took out, whatever the size of the part); what it mentions
// and the working tree no longer does may be gone. None when nothing can be
// gone; every id the part held, so that the caller compares the whole part,
// when the old markup cannot be read so.
std::optional<std::set<QString>> lostByEarlyPart(const XElement& root, const FormatLimits& limits)
{
    const XSource& text = root.source();
    std::set<QString> lost;
    std::set<QString> present;
    std::vector<const XElement*> stack{&root};
    std::vector<std::pair<int64_t, int64_t>> holes;
    while (!stack.empty()) {
        const XElement* now = stack.back();
        stack.pop_back();
        relsIdsInto(*now, present);
        holes.clear();
        for (const auto& child : now->childNodes()) {
            const auto* c = child->tryAs<XElement>();
            if (!c)
                continue;
            // This child was not read from the part's text, so it leaves no hole in it. It is part
            // of the new state only, and all ids within it count as present.
            if (c->start() < 0 || &c->source() != &text) {
                relsIdsInto(*c, present, true);
                continue;
            }
            // The child's span is cut out of the old markup even when the child is unchanged.
            // Unchanged children are then not walked at all: their ids end up in neither set. An
            // id they still mention may thus be reported as lost, and the caller's full comparison
            // settles it.
            holes.emplace_back(c->start(), c->end());
            if (c->changed() || c->descendantChanged())
                stack.push_back(c);
        }
        // The children may have been reordered, while the cuts must run forwards through the text.
        std::sort(holes.begin(), holes.end());
        QString old;
        int64_t at = now->start();
        for (const auto& [from, to] : holes) {
            // A child moved in from elsewhere: its ids are not where they were.
            if (from < at || to > now->end())
                return std::nullopt;
            // Collects the text between the holes. An element at 100 to 200 with children at 120
            // to 140 and 160 to 170 gives the pieces 100 to 120, 140 to 160 and 170 to 200: its
            // own tags and whatever was removed from between.
            old += text.stretch(at, from);
            at = to;
        }
        old += text.stretch(at, now->end());
        try {
            const XmlPart read = XmlCopies::readIn(root, old, limits);
            if (!read.root())
                return std::nullopt;
            // The read is deep because elements that the patch deleted are still in this text,
            // with all their descendants.
            relsIdsInto(*read.root(), lost, true);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // The subtraction waits until the whole walk is done, since an id that vanished from one
    // element may turn up in another visited later.
    for (const QString& id : present)
        lost.erase(id);
    return lost;
}

// "ppt/slides/_rels/slide3.xml.rels" gives "ppt/slides/slide3.xml"; none for
// the package's own relationships.
std::optional<QString> relsSourceOf(const QString& name)
{
    if (name == opc::packageRelationshipsPart)
        return std::nullopt;
    const qsizetype at = name.indexOf(QStringLiteral("/_rels/"));
    const QString folder = at < 0 ? QString() : name.left(at);
    // Without a folder the name starts with "_rels/", whose 6 characters are dropped; otherwise
    // the 7 of "/_rels/" are. The final chop takes off ".rels", so callers must pass names with
    // that ending.
    QString file = at < 0 ? name.mid(6) : name.mid(at + 7);
    file.chop(5);
    return folder.isEmpty() ? file : folder + QLatin1Char('/') + file;
}

std::set<QString> legacyIdsIn(const XElement& root)
{
    std::set<QString> ids;
    for (const XElement* e : root.descendants()) {
        // Matched by local name in whatever namespace. Their spid names a shape in the legacy
        // drawing, and it is the link that dropLegacyDrawings goes by.
        if (e->localName() != u"oleObj" && e->localName() != u"control")
            continue;
        if (const auto spid = e->attr(u"spid"); spid && !spid->isEmpty())
            ids.insert(*spid);
    }
    return ids;
}

bool mentionsQuoted(const QString& text, const QString& id)
{
    // The quotes make the match exact: looking for s1 does not hit "s10". Both kinds are tried
    // because XML allows either around an attribute value.
    return text.contains(QLatin1Char('"') + id + QLatin1Char('"'))
        || text.contains(QLatin1Char('\'') + id + QLatin1Char('\''));
}

constexpr int64_t kLegacyDrawingReadLimit = 268435456; // 256 MiB

} // namespace

// ---------------------------------------------------------------- Rels

QString PptxPatcher::Rels::ensure(const QString& type, const QString& target, bool external)
{
    // An equal relationship is reused, so two pictures of the same file share one id. Type, target
    // and mode must all agree; an external and an internal target with the same text are kept
    // apart.
    const std::vector<XElement*> existing = relationships();
    for (const XElement* relationship : existing) {
        if (relationship->attr(u"Type") == type && relationship->attr(u"Target") == target
            && isExternalRelationship(*relationship) == external)
            return relationship->attr(u"Id").value_or(QString());
    }
    std::set<QString> taken;
    int64_t highest = 0;
    for (const XElement* relationship : existing) {
        const QString id = relationship->attr(u"Id").value_or(QString());
        taken.insert(id);
        if (const auto number = relsIdNumber(id); number && *number > highest)
            highest = *number;
    }
    // Numbering goes on after the highest number and does not fill gaps: with rId1, rId5 and an id
    // of another form present, the new one is rId6.
    int64_t next = highest + 1;
    while (taken.count(QStringLiteral("rId") + QString::number(next)))
        ++next;
    const QString id = QStringLiteral("rId") + QString::number(next);
    // The new element takes the root's prefix, so it reads the same way as its siblings in a file
    // that writes its relationships with a prefix.
    const QStringView prefix = m_root->prefix();
    const QString name = prefix.isEmpty() ? QStringLiteral("Relationship")
                                          : prefix.toString() + QStringLiteral(":Relationship");
    XElement::AttributeList attributes{{QStringLiteral("Id"), id}, {QStringLiteral("Type"), type},
                                       {QStringLiteral("Target"), target}};
    if (external)
        attributes.emplace_back(QStringLiteral("TargetMode"), QStringLiteral("External"));
    m_root->append(makeNode<XElement>(name, kPackageRelsNamespace, std::move(attributes)));
    return id;
}

XElement* PptxPatcher::Rels::find(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    for (XElement* relationship : relationships()) {
        if (relationship->attr(u"Id") == *id)
            return relationship;
    }
    return nullptr;
}

std::vector<XElement*> PptxPatcher::Rels::relationships() const
{
    // A list of its own rather than a view of the children, so callers may add relationships while
    // they go through it. The pointers stay owned by the tree.
    std::vector<XElement*> result;
    for (const XNodePtr& child : m_root->childNodes()) {
        if (auto* element = child->tryAs<XElement>(); element && element->localName() == u"Relationship")
            result.push_back(element);
    }
    return result;
}

// Gives the one working copy of a part's relationships, with an empty name standing for the
// package. Asking is not free of effects: a part without a relationships file gets an empty one,
// registered as a new part.
PptxPatcher::Rels& PptxPatcher::relsOf(const QString& partName)
{
    if (auto* cached = m_relsByPart.find(partName))
        return **cached;
    const QString relsName = relsPartName(partName.isEmpty() ? std::nullopt : std::optional<QString>(partName));
    std::unique_ptr<Rels> rels;
    const ZipEntry* stored = m_package.entry(relsName);
    if (stored && !isRemoved(stored->name)) {
        rels = std::make_unique<Rels>(openPart(stored->name).root());
    } else {
        XElementPtr root = makeNode<XElement>(QStringLiteral("Relationships"), kPackageRelsNamespace,
                                              XElement::AttributeList{{QStringLiteral("xmlns"), kPackageRelsNamespace}});
        // The tree is shared between the Rels and m_newParts. Relationships added later through
        // ensure therefore appear in the part that is written, without another registration.
        rels = std::make_unique<Rels>(root.get(), root);
        m_newParts.put(relsName, root);
        // A Default for the rels extension already covers the new file; only without it is an
        // Override of its own needed.
        if (!hasRelsDefault())
            setOverride(relsName, PptxContentTypes::relationships);
    }
    // The reference is taken before the pointer moves into the map. It stays good because the Rels
    // object itself lives on the heap and does not move.
    Rels& result = *rels;
    m_relsByPart.put(partName, std::move(rels));
    return result;
}

// Resolves an id to an entry name, with no answer for an unknown id, an external target or a path
// that does not resolve. A target found in the package comes back in its stored spelling; one that
// is not there, such as a part just added, comes back as resolved.
std::optional<QString> PptxPatcher::relationshipTarget(const QString& partName, const std::optional<QString>& id)
{
    const XElement* relationship = relsOf(partName).find(id);
    if (!relationship || isExternalRelationship(*relationship))
        return std::nullopt;
    const auto resolved =
        resolveRelationshipTarget(partName.isEmpty() ? std::nullopt : std::optional<QString>(partName),
                                  relationship->attr(u"Target").value_or(QString()));
    if (!resolved)
        return std::nullopt;
    if (const ZipEntry* entry = m_package.entry(*resolved))
        return entry->name;
    return resolved;
}

// ---------------------------------------------------------------- content types

XElement* PptxPatcher::contentTypesRoot()
{
    // Opened on first use and kept, so that all edits to the content types reach the same tree.
    // The stored spelling of the name is used where the package has the part.
    if (!m_contentTypes)
        m_contentTypes = &openPart(m_package.entry(kContentTypesPart) ? m_package.entry(kContentTypesPart)->name
                                                                       : kContentTypesPart);
    return m_contentTypes->root();
}

QString PptxPatcher::typesName(QStringView localName)
{
    const QStringView prefix = contentTypesRoot()->prefix();
    return prefix.isEmpty() ? localName.toString() : prefix.toString() + QLatin1Char(':') + localName.toString();
}

void PptxPatcher::setOverride(const QString& partName, const QString& contentType)
{
    XElement* types = contentTypesRoot();
    // Content types name parts from the root: ppt/slides/slide4.xml is listed as
    // /ppt/slides/slide4.xml. An existing entry has its type replaced, so calling this again for a
    // part does not add a second Override.
    const QString wanted = QLatin1Char('/') + partName;
    for (const XNodePtr& child : types->childNodes()) {
        auto* element = child->tryAs<XElement>();
        if (element && element->localName() == u"Override"
            && relsEqualsIgnoringCase(element->attr(u"PartName").value_or(QString()), wanted)) {
            element->putAttr(u"ContentType", contentType);
            return;
        }
    }
    types->append(makeNode<XElement>(typesName(u"Override"), kContentTypesNamespace,
                                     XElement::AttributeList{{QStringLiteral("PartName"), wanted},
                                                             {QStringLiteral("ContentType"), contentType}}));
}

void PptxPatcher::removeOverride(const QString& partName)
{
    const QString wanted = QLatin1Char('/') + partName;
    // Takes out every matching entry and does nothing when there is none, so it can be called for
    // parts that are covered by a Default only.
    contentTypesRoot()->removeWhere([&wanted](const XElement& element) {
        return element.localName() == u"Override"
            && relsEqualsIgnoringCase(element.attr(u"PartName").value_or(QString()), wanted);
    });
}

bool PptxPatcher::hasRelsDefault()
{
    for (const XNodePtr& child : contentTypesRoot()->childNodes()) {
        const auto* element = child->tryAs<XElement>();
        if (element && element->localName() == u"Default"
            && relsEqualsIgnoringCase(element->attr(u"Extension").value_or(QString()), u"rels"))
            return true;
    }
    return false;
}

void PptxPatcher::ensureDefault(const QString& extension, const QString& contentType)
{
    XElement* types = contentTypesRoot();
    std::optional<size_t> afterLast;
    for (size_t i = 0; i < types->childCount(); ++i) {
        const auto* element = types->childNodes()[i]->tryAs<XElement>();
        if (!element || element->localName() != u"Default")
            continue;
        // An extension that is already listed keeps its content type, even if it differs from the
        // one asked for, because other parts with that extension depend on it.
        if (relsEqualsIgnoringCase(element->attr(u"Extension").value_or(QString()), extension))
            return;
        afterLast = i + 1;
    }
    // The entry goes right after the last Default, ahead of the overrides. With the children
    // Default, Default, Override it is inserted at index 2; with no Default at all it goes to
    // index 0.
    types->insert(afterLast.value_or(0),
                  makeNode<XElement>(typesName(u"Default"), kContentTypesNamespace,
                                     XElement::AttributeList{{QStringLiteral("Extension"), extension},
                                                             {QStringLiteral("ContentType"), contentType}}));
}

// ---------------------------------------------------------------- parts and names

void PptxPatcher::removePart(const QString& partName)
{
    const QString relsName = relsPartName(partName);
    // A part that this patch added is simply forgotten, along with its relationships. It gets no
    // entry in m_removedParts, which lists stored entries to leave out.
    if (m_newParts.contains(partName)) {
        m_newParts.erase(partName);
        m_newContentTypes.erase(partName);
        removeOverride(partName);
        if (m_newParts.erase(relsName))
            removeOverride(relsName);
        return;
    }
    const ZipEntry* entry = m_package.entry(partName);
    if (!entry || isRemoved(entry->name))
        return;
    // The stored spelling is recorded, whatever case the caller used. The package itself is not
    // changed; the mark is what isRemoved answers by. The relationships file goes too, since it
    // has no meaning without its source.
    m_removedParts.insert(entry->name);
    removeOverride(entry->name);
    if (const ZipEntry* rels = m_package.entry(relsName)) {
        m_removedParts.insert(rels->name);
        removeOverride(rels->name);
    }
}

void PptxPatcher::addXmlPart(const QString& partName, XElementPtr root, const QString& contentType)
{
    // The tree, its content type and the Override belong together, and removePart takes back the
    // same three.
    m_newParts.put(partName, std::move(root));
    m_newContentTypes.put(partName, contentType);
    setOverride(partName, contentType);
}

// Looks wherever a name may already be in use, including parts restored or retired. A stored part
// that the patch removed still counts as taken, because m_package goes on listing it, so its name
// is not given to something else.
bool PptxPatcher::nameTaken(const QString& name)
{
    if (m_package.contains(name) || m_newParts.contains(name) || m_report.added.count(name)
        || m_restoredParts.contains(name) || m_baselineAnchors->retiredParts.count(name))
        return true;
    for (const auto& [mediaId, entry] : m_newMedia) {
        if (entry == name)
            return true;
    }
    // The media paths of the opened file are gathered once, on the first name that gets this far,
    // because freshName may ask many times in a row.
    if (!m_usedMediaPaths) {
        m_usedMediaPaths.emplace();
        for (const auto& [mediaId, entry] : m_baselineAnchors->mediaEntries)
            m_usedMediaPaths->insert(entry);
    }
    return m_usedMediaPaths->count(name) != 0;
}

QString PptxPatcher::freshName(const QString& prefix, const QString& suffix)
{
    // Takes the first free number from 1 upwards, gaps included: with 1 and 3 in use the answer is
    // 2. The name is not reserved, so the caller must register the part before asking for another.
    for (int64_t n = 1;; ++n) {
        QString name = prefix + QString::number(n) + suffix;
        if (!nameTaken(name))
            return name;
    }
}

// Replaces the children in the drawing namespace that have one of the names, and uses order to
// place the new one. A null newElement only removes. Children of the same name in another
// namespace are left alone.
void PptxPatcher::replaceDrawingChildren(XElement& element, std::initializer_list<QStringView> localNames,
                                         XElementPtr newElement, XOrder order)
{
    std::vector<QString> names;
    for (const QStringView name : localNames)
        names.push_back(name.toString());
    std::vector<XElementPtr> fresh;
    if (newElement)
        fresh.push_back(std::move(newElement));
    element.replaceChildren(
        [names = std::move(names)](const XElement& child) {
            if (child.namespaceUri() != PptxNamespaces::a)
                return false;
            for (const QString& name : names) {
                if (child.localName() == name)
                    return true;
            }
            return false;
        },
        std::move(fresh), order);
}

// ---------------------------------------------------------------- writers

std::optional<QString> PptxPatcher::PatchRefs::slide(const QString& slideId)
{
    // Only a slide that exists in the current presentation and has a part can be linked to. No
    // value tells the writer that there is no relationship to use.
    if (!m_patcher.current().find<model::Slide>(slideId))
        return std::nullopt;
    const auto target = m_patcher.partOf(slideId);
    if (!target)
        return std::nullopt;
    return m_patcher.relsOf(m_part).ensure(PptxRelationshipTypes::slide,
                                           PptxRelations::relativePartPath(m_part, *target));
}

std::optional<QString> PptxPatcher::PatchRefs::image(const QString& mediaId)
{
    // The media must have an entry before a relationship can point at it. ensure then returns the
    // existing id if the part already shows the same image.
    const auto target = m_patcher.mediaEntryOf(mediaId);
    if (!target)
        return std::nullopt;
    return m_patcher.relsOf(m_part).ensure(PptxRelationshipTypes::image,
                                           PptxRelations::relativePartPath(m_part, *target));
}

std::optional<QString> PptxPatcher::PatchRefs::hyperlink(const QString& address)
{
    // The address is used as it is and marked external, so it is not taken for a part path and
    // plays no role in the clean-up of unreached parts.
    return m_patcher.relsOf(m_part).ensure(PptxRelationshipTypes::hyperlink, address, true);
}

std::optional<QString> PptxPatcher::PatchRefs::chart(const model::ChartObject& chart)
{
    return m_patcher.addChartParts(m_part, chart);
}

PptxPatcher::PatchRefs& PptxPatcher::refsFor(const QString& partName)
{
    // One object per part, made on first use. It is held through a pointer, so the references
    // given to writers stay good while m_refs grows.
    auto found = m_refs.find(partName);
    if (found == m_refs.end())
        found = m_refs.emplace(partName, std::make_unique<PatchRefs>(*this, partName)).first;
    return *found->second;
}

PptxWrite PptxPatcher::writeFor(const QString& partName)
{
    return PptxWrite(namesFor(partName), refsFor(partName));
}

std::unique_ptr<PptxPartWriter> PptxPatcher::partWriterFor(const QString& partName)
{
    // The part name is captured by value because the writer outlives this call. The callback also
    // holds this patcher, which must therefore outlive the writer.
    return std::make_unique<PptxPartWriter>(
        m_current, namesFor(partName), refsFor(partName),
        [this, partName](const QString& objectId) { return shapeIdFor(partName, objectId); });
}

// ---------------------------------------------------------------- clean-up

void PptxPatcher::releaseDiagramDrawing(const XElement& element, const QString& partName)
{
    if (!element.isNamed(PptxNamespaces::p, u"graphicFrame"))
        return;
    bool holdsDiagram = false;
    visitOutsideText(element, [&holdsDiagram](const XElement& e) {
        holdsDiagram = PptxDiagrams::isDiagramGraphicData(e);
        return !holdsDiagram;
    });
    if (!holdsDiagram)
        return;
    OrderedTextMap<OpcRelationship> byId;
    for (const OpcRelationship& relationship : m_package.opc()->relationships(partName))
        byId.put(relationship.id, relationship);
    // Only queued here; dropUnreferenced does the removal. Its comparison goes by the ids a part's
    // markup mentions, whereas a queued id is dropped without that test.
    if (const auto drawing = PptxDiagrams::drawingRelationship(m_package, byId, element))
        m_dropRelationships.emplace_back(partName, drawing->id);
}

// Queues legacy drawings that only served removed objects. It has to run before dropUnreferenced,
// which works through m_dropRelationships. The parts are the stored ones from which legacy shape
// ids were taken.
void PptxPatcher::dropLegacyDrawings()
{
    for (const auto& [part, removedIds] : m_removedLegacyIds) {
        if (isRemoved(part) || !m_package.contains(part))
            continue;
        const XElement* root = partRoot(part);
        const std::set<QString> live = legacyIdsIn(*root);
        const std::set<QString> referenced = relsIdsIn(*root);
        for (const XElement* relationship : relsOf(part).relationships()) {
            // A relationship that the markup still mentions is in use and stays, as does an
            // external one or one of another type.
            const auto id = relationship->attr(u"Id");
            if (!id || referenced.count(*id) || isExternalRelationship(*relationship)
                || !relationship->attr(u"Type").value_or(QString()).endsWith(QStringLiteral("/vmlDrawing")))
                continue;
            const auto target = relationshipTarget(part, id);
            const ZipEntry* entry = target ? m_package.entry(*target) : nullptr;
            // A drawing that is not in the package or is too large to read is left in place:
            // without its text nothing shows that it can go.
            if (!entry || static_cast<int64_t>(entry->uncompressedSize) > kLegacyDrawingReadLimit)
                continue;
            const QString text = QString::fromUtf8(m_package.readBytes(entry->name));
            const auto mentioned = [&text](const std::set<QString>& ids) {
                for (const QString& legacyId : ids) {
                    if (mentionsQuoted(text, legacyId))
                        return true;
                }
                return false;
            };
            // The drawing must name a removed id and no live one. With s1 removed and s2 live, a
            // drawing that mentions only "s1" goes; one that mentions both stays, and so does one
            // that mentions neither.
            if (mentioned(removedIds) && !mentioned(live))
                m_dropRelationships.emplace_back(part, *id);
        }
    }
}

// Who still points at what: sources (empty: the package) to their targets.
std::map<QString, std::vector<QString>> PptxPatcher::relationshipTargets()
{
    const OpcPackageInfo& opc = *m_package.opc();
    std::map<QString, std::vector<QString>> mentions;
    const auto addRels = [&](const std::optional<QString>& source, const XElement& root) {
        std::vector<QString>& targets = mentions[source.value_or(QString())];
        for (const XNodePtr& child : root.childNodes()) {
            const auto* relationship = child->tryAs<XElement>();
            if (!relationship || relationship->localName() != u"Relationship" || isExternalRelationship(*relationship))
                continue;
            if (const auto resolved =
                    resolveRelationshipTarget(source, relationship->attr(u"Target").value_or(QString())))
                targets.push_back(entryNameOf(*resolved));
        }
    };
    for (const ZipEntry& entry : m_package.index().entries()) {
        if (!entry.name.endsWith(QStringLiteral(".rels")) || isRemoved(entry.name))
            continue;
        const std::optional<QString> source = relsSourceOf(entry.name);
        // Relationships opened by the patch are read from the working tree, which may have gained
        // or lost entries. The others are taken from the package's own reading, so their XML need
        // not be opened again.
        if (const auto* rels = m_relsByPart.find(source.value_or(QString()))) {
            addRels(source, *(*rels)->root());
        } else {
            std::vector<QString>& targets = mentions[source.value_or(QString())];
            for (const OpcRelationship& relationship : opc.relationships(source)) {
                if (!relationship.isExternal && relationship.targetEntry)
                    targets.push_back(*relationship.targetEntry);
            }
        }
    }
    // New and restored parts have no usable entry in the package listing, so their relationships
    // are added separately. Without them, a stored image that only a new slide uses would look
    // unreached and be removed.
    for (const auto& [name, root] : m_newParts) {
        if (name.endsWith(QStringLiteral(".rels")))
            addRels(relsSourceOf(name), *root);
    }
    for (const auto& [name, part] : m_restoredParts) {
        if (name.endsWith(QStringLiteral(".rels")) && part->root())
            addRels(relsSourceOf(name), *part->root());
    }

    return mentions;
}

// The name a part has in the package (its case as stored), or the name itself.
QString PptxPatcher::entryNameOf(const QString& name) const
{
    // The package finds entries by name and returns them as stored. Putting all targets through
    // this lets the clean-up compare names as plain strings.
    const ZipEntry* entry = m_package.entry(name);
    return entry ? entry->name : name;
}

// The relationships kept on purpose (a part the patch left as it was reads them)
// are never lost.
void PptxPatcher::eraseKeptRelationships(const QString& part, std::set<QString>& ids) const
{
    for (const auto& [keptPart, keptId] : m_keptRelationships)
        if (keptPart == part)
            ids.erase(keptId);
}

// Whether the patch may have taken away the last mention of a relationship
// in the part. Where the working tree was paired with the anchored tree of
// the same bytes, the subtrees the patch left alone mention the same ids
// in both and are not read: only ids of the rest, mentioned in the old
// tree and not the new, can be gone. False means none is gone; true sends
// the part to the whole comparison below.
bool PptxPatcher::mayHaveLostRelationship(const QString& name, const XmlPart& part)
{
    // A slide whose tree as opened went early is walked against a tree
    // read anew from the text both came from, built only where walked.
    if (m_early.count(name)) {
        // A root that was not read from the text has no place in it, so there is no old markup to
        // cut from, and the whole part must be compared.
        if (!part.root() || part.root()->start() < 0)
            return true;
        std::optional<std::set<QString>> lost = lostByEarlyPart(*part.root(), m_package.limits());
        if (!lost)
            return true;
        eraseKeptRelationships(name, *lost);
        return !lost->empty();
    }
    const auto* anchored = m_baselineAnchors->parts.find(name);
    if (!anchored || !(*anchored)->root() || !part.root())
        return true;
    const XElement* oldRoot = (*anchored)->root();
    // The side-by-side walk rests on m_working, which leads from an element of the anchored tree
    // to its working counterpart. If the roots are not such a pair, nothing can be said about the
    // subtrees and the answer must be true.
    const auto pairedRoot = m_working.find(oldRoot);
    if (pairedRoot == m_working.end() || pairedRoot->second != part.root())
        return true;
    const XElement* newRoot = part.root();
    const auto untouched = [newRoot](const XElement* now) {
        // Being unchanged is not enough: an element that was lifted out whole carries no change
        // itself, yet its ids are gone from the part. So it must also still hang under the new
        // root.
        return !now->changed() && !now->descendantChanged() && isUnder(now, newRoot);
    };
    if (untouched(newRoot))
        return false;
    // Both trees are walked side by side from the roots down through the
    // counterparts the patch changed: a subtree left alone mentions the
    // same ids in both and is skipped in both. What is left of the old
    // tree may be gone unless what is left of the new one mentions it.
    // Children are paired by their places in the text where both trees
    // came from it (a sorted list per level walked, let go after it).
    const bool byStart = m_lazyRoots.count(oldRoot) != 0;
    std::set<QString> lost;
    std::set<QString> present;
    std::vector<std::pair<const XElement*, const XElement*>> pairs{{oldRoot, newRoot}};
    std::vector<std::pair<int64_t, uint32_t>> starts;
    std::vector<const XElement*> newChildren;
    std::vector<bool> reached;
    while (!pairs.empty()) {
        const auto [old, now] = pairs.back();
        pairs.pop_back();
        // Only the two elements' own attributes are read here; their children are judged one by
        // one below.
        relsIdsInto(*old, lost);
        relsIdsInto(*now, present);
        newChildren.clear();
        starts.clear();
        for (const auto& child : now->childNodes())
            if (const auto* e = child->tryAs<XElement>()) {
                // Each start offset is stored with the child's index in newChildren, so sorting by
                // offset does not lose the way back to the child. Children made by the patch have
                // no offset and are left out.
                if (byStart && e->start() >= 0)
                    starts.emplace_back(e->start(), uint32_t(newChildren.size()));
                newChildren.push_back(e);
            }
        std::stable_sort(starts.begin(), starts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        reached.assign(newChildren.size(), false);
        const auto indexOf = [&](int64_t start) -> std::optional<uint32_t> {
            const auto found = std::lower_bound(starts.begin(), starts.end(), start,
                                                [](const auto& entry, int64_t value) { return entry.first < value; });
            if (found == starts.end() || found->first != start)
                return std::nullopt;
            return found->second;
        };
        for (const auto& child : old->childNodes()) {
            const auto* c = child->tryAs<XElement>();
            if (!c)
                continue;
            const XElement* counterpart = nullptr;
            // The recorded pairing comes first. Where it has no entry and both trees came from the
            // same text, a child starting at the same offset is the same element: an old child at
            // 480 is paired with the new one at 480.
            if (const auto found = m_working.find(c); found != m_working.end())
                counterpart = found->second;
            else if (const auto index = byStart && c->start() >= 0 ? indexOf(c->start()) : std::nullopt)
                counterpart = newChildren[*index];
            // A counterpart that no longer hangs in the part is treated like none at all, so that
            // the ids of the whole old subtree count as possibly lost.
            if (counterpart && !isUnder(counterpart, newRoot))
                counterpart = nullptr;
            // Marks the new child as dealt with. A counterpart that moved to another parent is not
            // marked here; under its new parent it shows up as an unmarked child.
            if (counterpart && counterpart->parent() == now && counterpart->start() >= 0)
                if (const auto index = indexOf(counterpart->start()); index && newChildren[*index] == counterpart)
                    reached[*index] = true;
            if (!counterpart)
                relsIdsInto(*c, lost, true);
            else if (!untouched(counterpart))
                pairs.emplace_back(c, counterpart);
        }
        for (size_t i = 0; i < newChildren.size(); ++i)
            if (!reached[i])
                relsIdsInto(*newChildren[i], present, true);
    }
    for (const QString& id : present)
        lost.erase(id);
    eraseKeptRelationships(name, lost);
    return !lost.empty();
}

// Works in two stages. First relationships that lost their last mention, or were queued, are
// dropped, and their targets and those of removed parts become candidates. Then candidates that
// nothing reaches any more are removed, which may release further ones.
void PptxPatcher::dropUnreferenced()
{
    const OpcPackageInfo& opc = *m_package.opc();
    const auto sourceOf = [](const QString& part) {
        return part.isEmpty() ? std::nullopt : std::optional<QString>(part);
    };
    std::vector<QString> candidates;
    const auto dropRelationship = [&](const QString& part, XElement& relationship) {
        // The removed node is held until the end of the lambda. Without that hold, relationship
        // could refer to a destroyed element when its mode and target are read below.
        const XNodePtr removed = relationship.parent()->remove(relationship);
        ++m_report.relationshipsRemoved;
        if (isExternalRelationship(relationship))
            return;
        if (const auto resolved =
                resolveRelationshipTarget(sourceOf(part), relationship.attr(u"Target").value_or(QString())))
            candidates.push_back(entryNameOf(*resolved));
    };

    // The parts are listed first because relsOf, called in the loop below, may open more parts and
    // so alter m_parts during the walk.
    std::vector<std::pair<QString, XmlPart*>> edited;
    for (const auto& [name, part] : m_parts) {
        if (name.endsWith(QStringLiteral(".rels")) || name == kContentTypesPart || isRemoved(name) || !part->changed())
            continue;
        edited.emplace_back(name, part.get());
    }
    for (const auto& [name, part] : edited) {
        if (!mayHaveLostRelationship(name, *part))
            continue;
        const XmlPart stored = m_package.readXml(name);
        // Only ids that the stored part mentioned and the working one does not are dropped. A
        // relationship that was never mentioned, such as a slide's link to its layout, is not in
        // the first set and so stays.
        std::set<QString> gone = relsIdsIn(*stored.root());
        for (const QString& id : relsIdsIn(*part->root()))
            gone.erase(id);
        eraseKeptRelationships(name, gone);
        for (const QString& id : gone) {
            if (XElement* relationship = relsOf(name).find(id))
                dropRelationship(name, *relationship);
        }
    }
    for (const auto& [part, id] : m_dropRelationships) {
        if (isRemoved(part))
            continue;
        // An id that the loop above already dropped is not found again, so it is neither removed
        // nor counted twice.
        if (XElement* relationship = relsOf(part).find(id))
            dropRelationship(part, *relationship);
    }
    for (const QString& name : m_removedParts) {
        if (name.endsWith(QStringLiteral(".rels")) || !m_package.contains(name))
            continue;
        // The stored relationships are read here, since the file that held them goes with the
        // part. Their targets may have lost their last user.
        for (const OpcRelationship& relationship : opc.relationships(name)) {
            if (!relationship.isExternal && relationship.targetEntry)
                candidates.push_back(*relationship.targetEntry);
        }
    }
    if (candidates.empty())
        return;

    // Built after the drops above, so a dropped relationship no longer keeps its target. It is
    // built only once; parts removed further down are discounted by the isRemoved test in reached.
    // The empty source is the package, which always counts.
    const std::map<QString, std::vector<QString>> mentions = relationshipTargets();
    const auto reached = [&](const QString& name) {
        for (const auto& [source, targets] : mentions) {
            if (!source.isEmpty() && isRemoved(source))
                continue;
            if (std::find(targets.begin(), targets.end(), name) != targets.end())
                return true;
        }
        return false;
    };
    std::set<QString> visited;
    while (!candidates.empty()) {
        const QString name = candidates.back();
        candidates.pop_back();
        if (!visited.insert(name).second || !m_package.contains(name) || isRemoved(name)
            || name.endsWith(QStringLiteral(".rels")) || name == kContentTypesPart || reached(name))
            continue;
        // What the part pointed at may now be unreached too, so its targets join the list: when a
        // chart goes, its embedded workbook is looked at next.
        for (const OpcRelationship& relationship : opc.relationships(name)) {
            if (!relationship.isExternal && relationship.targetEntry)
                candidates.push_back(*relationship.targetEntry);
        }
        removePart(name);
        m_report.collected.insert(name);
        // A part looked at earlier may have been kept only because of the one just removed, so all
        // visited parts that still exist are queued again. Requeuing happens only after a removal,
        // and a removed part is not taken up again, so the loop comes to an end.
        for (auto it = visited.begin(); it != visited.end();) {
            if (m_package.contains(*it) && !isRemoved(*it)) {
                candidates.push_back(*it);
                it = visited.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace pellavo::formats
