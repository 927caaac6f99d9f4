/*
 * Reads a whole PPTX package into a list of model entities plus anchors that tie them back to the
 * XML. The read runs in a fixed order: masters with their layouts and themes, then the slide list,
 * which gives out ids, then each slide, then connector ends, compatibility notes and document-wide
 * data. PptxPart wraps one parsed part with its relationships and any shapes prepared by helper
 * threads. The caches by part name, the current slide and entity ids, and the note owner are
 * shared state that the steps set and rely on.
 */
#include "formats/pptx/read/pptx_reader.h"
#include "formats/package/package.h"
#include "formats/package/part_read_ahead.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/pptx_click_action.h"
#include "formats/pptx/pptx_picture_import.h"
#include "formats/pptx/pptx_shape_style.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/pptx/pptx_transitions.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/animation/animation_timeline.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/connector_object.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "model/text/text_ops.h"
#include "model/theme/named_style.h"
#include "model/transition/deck_transition.h"
#include "model/base/safe_file_name.h"
#include <algorithm>
#include <cmath>

namespace pellavo::formats {

using model::Ref;

namespace {

constexpr int64_t kDefaultSlideWidth = 9144000;
constexpr int64_t kDefaultSlideHeight = 6858000;
constexpr int64_t kMinSlideSide = 914400;
constexpr int64_t kMaxSlideSide = 51206400;
constexpr int kMaxGuideElements = 512;
// Fixed, so the id source yields the same sequence on every run. Which entity gets which id then
// depends on the order of the newId calls, and moving a read step changes the ids.
constexpr uint64_t kIdSeed = 346;

// Element children of the p-namespace element found by local name.
std::vector<XElement*> pChildren(const XElement* element, QStringView localName)
{
    if (!element)
        return {};
    return element->elements(PptxNamespaces::p, localName).toVector();
}

// Whether the text, ASCII letters lowered (as asciiLowerCase lowers them),
// ends with `lower`.
bool endsWithAsciiLowerCased(QStringView text, QStringView lower)
{
    // Also guards the call to last(), which requires at least that many characters.
    if (text.size() < lower.size())
        return false;
    const QStringView end = text.last(lower.size());
    for (qsizetype i = 0; i < end.size(); ++i) {
        const char16_t c = end[i].unicode();
        // Only the text is folded, so the second argument must already be in lower case. 'B' is 66
        // and becomes 98, 'b'; "ppt/vbaProject.bin" matches "vbaproject.bin".
        if ((c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) != lower[i].unicode())
            return false;
    }
    return true;
}

// Compares local names alone, so the element counts whatever its namespace.
bool anyDescendantNamed(const XElement& root, QStringView localName)
{
    for (const XElement* e : root.descendants())
        if (e->localName() == localName)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- PptxPart

PptxPart::PptxPart(PptxReader& reader, QString name, std::shared_ptr<const XmlPart> xml,
                   std::unique_ptr<PreparedPart> prepared)
    : m_reader(reader), m_name(std::move(name)), m_xml(std::move(xml))
{
    // Only the reader's own preparation hands anything over.
    if (prepared)
        m_prepared.reset(static_cast<PptxPreparedShapes*>(prepared.release()));
}

// Prepared geometries are keyed by the element's address, so they can match only elements of the
// very tree they were prepared from. Whatever was not prepared is worked out here on demand, with
// the same function.
model::ShapeGeometryRef PptxPart::geometryOf(const XElement* spPr) const
{
    if (m_prepared && spPr) {
        if (const auto found = m_prepared->geometries.find(spPr); found != m_prepared->geometries.end())
            return found->second;
    }
    return shapeGeometryOf(spPr);
}

// Null means only that nothing was prepared for this body; the text reader then gets no head
// start. The pointer refers into m_prepared and lives as long as this part.
const PptxPreparedText* PptxPart::preparedText(const XElement& txBody) const
{
    if (!m_prepared)
        return nullptr;
    const auto found = m_prepared->texts.find(&txBody);
    return found == m_prepared->texts.end() ? nullptr : &found->second;
}

namespace {

// Works out the custom geometries and text bodies of the shapes of one tree
// level, in document order, and of the groups' members. Only shapes the
// reader is sure to read are worked out (anything else is left unbuilt): the
// walk ends at the first element that may stand for more than one object (a
// frame, which may be a diagram, or alternate content), or once it has met as
// many elements as the reader reads objects; too deep a group is kept whole.
bool prepareShapesOf(const XElement& container, int depth, int64_t& budget, const std::function<bool()>& enough,
                     PptxPreparedShapes& prepared)
{
    for (const XNodePtr& node : container.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        // The budget is shared by reference across all levels and counts every element met, groups
        // included. With a budget of 2 the third element takes it to -1 and ends the walk. False
        // travels up through every level, while what was gathered before it stays in use.
        if (--budget < 0 || child->namespaceUri() != PptxNamespaces::p || enough())
            return false;
        const QStringView name = child->localName();
        if (name == u"grpSp") {
            // A group at the depth limit is stepped over and the walk goes on with its siblings;
            // only a false from inside a group ends the walk.
            if (depth < PptxReader::kMaxGroupDepth && !prepareShapesOf(*child, depth + 1, budget, enough, prepared))
                return false;
        } else if (name == u"sp" || name == u"pic") {
            const XElement* spPr = pChild(child, u"spPr");
            // Preset shapes are not entered; geometryOf works them out when asked.
            if (aChild(spPr, u"custGeom"))
                prepared.geometries.emplace(spPr, shapeGeometryOf(spPr));
            if (const XElement* txBody = name == u"sp" ? pChild(child, u"txBody") : nullptr)
                prepared.texts.emplace(txBody, PptxPreparedText::of(*txBody));
        } else if (name != u"cxnSp" && name != u"nvGrpSpPr" && name != u"grpSpPr" && name != u"extLst") {
            // Any other p element ends the walk here, a graphicFrame for one.
            return false;
        }
    }
    return true;
}

} // namespace

// Returns null when the root is not a slide, layout or master, and also when the walk found
// nothing worth handing over. It reads only the given tree and touches no reader state, as it is
// run through the read-ahead.
std::unique_ptr<PreparedPart> PptxPreparedShapes::of(const XmlPart& xml, const std::function<bool()>& enough)
{
    const XElement* root = xml.root();
    if (!isP(root, u"sld") && !isP(root, u"sldLayout") && !isP(root, u"sldMaster"))
        return nullptr;
    const XElement* tree = pChild(pChild(root, u"cSld"), u"spTree");
    if (!tree)
        return nullptr;
    auto prepared = std::make_unique<PptxPreparedShapes>();
    // The same limit as the reader's own object count, so preparation does not run on past shapes
    // the reader would give up on.
    int64_t budget = PptxReader::kMaxObjects;
    (void)prepareShapesOf(*tree, 0, budget, enough, *prepared);
    if (prepared->geometries.empty() && prepared->texts.empty())
        return nullptr;
    return prepared;
}

// Fetches the list on first use and settles how ids are looked up. m_listServes records whether
// every id is unique; if so, the plain list can be searched, otherwise callers go through the map
// that lets the later relationship win.
const OpcRelationships& PptxPart::relationshipList() const
{
    if (!m_list) {
        m_list = &m_reader.relationshipsOf(m_name);
        const OpcRelationships& list = *m_list;
        if (list.size() <= kShortRelationshipList) {
            m_listServes = true;
            // Compares every pair, which is cheap for a short list; the loop conditions end both
            // loops at the first repeat.
            for (size_t i = 1; i < list.size() && m_listServes; ++i)
                for (size_t j = 0; j < i && m_listServes; ++j)
                    m_listServes = list[i].id != list[j].id;
        } else {
            // A repeated id: the later relationship is the one that counts.
            m_placeOfId.reserve(qsizetype(list.size()));
            for (size_t i = 0; i < list.size(); ++i)
                m_placeOfId.insert(list[i].id, uint32_t(i));
            // An insert under an existing id replaces its place, so repeats make the hash smaller
            // than the list: 40 relationships with one id used twice leave 39 places.
            m_listServes = size_t(m_placeOfId.size()) == list.size();
        }
    }
    return *m_list;
}

// Built only when asked for. Entries are put in list order under their id, so a repeated id ends
// up with its later relationship.
const OrderedTextMap<OpcRelationship>& PptxPart::relationships() const
{
    if (!m_relationships) {
        const OpcRelationships& list = relationshipList();
        m_relationships.emplace();
        for (const auto& relationship : list)
            m_relationships->put(relationship.id, relationship);
    }
    return *m_relationships;
}

// Three routes with one answer: the hash for long lists, a scan for short lists without repeats,
// and the map for short lists with repeats. A missing or unknown id gives null.
const OpcRelationship* PptxPart::relationship(std::optional<QStringView> id) const
{
    if (!id)
        return nullptr;
    const OpcRelationships& list = relationshipList();
    if (list.size() > kShortRelationshipList) {
        // The key borrows the view's characters without copying; it is used only for this lookup,
        // so it cannot outlive them.
        const auto place = m_placeOfId.constFind(QString::fromRawData(id->data(), id->size()));
        return place == m_placeOfId.cend() ? nullptr : &list[*place];
    }
    if (m_listServes) {
        for (const OpcRelationship& relationship : list)
            if (relationship.id == *id)
                return &relationship;
        return nullptr;
    }
    return relationships().find(*id);
}

// Gives the first relationship of the type in the order anyRelationship walks them.
const OpcRelationship* PptxPart::relationshipOfType(QStringView type) const
{
    const OpcRelationship* found = nullptr;
    (void)anyRelationship([&found, type](const OpcRelationship& relationship) {
        if (relationship.type != type)
            return false;
        found = &relationship;
        return true;
    });
    return found;
}

// With repeated ids the walk goes over the map instead of the list, so a relationship replaced by
// a later one of the same id is not tested.
bool PptxPart::anyRelationship(const std::function<bool(const OpcRelationship&)>& test) const
{
    const OpcRelationships& list = relationshipList();
    if (m_listServes)
        return std::any_of(list.begin(), list.end(), test);
    for (const auto& [id, relationship] : relationships())
        if (test(relationship))
            return true;
    return false;
}

// Hands the action parser callbacks instead of the reader itself. A refused action is noted
// against the current slide and entity, so those must be set before this is called. Looking up a
// slide may also give an id to a slide that was left out.
std::optional<model::LinkAction> PptxPart::linkOf(const XElement& hyperlink) const
{
    PptxReader& reader = m_reader;
    PptxClickLookups lookups;
    lookups.refuse = [&reader](const QString& feature) { reader.noteCompat(CompatLevel::refused, feature); };
    lookups.relationship = [this](QStringView id) -> std::optional<PptxLinkTarget> {
        const OpcRelationship* found = relationship(id);
        if (!found)
            return std::nullopt;
        return PptxLinkTarget{found->target, found->isExternal, found->targetEntry};
    };
    lookups.slideOf = [&reader](QStringView entryName) { return reader.slideOfPart(entryName.toString()); };
    return linkActionOf(&hyperlink, lookups);
}

std::optional<QString> PptxPart::pictureFor(std::optional<QStringView> relationshipId)
{
    if (!relationshipId)
        return std::nullopt;
    // An unknown id hands over nothing, which imports nothing.
    return m_reader.importPicture(relationship(relationshipId));
}

// An unknown id counts as not external.
bool PptxPart::isExternalTarget(std::optional<QStringView> relationshipId) const
{
    const OpcRelationship* found = relationship(relationshipId);
    return found && found->isExternal;
}

void PptxPart::recordExternalLink()
{
    m_reader.noteCompat(CompatLevel::refused, CompatFeatures::externalLink);
}

// ---------------------------------------------------------------- services

PptxReader::PptxReader(Package& package, CancelCheck cancelled)
    : m_package(package)
    , m_cancelled(std::move(cancelled))
    , m_ids(model::RandomIdSource::seeded(kIdSeed))
    , m_anchors(std::make_shared<PptxAnchors>())
{
    // Both helpers draw ids through the reader, so all kinds share one sequence. The callbacks
    // capture this, which ties them to the reader's address.
    m_pictures = std::make_unique<PptxPictureImporter>(m_package, [this] { return newId(model::IdKind::media); });
    m_styles = std::make_unique<PptxShapeStyles>([this] { return newId(model::IdKind::style); });
}

PptxReader::~PptxReader() = default;

// One reader serves one read and is gone when this returns. What must survive it travels in the
// returned document, which shares the anchors.
PptxDocument PptxReader::read(Package& package, CancelCheck cancelled)
{
    PptxReader reader(package, std::move(cancelled));
    return reader.read();
}

// Gives the wrapper of a part, parsing it on first request. A name that is absent from the package
// or is not XML gives null. The wrappers are held by pointer, so a returned PptxPart stays at its
// address while more parts are added.
PptxPart* PptxReader::part(const std::optional<QString>& name)
{
    if (!name)
        return nullptr;
    if (const auto found = m_parts.find(*name); found != m_parts.end())
        return found->second.get();
    if (!m_package.contains(*name) || !m_package.isXmlEntry(*name))
        return nullptr;
    // A tree the package already offers is preferred to parsing again; such a part comes without
    // prepared shapes.
    std::shared_ptr<const XmlPart> xml = m_package.reuseTree(*name);
    std::unique_ptr<PreparedPart> prepared;
    if (!xml)
        xml = std::make_shared<const XmlPart>(m_readAhead ? m_readAhead->readXml(*name, &prepared)
                                                          : m_package.readXml(*name));
    // Read before xml is moved into the wrapper. The cache below is keyed by the name asked for,
    // while the part carries the entry's own name, so code that checks for duplicates compares
    // name().
    const QString entryName = xml->entryName();
    m_anchors->parts.put(entryName, xml);
    auto made = std::make_unique<PptxPart>(*this, entryName, std::move(xml), std::move(prepared));
    PptxPart* result = made.get();
    m_parts.emplace(*name, std::move(made));
    return result;
}

// While a read-ahead is active it answers for all parts; otherwise the package reads the list and
// records any problems among its issues.
const OpcRelationships& PptxReader::relationshipsOf(const QString& part)
{
    if (m_readAhead)
        return m_readAhead->relationships(part);
    return m_package.opc()->relationships(part, &m_package.issues());
}

void PptxReader::leaveOut(const std::set<QString>& slideParts)
{
    m_leftOut.clear();
    m_leftOut.reserve(qsizetype(slideParts.size()));
    // False means not yet met in the slide list; listSlides turns it to true when the slide gets
    // its place.
    for (const QString& part : slideParts)
        m_leftOut.insert(part, false);
}

std::optional<QString> PptxReader::slideOfPart(const QString& entryName)
{
    if (const auto found = slidesByPart.find(entryName); found != slidesByPart.end())
        return found->second;
    // A slide left out is given its id when a link first names it.
    const auto leftOut = m_leftOut.constFind(entryName);
    // A left-out slide that holds no place in the list, for example one beyond the slide limit,
    // cannot be a link target.
    if (leftOut == m_leftOut.cend() || !*leftOut)
        return std::nullopt;
    // Stored like any other slide's id, so every further link to the same part gets the same one.
    return slidesByPart.emplace(entryName, newId(model::IdKind::slide)).first->second;
}

QString PptxReader::newId(model::IdKind kind)
{
    // The source never hands out an id twice; of the ids it has not handed
    // out, only the root's is in use.
    return m_ids->next(kind, [](const QString& candidate) { return candidate == model::Presentation::rootId(); });
}

// An omitted slide or entity id means the current one, not none. Code that wants a note without
// them has to reset currentSlideId and currentEntityId first.
void PptxReader::noteCompat(CompatLevel level, const QString& feature, std::optional<QString> slideId,
                            std::optional<QString> entityId)
{
    m_compat.note(CompatItem{level, feature, slideId ? std::move(slideId) : currentSlideId,
                             entityId ? std::move(entityId) : currentEntityId});
}

// Shape ids are unique only within a part, hence the part name in the key: shape 4 of two slides
// gives "ppt/slides/slide1.xml#4" and "ppt/slides/slide2.xml#4".
QString PptxReader::shapeKey(QStringView partName, QStringView shapeId)
{
    return partName.toString() + QLatin1Char('#') + shapeId.toString();
}

// ---------------------------------------------------------------- fills and text

Ref<model::Fill> PptxReader::readBackground(const XElement* bg, const PptxReadContext& ctx)
{
    if (!bg)
        return nullptr;
    // A picture background is drawn, and copied into another format, without its recolouring.
    if (hasImageEffect(aChild(aChild(pChild(bg, u"bgPr"), u"blipFill"), u"blip")))
        noteCompat(CompatLevel::visible, QStringLiteral("imageEffect"), std::nullopt, ctx.ownerId);
    // Must live until the call below is over, because styleListsOf may return a reference to it.
    PptxStyleLists own;
    return formats::readBackground(bg, ctx.part, styleListsOf(ctx, own));
}

Ref<model::AppearanceProps> PptxReader::readAppearance(const XElement* spPr, const PptxReadContext& ctx,
                                                       const Ref<model::Fill>& groupFill,
                                                       std::optional<double> opacity)
{
    return formats::readAppearance(spPr, ctx.part, groupFill, opacity);
}

std::optional<QString> PptxReader::readShapeStyle(const XElement* style, const PptxReadContext& ctx)
{
    if (!style)
        return std::nullopt;
    PptxStyleLists own;
    return m_styles->styleFor(style, ctx.themePart, styleListsOf(ctx, own));
}

std::optional<QString> PptxReader::importPicture(const OpcRelationship* relationship)
{
    return m_pictures->import(relationship);
}

// The current slide and entity ids are copied in at this point, so they have to be set before the
// reader is made. Notes go straight to m_compat and so fall under whatever owner is set there.
PptxTextReader PptxReader::textReader(PptxPart* part, const PptxPreparedText* prepared)
{
    PptxTextReader::Context context;
    context.notes = &m_compat;
    context.slideId = currentSlideId;
    context.entityId = currentEntityId;
    context.refs.links = part;
    context.prepared = prepared;
    return PptxTextReader(std::move(context));
}

Ref<model::TextBody> PptxReader::readTextBody(const XElement& txBody, const QString& ownerKey, PptxPart& part)
{
    PptxTextReader::Result result = textReader(&part, part.preparedText(txBody)).readTextBody(txBody);
    // Only bodies the text reader marks as anchorable are tied to their XML. The paragraph pairs
    // are copied out because the result is a local that ends with this call.
    if (result.anchorable) {
        m_anchors->textBodies.put(ownerKey, &txBody);
        std::vector<std::pair<int, const XElement*>> paragraphs(result.paragraphs.begin(), result.paragraphs.end());
        m_anchors->paragraphs.put(ownerKey, std::move(paragraphs));
    }
    return result.body;
}

void PptxReader::noteTextDetail(const XElement* element)
{
    textReader(nullptr).noteTextDetail(element);
}

// ---------------------------------------------------------------- the read

PptxDocument PptxReader::read()
{
    // Everything that makes a package unreadable as a whole is checked before any entity is made:
    // no OPC information, the strict variant, or a main part whose root is not a presentation.
    const OpcPackageInfo* opc = m_package.opc();
    if (!opc)
        throw PackageRejected(PackageProblem::notPresentation);
    const QString mainName = opc->mainPart();
    if (opc->isStrict())
        throw PackageRejected(PackageProblem::strictVariant, mainName);

    PptxPart* presentation = part(mainName);
    if (!presentation || !presentation->root() || !isP(presentation->root(), u"presentation"))
        throw PackageRejected(PackageProblem::notPresentation, mainName);
    const XElement& root = *presentation->root();
    m_anchors->presentationPart = presentation->name();

    // Slide size: unreadable sides take the default, then both are clamped.
    const XElement* sldSz = pChild(&root, u"sldSz");
    const auto side = [sldSz](QStringView name, int64_t fallback) {
        const auto value = sldSz ? PptxUnits::positiveCoordinate(sldSz->attr(name)) : std::nullopt;
        // Clamping comes after the default is chosen, so it covers both cases: an absent cx gives
        // 9144000, a cx of 100 is raised to 914400 and one of 60000000 is cut to 51206400.
        return std::clamp(value.value_or(fallback), kMinSlideSide, kMaxSlideSide);
    };
    const model::SlideSize slideSize{side(u"cx", kDefaultSlideWidth), side(u"cy", kDefaultSlideHeight)};

    // Comes before the masters so that helpers are already parsing while this thread works through
    // them.
    readPartsAhead(*presentation, root);

    if (!m_passedOver.isEmpty())
        keepLayoutsOfSlidesRead(*presentation, root);
    // Masters go first because readSlide finds its layout, master and theme in the maps they fill.
    // The slide list comes next, complete, so that a link on the first slide can already name the
    // last.
    QStringList masterIds = readMasters(*presentation, root);
    const SlideList slides = listSlides(*presentation, root);
    readChartsAhead(slides.listed);
    for (const auto& [slideId, slidePart] : slides.listed) {
        // Cancelling ends the loop but still produces a document. Slides not reached have no
        // anchor and are dropped when slideIds is gathered below.
        if (m_cancelled && m_cancelled())
            break;
        readSlide(*slidePart, slideId);
    }
    // Waits until all objects are stored, since a connector may stand before the shapes it joins.
    resolveConnectors();
    noteUsedOwners();

    // What follows concerns the document, so its notes must not carry the last slide or object.
    currentSlideId.reset();
    currentEntityId.reset();
    notePresentationFeatures(root);
    // Slides beyond the limit are dropped from the document; saying so keeps
    // a full save from losing them without a word.
    if (slides.cut > 0)
        noteCompat(CompatLevel::visible, CompatFeatures::slideLimit);

    model::DocumentMetadata metadata = readMetadata();

    // A left-out slide's place counts the slides kept before it, as a whole
    // read would have them.
    QStringList slideIds;
    std::vector<size_t> leftOut;
    for (const auto& [slideId, slidePart] : slides.order) {
        // For kept, left out, left out, kept, the places are 1 (one kept, none left out before it)
        // and 2 (one kept plus one left out).
        if (!slidePart)
            leftOut.push_back(size_t(slideIds.size() + qsizetype(leftOut.size())));
        else if (m_anchors->elements.contains(slideId))
            slideIds.append(slideId);
    }

    model::DocumentDefaults defaults;
    defaults.appearance = model::AppearanceProps::empty();
    defaults.body = model::BodyProps::empty();
    defaults.levels = readTextLevels(pChild(&root, u"defaultTextStyle"));

    const auto firstNumber = parseLooseInt(root.attrView(u"firstSlideNum"));
    // An absent number gives 1, -3 becomes 0 and 12000 becomes 9999.
    const int firstSlideNumber = static_cast<int>(std::clamp<int64_t>(firstNumber.value_or(1), 0, 9999));

    std::vector<model::SlideGuide> guides = readGuides(*presentation, root, slideSize);
    // Whatever is still queued nobody reads: its helpers are waited for here.
    m_readAheadUsed = m_readAhead != nullptr;
    if (m_readAhead) {
        // The two counts are copied out while the read-ahead still exists; it is dropped just
        // below.
        m_unqueuedXml = m_readAhead->unqueuedXml();
        m_unqueuedRelationships = m_readAhead->unqueuedRelationships();
    }
    // Released only after the metadata and guides, since part() still takes their XML from it.
    m_readAhead.reset();
    m_chartsAhead.reset();

    entities.push_back(model::makeRef<model::DocumentRoot>(slideSize, std::move(metadata), std::move(slideIds),
                                                           std::move(masterIds), std::move(defaults),
                                                           model::FormatDefaults::ooxml(),
                                                           std::vector<model::FontDeclaration>{}, firstSlideNumber,
                                                           std::move(guides)));
    // Pictures, styles and objects are added last because reading masters, layouts and slides
    // keeps producing them, and only now are the collections complete.
    for (const auto& item : m_pictures->items())
        entities.push_back(item);
    for (const auto& [style, element] : m_styles->made()) {
        entities.push_back(style);
        m_anchors->styles.put(style->id(), element);
    }
    for (const auto& [id, object] : objects)
        entities.push_back(object);

    for (const auto& [entry, drawing] : drawingsByEntry) {
        if (drawing)
            m_anchors->heldTrees.push_back(drawing);
    }
    // Taken after the last note has been made and the notes of used masters and layouts have been
    // merged.
    m_anchors->inventory = m_compat.inventory();
    // Building the presentation checks that the entities fit together. A violation is reported as
    // a corrupted package, so callers deal with one kind of rejection.
    try {
        return PptxDocument{model::Presentation::fromEntities(entities), m_anchors, std::move(leftOut),
                            std::move(m_mastersLeftOut)};
    } catch (const model::ChangeIntegrityException&) {
        throw PackageRejected(PackageProblem::corrupted, mainName);
    }
}

// The masters, each with its theme and layouts, in list order; the notes master
// gives the notes text levels and is no entity. A default master where none reads.
QStringList PptxReader::readMasters(PptxPart& presentation, const XElement& root)
{
    // Without a notes master the levels stay empty, and readMaster then gives its master no notes
    // style.
    Ref<model::TextLevels> notesLevels = model::TextLevels::empty();
    if (const OpcRelationship* rel = presentation.relationshipOfType(PptxRelationshipTypes::notesMaster)) {
        if (PptxPart* notesMaster = part(rel->targetEntry)) {
            m_anchors->notesMasterPart = notesMaster->name();
            notesLevels = readTextLevels(pChild(notesMaster->root(), u"notesStyle"));
        }
    }
    QStringList masterIds;
    std::set<QString> mastersMet;
    for (const XElement* entry : pChildren(pChild(&root, u"sldMasterIdLst"), u"sldMasterId")) {
        const OpcRelationship* rel = presentation.relationship(entry->relationshipAttr(u"id"));
        PptxPart* masterPart = rel ? part(rel->targetEntry) : nullptr;
        // The insertion stands last in the test, so only a part that really is a master is
        // remembered. The second mention of one is skipped.
        if (!masterPart || !isP(masterPart->root(), u"sldMaster") || !mastersMet.insert(masterPart->name()).second)
            continue;
        const bool asRead = m_mastersAsRead.contains(masterPart->name());
        // Records the master's index before it is appended: if one master is already in the list,
        // the one read next is at 1.
        if (asRead)
            m_mastersLeftOut.push_back(size_t(masterIds.size()));
        masterIds.append(readMaster(*masterPart, notesLevels, asRead));
    }
    if (masterIds.isEmpty())
        masterIds.append(addDefaultMaster());
    return masterIds;
}

// Works the list out once and shares it among the layout selection, the read-ahead and listSlides.
// It looks only at relationships and names, so no slide is parsed for it. Entries whose
// relationship is unknown stay in with a null pointer, so users must test for that.
const std::vector<PptxReader::ListedSlide>& PptxReader::listedSlides(PptxPart& presentation, const XElement& root)
{
    if (!m_listedSlides) {
        m_listedSlides.emplace();
        for (const XElement* entry : pChildren(pChild(&root, u"sldIdLst"), u"sldId")) {
            const OpcRelationship* rel = presentation.relationship(entry->relationshipAttr(u"id"));
            m_listedSlides->push_back({rel, rel && rel->targetEntry && isLeftOut(*rel->targetEntry)});
        }
    }
    return *m_listedSlides;
}

// Reads just the relationships of the slides to be read, not the slides themselves. It has to run
// before readMasters, where each layout is either taken or passed over.
void PptxReader::keepLayoutsOfSlidesRead(PptxPart& presentation, const XElement& root)
{
    for (const auto& [rel, leftOut] : listedSlides(presentation, root)) {
        if (!rel || !rel->targetEntry || leftOut || !m_package.contains(*rel->targetEntry))
            continue;
        // Every layout the slide names, whichever of them its read takes.
        for (const OpcRelationship& named : relationshipsOf(*rel->targetEntry))
            if (named.type == PptxRelationshipTypes::slideLayout && named.targetEntry)
                m_layoutsKept.insert(*named.targetEntry);
    }
}

// The slide list: ids are drawn in list order, before any slide is read, so that
// click actions can name slides further on.
PptxReader::SlideList PptxReader::listSlides(PptxPart& presentation, const XElement& root)
{
    // The order list holds every slide with a place, left-out ones as an empty id and a null part;
    // the listed one holds only those to be read.
    SlideList out;
    for (const auto& [rel, skipped] : listedSlides(presentation, root)) {
        if (skipped) {
            // Only its place counts: it is named once, and takes an id only
            // when a slide read links to it (slideOfPart).
            bool& listed = m_leftOut.find(*rel->targetEntry).value();
            if (listed)
                continue;
            // Left-out slides use up the limit as well. One that is cut keeps its false flag, so
            // no link can give it an id.
            if (static_cast<int>(out.order.size()) >= kMaxSlides) {
                ++out.cut;
                continue;
            }
            listed = true;
            out.order.emplace_back(QString(), nullptr);
            continue;
        }
        PptxPart* slidePart = rel ? part(rel->targetEntry) : nullptr;
        if (!slidePart || !isP(slidePart->root(), u"sld"))
            continue;
        const QString& name = slidePart->name();
        // A slide named twice in the list is taken at its first place only.
        if (slidesByPart.count(name))
            continue;
        // Tested after the kind and duplicate checks, so entries that would have been skipped
        // anyway do not add to the number cut.
        if (static_cast<int>(out.order.size()) >= kMaxSlides) {
            ++out.cut;
            continue;
        }
        QString slideId = newId(model::IdKind::slide);
        slidesByPart.emplace(name, slideId);
        out.order.emplace_back(slideId, slidePart);
        out.listed.emplace_back(std::move(slideId), slidePart);
    }
    return out;
}

// Notes of masters and layouts count only when some slide uses them.
void PptxReader::noteUsedOwners()
{
    // Goes from each slide to its layout and on to that layout's master. A layout used by three
    // slides is listed three times.
    std::vector<QString> usedOwners;
    for (const auto& entity : entities) {
        if (const auto slide = model::entityCast<model::Slide>(entity)) {
            usedOwners.push_back(slide->layoutId());
            if (const auto master = masterOfLayout.find(slide->layoutId()); master != masterOfLayout.end())
                usedOwners.push_back(master->second);
        }
    }
    m_compat.setOwner(std::nullopt);
    m_compat.mergeOwners(usedOwners);
}

// Returns either the package's cached list or the one filled into read, so the caller's variable
// must live as long as the result is used.
const OpcRelationships& PptxReader::knownRelationships(const std::optional<QString>& part,
                                                     OpcRelationships& read) const
{
    const OpcPackageInfo& opc = *m_package.opc();
    // Those in the cache had their problems recorded when they came in.
    if (opc.hasCachedRelationships(part))
        return opc.relationships(part);
    // Problems found here are dropped on purpose: the reader's own read of the same relationships
    // records them, and they would otherwise be listed twice.
    std::vector<PackageIssue> unrecorded;
    read = opc.readRelationships(part, unrecorded);
    return read;
}

void PptxReader::readPartsAhead(PptxPart& presentation, const XElement& root)
{
    // With no helpers nothing is queued, and part() and relationshipsOf go straight to the
    // package.
    const int helpers = m_alone ? 0 : PartReadAhead::helperCount(kReadAheadHelpers);
    if (helpers == 0)
        return;
    // The queue in order: (relationships, part name).
    std::vector<std::pair<bool, QString>> queued;
    // Counts only parts that still need parsing, not relationships, and is compared with
    // kReadAheadFrom once everything is queued.
    int toParse = 0;
    const auto queue = [this, &queued, &toParse](const std::optional<QString>& name, bool withRelationships) {
        if (!name || isLeftOut(*name) || m_parts.count(*name) || !m_package.contains(*name)
            || !m_package.isXmlEntry(*name))
            return false;
        // A part whose tree the package already offers is not parsed, but true is still returned,
        // so that its relationships and the parts it names are queued.
        if (!m_package.offersTree(*name)) {
            queued.emplace_back(false, *name);
            ++toParse;
        }
        if (withRelationships)
            queued.emplace_back(true, *name);
        return true;
    };
    // In the order the read comes to them: the notes master; each master with
    // its relationships, its theme and its layouts; every slide of the list,
    // which is looked at whole before any slide is read, then each slide's
    // relationships, read only with the slide; the properties last.
    if (const OpcRelationship* rel = presentation.relationshipOfType(PptxRelationshipTypes::notesMaster))
        (void)queue(rel->targetEntry, false);
    // Relationships read here, handed to the read-ahead with the problems
    // their read found, which are recorded when the reader comes to them.
    struct ReadHere {
        QString part;
        OpcRelationships list;
        std::vector<PackageIssue> issues;
    };
    std::vector<ReadHere> readHere;
    const OpcPackageInfo& opc = *m_package.opc();
    for (const XElement* entry : pChildren(pChild(&root, u"sldMasterIdLst"), u"sldMasterId")) {
        const OpcRelationship* rel = presentation.relationship(entry->relationshipAttr(u"id"));
        if (!rel || !queue(rel->targetEntry, false))
            continue;
        // Its theme and layouts are named by its relationships alone: read
        // here to queue them, once.
        const QString& master = *rel->targetEntry;
        const OpcRelationships* known = nullptr;
        if (opc.hasCachedRelationships(master)) {
            known = &opc.relationships(master);
        } else {
            try {
                ReadHere read{master, {}, {}};
                read.list = opc.readRelationships(master, read.issues);
                // Points into the vector, whose elements may move when a later master is added. It
                // is used only within this pass of the loop, before the next insertion.
                known = &readHere.emplace_back(std::move(read)).list;
            } catch (const std::exception&) {
                // A part that does not read: a helper tries again, and the
                // reader meets what it throws when it comes to the master.
                queued.emplace_back(true, master);
                continue;
            }
        }
        const OpcRelationships& relationships = *known;
        // Takes the first theme, as relationshipOfType does when the master is read, so the same
        // part is fetched ahead.
        const auto theme = std::find_if(relationships.begin(), relationships.end(), [](const OpcRelationship& r) {
            return r.type == PptxRelationshipTypes::theme;
        });
        if (theme != relationships.end())
            (void)queue(theme->targetEntry, false);
        for (const OpcRelationship& layout : relationships)
            if (layout.type == PptxRelationshipTypes::slideLayout)
                (void)queue(layout.targetEntry, true);
    }
    std::vector<QString> slides;
    for (const auto& [rel, leftOut] : listedSlides(presentation, root))
        if (rel && !leftOut && queue(rel->targetEntry, false))
            slides.push_back(*rel->targetEntry);
    // Queued after all the slides' XML, because listSlides needs every slide parsed before the
    // first slide's relationships are asked for.
    for (const QString& slide : slides)
        queued.emplace_back(true, slide);
    // The package's own relationships are left to the reader's own read, as
    // they are for the master's.
    try {
        OpcRelationships read;
        const OpcRelationships& packageRelationships = knownRelationships(std::nullopt, read);
        const auto core = std::find_if(packageRelationships.begin(), packageRelationships.end(), [](const OpcRelationship& r) {
            return !r.isExternal && r.type == PptxRelationshipTypes::coreProperties;
        });
        if (core != packageRelationships.end())
            (void)queue(core->targetEntry, false);
    } catch (const std::exception&) {
        // Relationships that do not read: nothing is read ahead for them, and the
        // reader's own read reports them.
    }
    if (const OpcRelationship* rel = presentation.relationshipOfType(PptxRelationshipTypes::viewProps))
        (void)queue(rel->targetEntry, false);
    // A read that parses only a few parts (a check of a save, handed the
    // trees of what it copied) is done sooner on this thread alone than by
    // waiting for helpers a busy machine may not run in time.
    if (toParse < kReadAheadFrom)
        return;
    auto ahead = std::make_unique<PartReadAhead>(m_package);
    // Lists already read are handed over along with their problems, so no helper reads them again.
    for (ReadHere& read : readHere)
        ahead->addReadRelationships(read.part, std::move(read.list), std::move(read.issues));
    for (const auto& [relationships, name] : queued) {
        if (relationships)
            ahead->addRelationships(name);
        else
            ahead->addXml(name);
    }
    // A master or layout taken as read has its tree left unread.
    ahead->prepareWith([asRead = m_mastersAsRead + m_layoutsAsRead](const XmlPart& xml, const std::function<bool()>& enough) {
        return asRead.contains(xml.entryName()) ? nullptr : PptxPreparedShapes::of(xml, enough);
    });
    // Started only when the queue is complete. The member is set last; until then this function's
    // own lookups go to the package.
    ahead->start(helpers);
    m_readAhead = std::move(ahead);
}

void PptxReader::readChartsAhead(const std::vector<std::pair<QString, PptxPart*>>& slides)
{
    // No read-ahead for the slides means none for their charts.
    if (!m_readAhead)
        return;
    const OpcPackageInfo& opc = *m_package.opc();
    std::unique_ptr<PartReadAhead> ahead;
    int charts = 0;
    for (const auto& [slideId, slidePart] : slides) {
        const QString& name = slidePart->name();
        // Takes only relationships that are already at hand. A slide whose list is not there yet
        // is skipped, and its charts are simply not read ahead.
        const OpcRelationships* relationships =
            opc.hasCachedRelationships(name) ? &opc.relationships(name) : m_readAhead->relationshipsReadSoFar(name);
        if (!relationships)
            continue;
        for (const OpcRelationship& relationship : *relationships) {
            if (relationship.type != PptxRelationshipTypes::chart || relationship.isExternal
                || !relationship.targetEntry || !m_package.contains(*relationship.targetEntry)
                || !m_package.isXmlEntry(*relationship.targetEntry))
                continue;
            if (!ahead)
                ahead = std::make_unique<PartReadAhead>(m_package);
            ahead->addXml(*relationship.targetEntry);
            ++charts;
        }
    }
    if (!ahead)
        return;
    // Asks for no more helpers than there are charts: two charts ask for at most two.
    ahead->start(PartReadAhead::helperCount(std::min(charts, kReadAheadHelpers)));
    m_chartsAhead = std::move(ahead);
}

void PptxReader::notePresentationFeatures(const XElement& root)
{
    const OpcPackageInfo* opc = m_package.opc();
    // Either sign is enough: the main part's content type, or an entry whose name ends in
    // vbaproject.bin in any letter case. The loop stops as soon as one is found.
    bool macro = opc->mainContentType().contains(u"macroEnabled");
    for (const auto& entry : m_package.index().entries()) {
        if (macro)
            break;
        macro = endsWithAsciiLowerCased(entry.name, u"vbaproject.bin");
    }
    if (macro)
        noteCompat(CompatLevel::refused, CompatFeatures::macro);
    // An empty list element is not worth a note, so a child element is required here and for
    // custom shows.
    if (hasElementChild(pChild(&root, u"embeddedFontLst")))
        noteCompat(CompatLevel::preserved, CompatFeatures::embeddedFont);
    if (hasElementChild(pChild(&root, u"custShowLst")))
        noteCompat(CompatLevel::preserved, CompatFeatures::customShow);
    // Searched at any depth because sections sit inside the extension list, under a namespace of
    // their own.
    if (anyDescendantNamed(root, u"sectionLst"))
        noteCompat(CompatLevel::preserved, CompatFeatures::section);
}

void PptxReader::readSlide(PptxPart& slidePart, const QString& slideId)
{
    // Notes on a slide always count, so they are filed under no owner; those of masters and
    // layouts wait for noteUsedOwners.
    m_compat.setOwner(std::nullopt);
    currentSlideId = slideId;
    currentEntityId.reset();
    const XElement& root = *slidePart.root();

    QString layoutId;
    // A layout counts only if some master brought it in. A slide naming another one, or none, gets
    // the layout fallbackLayout gives.
    if (const OpcRelationship* rel = slidePart.relationshipOfType(PptxRelationshipTypes::slideLayout);
        rel && rel->targetEntry && layoutsByPart.count(*rel->targetEntry)) {
        layoutId = layoutsByPart.at(*rel->targetEntry);
    } else {
        layoutId = fallbackLayout();
    }
    PptxReadContext ctx;
    ctx.part = &slidePart;
    ctx.ownerId = slideId;
    ctx.slideId = slideId;
    ctx.layoutId = layoutId;
    // Theme data is reached from the layout through its master. Where a step finds nothing, the
    // context keeps its initial values and styleListsOf supplies empty lists.
    if (const auto master = masterOfLayout.find(layoutId); master != masterOfLayout.end()) {
        ctx.masterId = master->second;
        if (const auto format = themeFormatOfMaster.find(master->second); format != themeFormatOfMaster.end())
            ctx.themeFormat = format->second;
        if (const auto theme = themePartOfMaster.find(master->second); theme != themePartOfMaster.end())
            ctx.themePart = theme->second;
    }

    const XElement* cSld = pChild(&root, u"cSld");
    QStringList children = shapeTree(pChild(cSld, u"spTree"), slideId, ctx, 0);
    childrenOf.put(slideId, children);
    // Notes on the transition, comments or background belong to the slide, not to the last object
    // of its tree.
    currentEntityId.reset();

    Ref<model::TextBody> notes;
    if (const OpcRelationship* rel = slidePart.relationshipOfType(PptxRelationshipTypes::notesSlide)) {
        PptxPart* notesPart = part(rel->targetEntry);
        if (notesPart && isP(notesPart->root(), u"notes")) {
            m_anchors->notesParts.put(slideId, notesPart->name());
            const XElement* tree = pChild(pChild(notesPart->root(), u"cSld"), u"spTree");
            for (const XElement* sp : pChildren(tree, u"sp")) {
                const XElement* ph = pChild(pChild(pChild(sp, u"nvSpPr"), u"nvPr"), u"ph");
                const XElement* txBody = pChild(sp, u"txBody");
                // Only a placeholder whose type is written out as body qualifies. The first one
                // that has text markup decides, even when it turns out to be empty.
                if (!ph || ph->attr(u"type") != u"body" || !txBody)
                    continue;
                Ref<model::TextBody> body = readTextBody(*txBody, notesKey(slideId), *notesPart);
                // Notes count only when some run carries text.
                if (hasRunText(body))
                    notes = std::move(body);
                break;
            }
        }
    }

    std::optional<model::DeckTransition> transition = PptxTransitions::read(root);
    // Of the transitions read, only those kept in file form are noted.
    if (transition && transition->type == u"file")
        noteCompat(CompatLevel::preserved, CompatFeatures::transition);

    // The timing reads after the shape tree: its targets are the objects and
    // paragraphs just read from this part.
    const PptxTimingRead timing = PptxTimingHooks::read(
        root, *m_anchors, [this] { return newId(model::IdKind::effect); },
        [this, &slidePart](QStringView spid) -> std::optional<QString> {
            // The timing names shapes by the ids of this part, so the key is built with this
            // slide's name.
            const QString* object = objectsByShapeKey.find(shapeKey(slidePart.name(), spid));
            return object ? std::optional<QString>(*object) : std::nullopt;
        });
    Ref<model::AnimationTimeline> timeline =
        timing.timeline.effects.empty() ? model::AnimationTimeline::empty()
                                        : model::makeRef<model::AnimationTimeline>(timing.timeline);
    // The effects that could be read are handed on, but the timeline is replaced by one marked as
    // not fully read.
    if (timing.unsupported) {
        noteCompat(CompatLevel::preserved, CompatFeatures::animation);
        timeline = pptxMarkTimingUnread(timing.timeline);
    }

    const bool hasComments = slidePart.anyRelationship(
        [](const OpcRelationship& relationship) { return PptxRelationshipTypes::isComments(relationship.type); });
    if (hasComments)
        noteCompat(CompatLevel::preserved, CompatFeatures::comment);
    if (hasElementChild(pChild(cSld, u"controls")))
        noteCompat(CompatLevel::preserved, CompatFeatures::control);

    // Hidden only when show is explicitly off; an absent or unreadable value leaves the slide
    // visible.
    const bool hidden = onOffValue(root.attrView(u"show")) == std::optional<bool>(false);
    const XElement* bg = pChild(cSld, u"bg");
    entities.push_back(model::makeRef<model::Slide>(
        slideId, layoutId, clipOneLine(cSld ? cSld->attr(u"name") : std::nullopt, kPptxMaxNameLength), hidden,
        readBackground(bg, ctx), readColorMapOverride(pChild(&root, u"clrMapOvr")),
        onOffValue(root.attrView(u"showMasterSp")).value_or(true), std::move(children), std::move(notes),
        std::move(timeline), std::move(transition), model::SlideFooter{}));
    // This entry is also how read() tells that the slide was actually read, so it is made only at
    // the end.
    m_anchors->elements.put(slideId, &root);
    m_anchors->partOf.put(slideId, slidePart.name());
}

// Replaces each stored connector by a copy that knows its ends. Connectors no longer among the
// objects, or stored as something else, are passed over.
void PptxReader::resolveConnectors()
{
    for (const PptxPendingConnector& pending : pendingConnectors) {
        auto* stored = objects.find(pending.connectorId);
        if (!stored)
            continue;
        const auto connector = model::entityCast<model::ConnectorObject>(*stored);
        if (!connector)
            continue;
        const auto endOf = [&](const std::optional<QString>& shapeId,
                               int64_t site) -> std::optional<model::ConnectorEnd> {
            if (!shapeId)
                return std::nullopt;
            const QString* target = objectsByShapeKey.find(shapeKey(pending.partName, *shapeId));
            // An end stays open when its shape is unknown in that part, is the connector itself,
            // or was registered without being stored as an object.
            if (!target || *target == connector->id() || !objects.contains(*target))
                return std::nullopt;
            // The site arrives raw from the file: -1 becomes 0, and the upper bound keeps the
            // conversion to int in range.
            return model::ConnectorEnd{*target, static_cast<int>(std::clamp<int64_t>(site, 0, 1048576))};
        };
        *stored = connector->withEnds(endOf(pending.startShape, pending.startSite),
                                      endOf(pending.endShape, pending.endSite));
    }
}

model::DocumentMetadata PptxReader::readMetadata()
{
    model::DocumentMetadata metadata;
    // This read records the package relationships' problems, which the read-ahead left unreported.
    const OpcRelationships& relationships = m_package.opc()->relationships(std::nullopt, &m_package.issues());
    const auto found = std::find_if(relationships.begin(), relationships.end(), [](const OpcRelationship& r) {
        return !r.isExternal && r.type == PptxRelationshipTypes::coreProperties;
    });
    PptxPart* core = found == relationships.end() ? nullptr : part(found->targetEntry);
    if (!core)
        return metadata;
    m_anchors->corePropertiesPart = core->name();
    const XElement* root = core->root();
    const auto value = [root](const QString& ns, QStringView localName) {
        const XElement* element = root ? root->element(ns, localName) : nullptr;
        return clipOneLine(element ? std::optional<QString>(element->text()) : std::nullopt, kPptxMaxTextLength);
    };
    // Texts use the empty string for absent, dates use nullopt; an empty date element is treated
    // like an absent one.
    const auto stamp = [&](const QString& ns, QStringView localName) -> std::optional<QString> {
        QString text = value(ns, localName);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    metadata.title = value(PptxNamespaces::dc, u"title");
    metadata.author = value(PptxNamespaces::dc, u"creator");
    metadata.subject = value(PptxNamespaces::dc, u"subject");
    metadata.keywords = value(PptxNamespaces::cp, u"keywords");
    metadata.created = stamp(PptxNamespaces::dcterms, u"created");
    metadata.modified = stamp(PptxNamespaces::dcterms, u"modified");
    return metadata;
}

std::vector<model::SlideGuide> PptxReader::readGuides(PptxPart& presentation, const XElement& root,
                                                      const model::SlideSize& size)
{
    PptxPart* viewProps = nullptr;
    if (const OpcRelationship* rel = presentation.relationshipOfType(PptxRelationshipTypes::viewProps)) {
        viewProps = part(rel->targetEntry);
        if (viewProps)
            m_anchors->viewPropsPart = viewProps->name();
    }

    std::vector<XElement*> guideElements;
    // Set as soon as the extension list exists, even if it holds no guides. An empty list there
    // means no guides and keeps the view properties from being consulted.
    bool decided = false;
    for (const XElement* ext : pChildren(pChild(&root, u"extLst"), u"ext")) {
        if (ext->attr(u"uri") != PptxExtensionUris::guideList)
            continue;
        if (const XElement* list = ext->element(PptxNamespaces::p15, u"sldGuideLst")) {
            guideElements = list->elements(PptxNamespaces::p15, u"guide").toVector();
            decided = true;
        }
        break;
    }
    if (!decided && viewProps) {
        const XElement* list =
            pChild(pChild(pChild(viewProps->root(), u"slideViewPr"), u"cSldViewPr"), u"guideLst");
        guideElements = pChildren(list, u"guide");
    }

    std::vector<model::SlideGuide> guides;
    // The limit applies to the elements looked at, not to the guides kept, so unreadable positions
    // use it up too.
    const size_t looked = std::min<size_t>(guideElements.size(), kMaxGuideElements);
    for (size_t i = 0; i < looked; ++i) {
        const XElement* guide = guideElements[i];
        const auto pos = parseLooseInt(guide->attrView(u"pos"));
        if (!pos)
            continue;
        // Positions count eighths of a point.
        const auto position = static_cast<int64_t>(std::round(static_cast<double>(*pos) * 1587.5));
        // A pos of 2160 gives 2160 x 1587.5 = 3429000, the middle of a slide 6858000 high. Only an
        // orient of horz makes the flag false; a guide without orient gets true.
        guides.push_back(model::SlideGuide{guide->attr(u"orient") != u"horz", position});
    }
    return model::SlideGuide::keepValid(guides, size.height, size.width);
}

// ---------------------------------------------------------------- helpers

bool isPosterPlaceholder(const Package& package, QStringView entryName)
{
    const ZipEntry* entry = package.entry(entryName);
    if (!entry)
        return false;
    for (const QByteArray* poster : {&MediaPosterPlaceholder::png(), &MediaPosterPlaceholder::speakerPng()}) {
        // Sizes are compared first, so an entry is unpacked only when it could match.
        if (poster->size() != entry->uncompressedSize)
            continue;
        try {
            if (package.readBytes(entry->name) == *poster)
                return true;
        } catch (const PackageRejected&) {
            // An entry that cannot be read is not taken for the generic poster, so the caller goes
            // on to import it as an ordinary picture.
            return false;
        }
    }
    return false;
}

// Returns a copy, so the result does not depend on the local list or on the theme staying alive.
PptxStyleLists styleListsOf(const PptxReadContext& ctx)
{
    PptxStyleLists own;
    return styleListsOf(ctx, own);
}

// Avoids copying the theme's lists. Without a theme the caller's own is reset and filled with the
// context's part, and the result refers to it, so own must outlive the result.
const PptxStyleLists& styleListsOf(const PptxReadContext& ctx, PptxStyleLists& own)
{
    if (ctx.themeFormat)
        return *ctx.themeFormat;
    own = PptxStyleLists{};
    own.part = ctx.part;
    return own;
}

// Cutting comes last, so maxLength applies to the cleaned text. Line breaks left by clean become
// spaces, and absent text gives an empty string.
QString clipOneLine(const std::optional<QString>& text, qsizetype maxLength)
{
    if (!text)
        return {};
    QString cleaned = model::TextOps::clean(*text);
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return model::cutText(cleaned, maxLength);
}

} // namespace pellavo::formats
