#include "formats/actor/pptx_codec.h"
#include "formats/codec/actor_failure.h"
#include "formats/actor/codec_handler.h"
#include "formats/actor/odp_codec.h"
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/xml/xml_copies.h"
#include "model/document/slide.h"
#include "model/objects/master.h"

#include <QSet>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pellavo::formats {

namespace {

// Walks the parts of a package through their relationships, telling whether
// a walk reaches a part (or a relationships part) the written package holds
// differently. What a walk learns of a part holds for the walks after it: a
// part a finished walk found clean is not walked again, and a part is looked
// up, and its names compared with the changed ones, once. A walk allocates
// nothing for the parts it passes once their places are made.
class ChangeReach {
public:
    ChangeReach(const OpcPackageInfo& opc, std::set<QString> changed) : m_opc(opc), m_changed(std::move(changed))
    {
        for (const QString& name : m_changed) {
            if (size_t(name.size()) >= m_changedLength.size())
                m_changedLength.resize(size_t(name.size()) + 1);
            m_changedLength[size_t(name.size())] = true;
        }
        m_index.reserve(opc.aliases().size() + 1);
        m_parts.reserve(size_t(opc.aliases().size()) + 1);
    }

    [[nodiscard]] bool hasChanges() const { return !m_changed.empty(); }

    // Whether `start` or anything reached from it is changed; relationships
    // of the types in `stopAt` are not followed. A part reached through a
    // relationship of a type in `readAlone` counts with its relationships
    // part, but what those name is not walked: the reader takes such a part
    // by itself, so nothing beyond it shapes what a slide reads.
    [[nodiscard]] bool reachesChange(const QString& start, const std::vector<QStringView>& stopAt = {},
                                     const std::vector<QStringView>& readAlone = {})
    {
        ++m_walk;
        m_seen.clear();
        // Each part with whether its relationships are walked.
        m_pending.assign(1, {partAt(start), true});
        while (!m_pending.empty()) {
            const auto [at, walked] = m_pending.back();
            m_pending.pop_back();
            Part& part = m_parts[at];
            if (part.clean)
                continue;
            if (walked ? part.walk == m_walk : part.walk == m_walk || part.alone)
                continue;
            if (walked) {
                part.walk = m_walk;
                m_seen.push_back(at);
            }
            if (changed(part))
                return true;
            if (!walked) {
                part.alone = true;
                continue;
            }
            // Read before taking more places: they may move the part.
            const OpcRelationships& relationships = m_opc.relationships(part.name);
            for (const OpcRelationship& relationship : relationships)
                if (relationship.targetEntry && !among(relationship.type, stopAt))
                    m_pending.emplace_back(partAt(*relationship.targetEntry), !among(relationship.type, readAlone));
        }
        for (const size_t at : m_seen)
            m_parts[at].clean = true;
        return false;
    }

    // Whether the written package holds the entry `name` (compared without
    // ASCII letter case, as OPC names are) differently.
    [[nodiscard]] bool isChanged(QStringView name)
    {
        if (!changedLength(name.size()))
            return false;
        m_scratch.resize(name.size());
        std::copy(name.begin(), name.end(), m_scratch.begin());
        return lowerScratchChanged();
    }

private:
    struct Part {
        QString name; // as the package stores it
        uint32_t walk = 0; // the last walk that went through its relationships
        bool clean = false; // it and all a walk reaches from it unchanged
        bool alone = false; // it and its relationships part unchanged
        int8_t changed = -1; // it or its relationships part changed; -1: not yet known
    };

    size_t partAt(const QString& name)
    {
        if (const auto it = m_index.constFind(name); it != m_index.constEnd())
            return *it;
        m_index.insert(name, m_parts.size());
        m_parts.push_back(Part{name});
        return m_parts.size() - 1;
    }

    bool changed(Part& part)
    {
        if (part.changed < 0)
            part.changed = isChanged(part.name) || relationshipsChanged(part.name);
        return part.changed > 0;
    }

