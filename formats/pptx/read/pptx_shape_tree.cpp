// Shape trees of slides, layouts and masters, and the base every object shares.
#include "formats/codec/diagram_annotation.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"
#include "model/geometry/emu_rect.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/text/body_props.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

namespace pellavo::formats {

using model::Ref;

namespace {

// Counted in UTF-16 units and inclusive: an id of 64 is taken, one of 65 is passed over as if it
// were absent.
constexpr qsizetype kMaxCreationIdLength = 64;

// Elements of a shape tree that become objects; everything else is passed over.
bool isTreeObject(const XElement& element)
{
    // Tested before the namespace check below, because this wrapper lives in the mc namespace and
    // would be rejected there.
    if (element.isNamed(PptxNamespaces::mc, u"AlternateContent"))
        return true;
    if (element.namespaceUri() != PptxNamespaces::p)
        return false;
    // The property children of a group, nvGrpSpPr and grpSpPr, share the p namespace with its
    // shapes and fall out by name here. That is what lets readGroup hand the p:grpSp element
    // itself to shapeTree as the container.
    const QStringView name = element.localName();
    return name == u"sp" || name == u"pic" || name == u"grpSp" || name == u"cxnSp" || name == u"graphicFrame"
        || name == u"contentPart";
}

// The a:ext children of cNvPr/a:extLst with that uri, in order.
std::vector<XElement*> extensionsOf(const XElement* cNvPr, const QString& uri)
{
    std::vector<XElement*> found;
    for (XElement* ext : aChildren(aChild(cNvPr, u"extLst"), u"ext"))
        if (ext->attr(u"uri") == uri)
            found.push_back(ext);
    return found;
}

// The match key of the creation-id extension.
std::optional<QString> creationIdOf(const XElement* cNvPr)
{
    // An empty or overlong id does not end the search: a later extension with the same uri can
    // still supply the key.
    for (const XElement* ext : extensionsOf(cNvPr, PptxExtensionUris::creationId)) {
        const XElement* creationId = ext->element(PptxNamespaces::a16, u"creationId");
        const std::optional<QString> id = creationId ? creationId->attr(u"id") : std::nullopt;
        if (id && !id->isEmpty() && id->size() <= kMaxCreationIdLength)
            return id;
    }
    return std::nullopt;
}

// Needs an explicit true: a value that onOffValue cannot read compares unequal and counts as not
// decorative. One extension saying false does not settle it, since a later one saying true still
// wins.
bool isDecorative(const XElement* cNvPr)
{
    for (const XElement* ext : extensionsOf(cNvPr, PptxExtensionUris::decorative)) {
        const XElement* decorative = ext->element(PptxNamespaces::adec, u"decorative");
        if (decorative && onOffValue(decorative->attrView(u"val")) == std::optional<bool>(true))
            return true;
    }
    return false;
}

// Locks: the last cNv…Pr companion of cNvPr decides, through its first
// DrawingML child whose name ends in "Locks". Only moving and resizing both
// locked count: the model has one lock.
bool isLocked(const XElement* nonVisual)
{
    if (!nonVisual)
        return false;
    const XElement* owner = nullptr;
    // There is no break, so a later match replaces an earlier one. For a plain shape the children
    // are cNvPr, cNvSpPr and nvPr: the first is excluded by name, the last lacks the prefix, and
    // cNvSpPr becomes the owner.
    for (const XNodePtr& node : nonVisual->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (child && child->namespaceUri() == PptxNamespaces::p && child->localName().startsWith(u"cNv")
            && child->localName() != u"cNvPr")
            owner = child;
    }
    if (!owner)
        return false;
    for (const XNodePtr& node : owner->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child || child->namespaceUri() != PptxNamespaces::a || !child->localName().endsWith(u"Locks"))
            continue;
        // The first Locks element answers for good, even when a later one says otherwise. With
        // noMove="1" alone the result is false, so the object stays unlocked in the model.
        return onOffValue(child->attrView(u"noMove")) == std::optional<bool>(true)
            && onOffValue(child->attrView(u"noResize")) == std::optional<bool>(true);
    }
    return false;
}

// The rectangle of a group's child space that its frame shows.
model::EmuRect childExtentOf(const XElement* xfrm, const model::EmuFrame& frame)
{
    const XElement* chOff = aChild(xfrm, u"chOff");
    const XElement* chExt = aChild(xfrm, u"chExt");
    // Offset and extent only make sense together. If either is missing, the rectangle made from
    // the group's own frame stands in, so the children's coordinates are read in the same space as
    // the group.
    if (!chOff || !chExt)
        return model::EmuRect::of(frame);
    // Each unreadable number becomes 0 by itself, so the result can have a zero width or height,
    // and whoever scales children by it has to allow for that.
    return model::EmuRect{PptxUnits::coordinate(chOff->attrView(u"x")).value_or(0),
                          PptxUnits::coordinate(chOff->attrView(u"y")).value_or(0),
                          PptxUnits::positiveCoordinate(chExt->attrView(u"cx")).value_or(0),
                          PptxUnits::positiveCoordinate(chExt->attrView(u"cy")).value_or(0)};
}

// --- the diagram annotation of our own groups ---

std::optional<DiagramAnnotation> groupAnnotationOf(const XElement& grpSp)
{
    // This list hangs under p:nvPr and holds p:ext children, unlike the a:extLst of cNvPr that
    // extensionsOf searches.
    const XElement* extLst = pChild(pChild(pChild(&grpSp, u"nvGrpSpPr"), u"nvPr"), u"extLst");
    if (!extLst)
        return std::nullopt;
    const XElement* extension = nullptr;
    for (const XElement* ext : extLst->elements(PptxNamespaces::p, u"ext")) {
        if (ext->attr(u"uri") == PptxExtensionUris::diagramAnnotation) {
            extension = ext;
            // Only the first extension with the uri counts. If it holds no diagram element the
            // group has no annotation, even when a second extension would have one.
            break;
        }
    }
    const XElement* holder = extension ? extension->element(PptxNamespaces::pellavo, u"diagram") : nullptr;
    if (!holder)
        return std::nullopt;
    QString text;
    // The text can be split over several text nodes, so the direct ones are joined in order. The
    // length is tested after each piece, which stops the gathering as soon as the limit is passed;
    // a text of exactly the limit still goes to the parser.
    for (const XNodePtr& node : holder->childNodes()) {
        const XText* part = node->tryAs<XText>();
        if (!part || part->value().isEmpty())
            continue;
        text += part->value();
        if (text.size() > DiagramAnnotation::kMaxTextLength)
            return std::nullopt;
    }
    return DiagramAnnotation::tryParse(text);
}

// --- groups ---

Ref<model::SlideObject> readGroup(PptxReader& reader, const XElement& grpSp, const QString& id,
                                  const QString& parentId, PptxReadContext& ctx, int depth,
                                  const Ref<model::Fill>& groupFill)
{
    const XElement* grpSpPr = pChild(&grpSp, u"grpSpPr");
    const XElement* xfrm = aChild(grpSpPr, u"xfrm");
    const model::EmuFrame frame = frameOfXfrm(xfrm).value_or(model::EmuFrame::zero);
    // This bounds the recursion between shapeTree, shapeChild and readGroup. A group at the limit
    // is kept whole as one preserved object and its children are not read.
    if (depth >= PptxReader::kMaxGroupDepth)
        return reader.preserved(grpSp, id, parentId, ctx, QStringLiteral("unknown"), CompatFeatures::deepGroup,
                                frame);

    const Ref<model::Fill> ownFill = fillOf(grpSpPr, ctx.part, groupFill);
    PptxBaseInput input;
    input.frame = frame;
    // Runs before the members are read: objectBase records the shape id for connectors and the
    // first object to claim an id keeps it, so the group comes ahead of its own children.
    model::ObjectBase base = reader.objectBase(grpSp, id, parentId, ctx, std::move(input));
    // The group's id becomes the members' parentId. It differs from ctx.ownerId, which is how
    // shape and picture know to ignore a p:ph inside a group. A group that states no fill of its
    // own passes on the fill of the group around it.
    QStringList members = reader.shapeTree(&grpSp, id, ctx, depth + 1, ownFill ? ownFill : groupFill);
    reader.childrenOf.put(id, members);
    // Reading the members left this at the last object read inside the group, so it is pointed
    // back at the group.
    reader.currentEntityId = id;

    const model::EmuRect extent = childExtentOf(xfrm, frame);
    // A group whose members all came to nothing stays a plain group, annotated or not. The members
    // are moved into the object only after childrenOf has received them above.
    if (!members.isEmpty()) {
        if (auto annotation = groupAnnotationOf(grpSp))
            return model::makeRef<model::DiagramObject>(id, std::move(base), std::move(annotation->kind),
                                                        std::move(annotation->items),
                                                        std::move(annotation->options), std::move(members), extent);
    }
    return model::makeRef<model::GroupObject>(id, std::move(base), std::move(members), extent);
}

// --- SmartArt drawing shapes ---

struct TextInsets {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// How far a text box may reach past an edge of its frame and still be accepted; such an edge gets
// an inset of 0.
constexpr int64_t kInsetTolerance = 12700;

// The insets that put the text where the drawing's own text box stands.
std::optional<TextInsets> insetsOfTextBox(const XElement& source, const model::EmuFrame& frame)
{
    // The last txXfrm in either namespace wins.
    const XElement* box = nullptr;
    for (const XNodePtr& node : source.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (child && child->localName() == u"txXfrm"
            && (child->namespaceUri() == PptxNamespaces::dsp || child->namespaceUri() == PptxNamespaces::p))
            box = child;
    }
    // The arithmetic below handles rotation but not mirroring, and needs a frame with an area. In
    // the refused cases the shape keeps the insets it has.
    if (!box || frame.flipH() || frame.flipV() || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    const XElement* off = aChild(box, u"off");
    const XElement* ext = aChild(box, u"ext");
    const auto value = [](const XElement* e, QStringView name) {
        return e ? parseLooseInt(e->attr(name)) : std::nullopt;
    };
    // All four numbers are required; a partly stated box is not completed with zeros.
    const auto x = value(off, u"x"), y = value(off, u"y"), cx = value(ext, u"cx"), cy = value(ext, u"cy");
    if (!x || !y || !cx || !cy)
        return std::nullopt;
    const int64_t bx = *x, by = *y, bw = *cx, bh = *cy;
    if (bw <= 0 || bh <= 0)
        return std::nullopt;
    const double boxRotation = parseAngle(box->attrView(u"rot")).value_or(0);
    // Angles are compared around the circle. A box at 350 and a frame at 10 differ by 340, which
    // turns into 20 and is refused; 359.9995 against 0 turns into 0.0005 and passes.
    double turn = std::fabs(boxRotation - frame.rotation());
    turn = std::min(turn, 360 - turn);
    if (turn > 0.001)
        return std::nullopt;

    const double w = double(frame.width()), h = double(frame.height());
    // Each rectangle turns about its own centre, so only the centres can be compared directly.
    // Their distance is turned back by the frame's rotation to get it along the frame's own axes.
    // With a rotation of 90 and a box centre 100 to the right, dx = 100 and dy = 0 give ux = 0 and
    // uy = -100: in the unturned frame the box sits 100 above the centre.
    const double dx = double(bx) + double(bw) / 2 - (double(frame.x()) + w / 2);
    const double dy = double(by) + double(bh) / 2 - (double(frame.y()) + h / 2);
    const double theta = frame.rotation() * std::numbers::pi / 180;
    const double ux = dx * std::cos(theta) + dy * std::sin(theta);
    const double uy = -dx * std::sin(theta) + dy * std::cos(theta);
    TextInsets insets;
    // Unrotated example: a frame at x 0 with width 1000 and a box at x 100 with width 600 give ux
    // = -100, so left = 500 - 100 - 300 = 100 and right = 1000 - 700 = 300.
    insets.left = int64_t(std::round(w / 2 + ux - double(bw) / 2));
    insets.top = int64_t(std::round(h / 2 + uy - double(bh) / 2));
    // Right and bottom are taken from the rounded left and top in whole numbers, so that the two
    // insets and the box add up to the frame exactly, before the clamping below.
    insets.right = frame.width() - (insets.left + bw);
    insets.bottom = frame.height() - (insets.top + bh);
    // An inset of -12700 becomes 0, while -12701 on any side rejects the whole box.
    for (int64_t* inset : {&insets.left, &insets.top, &insets.right, &insets.bottom}) {
        if (*inset < -kInsetTolerance)
            return std::nullopt;
        *inset = std::max<int64_t>(*inset, 0);
    }
    return insets;
}

// The shape with its text moved into the drawing's text box.
Ref<model::SlideObject> withTextBoxInsets(const Ref<model::SlideObject>& object, const XElement& source)
{
    // The object comes back unchanged unless it is a shape with both text and a frame, so loose
    // can pass groups, pictures and connectors through here as well.
    const auto shape = model::entityCast<model::ShapeObject>(object);
    if (!shape || !shape->text() || !shape->base().frame)
        return object;
    const auto insets = insetsOfTextBox(source, *shape->base().frame);
    if (!insets)
        return object;
    const model::BodyProps& old = *shape->text()->props;
    model::BodyProps props;
    props.anchor = old.anchor;
    props.wrap = old.wrap;
    props.autofit = old.autofit;
    // The defaults stand in for an unset inset only here: the added amount
    // needs a base to add to.
    props.insetLeft = old.insetLeft.value_or(91440) + insets->left;
    // The drawing's inset is added to the shape's own, not put in its place: an unset top with a
    // computed 10000 gives 55720. An inset stated as 0 stays 0 and does not pick up the default.
    // Because of the addition, this must run only once for a shape.
    props.insetTop = old.insetTop.value_or(45720) + insets->top;
    props.insetRight = old.insetRight.value_or(91440) + insets->right;
    props.insetBottom = old.insetBottom.value_or(45720) + insets->bottom;
    return shape->withText(shape->text()->copyWith({.props = model::makeRef<model::BodyProps>(props)}));
}

// Takes the keys out while the remaining entries keep their relative order.
template <class V>
void dropKeys(OrderedTextMap<V>& map, const std::set<QString>& keys)
{
    // Looks first, so a map that holds none of the keys is not rebuilt.
    if (std::none_of(map.begin(), map.end(), [&](const auto& entry) { return keys.count(entry.first) > 0; }))
        return;
    OrderedTextMap<V> kept;
    for (const auto& [key, value] : map)
        if (!keys.count(key))
            kept.put(key, value);
    map = std::move(kept);
}

} // namespace

// ---------------------------------------------------------------- shape trees

QStringList PptxReader::shapeTree(const XElement* container, const QString& ownerId, PptxReadContext& ctx,
                                  int depth, const Ref<model::Fill>& groupFill)
{
    QStringList ids;
    if (!container)
        return ids;
    const XNodeList& nodes = container->childNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const XElement* element = nodes[i]->tryAs<XElement>();
        if (!element)
            continue;
        // The count lives in ctx, so nested groups draw on the same budget as the tree around
        // them. A group adds itself only after its members have been counted. Text nodes are
        // skipped before this test and cannot trigger it.
        if (ctx.objectCount >= kMaxObjects) {
            // What is left is dropped; say so once, so that a full save does
            // not lose it without a word.
            const bool dropsObjects = std::any_of(nodes.begin() + qsizetype(i), nodes.end(), [](const XNodePtr& n) {
                const XElement* e = n->tryAs<XElement>();
                return e && isTreeObject(*e);
            });
            // Leftovers such as an extension list would not have become objects, so they cause no
            // note.
            if (dropsObjects) {
                // The entity is cleared while the note is made, because the loss belongs to the
                // slide and not to whichever object was read last.
                const auto entity = std::exchange(currentEntityId, std::nullopt);
                noteCompat(CompatLevel::visible, CompatFeatures::objectLimit, ctx.slideId);
                currentEntityId = entity;
            }
            break;
        }
        // Null means that the element is no object of the tree; it then takes no place in the
        // count or the id list.
        Ref<model::SlideObject> object = shapeChild(*element, ownerId, ctx, depth, groupFill);
        if (!object)
            continue;
        ++ctx.objectCount;
        // The anchor is a bare pointer into the XML tree, so that tree has to outlive the entry.
        // Object and anchor share a key, which loose relies on to find the source of a stored
        // shape.
        objects.put(object->id(), object);
        m_anchors->elements.put(object->id(), element);
        // Document order is kept, which in a shape tree is also the stacking order from back to
        // front.
        ids.append(object->id());
    }
    return ids;
}

// Gives the element an id and hands it to the reader for its name. Only shapes, pictures and
// groups receive the group fill, and only groups and graphic frames receive the depth.
Ref<model::SlideObject> PptxReader::shapeChild(const XElement& element, const QString& parentId,
                                               PptxReadContext& ctx, int depth, const Ref<model::Fill>& groupFill)
{
    if (!isTreeObject(element))
        return nullptr;
    // Taken after the test above, so elements that are passed over use up no id. The current
    // entity is set before a reader runs, so that it names this object during the whole read.
    const QString id = newId(model::IdKind::object);
    currentEntityId = id;
    if (element.isNamed(PptxNamespaces::mc, u"AlternateContent"))
        return alternateContent(element, id, parentId, ctx);
    const QStringView name = element.localName();
    if (name == u"sp")
        return shape(element, id, parentId, ctx, groupFill);
    if (name == u"pic")
        return picture(element, id, parentId, ctx, groupFill);
    if (name == u"cxnSp")
        return connector(element, id, parentId, ctx);
    if (name == u"grpSp")
        return readGroup(*this, element, id, parentId, ctx, depth, groupFill);
    if (name == u"graphicFrame")
        return graphicFrame(element, id, parentId, ctx, depth);
    // p:contentPart: ink.
    return preserved(element, id, parentId, ctx, QStringLiteral("unknown"), CompatFeatures::ink,
                     firstFrameIn(element).value_or(model::EmuFrame::zero));
}

// ---------------------------------------------------------------- the object base

model::ObjectBase PptxReader::objectBase(const XElement& element, const QString& id, const QString& parentId,
                                         const PptxReadContext& ctx, PptxBaseInput input)
{
    const XElement* nonVisual = nonVisualOf(&element);
    const XElement* cNvPr = pChild(nonVisual, u"cNvPr");

    model::ObjectBase base;
    base.parentId = parentId;
    // Can be empty: a placeholder without a transform of its own keeps no frame rather than a zero
    // one.
    base.frame = input.frame;
    base.locked = isLocked(nonVisual);
    if (cNvPr) {
        // The first object of a shape id keeps it: connectors attach to it.
        if (const auto shapeId = cNvPr->attr(u"id"); shapeId && ctx.part)
            objectsByShapeKey.putIfAbsent(shapeKey(ctx.part->name(), *shapeId), id);
        base.name = clipOneLine(cNvPr->attr(u"name"), kPptxMaxNameLength);
        base.altText = clipOneLine(cNvPr->attr(u"descr"), kPptxMaxTextLength);
        base.hidden = onOffValue(cNvPr->attrView(u"hidden")).value_or(false);
        base.decorative = isDecorative(cNvPr);
        if (const XElement* click = aChild(cNvPr, u"hlinkClick"); click && ctx.part)
            base.action = ctx.part->linkOf(*click);
        base.matchKey = creationIdOf(cNvPr);
    }
    // The rest comes from the caller's input, whose style, and appearance if set, are moved out
    // here. Without an appearance the base keeps the one it was constructed with.
    base.placeholder = input.link;
    base.styleId = std::move(input.styleId);
    if (input.appearance)
        base.appearance = std::move(input.appearance);
    if (!input.effects.isEmpty()) {
        std::vector<model::ExtraItem> items;
        QStringList seen;
        // Callers join lists from several sources, so a name can come twice; glow, extrusion, glow
        // is stored as glow, extrusion. The first occurrence sets the order.
        for (const QString& effect : input.effects) {
            if (seen.contains(effect))
                continue;
            seen.append(effect);
            items.push_back(model::ExtraItem{QStringLiteral("effect"), effect, QString()});
        }
        base.extras = model::Extras(model::SourceFormat::pptx, std::move(items));
    }
    return base;
}

// ---------------------------------------------------------------- graphic frames

Ref<model::SlideObject> PptxReader::graphicFrame(const XElement& element, const QString& id,
                                                 const QString& parentId, PptxReadContext& ctx, int depth)
{
    std::optional<QString> uri;
    // The first a:graphicData in document order decides the kind, and the search stops there.
    for (const XElement* e : element.descendants()) {
        if (e->isNamed(PptxNamespaces::a, u"graphicData")) {
            uri = e->attr(u"uri");
            break;
        }
    }
    // Each reader below that takes the frame answers here; a frame no reader
    // takes is kept as it is.
    switch (graphicDataKindOf(uri.value_or(QString()))) {
    case GraphicDataKind::diagram:
        if (auto diagram = readSmartArtDrawing(element, id, parentId, ctx, depth))
            return diagram;
        break;
    case GraphicDataKind::table:
        if (auto table = readTable(element, id, parentId, ctx))
            return table;
        break;
    case GraphicDataKind::chart:
        if (auto chart = chartFrame(element, id, parentId, ctx))
            return chart;
        break;
    // Listed without a reader of their own: these frames go straight to the preserved form below.
    case GraphicDataKind::oleObject:
    case GraphicDataKind::other:
        break;
    }
    return preservedGraphicFrame(element, id, parentId, ctx);
}

// Reads the chart that the frame refers to. Null tells graphicFrame to keep the frame as a
// preserved object. ctx.part must be set, since the relationship is looked up through it without a
// test.
Ref<model::SlideObject> PptxReader::chartFrame(const XElement& element, const QString& id, const QString& parentId,
                                               PptxReadContext& ctx)
{
    const OpcRelationship* relationship = ctx.part->relationship(chartRelIdOf(element));
    if (!relationship || relationship->isExternal || !relationship->targetEntry)
        return nullptr;
    const QString& entry = *relationship->targetEntry;
    // Charts are read once for each package entry, and frames that show the same entry share one
    // model. A failed read is stored too, as a null model, so a damaged chart used by ten frames
    // is parsed once and not ten times.
    auto cached = chartsByEntry.find(entry);
    if (cached == chartsByEntry.end()) {
        auto read = PptxCharts::readPartWithDetails(m_package, entry, m_chartsAhead.get());
        if (read)
            chartDetailsByEntry.emplace(entry, std::move(read->undrawn));
        cached = chartsByEntry
                     .emplace(entry, read ? model::makeRef<model::ChartModel>(std::move(read->model))
                                          : Ref<model::ChartModel>())
                     .first;
    }
    // Covers a fresh failure and a remembered one alike. The notes that follow are made for each
    // frame, including those served from the cache, because they carry the object's id.
    if (!cached->second)
        return nullptr;
    // Kept in the chart part for a save in place; neither drawn nor written to another format.
    if (const auto details = chartDetailsByEntry.find(entry); details != chartDetailsByEntry.end())
        for (const QString& feature : details->second)
            noteCompat(CompatLevel::preserved, feature, ctx.slideId, id);
    // A graphic frame holds its transform as a direct p:xfrm child, not as an a:xfrm inside shape
    // properties.
    PptxBaseInput input;
    input.frame = frameOfXfrm(pChild(&element, u"xfrm")).value_or(model::EmuFrame::zero);
    return model::makeRef<model::ChartObject>(id, objectBase(element, id, parentId, ctx, std::move(input)),
                                              cached->second);
}

// ---------------------------------------------------------------- placeholders

model::ShapeGeometryRef PptxReader::placeholderGeometry(const model::PlaceholderLink& link,
                                                        const PptxReadContext& ctx)
{
    // Looks only at the owner's direct children, which must already be in childrenOf and objects;
    // a layout or master therefore has to be read before the slides that inherit from it. An owner
    // without an entry simply gives no match.
    const auto match = [&](const QString& ownerId, bool byIndex) -> std::optional<Ref<model::SlideObject>> {
        const QStringList* children = childrenOf.find(ownerId);
        if (!children)
            return std::nullopt;
        std::vector<Ref<model::SlideObject>> candidates;
        std::vector<model::PlaceholderLink> links;
        for (const QString& childId : *children) {
            const Ref<model::SlideObject>* object = objects.find(childId);
            if (!object || !(*object)->base().placeholder)
                continue;
            // The two lists grow in step, so the position found among the links is also the
            // position of the object.
            candidates.push_back(*object);
            links.push_back(*(*object)->base().placeholder);
        }
        const auto found = byIndex ? link.matchIndex(links) : link.matchRole(links);
        if (!found)
            return std::nullopt;
        return candidates[*found];
    };
    // The layout is asked first, by index, and the master only when the layout has no match, by
    // role.
    std::optional<Ref<model::SlideObject>> matched;
    if (ctx.layoutId)
        matched = match(*ctx.layoutId, true);
    if (!matched && ctx.masterId)
        matched = match(*ctx.masterId, false);
    if (!matched)
        return nullptr;
    // Once an object has matched, the search is over: if it is neither a shape nor an image the
    // answer is null, and the master is not tried after the layout.
    if (const auto shape = model::entityCast<model::ShapeObject>(*matched))
        return shape->geometry();
    if (const auto image = model::entityCast<model::ImageObject>(*matched))
        return image->geometry();
    return nullptr;
}

// A layout made once, in the first master, for slides whose own layout is
// missing.
QString PptxReader::fallbackLayout()
{
    if (fallbackLayoutId)
        return *fallbackLayoutId;
    const auto first = std::find_if(entities.begin(), entities.end(), [](const model::EntityRef& entity) {
        return model::entityCast<model::Master>(entity) != nullptr;
    });
    if (first == entities.end()) {
        (void)addDefaultMaster();
        // The second call finds the master just added and goes on. This ends only because
        // addDefaultMaster puts a master among the entities.
        return fallbackLayout();
    }
    // By index: appending the layout moves the entities.
    const auto masterIndex = size_t(first - entities.begin());
    // A counted reference of its own, so the old master stays usable below after its entry has
    // been replaced and the vector has grown.
    const auto master = model::entityCast<model::Master>(*first);
    const QString layoutId = newId(model::IdKind::layout);
    QStringList layoutIds = master->layoutIds();
    layoutIds.append(layoutId);
    // The master's list, the new entity and masterOfLayout all describe the same link and have to
    // be changed together.
    entities[masterIndex] = master->copyWith({.layoutIds = layoutIds});
    entities.push_back(model::makeRef<model::Layout>(layoutId, master->id(), QString()));
    masterOfLayout.emplace(layoutId, master->id());
    // An empty entry marks the layout as known and without children.
    childrenOf.put(layoutId, {});
    fallbackLayoutId = layoutId;
    return layoutId;
}

// ---------------------------------------------------------------- SmartArt drawing shapes

void PptxReader::loose(const QStringList& objectIds)
{
    // Serves also as the visited set. An id that is listed twice, or reached both directly and
    // through its group, is handled once; a second pass would add the text box insets again.
    std::set<QString> dropped;
    QStringList pending = objectIds;
    while (!pending.isEmpty()) {
        const QString id = pending.takeFirst();
        if (!dropped.insert(id).second)
            continue;
        // Members join the queue, so the contents of nested groups are cut loose along with the
        // ids passed in.
        if (const QStringList* members = childrenOf.find(id))
            pending.append(*members);
        // Has to happen before the anchors are dropped below, because the text box is read from
        // the source element they point to.
        const XElement* const* source = m_anchors->elements.find(id);
        Ref<model::SlideObject>* stored = objects.find(id);
        if (source && *source && stored)
            *stored = withTextBoxInsets(*stored, **source);
    }
    // The shapes of a drawing stand for no element of the slide: saving in
    // place must never touch them.
    dropKeys(m_anchors->elements, dropped);
    dropKeys(m_anchors->textBodies, dropped);
    dropKeys(m_anchors->paragraphs, dropped);
}

// ---------------------------------------------------------------- frames and links

std::optional<model::EmuFrame> frameOfXfrm(const XElement* xfrm)
{
    if (!xfrm)
        return std::nullopt;
    const XElement* off = aChild(xfrm, u"off");
    const XElement* ext = aChild(xfrm, u"ext");
    // A transform that carries only a rotation or a flip counts as no frame, so a placeholder with
    // one still inherits its place. With just one of the two children present, the other half of
    // the frame is 0.
    if (!off && !ext)
        return std::nullopt;
    // Offsets may be negative and extents may not, hence the two parsers. Whatever they cannot
    // read becomes 0.
    const auto value = [](const XElement* e, QStringView name, bool positive) -> int64_t {
        if (!e)
            return 0;
        return (positive ? PptxUnits::positiveCoordinate(e->attrView(name)) : PptxUnits::coordinate(e->attrView(name)))
            .value_or(0);
    };
    return model::EmuFrame(value(off, u"x", false), value(off, u"y", false), value(ext, u"cx", true),
                           value(ext, u"cy", true), parseAngle(xfrm->attrView(u"rot")).value_or(0),
                           onOffValue(xfrm->attrView(u"flipH")).value_or(false),
                           onOffValue(xfrm->attrView(u"flipV")).value_or(false));
}

// Finds a place for content that is preserved without being understood. A transform that yields no
// frame does not stop the search, which goes on to the next one in document order.
std::optional<model::EmuFrame> firstFrameIn(const XElement& element)
{
    const auto frameOf = [](const XElement& e) -> std::optional<model::EmuFrame> {
        const bool transform = e.localName() == u"xfrm"
            && (e.namespaceUri() == PptxNamespaces::p || e.namespaceUri() == PptxNamespaces::a);
        if (!transform)
            return std::nullopt;
        return frameOfXfrm(&e);
    };
    if (auto frame = frameOf(element))
        return frame;
    for (const XElement* e : element.descendants())
        if (auto frame = frameOf(*e))
            return frame;
    return std::nullopt;
}

std::optional<model::PlaceholderLink> placeholderLinkOf(const XElement* ph)
{
    using model::PlaceholderRole;
    if (!ph)
        return std::nullopt;
    // Built once, on the first call. Two pairs share a role: pic and clipArt are both pictures,
    // obj and dgm both objects.
    static const std::map<QString, PlaceholderRole> roles = {
        {QStringLiteral("title"), PlaceholderRole::title},
        {QStringLiteral("ctrTitle"), PlaceholderRole::centeredTitle},
        {QStringLiteral("subTitle"), PlaceholderRole::subtitle},
        {QStringLiteral("body"), PlaceholderRole::body},
        {QStringLiteral("pic"), PlaceholderRole::picture},
        {QStringLiteral("clipArt"), PlaceholderRole::picture},
        {QStringLiteral("tbl"), PlaceholderRole::table},
        {QStringLiteral("chart"), PlaceholderRole::chart},
        {QStringLiteral("media"), PlaceholderRole::media},
        {QStringLiteral("obj"), PlaceholderRole::object},
        {QStringLiteral("dgm"), PlaceholderRole::object},
        {QStringLiteral("ftr"), PlaceholderRole::footer},
        {QStringLiteral("dt"), PlaceholderRole::date},
        {QStringLiteral("sldNum"), PlaceholderRole::slideNumber},
    };
    // A p:ph without a type means obj, the default of the format. A type that is not in the table
    // gives no link, and the shape is then read as an ordinary one.
    const auto role = roles.find(ph->attr(u"type").value_or(QStringLiteral("obj")));
    if (role == roles.end())
        return std::nullopt;
    // The file allows indexes up to 2^32 - 1; the model keeps an int.
    const int64_t index = std::clamp<int64_t>(parseLooseInt(ph->attrView(u"idx")).value_or(0), 0,
                                              std::numeric_limits<int>::max());
    // The clamp makes the narrowing exact: 4294967295 arrives as 2147483647 and a negative index
    // as 0.
    return model::PlaceholderLink{role->second, int(index)};
}

} // namespace pellavo::formats
