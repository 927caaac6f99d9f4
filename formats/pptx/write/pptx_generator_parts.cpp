// The generator's writers of master, layout, notes-master, slide and
// notes-slide parts.
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_generator_state.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_transitions.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/pptx/write/pptx_write.h"
#include "formats/timing/pptx_timing.h"

#include "model/animation/effect.h"
#include "model/base/text_form.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color_map.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"

namespace pellavo::formats {

namespace {

// Namespace declarations shared by the master, layout, notes master, slide and notes slide roots.
// The list is returned by value, so the layout and slide writers can append their own attributes
// without affecting another part.
XElement::AttributeList presentationRootAttributes()
{
    return {{QStringLiteral("xmlns:a"), PptxNamespaces::a},
            {QStringLiteral("xmlns:r"), PptxNamespaces::r},
            {QStringLiteral("xmlns:p"), PptxNamespaces::p}};
}

// A placeholder of the notes master's fixed frame.
XElementPtr notesMasterPlaceholder(PptxNames& names, int shapeId, const QString& name, const QString& type, int idx,
                                   int64_t x, int64_t y, int64_t cx, int64_t cy, bool text = false)
{
    // PresentationML fixes the child order: cNvPr, cNvSpPr, nvPr inside nvSpPr, then spPr, then
    // txBody in the shape. The vectors are filled in that order, because a strict consumer rejects
    // the shape otherwise.
    std::vector<XNodePtr> nv;
    nv.push_back(names.p(u"cNvPr", {{QStringLiteral("id"), model::intText(shapeId)}, {QStringLiteral("name"), name}}));
    {
        std::vector<XNodePtr> locks;
        locks.push_back(names.a(u"spLocks", {{QStringLiteral("noGrp"), QStringLiteral("1")}}));
        nv.push_back(names.p(u"cNvSpPr", {}, std::move(locks)));
    }
    {
        std::vector<XNodePtr> ph;
        ph.push_back(names.p(u"ph", {{QStringLiteral("type"), type}, {QStringLiteral("idx"), model::intText(idx)}}));
        nv.push_back(names.p(u"nvPr", {}, std::move(ph)));
    }
    // Offsets and extents are in EMU, 914400 to the inch, so an x of 685800 is 0.75 inch and a cx
    // of 5486400 is 6 inches.
    std::vector<XNodePtr> xfrm;
    xfrm.push_back(names.a(u"off", {{QStringLiteral("x"), model::intText(x)}, {QStringLiteral("y"), model::intText(y)}}));
    xfrm.push_back(
        names.a(u"ext", {{QStringLiteral("cx"), model::intText(cx)}, {QStringLiteral("cy"), model::intText(cy)}}));
    std::vector<XNodePtr> geometry;
    geometry.push_back(names.a(u"avLst"));
    std::vector<XNodePtr> spPr;
    spPr.push_back(names.a(u"xfrm", {}, std::move(xfrm)));
    spPr.push_back(names.a(u"prstGeom", {{QStringLiteral("prst"), QStringLiteral("rect")}}, std::move(geometry)));

    std::vector<XNodePtr> children;
    children.push_back(names.p(u"nvSpPr", {}, std::move(nv)));
    children.push_back(names.p(u"spPr", {}, std::move(spPr)));
    // Only the notes body asks for text; the slide image placeholder has none. The schema wants at
    // least one paragraph in a txBody, hence the empty a:p after the body properties and list
    // style.
    if (text) {
        std::vector<XNodePtr> body;
        body.push_back(names.a(u"bodyPr"));
        body.push_back(names.a(u"lstStyle"));
        body.push_back(names.a(u"p"));
        children.push_back(names.p(u"txBody", {}, std::move(body)));
    }
    return names.p(u"sp", {}, std::move(children));
}

// The two placeholders of a notes slide, which take their frames from the
// notes master.
XElementPtr notesSlidePlaceholder(PptxNames& names, int shapeId, const QString& name, bool image, XElementPtr body)
{
    std::vector<XNodePtr> nv;
    nv.push_back(names.p(u"cNvPr", {{QStringLiteral("id"), model::intText(shapeId)}, {QStringLiteral("name"), name}}));
    XElement::AttributeList lockAttributes{{QStringLiteral("noGrp"), QStringLiteral("1")}};
    // The image placeholder is also locked against rotation and aspect changes, on top of the
    // grouping lock that both placeholders carry.
    if (image) {
        lockAttributes.emplace_back(QStringLiteral("noRot"), QStringLiteral("1"));
        lockAttributes.emplace_back(QStringLiteral("noChangeAspect"), QStringLiteral("1"));
    }
    std::vector<XNodePtr> locks;
    locks.push_back(names.a(u"spLocks", std::move(lockAttributes)));
    nv.push_back(names.p(u"cNvSpPr", {}, std::move(locks)));
    std::vector<XNodePtr> ph;
    if (image)
        ph.push_back(names.p(u"ph", {{QStringLiteral("type"), QStringLiteral("sldImg")}}));
    else
        ph.push_back(names.p(u"ph", {{QStringLiteral("type"), QStringLiteral("body")}, {QStringLiteral("idx"), QStringLiteral("1")}}));
    nv.push_back(names.p(u"nvPr", {}, std::move(ph)));
    std::vector<XNodePtr> children;
    children.push_back(names.p(u"nvSpPr", {}, std::move(nv)));
    // The shape properties stay empty so that the frame is inherited, but the element itself must
    // be present because the schema requires spPr in a shape.
    children.push_back(names.p(u"spPr"));
    // A null body means no txBody at all, which is how the image placeholder is written.
    if (body)
        children.push_back(std::move(body));
    return names.p(u"sp", {}, std::move(children));
}

// Says that the part uses its master's colour map unchanged. For a notes slide that is the clrMap
// written in notesMasterElement.
XElementPtr masterColorMappingOverride(PptxNames& names)
{
    std::vector<XNodePtr> children;
    children.push_back(names.a(u"masterClrMapping"));
    return names.p(u"clrMapOvr", {}, std::move(children));
}

} // namespace

// Writes one master part. The master's own path and those of its layouts must already be in the
// state's maps, since at() throws for a missing id. The layout parts themselves need not exist
// yet, only their names.
void PptxGenerator::writeMaster(const model::Master& master, const QString& themePart,
                                const std::vector<int64_t>& layoutIds)
{
    const model::Presentation& doc = presentation();
    const QString part = m->masterPath.at(master.id());
    auto rels = relationsFor(part);
    // The relationship ids are kept in the order of master.layoutIds(), because the loop further
    // down pairs them by index with the numeric ids from the caller.
    std::vector<QString> layoutRids;
    for (const QString& layoutId : master.layoutIds())
        layoutRids.push_back(rels->addPart(PptxRelationshipTypes::slideLayout, m->layoutPath.at(layoutId)));
    rels->addPart(PptxRelationshipTypes::theme, themePart);

    PptxNames names;
    // The writer holds the same relationships object, so anything it links while building the body
    // lands beside the layout and theme entries. writePart therefore has to come last, when the
    // set is complete.
    PptxPartWriter writer(doc, names, *rels);
    const auto theme = doc.require<model::DeckTheme>(master.themeId());
    // A master named like its theme passes on an empty name: master "Plain" with theme "Plain"
    // gives "", while master "Plain" with theme "Dark" keeps "Plain". An unresolved theme id makes
    // require throw before anything is written.
    const QString name = master.name() == theme->name() ? QString() : master.name();

    std::vector<XNodePtr> children;
    children.push_back(writer.commonSlideData(master, master.background().get(), name));
    children.push_back(names.p(u"clrMap", PptxColorNames::mapAttributes(master.colorMap())));
    std::vector<XNodePtr> layoutIdElements;
    // Entry i joins the numeric id layoutIds[i] with the relationship of the i-th layout, so both
    // lists must follow the same order. The loop stops at the shorter list, and a layout beyond it
    // would get a relationship but no entry here.
    for (size_t i = 0; i < layoutRids.size() && i < layoutIds.size(); ++i)
        layoutIdElements.push_back(names.p(u"sldLayoutId", {{QStringLiteral("id"), model::intText(layoutIds[i])},
                                                            {names.r(u"id"), layoutRids[i]}}));
    children.push_back(names.p(u"sldLayoutIdLst", {}, std::move(layoutIdElements)));

    const auto& styles = master.textStyles();
    // A null or empty entry counts as no style. When no role has real levels, txStyles is left out
    // altogether.
    const bool anyStyle = std::any_of(styles.begin(), styles.end(),
                                      [](const auto& entry) { return entry.second && !entry.second->isEmpty(); });
    if (anyStyle) {
        // Once one role has levels, all three style elements are written, and this lookup gives
        // the empty levels for a role that is absent or null. With only a title style set,
        // bodyStyle and otherStyle still appear, built from empty levels.
        auto levelsOf = [&styles](model::TextStyleRole role) -> const model::TextLevels& {
            const auto found = styles.find(role);
            return found != styles.end() && found->second ? *found->second : *model::TextLevels::empty();
        };
        std::vector<XNodePtr> txStyles;
        txStyles.push_back(names.p(u"titleStyle", {}, writer.write().levelStyles(levelsOf(model::TextStyleRole::title))));
        txStyles.push_back(names.p(u"bodyStyle", {}, writer.write().levelStyles(levelsOf(model::TextStyleRole::body))));
        txStyles.push_back(names.p(u"otherStyle", {}, writer.write().levelStyles(levelsOf(model::TextStyleRole::other))));
        children.push_back(names.p(u"txStyles", {}, std::move(txStyles)));
    }
    const auto root = names.p(u"sldMaster", presentationRootAttributes(), std::move(children));
    writePart(part, *root, PptxContentTypes::slideMaster, rels.get());
}

void PptxGenerator::writeLayout(const model::Layout& layout)
{
    const model::Presentation& doc = presentation();
    const QString part = m->layoutPath.at(layout.id());
    auto rels = relationsFor(part);
    // Uses find instead of at() so that a layout whose master has no named part fails with the
    // writer's own state error. The relationship back to the master mirrors the one writeMaster
    // adds to the layout.
    const auto masterPart = m->masterPath.find(layout.masterId());
    if (masterPart == m->masterPath.end())
        throw XmlStateError("o modelo do esquema não tem parte");
    rels->addPart(PptxRelationshipTypes::slideMaster, masterPart->second);

    PptxNames names;
    PptxPartWriter writer(doc, names, *rels);
    XElement::AttributeList attributes = presentationRootAttributes();
    // A role without an entry in the reader's table gets no type attribute. Sharing that table
    // with the reader keeps the two directions consistent, so a new role belongs there and not
    // here.
    if (const auto type = PptxReader::layoutTypes().find(layout.role()); type != PptxReader::layoutTypes().end())
        attributes.emplace_back(QStringLiteral("type"), type->second);
    // The format's default is to show the master's shapes, so the attribute is written only to
    // turn them off.
    if (!layout.showMasterObjects())
        attributes.emplace_back(QStringLiteral("showMasterSp"), QStringLiteral("0"));
    // Asks the consuming application to keep the layout even when no slide uses it.
    attributes.emplace_back(QStringLiteral("preserve"), QStringLiteral("1"));

    std::vector<XNodePtr> children;
    children.push_back(writer.commonSlideData(layout, layout.background().get(), layout.name()));
    children.push_back(writer.colorMapOverride(layout.colorMapOverride()));
    const auto root = names.p(u"sldLayout", std::move(attributes), std::move(children));
    writePart(part, *root, PptxContentTypes::slideLayout, rels.get());
}

// Builds the tree without touching generator state; the caller supplies the writer and serialises
// the result. Children must follow the schema order cSld, clrMap, notesStyle.
XElementPtr PptxGenerator::notesMasterElement(PptxPartWriter& writer, const model::TextLevels& notesLevels)
{
    PptxNames& names = writer.names();
    std::vector<XElementPtr> shapes;
    // The two frames are stacked: the image is 5486400 by 3086100, a 16:9 shape, and ends at
    // 1143000 + 3086100 = 4229100, which leaves 171450 EMU before the notes body starts at
    // 4400550.
    shapes.push_back(notesMasterPlaceholder(names, 2, QStringLiteral("Slide Image Placeholder 1"),
                                            QStringLiteral("sldImg"), 2, 685800, 1143000, 5486400, 3086100));
    shapes.push_back(notesMasterPlaceholder(names, 3, QStringLiteral("Notes Placeholder 2"), QStringLiteral("body"), 3,
                                            685800, 4400550, 5486400, 3600450, true));
    // The background refers to the theme's fill list and takes its colour from bg1, which is
    // resolved through the clrMap below. In cSld the background must come before the shape tree.
    std::vector<XNodePtr> bgRef;
    bgRef.push_back(names.a(u"schemeClr", {{QStringLiteral("val"), QStringLiteral("bg1")}}));
    std::vector<XNodePtr> bg;
    bg.push_back(names.p(u"bgRef", {{QStringLiteral("idx"), QStringLiteral("1001")}}, std::move(bgRef)));
    std::vector<XNodePtr> cSld;
    cSld.push_back(names.p(u"bg", {}, std::move(bg)));
    cSld.push_back(writer.shapeTree(std::move(shapes)));

    std::vector<XNodePtr> children;
    children.push_back(names.p(u"cSld", {}, std::move(cSld)));
    children.push_back(names.p(u"clrMap", PptxColorNames::mapAttributes(model::ColorMap())));
    children.push_back(names.p(u"notesStyle", {}, writer.write().levelStyles(notesLevels)));
    return names.p(u"notesMaster", presentationRootAttributes(), std::move(children));
}

void PptxGenerator::writeNotesMaster(const QString& themePart, const model::TextLevels& notesLevels)
{
    // The name is fixed, as a presentation has at most one notes master. notesSlidePart repeats
    // this literal for its relationship, so the two must change together.
    const QString part = QStringLiteral("ppt/notesMasters/notesMaster1.xml");
    auto rels = relationsFor(part);
    rels->addPart(PptxRelationshipTypes::theme, themePart);

    PptxNames names;
    PptxPartWriter writer(presentation(), names, *rels);
    const auto root = notesMasterElement(writer, notesLevels);
    writePart(part, *root, PptxContentTypes::notesMaster, rels.get());
}

void PptxGenerator::slidePart(const model::Slide& slide, int position, const std::optional<QString>& notesMasterPath)
{
    const model::Presentation& doc = presentation();
    const QString part = m->slidePath.at(slide.id());
    auto rels = relationsFor(part);
    const auto layoutPart = m->layoutPath.find(slide.layoutId());
    if (layoutPart == m->layoutPath.end())
        throw XmlStateError("o esquema do diapositivo não tem parte");
    rels->addPart(PptxRelationshipTypes::slideLayout, layoutPart->second);

    PptxNames names;
    PptxPartWriter writer(doc, names, *rels);
    // A notes slide has to point at a notes master, so notes are written only when one exists. The
    // number comes from the slide's position: notes on slides 1 and 3 give notesSlide1.xml and
    // notesSlide3.xml, so positions must be distinct. The notes part enters the package before its
    // slide, because the slide is written at the end.
    if (slide.notes() && notesMasterPath) {
        const QString notesPath =
            QStringLiteral("ppt/notesSlides/notesSlide") + model::intText(position) + QStringLiteral(".xml");
        rels->addPart(PptxRelationshipTypes::notesSlide, notesPath);
        notesSlidePart(notesPath, part, slide);
    }

    XElement::AttributeList attributes = presentationRootAttributes();
    if (slide.hidden())
        attributes.emplace_back(QStringLiteral("show"), QStringLiteral("0"));
    if (!slide.showMasterObjects())
        attributes.emplace_back(QStringLiteral("showMasterSp"), QStringLiteral("0"));
    std::vector<XNodePtr> children;
    children.push_back(writer.commonSlideData(slide, slide.background().get(), slide.name()));
    children.push_back(writer.colorMapOverride(slide.colorMapOverride()));
    // The schema wants the transition after the colour map override and before the timing, and
    // both are optional.
    if (slide.transition())
        children.push_back(PptxTransitions::write(*slide.transition(), names));
    // Effects PPTX cannot aim at a shape of this part are left out and named.
    XElementPtr timing = PptxTimingHooks::write(
        slide, names, doc, [&writer](const QString& id) { return writer.shapeId(id); },
        [this, &slide](const model::Effect&) {
            // Adds one loss for each effect reported, all carrying the slide's id, so two such
            // effects on a slide give two entries.
            m->timingLosses.push_back(CodecLoss{QStringLiteral("animation"), slide.id(), std::nullopt});
        });
    if (timing)
        children.push_back(std::move(timing));
    const auto root = names.p(u"sld", std::move(attributes), std::move(children));
    // Runs on the finished root, after the timing element is in place and before serialisation,
    // since a change made after writePart would not reach the package.
    PptxMediaTiming::forSlide(*root, names, doc, slide, [&writer](const QString& id) { return writer.shapeId(id); });
    writePart(part, *root, PptxContentTypes::slide, rels.get());
}

// Uses the same shape ids and names as the notes master's placeholders. The image shape gets no
// body; the notes text goes into the second shape.
XElementPtr PptxGenerator::notesSlideElement(PptxPartWriter& writer, const model::TextBody& notes)
{
    PptxNames& names = writer.names();
    std::vector<XElementPtr> shapes;
    shapes.push_back(notesSlidePlaceholder(names, 2, QStringLiteral("Slide Image Placeholder 1"), true, nullptr));
    shapes.push_back(
        notesSlidePlaceholder(names, 3, QStringLiteral("Notes Placeholder 2"), false, writer.textBody(notes)));
    std::vector<XNodePtr> cSld;
    cSld.push_back(writer.shapeTree(std::move(shapes)));
    std::vector<XNodePtr> children;
    children.push_back(names.p(u"cSld", {}, std::move(cSld)));
    children.push_back(masterColorMappingOverride(names));
    return names.p(u"notes", presentationRootAttributes(), std::move(children));
}

void PptxGenerator::notesSlidePart(const QString& notesPath, const QString& slidePath, const model::Slide& slide)
{
    // Relationship ids are scoped to one part, so the notes slide has its own relationships, names
    // and writer. Links in the notes text must not be registered with the slide's set.
    auto rels = relationsFor(notesPath);
    rels->addPart(PptxRelationshipTypes::notesMaster, QStringLiteral("ppt/notesMasters/notesMaster1.xml"));
    rels->addPart(PptxRelationshipTypes::slide, slidePath);

    PptxNames names;
    PptxPartWriter writer(presentation(), names, *rels);
    // Dereferences the notes unchecked; slidePart calls this only after testing that the slide has
    // them.
    const auto root = notesSlideElement(writer, *slide.notes());
    writePart(notesPath, *root, PptxContentTypes::notesSlide, rels.get());
}

} // namespace pellavo::formats