    // Whether the part's relationships part (as relsPartName names it) is changed.
    bool relationshipsChanged(QStringView part)
    {
        static constexpr QStringView folder = u"_rels/";
        static constexpr QStringView suffix = u".rels";
        if (!changedLength(part.size() + folder.size() + suffix.size()))
            return false;
        const qsizetype file = part.lastIndexOf(u'/') + 1;
        m_scratch.resize(part.size() + folder.size() + suffix.size());
        auto out = std::copy(part.begin(), part.begin() + file, m_scratch.begin());
        out = std::copy(folder.begin(), folder.end(), out);
        out = std::copy(part.begin() + file, part.end(), out);
        std::copy(suffix.begin(), suffix.end(), out);
        return lowerScratchChanged();
    }

    bool changedLength(qsizetype length) const
    {
        return size_t(length) < m_changedLength.size() && m_changedLength[size_t(length)];
    }

    bool lowerScratchChanged()
    {
        for (QChar& c : m_scratch)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return m_changed.count(m_scratch) > 0;
    }

    static bool among(const QString& type, const std::vector<QStringView>& types)
    {
        return std::any_of(types.begin(), types.end(), [&type](QStringView t) { return t == type; });
    }

    const OpcPackageInfo& m_opc;
    std::set<QString> m_changed; // lower case, as OPC names compare
    std::vector<bool> m_changedLength; // whether a changed name has that many characters
    QHash<QString, size_t> m_index; // where each part met has its place in m_parts
    std::vector<Part> m_parts;
    uint32_t m_walk = 0;
    // What the walk under way has yet to visit, and the parts it walked.
    std::vector<std::pair<size_t, bool>> m_pending;
    std::vector<size_t> m_seen;
    QString m_scratch; // a name lowered for a look-up, its buffer reused
};

// The relationships whose targets the reader takes alone: a chart is read
// from its own part, never through the parts it names (its workbook, style
// and colours).
const std::vector<QStringView> kReadAlone{PptxRelationshipTypes::chart};

// The ids of the slides whose own entity or an object under them differs
// between the two revisions (slides added or gone among them): what a save
// changed, found in the entities it changed. None when a changed object has
// no slide, layout or master that holds it, so that no slide can be told apart.
std::optional<QSet<QString>> slidesChanged(const model::Presentation& base, const model::Presentation& expected)
{
    QSet<QString> touched;
    bool unowned = false;
    const auto note = [&](const model::Presentation& revision, const QString& id) {
        if (const model::EntityRef owner = revision.ownerOf(id))
            touched.insert(owner->id());
        else
            unowned = true;
    };
    base.forEachChangedEntity(expected, [&](const QString& id, const model::EntityRef& was, const model::EntityRef& now) {
        if (was)
            note(base, id);
        if (now)
            note(expected, id);
    });
    if (unowned)
        return std::nullopt;
    return touched;
}

// An element's name and attributes, namespace declarations included, in one
// text: two elements with the same key read alike apart from their children.
QString ownKey(const XElement& element)
{
    QStringList attributes;
    for (const XAttribute& attribute : element.attributes())
        attributes.push_back(attribute.name() + u'=' + attribute.value().toString());
    attributes.sort();
    return element.name() + u' ' + attributes.join(u'\n');
}

// The child elements of one root or the other that the other lacks (compared
// by their canonical text, repeats counted); none when the roots themselves
// differ.
std::optional<std::vector<const XElement*>> childrenNotInBoth(const XElement& was, const XElement& now)
{
    if (ownKey(was) != ownKey(now))
        return std::nullopt;
    const auto keyed = [](const XElement& root) {
        std::multimap<QString, const XElement*> out;
        for (const XNodePtr& node : root.childNodes())
            if (const auto* child = node->tryAs<XElement>())
                out.emplace(XmlCopies::canonical(*child), child);
        return out;
    };
    const auto a = keyed(was);
    const auto b = keyed(now);
    const auto keyLess = [](const auto& x, const auto& y) { return x.first < y.first; };
    std::vector<std::pair<QString, const XElement*>> differing;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differing), keyLess);
    std::vector<const XElement*> out;
    for (const auto& entry : differing)
        out.push_back(entry.second);
    return out;
}

// The old and the new tree of an entry the edit replaced, or none when it did
// not replace it (or either does not parse).
struct Revisions {
    XmlPart was;
    XmlPart now;
};
std::optional<Revisions> revisionsOf(const Package& source, const PackageEdit& edit, QStringView name)
{
    for (const QString& stored : edit.replacedNames()) {
        if (asciiLowerCase(stored) != asciiLowerCase(name.toString()))
            continue;
        const std::optional<QByteArray> bytes = edit.replacement(stored);
        if (!bytes)
            return std::nullopt;
        try {
            Revisions out{XmlPart::parse(stored, source.readBytes(stored), source.limits()),
                          XmlPart::parse(stored, *bytes, source.limits())};
            if (!out.was.root() || !out.now.root())
                return std::nullopt;
            return std::optional<Revisions>(std::move(out));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The entries whose change only relists slides, when that is all that changed
// in them: the presentation part with nothing but its slide list different,
// its relationships with slide relationships alone added or gone, and the
// content types with overrides alone added or gone, each for an entry the
// edit added or removed. A slide read alone reads none of that. Empty when
// any of these entries changed in another way.
std::set<QString> slideListChanges(const Package& source, const PackageEdit& edit, const QString& presentationPart)
{
    std::set<QString> replaced;
    for (const QString& name : edit.replacedNames())
        replaced.insert(asciiLowerCase(name));
    std::set<QString> comeOrGone;
    for (const QString& name : edit.addedNames())
        comeOrGone.insert(asciiLowerCase(name));
    for (const QString& name : edit.removedNames())
        comeOrGone.insert(asciiLowerCase(name));
    const QString presentation = asciiLowerCase(presentationPart);
    const QString presentationRels = asciiLowerCase(relsPartName(presentationPart));
    const QString contentTypes = asciiLowerCase(opc::contentTypesPart.toString());
    if (comeOrGone.count(presentation) || comeOrGone.count(presentationRels) || comeOrGone.count(contentTypes))
        return {};

    std::set<QString> out;
    if (replaced.count(presentation)) {
        auto trees = revisionsOf(source, edit, presentationPart);
        if (!trees)
            return {};
        const XElementTest slideList = [](const XElement& e) { return isP(&e, u"sldIdLst"); };
        trees->was.root()->removeWhere(slideList);
        trees->now.root()->removeWhere(slideList);
        if (ownKey(*trees->was.root()) != ownKey(*trees->now.root())
            || XmlCopies::canonical(*trees->was.root()) != XmlCopies::canonical(*trees->now.root()))
            return {};
        out.insert(presentation);
    }
    if (replaced.count(presentationRels)) {
        auto trees = revisionsOf(source, edit, relsPartName(presentationPart));
        const auto differing = trees ? childrenNotInBoth(*trees->was.root(), *trees->now.root()) : std::nullopt;
        if (!differing)
            return {};
        for (const XElement* relationship : *differing)
            if (relationship->localName() != u"Relationship"
                || relationship->attr(u"Type").value_or(QString()) != PptxRelationshipTypes::slide)
                return {};
        out.insert(presentationRels);
    }
    if (replaced.count(contentTypes)) {
        auto trees = revisionsOf(source, edit, opc::contentTypesPart);
        const auto differing = trees ? childrenNotInBoth(*trees->was.root(), *trees->now.root()) : std::nullopt;
        if (!differing)
            return {};
        for (const XElement* type : *differing) {
            QString part = type->attr(u"PartName").value_or(QString());
            if (part.startsWith(u'/'))
                part.remove(0, 1);
            if (type->localName() != u"Override" || !comeOrGone.count(asciiLowerCase(part)))
                return {};
        }
        out.insert(contentTypes);
    }
    return out;
}

} // namespace

QString PptxCodec::format() const
{
    return QStringLiteral("pptx");
}

bool PptxCodec::accepts(const Package& package) const
{
    return package.kind() == PackageKind::opc;
}

CodecDocument PptxCodec::read(Package& package, const CancelToken& token)
{
    token.check();
    PptxDocument document = PptxReader::read(package, [&token] { return token.isCancelled(); });
    token.check();
    CompatInventory inventory = document.anchors->inventory;
    return CodecDocument{std::move(document.presentation), std::move(document.anchors), std::move(inventory)};
}

CodecSave PptxCodec::patch(Package& package, const CodecDocument& document, const model::Presentation& presentation,
                           const model::PresentationDiff& diff, const CancelToken& token,
                           const MediaBytes& mediaBytes)
{
    auto anchors = std::dynamic_pointer_cast<const PptxAnchors>(document.anchors);
    if (!anchors)
        throw ActorFailure(ActorErrorCode::internal);
    PptxPatcher patcher(package, std::move(anchors), document.presentation, presentation, diff, mediaBytes);
    std::optional<PackageEdit> edit;
    try {
        edit.emplace(patcher.patch());
    } catch (const PptxPatchUnsupported& refusal) {
        // The caller writes the whole package instead.
        throw ActorFailure::withDetail(ActorErrorCode::unsupported, refusal.entityId());
    }
    // Once started, a patch runs to its end; only then does a cancel count.
    token.check();
    return CodecSave{std::move(*edit), CodecDocument{presentation, std::const_pointer_cast<PptxAnchors>(patcher.anchors()),
                                                     document.inventory}};
}

CodecGenerated PptxCodec::generate(const model::Presentation& presentation, const CancelToken& token,
                                   const MediaBytes& mediaBytes, const std::optional<QByteArray>& thumbnail)
{
    // Once started, a generation runs to its end.
    token.check();
    return PptxGenerator(presentation, mediaBytes, thumbnail).generate();
}

CodecDocument PptxCodec::saved(const CodecDocument& document)
{
    return document;
}

std::set<QString> PptxCodec::unchangedSlides(const Package& source, const CodecDocument& document,
                                             const model::Presentation& base, const model::Presentation& expected,
                                             const PackageEdit& edit) const
{
    const OpcPackageInfo* opc = source.opc();
    const auto anchors = std::dynamic_pointer_cast<const PptxAnchors>(document.anchors);
    if (!opc || !anchors)
        return {};
    std::set<QString> changed;
    for (const QString& name : edit.replacedNames())
        changed.insert(asciiLowerCase(name));
    for (const QString& name : edit.removedNames())
        changed.insert(asciiLowerCase(name));
    for (const QString& name : edit.addedNames())
        changed.insert(asciiLowerCase(name));
    // A slide added, removed or moved rewrites the slide list and what names
    // the slides; the slides kept read none of that.
    for (const QString& name : slideListChanges(source, edit, anchors->presentationPart))
        changed.erase(name);
    ChangeReach reach(*opc, std::move(changed));
    if (reach.hasChanges()) {
        // What every slide reads besides its own parts: the content types,
        // the presentation with its slide list, masters, layouts, themes and
        // table styles. A change there may reach any slide.
        if (reach.isChanged(opc::contentTypesPart)
            || reach.isChanged(opc::packageRelationshipsPart)
            || reach.reachesChange(anchors->presentationPart, {PptxRelationshipTypes::slide}, kReadAlone))
            return {};
    }
    // Slides are matched by id: one added, removed or moved leaves the others
    // as they were wherever they now stand.
    const std::optional<QSet<QString>> changedSlides = slidesChanged(base, expected);
    if (!changedSlides)
        return {};
    std::set<QString> unchanged;
    for (const auto& now : expected.slides()) {
        if (changedSlides->contains(now->id()))
            continue;
        const QString* part = anchors->partOf.find(now->id());
        if (part && (!reach.hasChanges() || !reach.reachesChange(*part, {}, kReadAlone)))
            unchanged.insert(*part);
    }
    return unchanged;
}

namespace {

// The master parts a check may take as read when the document was opened or
// last checked: each copied by the save byte for byte with its relationships
// and theme, the master and its theme left as they were in the document, in a
// master list that is the same in the document, in what the save meant to
// write, and (the presentation and its relationships copied) in the file.
QSet<QString> mastersAsRead(const ReadBackTrust& trust, const PptxAnchors& anchors, const model::Presentation& base)
{
    if (!trust.expected || anchors.presentationPart.isEmpty())
        return {};
    const auto copied = [&trust](const QString& part) {
        return trust.copied.contains(part) && trust.copied.contains(relsPartName(part));
    };
    if (!copied(anchors.presentationPart))
        return {};
    const auto was = base.masters();
    const auto now = trust.expected->masters();
    if (was.size() != now.size())
        return {};
    for (size_t i = 0; i < was.size(); ++i)
        if (was[i]->id() != now[i]->id())
            return {};
    const std::optional<QSet<QString>> changed = slidesChanged(base, *trust.expected);
    if (!changed)
        return {};
    QSet<QString> out;
    for (const auto& master : was) {
        if (changed->contains(master->id()) || changed->contains(master->themeId()))
            continue;
        const QString* part = anchors.partOf.find(master->id());
        const QString* theme = anchors.partOf.find(master->themeId());
        if (part && theme && copied(*part) && trust.copied.contains(*theme))
            out.insert(*part);
    }
    return out;
}

} // namespace

CodecReadBack PptxCodec::readBack(Package& package, const ReadBackTrust& trust, const CodecDocument* opened)
{
    // The masters, layouts, theme and slide list a save copied unchanged are
    // what a check would parse again every time; their bytes are still read.
    const auto anchors = opened ? std::dynamic_pointer_cast<const PptxAnchors>(opened->anchors) : nullptr;
    if (trust.source && anchors)
        package.offerTrees(*trust.source, [&trust, &anchors](const QString& name) -> std::shared_ptr<const XmlPart> {
            if (!trust.copied.contains(name))
                return nullptr;
            const std::shared_ptr<const XmlPart>* tree = anchors->parts.find(name);
            return tree ? *tree : nullptr;
        });
    struct Withdraw {
        Package& package;
        ~Withdraw() { package.withdrawTrees(); }
    } withdraw{package};
    PptxReader reader(package);
    reader.leaveOut(trust.slidesLeftOut);
    // What the check compares of a slide it reads does not hang on the
    // layouts other slides use, and their bytes are still read.
    if (trust.source && anchors) {
        reader.passOverLayouts(trust.copied);
        // Nor, of a master the save copied, on more than its outline.
        reader.takeMastersAsRead(mastersAsRead(trust, *anchors, opened->presentation));
    }
    // What the check does not compare, it need not hold beside the open document.
    reader.leaveOutPreservedMarkup();
    PptxDocument document = reader.read();
    // Only the parts are kept: a save settles its anchors with the trees read.
    auto parts = std::make_shared<PptxAnchors>();
    if (document.anchors)
        parts->parts = document.anchors->parts;
    document.anchors.reset();
    return CodecReadBack{std::move(document.presentation), std::move(document.slidesLeftOut), std::move(parts),
                         std::move(document.mastersLeftOut)};
}

void PptxCodec::settle(CodecDocument& pending, Package& written, const CodecAnchors* readBack)
{
    auto anchors = std::dynamic_pointer_cast<const PptxAnchors>(pending.anchors);
    if (!anchors || anchors->unsettled.empty())
        return;
    const auto* read = dynamic_cast<const PptxAnchors*>(readBack);
    PptxPatcher::settle(*std::const_pointer_cast<PptxAnchors>(anchors), written, read ? &read->parts : nullptr);
}

void PptxCodec::release(CodecDocument& opened, CodecDocument& pending)
{
    auto was = std::dynamic_pointer_cast<const PptxAnchors>(opened.anchors);
    auto next = std::dynamic_pointer_cast<const PptxAnchors>(pending.anchors);
    if (!was || !next || was == next || next->unsettled.empty())
        return;
    PptxPatcher::release(*std::const_pointer_cast<PptxAnchors>(was), *std::const_pointer_cast<PptxAnchors>(next));
}

void installFormatCodecs()
{
    installDocumentCodecs({.odp = [] { return std::make_unique<OdpCodec>(); }, .pptx = [] { return std::make_unique<PptxCodec>(); }});
}

} // namespace pellavo::formats
