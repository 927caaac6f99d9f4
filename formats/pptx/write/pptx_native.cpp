/*
 * Turns a presentation into one that holds just what the PPTX writers can write, and lists what
 * was lost on the way. Masters with their layouts are converted first, then slides, then
 * placeholders that layouts lack, then the root; each result goes into one output table, and ids
 * that could not be kept go into a dropped set that later steps consult. The new document is then
 * resolved beside the source, and values that an object no longer inherits are written onto it
 * directly, first for masters, then layouts, then slides. Documents with ODF defaults get a last
 * pass over line heights.
 */
#include "formats/pptx/write/pptx_native.h"

#include "formats/codec/built_in_faces.h"
#include "formats/codec/drawn_face_lines.h"

#include "formats/pptx/write/pptx_doc_props.h"
#include "formats/pptx/write/pptx_quantize.h"
#include "formats/pptx/write/pptx_resolved_props.h"
#include "formats/pptx/write/pptx_table_form.h"
#include "formats/pptx/write/pptx_table_writer.h"
#include "formats/timing/pptx_timing.h"

#include "model/animation/animation_timeline.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_table.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/style/stroke_props.h"
#include "model/resolve/resolver.h"
#include "model/shapes/custom_definition.h"
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"
#include "model/style/appearance_props.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"
#include "model/transition/deck_transition.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

// Fixed, so that the ids made for added entities do not vary from one run to the next over the
// same source.
constexpr uint64_t kNativeIdSeed = 3861;

// Diagram kinds whose annotation PPTX keeps; any other is written as a group.
bool nativeDiagramKind(const QString& kind)
{
    // The match is exact and case sensitive; "List" would be written as a group.
    static const QStringList kinds{QStringLiteral("list"),      QStringLiteral("process"),
                                   QStringLiteral("cycle"),     QStringLiteral("hierarchy"),
                                   QStringLiteral("matrix"),    QStringLiteral("timeline")};
    return kinds.contains(kind);
}

// Folds statement into other and lets the remaining roles through unchanged.
LayoutRole nativeLayoutRole(LayoutRole role)
{
    switch (role) {
    case LayoutRole::statement:
    case LayoutRole::other:
        return LayoutRole::other;
    default:
        return role;
    }
}

// Runs without text count as nothing, however many paragraphs there are. A single space is text,
// so such notes are kept.
bool notesAllEmpty(const TextBody& notes)
{
    for (const auto& paragraph : notes.content->paragraphs)
        for (const auto& run : paragraph->runs)
            if (!run->text.isEmpty())
                return false;
    return true;
}

// Resolved values as direct properties, for the look comparison: a run
// keeps only its own field.
Ref<RunProps> lookRunOf(const ResolvedRunProps& r, const RunProps& own)
{
    RunProps p = directRunProps(r);
    p.field = own.field;
    return makeRef<RunProps>(std::move(p));
}

// The source's values where they differ from the new ones, nothing elsewhere.
Ref<AppearanceProps> lookDifference(const AppearanceProps& source, const AppearanceProps& now)
{
    // Equal when both are the same object, which includes both being null, or when both exist and
    // have equal values. One null against one fill is a difference.
    const auto sameFill = [](const Ref<Fill>& a, const Ref<Fill>& b) { return a == b || (a && b && *a == *b); };
    AppearanceProps diff;
    if (!sameFill(source.fill, now.fill))
        diff.fill = source.fill;
    // Both arguments must have a stroke, since it is dereferenced untested. keepLook passes the
    // results of PptxQuantize::resolvedAppearance.
    const StrokeProps& a = *source.stroke;
    const StrokeProps& b = *now.stroke;
    StrokeProps stroke;
    if (!sameFill(a.fill, b.fill))
        stroke.fill = a.fill;
    if (a.width != b.width)
        stroke.width = a.width;
    if (a.dash != b.dash)
        stroke.dash = a.dash;
    if (a.cap != b.cap)
        stroke.cap = a.cap;
    if (a.join != b.join)
        stroke.join = a.join;
    if (a.headEnd != b.headEnd)
        stroke.headEnd = a.headEnd;
    if (a.tailEnd != b.tailEnd)
        stroke.tailEnd = a.tailEnd;
    if (a.alignment != b.alignment)
        stroke.alignment = a.alignment;
    diff.stroke = makeRef<StrokeProps>(std::move(stroke));
    if (!refEquals(source.shadow, now.shadow))
        diff.shadow = source.shadow;
    if (source.opacity != now.opacity)
        diff.opacity = source.opacity;
    // A field left unset says "no difference": when the result is laid over the object's own
    // appearance, the object's value shows through there.
    return makeRef<AppearanceProps>(std::move(diff));
}

// A geometry DrawingML can write: a catalogue preset keeps the adjust values
// whose names can be guide names, an unknown preset becomes a rectangle, and
// anything but a custom DrawingML geometry is computed at the given size.
Ref<ShapeGeometry> nativeGeometry(const Ref<ShapeGeometry>& geometry, int64_t width, int64_t height)
{
    if (!geometry)
        return geometry;
    if (geometry->is<PresetGeometry>()) {
        const auto* preset = &geometry->as<PresetGeometry>();
        // The adjust values are dropped together with the unknown name, as they would mean nothing
        // to a rectangle.
        if (!PresetShapes::isPreset(preset->name))
            return PresetGeometry::make(QStringLiteral("rect"));
        // A name such as "adj1" passes; "1adj" or "corner-x" does not, and its value is left out.
        static const QRegularExpression guideName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        PresetAdjusts kept;
        for (const auto& [name, value] : preset->adjusts)
            if (guideName.match(name).hasMatch())
                kept.emplace(name, value);
        // The same object is handed back when no adjust was dropped, so an untouched geometry is
        // not copied.
        return kept.size() == preset->adjusts.size() ? geometry : PresetGeometry::make(preset->name, std::move(kept));
    }
    if (geometry->is<OoxmlGeometry>())
        return geometry;
    // What is left is neither a catalogue preset nor DrawingML, so its paths are worked out for
    // this width and height. The caller has to pass the size the object really has, or the outline
    // is computed for another one.
    return OoxmlGeometry::make(CustomDefinition::fromGeometry(*geometry, width, height));
}

// Whether a kept table item can be written into a part written anew: element
// items always, attribute items (the table, cell and cell-property ones, and
// those of grid columns and rows in the grid snapshot) when their name can be.
bool carriedTableAttribute(const ExtraItem& item)
{
    static const QStringList attributeKeys{QStringLiteral("tblPr"), QStringLiteral("tc"), QStringLiteral("tcPr"),
                                           QStringLiteral("gridCol"), QStringLiteral("tr")};
    if (item.key == u"grade") {
        // The name of such an item packs four fields. In "x|y|tr|h" the third, tr, says which
        // element the attribute sits on and the fourth, h, is the attribute's name. Any other
        // shape of name, or another third field, is taken as an element item and carried.
        const QStringList parts = item.name.split(u'|');
        if (parts.size() != 4 || !attributeKeys.contains(parts[2]))
            return true;
        return PptxTableWriter::canCarryAttribute(nullptr, parts[3]);
    }
    return !attributeKeys.contains(item.key) || PptxTableWriter::canCarryAttribute(nullptr, item.name);
}

// One conversion of one presentation: construct, call run once, then takeLosses once. It holds the
// source and the bytes test by reference, so both must outlive it. The members at its end are the
// state the steps share, and the order of the steps in run is part of how it works.
class NativeNormalizer {
public:
    NativeNormalizer(const Presentation& source, const PptxNative::MediaBytesTest& hasBytes)
        : m_source(source), m_hasBytes(hasBytes), m_ids(RandomIdSource::seeded(kNativeIdSeed))
    {
    }

    Presentation run()
    {
        const auto root = m_source.find<DocumentRoot>(Presentation::rootId());
        // Without a document root there is nothing to reach masters or slides from, so the result
        // is an empty presentation with no losses.
        if (!root)
            return {};
        // Has to come before any object is walked, because recordObject asks m_used whether a
        // layout or master matters to a slide.
        collectUsed(*root);
        const auto notesStyle = notesTextStyle(*root);
        QStringList masterOrder;
        // An id enters the order only when its master exists and was written, so the new root does
        // not name a master that is absent from the output.
        for (const auto& masterId : root->masterIds())
            if (const auto master = m_source.find<Master>(masterId))
                if (writeMaster(*master, notesStyle))
                    masterOrder.append(masterId);
        // After the masters, because writeSlide refuses a slide whose layout is not yet in the
        // output.
        QStringList slideOrder;
        for (const auto& slideId : root->slideIds())
            if (const auto slide = m_source.find<Slide>(slideId))
                if (writeSlide(*slide))
                    slideOrder.append(slideId);
        // Needs the finished slides: it reads their children and frames from the output, including
        // the footer shapes added to them.
        layoutPlaceholders();
        writeRoot(*root, std::move(slideOrder), std::move(masterOrder));
        Presentation out = rebuild();
        // Masters first: what changes there shows through to layouts and slides.
        for (const auto kind : {EntityKind::master, EntityKind::layout, EntityKind::slide})
            if (keepLook(out, kind))
                out = rebuild();
        // Runs after the look passes. Before them, the scaled spacing would show as a difference
        // from the source and be set back.
        if (root->formatDefaults()->isOdf() && keepLineHeights(out))
            out = rebuild();
        return out;
    }

    // Moves the list out, so it is meant to be called once, after run.
    std::vector<CodecLoss> takeLosses() { return std::move(m_losses); }

private:
    // --- losses ---

    void record(QString kind, const std::optional<QString>& entityId, std::optional<QString> slideId = std::nullopt)
    {
        // The slide is filled in from the object's owner when the caller gives none. For an object
        // of a layout or master the loss keeps the entity id and has no slide id.
        if (!slideId && entityId) {
            const auto owner = m_source.ownerOf(*entityId);
            if (owner && owner->kind() == EntityKind::slide)
                slideId = owner->id();
        }
        CodecLoss loss{std::move(kind), std::move(slideId), entityId};
        // Each combination of kind, slide and entity is listed once. Two effects lost on one slide
        // give one "animation" entry, since those are recorded without an entity.
        if (std::find(m_losses.begin(), m_losses.end(), loss) == m_losses.end())
            m_losses.push_back(std::move(loss));
    }

    // Objects of layouts and masters no slide uses are written but nobody
    // sees them: their losses would only be noise.
    void recordObject(const SlideObject& object, QString kind)
    {
        const auto owner = m_source.ownerOf(object.id());
        if (owner && owner->kind() != EntityKind::slide && !m_used.contains(owner->id()))
            return;
        record(std::move(kind), object.id());
    }

    // --- ids ---

    QString newId(IdKind kind)
    {
        // Checked against the source as well as the output: a source entity not converted yet
        // could otherwise arrive later with an id already given away.
        return m_ids->next(kind, [this](const QString& id) { return m_source.contains(id) || m_out.contains(id); });
    }

    // Adds an entity or replaces the one with the same id. A replacement keeps its place in
    // m_order, which lets the later passes put changed objects without reordering the document.
    void put(EntityRef entity)
    {
        // Read before the entity is moved into the table.
        const QString id = entity->id();
        if (!m_out.contains(id))
            m_order.append(id);
        m_out.insert(id, std::move(entity));
    }

    bool mediaHasBytes(const QString& mediaId) const
    {
        const auto item = m_source.find<MediaItem>(mediaId);
        // Three conditions must hold: the item exists, a test was given, and the test accepts it.
        // Without a test function no media counts as having bytes, so pictures and clips are
        // dropped.
        return item && m_hasBytes && m_hasBytes(*item);
    }

    // --- text ---

    std::optional<LinkAction> link(const LinkAction& action) const
    {
        // Returns the link when it can stay: a web link with an address, a link to a slide the
        // source has, or a relative one. Any other action, preserved ones included, gives nothing;
        // callers record the loss of preserved actions themselves.
        if (const auto* url = action.find<UrlLink>())
            return url->url.isEmpty() ? std::nullopt : std::optional<LinkAction>(action);
        if (const auto* slide = action.find<SlideLink>())
            return m_source.find<Slide>(slide->slideId) ? std::optional<LinkAction>(action) : std::nullopt;
        if (action.is<RelativeSlideLink>())
            return action;
        return std::nullopt;
    }

    // The named style and its parents, nearest first; cycles and broken links
    // end the chain.
    std::vector<Ref<NamedStyle>> styleChain(const std::optional<QString>& styleId) const
    {
        std::vector<Ref<NamedStyle>> chain;
        QSet<QString> seen;
        std::optional<QString> id = styleId;
        // The seen set ends a cycle, and the size test ends a very long chain: the 65th style is
        // still added, then the loop stops.
        while (id && !seen.contains(*id) && chain.size() <= 64) {
            const auto style = m_source.find<NamedStyle>(*id);
            if (!style)
                break;
            seen.insert(*id);
            chain.push_back(style);
            id = style->parentId();
        }
        return chain;
    }

    // subject: the owning object's id, or "notes:" and the slide id.
    Ref<TextBody> textBody(const TextBody& body, const std::vector<Ref<NamedStyle>>& styles, const QString& subject)
    {
        // The body's own properties come first and each style fills what is still unset, nearest
        // style first, so a parent cannot override its child.
        Ref<BodyProps> bodyProps = body.props;
        for (const auto& style : styles)
            bodyProps = BodyProps::inherit(bodyProps, *style->body());

        const Ref<TextLevels>& ownLevels = body.listStyle;
        Ref<TextLevels> listStyle = ownLevels;
        auto gathered = TextLevelStyle::empty();
        for (const auto& style : styles) {
            if (style->paragraph()->isEmpty() && style->run()->isEmpty())
                continue;
            gathered = TextLevelStyle::inherit(gathered, TextLevelStyle{style->paragraph(), style->run()});
        }
        // Paragraph and run values of the object's styles go under the default level of the list
        // style, beneath what the list style says itself. When the styles say nothing, the
        // original levels are used without a copy.
        if (!gathered->paragraph->isEmpty() || !gathered->run->isEmpty()) {
            TextLevels levels = *ownLevels;
            levels.defaultLevel = TextLevelStyle::inherit(levels.defaultLevel, *gathered);
            listStyle = makeRef<TextLevels>(std::move(levels));
        }

        TextContent::ParagraphList paragraphs;
        for (const auto& paragraph : body.content->paragraphs) {
            // PPTX has nine levels, 0 to 8: a paragraph on level 12 is written on level 8.
            const int level = std::clamp(paragraph->props->level, 0, 8);
            Ref<ParagraphProps> paragraphProps = paragraph->props->props;
            Ref<RunProps> runDefaults = paragraph->props->runDefaults;
            const auto chain = styleChain(paragraph->props->styleId);
            // A paragraph with a named style of its own has the style written out. The list level
            // is laid in before the style, so the order of strength stays: the paragraph's own
            // values, the list level, then the style and its parents. Laying in the style alone
            // would put it above the list level once it has become direct values.
            if (!chain.empty()) {
                const auto& defaultLevel = ownLevels->defaultLevel;
                // std::cmp_less compares the signed level with the unsigned size correctly. With
                // three levels set, level 3 and beyond fall back to the default level.
                const auto levelStyle = std::cmp_less(level, ownLevels->levels.size())
                                            ? TextLevelStyle::inherit(ownLevels->levels[size_t(level)], *defaultLevel)
                                            : defaultLevel;
                paragraphProps = ParagraphProps::inherit(paragraphProps, *levelStyle->paragraph);
                runDefaults = RunProps::inherit(runDefaults, *levelStyle->run);
                for (const auto& style : chain) {
                    paragraphProps = ParagraphProps::inherit(paragraphProps, *style->paragraph());
                    runDefaults = RunProps::inherit(runDefaults, *style->run());
                }
            }
            Paragraph::RunList runs;
            for (const auto& run : paragraph->runs) {
                // The link itself is removed further down by the link test; this just records it.
                // The subject says whom to blame: mid(6) cuts off the six characters of "notes:"
                // and leaves the slide id.
                if (run->props->link && run->props->link->is<PreservedAction>()) {
                    if (subject.startsWith(u"notes:"))
                        record(QStringLiteral("action"), std::nullopt, subject.mid(6));
                    else
                        record(QStringLiteral("action"), subject);
                }
                QString text = run->text;
                // U+FFFC stands for the value of a field. In plain text and in footer runs it
                // would appear as a stray sign, so it is taken out there and left in the other
                // fields.
                if (!run->props->field || *run->props->field == FieldKind::footer)
                    text.remove(QChar(0xFFFC));
                // Also catches runs that held nothing but the placeholder character removed above.
                if (text.isEmpty())
                    continue;
                // The paragraph's run defaults are written into each run here, which is why
                // paragraphs with runs do not keep them below.
                auto props = PptxQuantize::runProps(RunProps::inherit(run->props, *runDefaults), true,
                                                    [this](const LinkAction& action) { return link(action); });
                // Neighbours that became equal after rounding are joined: "Hel" and "lo" with the
                // same properties become one run "Hello". The run count can therefore differ from
                // the source's, which keptParagraph allows for.
                if (!runs.empty() && refEquals(runs.back()->props, props))
                    runs.back() = TextRun::make(runs.back()->text + text, runs.back()->props);
                else
                    runs.push_back(TextRun::make(std::move(text), std::move(props)));
            }
            ParagraphAttrs attrs;
            attrs.level = level;
            attrs.props = PptxQuantize::paragraphProps(paragraphProps);
            // An empty paragraph has no run to carry the defaults, yet its font size sets the
            // height of the empty line, so they stay on the paragraph.
            attrs.runDefaults = runs.empty() ? PptxQuantize::runProps(runDefaults, false) : RunProps::empty();
            // Keys are given anew from 1 in paragraph order.
            attrs.key = int(paragraphs.size()) + 1;
            paragraphs.push_back(Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), std::move(runs)));
        }
        // A DrawingML text body must have at least one paragraph, so an empty body gets an empty
        // one.
        if (paragraphs.empty())
            paragraphs.push_back(Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1})));

        TextBody out;
        out.props = PptxQuantize::bodyProps(bodyProps);
        out.listStyle = PptxQuantize::levels(listStyle);
        out.content = TextContent::make(std::move(paragraphs));
        return makeRef<TextBody>(std::move(out));
    }

    // --- steps ---

    void collectUsed(const DocumentRoot& root)
    {
        for (const auto& slideId : root.slideIds()) {
            const auto slide = m_source.find<Slide>(slideId);
            if (!slide)
                continue;
            // The layout id goes in even if no such layout is found; the set is just asked about
            // owners, so an extra id changes nothing.
            m_used.insert(slide->layoutId());
            if (const auto layout = m_source.find<Layout>(slide->layoutId()))
                m_used.insert(layout->masterId());
        }
    }

    Ref<TextLevels> notesTextStyle(const DocumentRoot& root) const
    {
        // The first master with a notes style that is not empty decides, and writeMaster gives
        // that style to each master it writes.
        for (const auto& masterId : root.masterIds()) {
            const auto master = m_source.find<Master>(masterId);
            if (!master)
                continue;
            const auto found = master->textStyles().find(TextStyleRole::notes);
            if (found != master->textStyles().end() && found->second && !found->second->isEmpty())
                return PptxQuantize::levels(found->second);
        }
        return TextLevels::empty();
    }

    Ref<Fill> background(const Ref<Fill>& fill) const
    {
        return PptxQuantize::fill(fill, [this](const QString& id) { return mediaHasBytes(id); });
    }

    // Gives the right answer only after walk has gone over these children, since that is what
    // fills m_dropped. The order of the remaining children is kept.
    QStringList keptChildren(const QStringList& children) const
    {
        QStringList kept;
        for (const auto& id : children)
            if (!m_dropped.contains(id))
                kept.append(id);
        return kept;
    }

    // Converts the master with its theme and layouts. Returning false leaves them all out, and
    // writeSlide then finds no layout for the slides that use them and leaves those out too.
    bool writeMaster(const Master& master, const Ref<TextLevels>& notesStyle)
    {
        const auto theme = m_source.find<DeckTheme>(master.themeId());
        if (!theme)
            return false;
        // In PPTX a master has a theme part of its own. When two masters share a theme, the first
        // keeps its id and the second gets a copy under a new id.
        const QString themeId = m_out.contains(theme->id()) ? newId(IdKind::theme) : theme->id();
        const QString themeName = theme->name().isEmpty() ? QStringLiteral("Pellavo") : theme->name();
        auto fontSpec = [](const std::optional<ThemeFontSpec>& spec) -> std::optional<ThemeFontSpec> {
            if (!spec)
                return std::nullopt;
            return PptxQuantize::fontSpec(*spec);
        };
        put(makeRef<DeckTheme>(themeId, themeName, theme->colors(), fontSpec(theme->headingFont()),
                               fontSpec(theme->bodyFont()), std::nullopt, std::vector<Ref<Fill>>{}, 0));

        // Before the master is put, because keptChildren below needs to know which of its objects
        // were dropped. The same holds for each layout.
        walk(master.children());

        QStringList layoutOrder;
        for (const auto& layoutId : master.layoutIds()) {
            const auto layout = m_source.find<Layout>(layoutId);
            if (!layout)
                continue;
            layoutOrder.append(layoutId);
            walk(layout->children());
            put(makeRef<Layout>(layoutId, master.id(), layout->name(), nativeLayoutRole(layout->role()),
                                background(layout->background()), layout->colorMapOverride(),
                                layout->showMasterObjects(), keptChildren(layout->children())));
        }
        // A master whose layouts are all missing gets an empty blank one, so the list of layouts
        // is not empty.
        if (layoutOrder.isEmpty()) {
            const QString blankId = newId(IdKind::layout);
            put(makeRef<Layout>(blankId, master.id(), QString(), LayoutRole::blank));
            layoutOrder.append(blankId);
        }

        MasterTextStyles styles;
        for (const auto role : {TextStyleRole::title, TextStyleRole::body, TextStyleRole::other}) {
            const auto found = master.textStyles().find(role);
            // A role missing from the map and one mapped to null both count as empty levels, and
            // empty levels are left out of the new styles.
            const auto levels =
                PptxQuantize::levels(found != master.textStyles().end() && found->second ? found->second
                                                                                         : TextLevels::empty());
            if (levels && !levels->isEmpty())
                styles.emplace(role, levels);
        }
        if (notesStyle && !notesStyle->isEmpty())
            styles.emplace(TextStyleRole::notes, notesStyle);

        put(makeRef<Master>(master.id(), master.name().isEmpty() ? themeName : master.name(), themeId,
                            master.colorMap(), background(master.background()), keptChildren(master.children()),
                            std::move(layoutOrder), std::move(styles)));
        return true;
    }

    // Converts one slide, or returns false when its layout did not reach the output; the slide is
    // then missing from the slide order as well.
    bool writeSlide(const Slide& slide)
    {
        // contains is asked first, because operator[] on a non-const QHash would add an empty
        // entry for an unknown id.
        if (!m_out.contains(slide.layoutId()) || m_out[slide.layoutId()]->kind() != EntityKind::layout)
            return false;
        // Before slideTimeline, which drops the effects of objects that this walk could not keep.
        walk(slide.children());
        auto timeline = slideTimeline(slide);
        auto transition = slideTransition(slide);
        Ref<TextBody> notes = slide.notes();
        if (notes && notesAllEmpty(*notes))
            notes = nullptr;
        if (notes)
            notes = textBody(*notes, {}, QStringLiteral("notes:") + slide.id());
        QStringList children = keptChildren(slide.children());
        // Placed after the slide's own children. They are new ids already put into the output, so
        // keptChildren has no say over them.
        children.append(footerPlaceholders(slide));
        // The footer is handed over empty, as its parts now exist as placeholder shapes; keeping
        // both would state them twice.
        put(makeRef<Slide>(slide.id(), slide.layoutId(), slide.name(), slide.hidden(), background(slide.background()),
                           slide.colorMapOverride(), slide.showMasterObjects(), std::move(children), std::move(notes),
                           std::move(timeline), std::move(transition), SlideFooter{}));
        return true;
    }

    Ref<AnimationTimeline> slideTimeline(const Slide& slide)
    {
        const auto& timeline = slide.timeline();
        // A missing timeline becomes an empty one, so the new slide does not carry a null
        // timeline.
        if (!timeline || timeline->effects.empty())
            return timeline ? timeline : AnimationTimeline::empty();
        AnimationTimeline kept;
        for (const auto& effect : timeline->effects) {
            const auto& target = effect.target.objectId;
            // An effect on an object that was dropped or is not in the source has nothing to act
            // on and is left out. An effect whose reveal has no filter, further down, is kept and
            // just recorded.
            if (m_dropped.contains(target) || !m_source.find<SlideObject>(target)) {
                record(QStringLiteral("animation"), std::nullopt, slide.id());
                continue;
            }
            // A reveal PPTX has no filter for is written as a fade; any of
            // the effect's reveals, not only its first, may be one.
            for (const auto& behavior : effect.behaviors)
                if (behavior.kind == BehaviorKind::reveal
                    && !PptxTiming::revealFilter(behavior.reveal, behavior.revealDirection)) {
                    record(QStringLiteral("animation"), std::nullopt, slide.id());
                    // One such behavior is enough for the effect; the break leaves the behaviors,
                    // not the loop over effects.
                    break;
                }
            kept.effects.push_back(effect);
        }
        return makeRef<AnimationTimeline>(std::move(kept));
    }

    std::optional<DeckTransition> slideTransition(const Slide& slide)
    {
        const auto& transition = slide.transition();
        if (!transition)
            return std::nullopt;
        // A transition without extras and not of type "file" passes unchanged.
        if (transition->type != u"file" && transition->extras.isEmpty())
            return transition;
        record(QStringLiteral("transition"), std::nullopt, slide.id());
        DeckTransition rewritten = *transition;
        if (transition->type == u"file") {
            // The "file" type is replaced by a fade, and its direction goes too, since it belonged
            // to the old type. A transition that merely had extras keeps its type and direction.
            rewritten.type = QStringLiteral("fade");
            rewritten.direction = std::nullopt;
        }
        rewritten.extras = Extras();
        return rewritten;
    }

    // Slide footers become placeholder shapes, PPTX having no footer of the
    // slide itself; each copies its layout's (or master's) placeholder.
    QStringList footerPlaceholders(const Slide& slide)
    {
        const SlideFooter& footer = slide.footer();
        if (!footer.showDate && !footer.showFooter && !footer.showSlideNumber)
            return {};
        // Families the slide already has as a placeholder of its own are not added a second time.
        std::set<PlaceholderFamily> present;
        for (const auto& object : m_source.objectsOf(slide))
            if (object->base().placeholder)
                present.insert(object->base().placeholder->family());
        const auto layout = m_source.find<Layout>(slide.layoutId());
        const auto master = layout ? m_source.find<Master>(layout->masterId()) : nullptr;

        QStringList ids;
        struct Kind {
            bool shown;
            PlaceholderFamily family;
            PlaceholderRole role;
        };
        const Kind kinds[] = {{footer.showDate, PlaceholderFamily::date, PlaceholderRole::date},
                              {footer.showFooter, PlaceholderFamily::footer, PlaceholderRole::footer},
                              {footer.showSlideNumber, PlaceholderFamily::slideNumber, PlaceholderRole::slideNumber}};
        for (const auto& kind : kinds) {
            if (!kind.shown || present.count(kind.family) != 0)
                continue;
            bool fromLayout = true;
            // The layout's placeholder is preferred; the master's is used only when the layout has
            // none of that family that was kept. With neither, that part of the footer is not
            // written.
            auto templ = layout ? footerTemplate(*layout, kind.family) : nullptr;
            if (!templ && master) {
                templ = footerTemplate(*master, kind.family);
                fromLayout = false;
            }
            if (!templ)
                continue;

            // Text is given the look of the first run in the template, or plain properties when
            // the template has no run.
            Ref<RunProps> runProps = RunProps::empty();
            if (const auto text = templ->text())
                if (!text->content->paragraphs.empty() && !text->content->paragraphs.front()->runs.empty())
                    runProps = PptxQuantize::runProps(text->content->paragraphs.front()->runs.front()->props, true);
            // A field run holds a single U+FFFC in place of its value, the same form that textBody
            // lets through for such fields.
            const auto fieldRun = [&](FieldKind field) {
                RunProps props = *runProps;
                props.field = field;
                return TextRun::make(QString(QChar(0xFFFC)), makeRef<RunProps>(std::move(props)));
            };
            Paragraph::RunList runs;
            switch (kind.family) {
            case PlaceholderFamily::footer:
                // With an empty footer text the placeholder is still made, but without a run.
                if (!footer.footerText.isEmpty())
                    runs.push_back(TextRun::make(footer.footerText, runProps));
                break;
            case PlaceholderFamily::slideNumber:
                runs.push_back(fieldRun(FieldKind::slideNumber));
                break;
            // For dates there are three cases: no fixed date gives a field that shows the current
            // one, a fixed text is written as text, and a fixed but empty text leaves the
            // paragraph without runs.
            default:
                if (!footer.fixedDate)
                    runs.push_back(fieldRun(FieldKind::dateTime));
                else if (!footer.fixedDate->isEmpty())
                    runs.push_back(TextRun::make(*footer.fixedDate, runProps));
                break;
            }

            ObjectBase base;
            base.parentId = slide.id();
            // From a layout the frame stays unset and is inherited. A template on the master is
            // out of reach for PPTX readers, which look on the layout, so its resolved frame is
            // written out.
            if (!fromLayout)
                base.frame = resolver().resolveObject(templ->id())->frame;
            base.name = templ->base().name;
            // The index comes from the template, so that the link matches the placeholder it was
            // copied from.
            base.placeholder = PlaceholderLink{kind.role, templ->base().placeholder->index};
            auto paragraph = Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1}), std::move(runs));
            auto body = TextBody::empty()->copyWith({.content = TextContent::make({std::move(paragraph)})});
            const QString id = newId(IdKind::object);
            put(makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")),
                                     std::move(body)));
            ids.append(id);
        }
        return ids;
    }

    // A slide placeholder whose layout has none to match inherits, in this model, from
    // the master's; PPTX readers look only on the layout. Each layout is given, as
    // PPTX makers write them, the placeholders its slides point at: the master's, at
    // the master's place, its text inheriting the master's text styles.
    void layoutPlaceholders()
    {
        // Per layout, the slide placeholders that stand nowhere of their own.
        std::map<QString, std::vector<PlaceholderLink>> unplaced;
        for (const QString& id : m_order)
            if (const auto slide = entityCast<Slide>(m_out.value(id)))
                for (const QString& child : slide->children())
                    if (const auto object = entityCast<SlideObject>(m_out.value(child));
                        object && object->base().placeholder && !object->base().frame)
                        unplaced[slide->layoutId()].push_back(*object->base().placeholder);
        // Walks a copy of the order, because put below appends the new placeholders to m_order.
        for (const QString& id : QStringList(m_order)) {
            const auto slide = entityCast<Slide>(m_out.value(id));
            // Read from the output for each slide, so a layout that an earlier slide has just
            // extended is seen with its new placeholders and does not get them twice.
            const auto layout = slide ? entityCast<Layout>(m_out.value(slide->layoutId())) : nullptr;
            const auto master = layout ? m_source.find<Master>(layout->masterId()) : nullptr;
            if (!master)
                continue;
            QStringList children = layout->children();
            std::vector<PlaceholderLink> present;
            for (const QString& child : children)
                if (const auto object = entityCast<SlideObject>(m_out.value(child)); object && object->base().placeholder)
                    present.push_back(*object->base().placeholder);
            std::vector<Ref<SlideObject>> templates;
            std::vector<PlaceholderLink> templateLinks;
            // Master placeholders that did not reach the output are passed over. The two vectors
            // are filled together, so an index found in the links is also the index of its object.
            for (const auto& object : m_source.placeholderObjects(*master))
                if (m_out.contains(object->id())) {
                    templates.push_back(object);
                    templateLinks.push_back(*object->base().placeholder);
                }
            bool added = false;
            for (const QString& child : slide->children()) {
                const auto object = entityCast<SlideObject>(m_out.value(child));
                if (!object || !object->base().placeholder)
                    continue;
                const PlaceholderLink& link = *object->base().placeholder;
                // The layout already has a placeholder this one links to, so nothing is needed.
                if (link.matchIndex(present))
                    continue;
                // Without one on the master either, the placeholder stands where the
                // slide's stands, its text taking the master's styles of its type; but
                // not where a slide's placeholder of its kind stands nowhere, which would
                // then stand there.
                const auto at = link.matchRole(templateLinks);
                if (!at) {
                    const auto& loose = unplaced[layout->id()];
                    // Asks of each placeholder without a frame whether it would link to the new
                    // one, by offering it a list holding just this link.
                    const bool claimed = std::any_of(loose.begin(), loose.end(), [&](const PlaceholderLink& other) {
                        return other.matchIndex(std::span<const PlaceholderLink>(&link, 1)).has_value();
                    });
                    // The slide's placeholder can serve as the model only with a frame of its own,
                    // with no unplaced placeholder that would be drawn to it, and when it exists
                    // in the source. The footer shapes made in this run fail the last test: the
                    // resolver reads the source and does not know them.
                    if (!object->base().frame || claimed || !m_source.find<SlideObject>(object->id()))
                        continue;
                }
                const QString from = at ? templates[*at]->id() : object->id();
                ObjectBase base;
                base.parentId = layout->id();
                base.frame = resolver().resolveObject(from)->frame;
                base.name = at ? templates[*at]->base().name : object->base().name;
                // The slide's link is used even when the text and place come from the master,
                // since it is the slide's placeholder that has to find this one.
                base.placeholder = link;
                const QString placeholderId = newId(IdKind::object);
                put(makeRef<ShapeObject>(placeholderId, std::move(base), PresetGeometry::make(QStringLiteral("rect")),
                                         TextBody::empty()));
                children.append(placeholderId);
                // Added at once, so that a second placeholder of the slide with the same link
                // finds it.
                present.push_back(link);
                added = true;
            }
            // Replaces the layout under its own id; its place in the order is unchanged.
            if (added)
                put(layout->withChildren(std::move(children)));
        }
    }

    // The first object kept of the container linked to a placeholder of the family.
    Ref<SlideObject> footerTemplate(const Entity& container, PlaceholderFamily family) const
    {
        for (const auto& object : m_source.placeholderObjects(container))
            if (object->base().placeholder->family() == family && !m_dropped.contains(object->id()))
                return object;
        return nullptr;
    }

    // Resolves against the source, which does not change during a run, so one resolver made on
    // first use serves all steps. Values in the output need a resolver of their own, as the look
    // passes make.
    Resolver& resolver()
    {
        if (!m_resolver)
            m_resolver = std::make_unique<Resolver>(m_source);
        return *m_resolver;
    }

    // The document's default text style with what its format defaults set
    // beyond the PPTX ones laid under its default level, since the native
    // document has the PPTX defaults.
    static Ref<TextLevels> defaultTextStyle(const DocumentRoot& root)
    {
        const auto& levels = root.defaults().levels;
        const auto& source = *root.formatDefaults();
        const auto& pptx = *FormatDefaults::ooxml();
        // The delta holds just what the source format sets differently from the PPTX defaults. A
        // source with the PPTX defaults gives two empty deltas, and the levels are returned as
        // they are.
        const auto paragraph = PptxQuantize::paragraphDelta(source.paragraph, *pptx.paragraph);
        const auto run = PptxQuantize::runDelta(source.run, *pptx.run);
        if (paragraph->isEmpty() && run->isEmpty())
            return levels;
        TextLevels out = *levels;
        // The difference goes beneath the document's own default level, so it fills gaps and
        // overrides nothing set there.
        out.defaultLevel = TextLevelStyle::inherit(out.defaultLevel, TextLevelStyle{paragraph, run});
        return makeRef<TextLevels>(std::move(out));
    }

    void writeRoot(const DocumentRoot& root, QStringList slideOrder, QStringList masterOrder)
    {
        SlideSize size = root.slideSize();
        // PPTX allows a side of 1 to 56 inches, which is 914400 to 51206400 EMU. A height of
        // 500000 becomes 914400; the two sides are limited separately.
        size.width = std::clamp<int64_t>(size.width, 914400, 51206400);
        size.height = std::clamp<int64_t>(size.height, 914400, 51206400);
        DocumentMetadata metadata = root.metadata();
        metadata.created = metadata.created ? PptxDocProps::w3cdtf(*metadata.created) : std::nullopt;
        metadata.modified = metadata.modified ? PptxDocProps::w3cdtf(*metadata.modified) : std::nullopt;
        DocumentDefaults defaults;
        defaults.levels = PptxQuantize::levels(defaultTextStyle(root));
        std::vector<SlideGuide> guides;
        for (const auto& guide : root.guides()) {
            // An eighth of a point, then whole EMU.
            const double eighths = std::round(static_cast<double>(guide.position) / 1587.5);
            // For example, a guide at 1000000 is 629.92 eighths, rounded to 630, which gives
            // 1000125 EMU. The second rounding is needed because an odd number of eighths ends in
            // half an EMU.
            guides.push_back({guide.vertical, static_cast<int64_t>(std::round(eighths * 1587.5))});
        }
        // Format defaults are the PPTX ones from here on; what the source's defaults said beyond
        // them was laid into the default text style above. The first slide number is held within 0
        // to 9999.
        put(makeRef<DocumentRoot>(size, std::move(metadata), std::move(slideOrder), std::move(masterOrder),
                                  std::move(defaults), FormatDefaults::ooxml(), std::vector<FontDeclaration>{},
                                  std::clamp(root.firstSlideNumber(), 0, 9999), std::move(guides)));
    }

    // --- objects ---

    void walk(const QStringList& children)
    {
        // Goes depth first: the children of a container are converted before the container,
        // because a group or diagram asks keptChildren which of them remain.
        for (const auto& id : children) {
            const auto object = m_source.find<SlideObject>(id);
            if (!object) {
                // An id without an object is marked as dropped too, so keptChildren removes the
                // dead reference from its parent.
                m_dropped.insert(id);
                continue;
            }
            const auto* container = ObjectContainer::of(*object);
            if (container)
                walk(container->children());
            if (auto native = nativeObject(*object)) {
                put(std::move(native));
                continue;
            }
            m_dropped.insert(id);
            // The children were already put by the inner walk. Since their container cannot be
            // written they must be taken out again, or they would stay in the output without a
            // parent.
            if (container)
                dropBelow(*container);
        }
    }

    void dropBelow(const ObjectContainer& container)
    {
        for (const auto& id : container.children()) {
            m_dropped.insert(id);
            // m_out and m_order are changed together: rebuild looks up each id of the order in the
            // table and uses the result untested.
            if (m_out.remove(id))
                m_order.removeOne(id);
            if (const auto object = m_source.find<SlideObject>(id))
                if (const auto* inner = ObjectContainer::of(*object))
                    dropBelow(*inner);
        }
    }

    // The fields every object shares, as PPTX holds them.
    ObjectBase objectBase(const SlideObject& object, const std::vector<Ref<NamedStyle>>& styles, bool keepOpacity)
    {
        const ObjectBase& own = object.base();
        // Named styles are folded into the appearance here, as the new base has no style id. An
        // empty list of styles leaves the object's own values alone.
        Ref<AppearanceProps> appearance = own.appearance;
        for (const auto& style : styles)
            appearance = AppearanceProps::inherit(appearance, style->appearance());
        // Kept effects are not copied to the new base; each is recorded as a loss under its own
        // name.
        for (const auto& item : own.extras.itemsFor(QStringLiteral("effect")))
            recordObject(object, item.name);
        ObjectBase base;
        base.parentId = own.parentId;
        base.frame = own.frame;
        base.name = own.name;
        base.altText = own.altText;
        base.decorative = own.decorative;
        base.locked = own.locked;
        base.hidden = own.hidden;
        if (own.action) {
            if (own.action->is<PreservedAction>())
                recordObject(object, QStringLiteral("action"));
            // An action that link refuses becomes no action; just the preserved kind is recorded
            // as lost.
            base.action = link(*own.action);
        }
        // A placeholder inside a group cannot link in PPTX.
        if (!m_source.find<SlideObject>(own.parentId))
            base.placeholder = own.placeholder;
        if (own.matchKey)
            base.matchKey = PptxQuantize::guidFor(*own.matchKey);
        // Pictures and media ask for the opacity to be kept; the other kinds of object do not.
        base.appearance = PptxQuantize::appearance(appearance, mediaTest(), keepOpacity);
        if (!base.appearance)
            base.appearance = AppearanceProps::empty();
        return base;
    }

    PptxQuantize::MediaBytesTest mediaTest() const
    {
        return [this](const QString& id) { return mediaHasBytes(id); };
    }

    bool keptTarget(const QString& id) const { return !m_dropped.contains(id) && m_source.find<SlideObject>(id); }

    // The object as the writers take it, or null when PPTX cannot hold it.
    Ref<SlideObject> nativeObject(const SlideObject& sourceObject)
    {
        const auto settled = PptxNative::withResolvedStyle(m_source, sourceObject, &resolver());
        // settled owns the replacement, so it has to live as long as object, which may refer into
        // it. It has the id of the source object, so lookups by object.id() in the resolver still
        // find the original.
        const SlideObject& object = settled ? *settled : sourceObject;
        const auto styles = styleChain(object.base().styleId);
        // For groups, charts, diagrams and tables, which are written without an appearance of
        // their own. objectBase still runs, so their lost effects and actions are recorded.
        const auto plainBase = [&](bool keepOpacity) {
            ObjectBase base = objectBase(object, {}, keepOpacity);
            base.appearance = AppearanceProps::empty();
            return base;
        };
        switch (object.kind()) {
        case EntityKind::shapeObject: {
            const auto& shape = static_cast<const ShapeObject&>(object);
            if (shape.geometry() && shape.geometry()->is<OdfGeometry>())
                recordObject(object, QStringLiteral("shapeFormulas"));
            // The resolved frame is used because a placeholder may have no frame itself, and the
            // geometry has to be computed at its real size.
            const auto resolved = resolver().resolveObject(object.id());
            const EmuFrame frame = resolved ? resolved->frame : object.base().frameOrZero();
            Ref<ShapeGeometry> geometry = shape.geometry();
            if (geometry && geometry->is<PresetGeometry>()) {
                const auto* preset = &geometry->as<PresetGeometry>();
                // PPTX has no corner radius of its own: a rounded rectangle says it.
                const int64_t radius = resolved ? resolved->appearance.cornerRadius : 0;
                const int64_t shorter = std::min(frame.width(), frame.height());
                // The adjust value is the radius as a share of the shorter side, in 100000ths. A
                // radius of 50800 on a shape of 914400 by 304800 gives 50800 / 304800 = 0.16667,
                // so adj is 16667. The cap of 50000 is half the shorter side, a full round end. A
                // side of zero is left out to avoid the division.
                if (preset->name == u"rect" && radius > 0 && shorter > 0) {
                    const auto adj = std::clamp<int64_t>(
                        std::llround(double(radius) / double(shorter) * 100000.0), 0, 50000);
                    geometry = PresetGeometry::make(QStringLiteral("roundRect"), {{QStringLiteral("adj"), adj}});
                }
            }
            geometry = nativeGeometry(geometry, frame.width(), frame.height());
            ObjectBase base = objectBase(object, styles, false);
            Ref<TextBody> text = shape.text() ? textBody(*shape.text(), styles, object.id()) : nullptr;
            return makeRef<ShapeObject>(object.id(), std::move(base), std::move(geometry), std::move(text));
        }
        case EntityKind::imageObject: {
            const auto& image = static_cast<const ImageObject&>(object);
            // A picture without bytes has nothing to show and is dropped with a loss. If just the
            // vector version lacks its bytes, the picture stays and the vector reference goes.
            if (!mediaHasBytes(image.mediaId())) {
                recordObject(object, QStringLiteral("imageWithoutBytes"));
                return nullptr;
            }
            std::optional<QString> vector = image.svgMediaId();
            if (vector && !mediaHasBytes(*vector))
                vector = std::nullopt;
            Ref<ShapeGeometry> mask;
            if (image.geometry()) {
                const auto resolved = resolver().resolveObject(object.id());
                const EmuFrame frame = resolved ? resolved->frame : object.base().frameOrZero();
                mask = nativeGeometry(image.geometry(), frame.width(), frame.height());
                // A plain rectangle masks nothing, so it is written as no mask. nativeGeometry
                // also gives a rectangle for an unknown preset, which ends here as well.
                if (mask->is<PresetGeometry>() && mask->as<PresetGeometry>().name == u"rect"
                    && mask->as<PresetGeometry>().adjusts.empty())
                    mask = nullptr;
            }
            return makeRef<ImageObject>(object.id(), objectBase(object, styles, true), image.mediaId(),
                                        PptxQuantize::crop(image.crop()), std::move(mask),
                                        PptxQuantize::signedFraction(image.brightness()),
                                        PptxQuantize::signedFraction(image.contrast()), image.grayscale(), vector);
        }
        case EntityKind::groupObject: {
            const auto& group = static_cast<const GroupObject&>(object);
            return makeRef<GroupObject>(object.id(), plainBase(false), keptChildren(group.children()),
                                        group.childExtent());
        }
        case EntityKind::connectorObject: {
            const auto& connector = static_cast<const ConnectorObject&>(object);
            std::vector<int64_t> adjusts;
            // A straight connector has no adjust values; the others keep up to the first three, so
            // a list of five is cut and a list of two stays whole.
            if (connector.connectorKind() != ConnectorKind::straight)
                adjusts.assign(connector.adjusts().begin(),
                               connector.adjusts().begin() + std::min<ptrdiff_t>(3, ptrdiff_t(connector.adjusts().size())));
            ObjectBase base = objectBase(object, styles, false);
            base.placeholder = std::nullopt;
            // The frame is always written for a connector, as zero when it has none, because
            // without its placeholder link there is nothing to inherit one from.
            base.frame = base.frameOrZero();
            const auto end = [this](const std::optional<ConnectorEnd>& e) {
                // An end tied to an object that was dropped or does not exist becomes a free end.
                return e && keptTarget(e->objectId) ? e : std::nullopt;
            };
            return makeRef<ConnectorObject>(object.id(), std::move(base), connector.connectorKind(),
                                            std::move(adjusts), end(connector.start()), end(connector.end()));
        }
        case EntityKind::chartObject: {
            const auto& chart = static_cast<const ChartObject&>(object);
            // The appearance is not written for a chart, so one that sets anything is recorded as
            // lost.
            if (!object.base().appearance->isEmpty())
                recordObject(object, QStringLiteral("chartAppearance"));
            ObjectBase base = plainBase(false);
            // A chart that takes its place from a layout gets that place written out.
            if (!base.frame)
                base.frame = resolver().resolveObject(object.id())->frame;
            return makeRef<ChartObject>(object.id(), std::move(base), chart.model());
        }
        case EntityKind::mediaObject: {
            const auto& media = static_cast<const MediaObject&>(object);
            if (!mediaHasBytes(media.mediaId())) {
                recordObject(object, QStringLiteral("media"));
                return nullptr;
            }
            ObjectBase base = objectBase(object, styles, true);
            // The new base carries no extras, so kept media options are recorded as lost while the
            // clip itself stays.
            if (!object.base().extras.itemsFor(QStringLiteral("pptxMedia")).empty())
                recordObject(object, QStringLiteral("mediaOptions"));
            std::optional<QString> poster = media.posterId();
            // A poster without bytes is left out on its own; the clip is still written.
            if (poster && !mediaHasBytes(*poster))
                poster = std::nullopt;
            return makeRef<MediaObject>(object.id(), std::move(base), media.mediaId(), poster, media.start(),
                                        media.loop(), nativeVolume(media.volume()));
        }
        case EntityKind::diagramObject: {
            const auto& diagram = static_cast<const DiagramObject&>(object);
            const auto kept = keptChildren(diagram.children());
            // A diagram of another kind keeps its shapes and its inner extent and loses just the
            // annotation that made it a diagram.
            if (!nativeDiagramKind(diagram.diagramKind())) {
                recordObject(object, QStringLiteral("smartArtAsGroup"));
                return makeRef<GroupObject>(object.id(), plainBase(false), kept, diagram.childExtent());
            }
            const auto rebuilt = diagram.withBase(plainBase(false));
            return kept == diagram.children() ? Ref<SlideObject>(rebuilt)
                                              : Ref<SlideObject>(rebuilt->withChildren(kept));
        }
        case EntityKind::preservedObject: {
            const auto& preserved = static_cast<const PreservedObject&>(object);
            // Recorded in either case, since a fallback picture is not the object itself.
            recordObject(object, preserved.preservedKind());
            if (!preserved.fallback() || !mediaHasBytes(*preserved.fallback()))
                return nullptr;
            // Built by hand and not through objectBase: the fallback picture gets the frame, name,
            // alternative text and flags, but no appearance, action or placeholder link.
            const ObjectBase& own = object.base();
            ObjectBase base;
            base.parentId = own.parentId;
            base.frame = own.frameOrZero();
            base.name = own.name;
            base.altText = own.altText;
            base.decorative = own.decorative;
            base.locked = own.locked;
            base.hidden = own.hidden;
            return makeRef<ImageObject>(object.id(), std::move(base), *preserved.fallback());
        }
        case EntityKind::tableObject:
            return nativeTable(static_cast<const TableObject&>(object), plainBase(false));
        default:
            // An unknown kind of object gives null, and walk then drops it together with whatever
            // it contains.
            return nullptr;
        }
    }

    Ref<SlideObject> nativeTable(const TableObject& table, ObjectBase base)
    {
        EmuFrame frame = base.frame.value_or(EmuFrame::zero);
        // The frame is the table's own, then the resolved one, and zero when neither exists.
        if (!base.frame)
            if (const auto resolved = resolver().resolveObject(table.id()))
                frame = resolved->frame;
        // The grid is fitted to the frame first, so the sizes used from here on are those the
        // table is shown with.
        auto model = table.model()->fittedTo(frame.width(), frame.height())->normalized();

        const auto foreign = [](const Extras& extras) {
            return !extras.isEmpty() && extras.format() != SourceFormat::pptx;
        };
        for (const auto& row : model->rows)
            for (const auto& cell : row)
                if (foreign(cell->extras) && !cell->extras.itemsFor(QStringLiteral("element")).empty()) {
                    recordObject(table, QStringLiteral("table"));
                    // Leaves just the current row, but record holds equal losses once, so the
                    // table is still listed a single time.
                    break;
                }

        // Kept attributes hold their qualified name only; one whose prefix a
        // part written anew does not bind, or that is no name at all, cannot
        // be written and is dropped with a loss.
        bool droppedAttributes = false;
        const auto carried = [&](const Extras& extras) {
            // Items of other formats pass through untested; the callers replace those with empty
            // extras before they get here.
            if (extras.format() != SourceFormat::pptx)
                return extras;
            std::vector<ExtraItem> kept;
            for (const ExtraItem& item : extras.items()) {
                if (carriedTableAttribute(item))
                    kept.push_back(item);
                else
                    droppedAttributes = true;
            }
            return kept.size() == extras.items().size() ? extras : Extras(SourceFormat::pptx, std::move(kept));
        };

        // No style at all, or the one style id that stands in the model while the table itself
        // names no style. Such a table has nothing to bake.
        const bool unstyled = !model->style
                              || (model->style->id == u"pptx:sem-estilo" && (!model->styleId || model->styleId->isEmpty()));
        // Writes the style's effect into the cells when the form says PPTX could not express it
        // otherwise. It comes before the loop below, so the baked fills and borders are rounded
        // with the rest.
        if (!unstyled && PptxTableForm::needsBaking(*model, SourceFormat::pptx, false))
            model = PptxTableForm::bakeStyle(model);

        std::vector<TableModel::Row> rows;
        for (const auto& row : model->rows) {
            TableModel::Row cells;
            for (const auto& cell : row) {
                TableCellData data = *cell;
                // The table's id is the subject, so a link lost in a cell is recorded against the
                // table; cells are not entities of their own.
                auto body = textBody(*cell->body, {}, table.id());
                // Just the anchor and the four insets are carried to the cell; other body
                // properties are left out.
                BodyProps cellProps;
                cellProps.anchor = body->props->anchor;
                cellProps.insetLeft = body->props->insetLeft;
                cellProps.insetTop = body->props->insetTop;
                cellProps.insetRight = body->props->insetRight;
                cellProps.insetBottom = body->props->insetBottom;
                data.body = body->copyWith({.props = makeRef<BodyProps>(std::move(cellProps))});
                if (cell->fill)
                    data.fill = PptxQuantize::fill(cell->fill, mediaTest());
                data.borderTop = PptxQuantize::stroke(cell->borderTop, mediaTest());
                data.borderLeft = PptxQuantize::stroke(cell->borderLeft, mediaTest());
                data.borderRight = PptxQuantize::stroke(cell->borderRight, mediaTest());
                data.borderBottom = PptxQuantize::stroke(cell->borderBottom, mediaTest());
                // The extras of another format are removed whole; those of PPTX are filtered item
                // by item.
                data.extras = foreign(cell->extras) ? Extras() : carried(cell->extras);
                data.resolved = {};
                cells.push_back(makeRef<TableCellData>(std::move(data)));
            }
            rows.push_back(std::move(cells));
        }
        TableModel prepared = *model;
        prepared.rows = std::move(rows);
        prepared.extras = foreign(prepared.extras) ? Extras() : carried(prepared.extras);
        // Tested after all cells and the table's own extras have been filtered, as any of them may
        // have set the flag.
        if (droppedAttributes)
            recordObject(table, QStringLiteral("table"));
        auto ready = pptxPrepareTable(makeRef<TableModel>(std::move(prepared)));

        // Position, rotation and flips come from the frame, but the size is the sum of the
        // prepared columns and rows, so that frame and grid agree.
        base.frame = EmuFrame(frame.x(), frame.y(), ready->totalWidth(), ready->totalHeight(), frame.rotation(),
                              frame.flipH(), frame.flipV());
        return makeRef<TableObject>(table.id(), std::move(base), std::move(ready));
    }

    // Rounds to the 100000 steps the file can hold, with NaN as full volume: 0.333333 becomes
    // 0.33333. The test for zero also turns a negative zero into a plain one.
    static double nativeVolume(double volume)
    {
        if (std::isnan(volume))
            return 1.0;
        volume = std::clamp(volume, 0.0, 1.0);
        return volume == 0.0 ? 0.0 : std::round(volume * 100000.0) / 100000.0;
    }

    // --- look ---

    // Writes into each object owned by a container of the kind whatever it
    // inherited in the source and no longer inherits in the native document.
    bool keepLook(const Presentation& native, EntityKind ownerKind)
    {
        // Made for the document passed in, which is not changed here: put writes to m_out, so the
        // changes show after the next rebuild.
        Resolver nativeResolver(native);
        bool changed = false;
        for (const auto& entity : native.whereType(EntityFilter::slideObject())) {
            const auto object = std::static_pointer_cast<const SlideObject>(entity);
            const auto owner = native.ownerOf(object->id());
            // One kind of owner per call, so that the passes for masters, layouts and slides can
            // build on each other.
            if (!owner || owner->kind() != ownerKind)
                continue;
            const auto kind = object->kind();
            // These were written with an empty appearance on purpose; comparing them would write
            // it back.
            if (kind == EntityKind::groupObject || kind == EntityKind::diagramObject || kind == EntityKind::tableObject)
                continue;
            const auto sourceObject = m_source.find<SlideObject>(object->id());
            // Objects added during this run, such as footers and layout placeholders, have no
            // source to compare with. A preserved object has become a picture, whose look is not
            // that of its source.
            if (!sourceObject || sourceObject->kind() == EntityKind::preservedObject)
                continue;
            const auto was = resolver().resolveObject(object->id());
            const auto now = nativeResolver.resolveObject(object->id());
            if (!was || !now)
                continue;
            Ref<SlideObject> result = object;

            const bool picture = kind == EntityKind::imageObject;
            // Both sides go through the same rounding, so a value that differs just by what PPTX
            // can hold is not written.
            const auto wasLook = PptxQuantize::resolvedAppearance(was->appearance, picture, mediaTest());
            const auto nowLook = PptxQuantize::resolvedAppearance(now->appearance, picture, mediaTest());
            // The difference is laid over the object's own appearance, so the source's values win
            // where the two looks differ and the rest stays untouched.
            if (!(*wasLook == *nowLook))
                result = result->withAppearance(
                    AppearanceProps::inherit(lookDifference(*wasLook, *nowLook), result->base().appearance));

            if (kind == EntityKind::shapeObject && result->text() && was->body && now->body)
                if (const auto text = keptText(*result->text(), *sourceObject, *was->body, *now->body))
                    result = std::static_pointer_cast<const ShapeObject>(result)->withText(text);

            // Compared by value, since the steps above may build a new object with the same
            // content. Returning false spares run a rebuild.
            if (!(*result == *object)) {
                put(result);
                changed = true;
            }
        }
        return changed;
    }

    // A deck of ODP's own sets each line as tall as its face says; a PPTX reader sets
    // it at 1.2 times the font size. Each shape's proportional line spacing is scaled
    // by that ratio for the face the paragraph's largest text is drawn with.
    bool keepLineHeights(const Presentation& native)
    {
        Resolver nativeResolver(native);
        bool changed = false;
        for (const auto& entity : native.whereType(EntityFilter::slideObject())) {
            if (entity->kind() == EntityKind::shapeObject) {
                const auto shape = std::static_pointer_cast<const ShapeObject>(entity);
                if (!shape->text())
                    continue;
                const auto resolved = nativeResolver.resolveObject(shape->id());
                if (!resolved || !resolved->body)
                    continue;
                if (const auto text =
                        scaledLineSpacing(*shape->text(), *resolved->body, themeBodyFamily(native, shape->id()))) {
                    put(shape->withText(text));
                    changed = true;
                }
            } else if (entity->kind() == EntityKind::tableObject) {
                const auto table = std::static_pointer_cast<const TableObject>(entity);
                const auto resolved = nativeResolver.resolveObject(table->id());
                const auto settled = resolved ? resolved->table() : nullptr;
                if (!settled)
                    continue;
                const std::optional<QString> themeFamily = themeBodyFamily(native, table->id());
                // The rows are a copy holding references to the cells. A changed cell is replaced
                // by a new one in this copy, so the table in the native document stays as it is.
                std::vector<TableModel::Row> rows = table->model()->rows;
                bool cellsChanged = false;
                for (const ResolvedTableCellAt& at : settled->cells()) {
                    // The cast turns a negative index into a very large one, so this single test
                    // per axis skips positions on either side of the grid.
                    if (size_t(at.row) >= rows.size() || size_t(at.column) >= rows[size_t(at.row)].size())
                        continue;
                    Ref<TableCellData>& cell = rows[size_t(at.row)][size_t(at.column)];
                    if (const auto text = scaledLineSpacing(*cell->body, *at->body, themeFamily)) {
                        TableCellData copy = *cell;
                        copy.body = text;
                        cell = makeRef<TableCellData>(std::move(copy));
                        cellsChanged = true;
                    }
                }
                if (cellsChanged) {
                    put(table->withModel(table->model()->copyWith({.rows = std::move(rows)})));
                    changed = true;
                }
            }
        }
        return changed;
    }

    static Ref<TextBody> scaledLineSpacing(const TextBody& text, const ResolvedBody& resolved,
                                           const std::optional<QString>& themeFamily)
    {
        const TextContent::ParagraphList& own = text.content->paragraphs;
        // Paragraphs are paired by index with their resolved values, which makes sense only when
        // there are equally many.
        if (own.size() != resolved.paragraphs.size())
            return nullptr;
        TextContent::ParagraphList paragraphs = own;
        bool changed = false;
        // Set by the first paragraph alone. Sizes are in hundredths of a point, 127 EMU each: with
        // a size of 2000 and a descent of 500, (500 - 0.2 * 2000) * 127 gives 12700 EMU, one
        // point.
        std::optional<int64_t> raise; // EMU the text goes up to sit where its face puts it
        for (size_t i = 0; i < own.size(); ++i) {
            const ResolvedParagraph& settled = *resolved.paragraphs[i];
            const TextSpacing spacing = settled.props->lineSpacing;
            // A fixed line spacing does not depend on the face and stays as it is. The same goes
            // for a paragraph whose face lines are not known.
            if (!spacing.percent)
                continue;
            const std::optional<ParagraphFaceLines> lines = paragraphFaceLines(settled, themeFamily);
            if (!lines)
                continue;
            // Percentages are in thousandths, so 100000 is single spacing. A ratio of 0.95 turns
            // 100000 into 95000, and 150000 into 142500.
            const int percent = int(std::lround(*spacing.percent * lines->overFontSizeLines()));
            // A PPTX reader adds a line's extra height above its text, where the face
            // puts its own ascent: every line's text sits lower by the descent past 0.2 em.
            // Lines closer than the face's own (set by the font size in the file) sit as
            // a PPTX reader sets them.
            if (i == 0 && *spacing.percent >= 100000)
                raise = std::lround((lines->descent - 0.2 * lines->size) * 127.0);
            if (percent == *spacing.percent)
                continue;
            ParagraphProps props = *own[i]->props->props;
            props.lineSpacing = TextSpacing::ofPercent(percent);
            ParagraphAttrs attrs = *own[i]->props;
            attrs.props = makeRef<ParagraphProps>(std::move(props));
            paragraphs[i] = Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), own[i]->runs);
            changed = true;
        }
        // The insets move just together with a scaled spacing; when no paragraph changed, null
        // tells the caller to keep the text as it is.
        if (!changed)
            return nullptr;
        TextBody out = text;
        out.content = TextContent::make(std::move(paragraphs));
        // Top and bottom move by the same amount in opposite directions, so the height left for
        // the text does not change. A raise of 12700 takes insets of 45720 to 33020 at the top and
        // 58420 at the bottom. The resolved insets are the base, as the text's own may be unset.
        if (raise && *raise != 0) {
            BodyProps body = *text.props;
            body.insetTop = resolved.props.insetTop - *raise;
            body.insetBottom = resolved.props.insetBottom + *raise;
            out.props = makeRef<BodyProps>(std::move(body));
        }
        return makeRef<TextBody>(std::move(out));
    }

    // The text with the source's resolved values written where the new ones
    // differ; null when nothing differs.
    Ref<TextBody> keptText(const TextBody& text, const SlideObject& source, const ResolvedBody& was,
                           const ResolvedBody& now) const
    {
        BodyProps wasBody = directBodyProps(was.props);
        // The source's autofit is brought to the form PPTX holds before the comparison; otherwise
        // the conversion itself would count as a lost value.
        wasBody.autofit = PptxQuantize::bodyProps(makeRef<BodyProps>(wasBody))->autofit;
        const BodyProps nowBody = directBodyProps(now.props);
        Ref<BodyProps> bodyProps = text.props;
        BodyProps bodyDiff;
        bool bodyDiffers = false;
        // Copies the source's value into the difference when it is not the new one, and notes that
        // something was copied. Fields not taken stay unset and so let the text's own value
        // through.
        const auto take = [&bodyDiffers](auto& out, const auto& a, const auto& b) {
            if (a != b) {
                out = a;
                bodyDiffers = true;
            }
        };
        take(bodyDiff.anchor, wasBody.anchor, nowBody.anchor);
        take(bodyDiff.insetLeft, wasBody.insetLeft, nowBody.insetLeft);
        take(bodyDiff.insetTop, wasBody.insetTop, nowBody.insetTop);
        take(bodyDiff.insetRight, wasBody.insetRight, nowBody.insetRight);
        take(bodyDiff.insetBottom, wasBody.insetBottom, nowBody.insetBottom);
        take(bodyDiff.wrap, wasBody.wrap, nowBody.wrap);
        take(bodyDiff.autofit, wasBody.autofit, nowBody.autofit);
        take(bodyDiff.columns, wasBody.columns, nowBody.columns);
        take(bodyDiff.columnSpacing, wasBody.columnSpacing, nowBody.columnSpacing);
        take(bodyDiff.vertical, wasBody.vertical, nowBody.vertical);
        if (bodyDiffers)
            bodyProps = BodyProps::inherit(makeRef<BodyProps>(bodyDiff), *text.props);

        const auto& own = text.content->paragraphs;
        const auto sourceText = source.text();
        TextContent::ParagraphList paragraphs = own;
        // The source text, both resolved bodies and the new text must have the same number of
        // paragraphs, since they are read side by side by index. If not, just the body properties
        // are corrected.
        if (was.paragraphs.size() == now.paragraphs.size() && own.size() == was.paragraphs.size() && sourceText
            && sourceText->content->paragraphs.size() == own.size()) {
            for (size_t i = 0; i < own.size(); ++i)
                paragraphs[i] = keptParagraph(*own[i], *sourceText->content->paragraphs[i], *was.paragraphs[i],
                                              *now.paragraphs[i]);
        }
        TextBody out;
        out.props = bodyProps;
        out.listStyle = text.listStyle;
        out.content = TextContent::make(std::move(paragraphs));
        if (out == text)
            return nullptr;
        return makeRef<TextBody>(std::move(out));
    }

    // Compares one paragraph as resolved in the source with the same one as resolved now, and
    // writes the differences into its properties, its runs or, when it is empty, its run defaults.
    static Ref<Paragraph> keptParagraph(const Paragraph& paragraph, const Paragraph& source,
                                        const ResolvedParagraph& was, const ResolvedParagraph& now)
    {
        Ref<ParagraphProps> props = paragraph.props->props;
        const auto wasProps = PptxQuantize::paragraphProps(directParagraphProps(*was.props));
        const auto nowProps = PptxQuantize::paragraphProps(directParagraphProps(*now.props));
        if (!(*wasProps == *nowProps)) {
            ParagraphProps diff = *PptxQuantize::paragraphDelta(wasProps, *nowProps);
            // When the source resolved no bullet colour or font of its own, the delta must not set
            // one; the bullet then goes on following the text.
            if (!was.props->bulletColor)
                diff.bulletColor = nullptr;
            if (!was.props->bulletFont)
                diff.bulletFont = std::nullopt;
            props = ParagraphProps::inherit(makeRef<ParagraphProps>(std::move(diff)), *props);
        }

        const auto overlay = [](const Ref<RunProps>& ownProps, const Ref<RunProps>& diff) {
            // The difference wins; the run's own link, field and extras stay.
            RunProps merged = *RunProps::inherit(diff, *ownProps);
            merged.link = ownProps->link;
            merged.field = ownProps->field;
            merged.extras = ownProps->extras;
            return makeRef<RunProps>(std::move(merged));
        };

        Paragraph::RunList runs = paragraph.runs;
        Ref<RunProps> runDefaults = paragraph.props->runDefaults;
        if (!paragraph.runs.empty()) {
            // textBody may have joined or dropped runs. Then the counts differ, the runs can no
            // longer be paired, and they are left without corrections.
            if (was.runs.size() == now.runs.size() && paragraph.runs.size() == was.runs.size()) {
                for (size_t j = 0; j < runs.size(); ++j) {
                    const auto& run = *paragraph.runs[j];
                    RunProps wasRun = *PptxQuantize::runProps(lookRunOf(*was.runs[j]->props, *run.props), true);
                    RunProps nowRun = *PptxQuantize::runProps(lookRunOf(*now.runs[j]->props, *run.props), true);
                    // Needed because a source with another number of runs cannot be read at j;
                    // such a source counts as not setting the colour.
                    const bool sourceSetsColor = source.runs.size() == runs.size() && source.runs[j]->props->color;
                    // A linked run takes its underline and colour from being a link. Clearing both
                    // on the two sides keeps that look from being written as direct values. When
                    // the source run sets a colour itself, the values are compared like any
                    // others.
                    if (run.props->link && !sourceSetsColor) {
                        wasRun.underline = nowRun.underline = std::nullopt;
                        wasRun.color = nowRun.color = nullptr;
                    }
                    const auto diff = PptxQuantize::runDelta(makeRef<RunProps>(wasRun), nowRun);
                    if (!diff->isEmpty())
                        runs[j] = TextRun::make(run.text, overlay(run.props, diff));
                }
            }
        } else if (was.endProps && now.endProps) {
            // An empty paragraph shows its end properties, which decide the height of its line.
            // They are compared in place of runs, and the difference goes into the run defaults.
            const auto wasEnd = PptxQuantize::runProps(lookRunOf(*was.endProps, *runDefaults), true);
            const auto nowEnd = PptxQuantize::runProps(lookRunOf(*now.endProps, *runDefaults), true);
            const auto diff = PptxQuantize::runDelta(wasEnd, *nowEnd);
            if (!diff->isEmpty())
                runDefaults = overlay(runDefaults, diff);
        }

        // Starts from a copy so that level and key stay; just the paragraph properties and run
        // defaults are replaced.
        ParagraphAttrs attrs = *paragraph.props;
        attrs.props = props;
        attrs.runDefaults = runDefaults;
        return Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), std::move(runs));
    }

    // --- rebuild ---

    Presentation rebuild() const
    {
        // Makes a document of the output in m_order. Media items are not part of that table: they
        // are gathered from the references of the entities, each once and in the order of first
        // mention, so media that nothing refers to any more is left behind. A reference without an
        // item in the source adds nothing.
        std::vector<EntityRef> entities;
        entities.reserve(m_order.size());
        QStringList mediaOrder;
        QSet<QString> seenMedia;
        for (const auto& id : m_order) {
            const auto& entity = m_out[id];
            entities.push_back(entity);
            entity->forEachRef([&](const QString& ref, RefKind kind) {
                if (kind == RefKind::media && !seenMedia.contains(ref)) {
                    seenMedia.insert(ref);
                    mediaOrder.append(ref);
                }
            });
        }
        for (const auto& mediaId : mediaOrder)
            if (const auto item = m_source.find<MediaItem>(mediaId))
                entities.push_back(item);
        return Presentation::fromEntities(entities);
    }

    // Held by reference, as is the test below; the normalizer must not outlive either.
    const Presentation& m_source;
    const PptxNative::MediaBytesTest& m_hasBytes;
    std::unique_ptr<RandomIdSource> m_ids;
    std::vector<CodecLoss> m_losses;
    // The converted entities by id. Its keys and the ids of m_order are the same set, kept so by
    // put and dropBelow.
    QHash<QString, EntityRef> m_out;
    QStringList m_order;
    // Ids of objects that cannot be written, of everything below such a container, and of child
    // ids without an object. Consulted for child lists, connector ends, animations and footer
    // templates.
    QSet<QString> m_dropped;
    // Layouts used by slides and the masters of those layouts; losses elsewhere are not reported.
    QSet<QString> m_used;
    std::unique_ptr<Resolver> m_resolver;
};

} // namespace

// For a shape that is a placeholder and lies inside another object, where PPTX allows no
// placeholder link: returns a copy with what it inherited written out and without the link. Null
// means that the object needs no such copy or could not be resolved, and the caller goes on with
// the original.
Ref<ShapeObject> PptxNative::withResolvedStyle(const Presentation& presentation, const SlideObject& object,
                                              Resolver* resolver)
{
    if (object.kind() != EntityKind::shapeObject || !object.base().placeholder
        || !presentation.find<SlideObject>(object.base().parentId))
        return nullptr;
    // A resolver is built just when the caller has none. The optional keeps it alive until the end
    // of the function, past the uses of the pointer.
    std::optional<Resolver> own;
    if (!resolver)
        resolver = &own.emplace(presentation);
    const auto resolved = resolver->resolveObject(object.id());
    if (!resolved)
        return nullptr;
    const auto& shape = static_cast<const ShapeObject&>(object);

    const ResolvedAppearance& look = resolved->appearance;
    StrokeProps stroke;
    stroke.fill = look.lineFill;
    stroke.width = look.lineWidth;
    stroke.dash = look.dash;
    stroke.cap = look.cap;
    stroke.join = look.join;
    stroke.headEnd = look.headEnd;
    stroke.tailEnd = look.tailEnd;
    AppearanceProps appearance;
    appearance.fill = look.fill;
    appearance.stroke = makeRef<StrokeProps>(std::move(stroke));
    appearance.shadow = look.shadow;

    const ObjectBase& own0 = object.base();
    // Neither the placeholder link nor the style id is copied. Their effect is already in the
    // resolved values, so the style chain of the copy is empty and nothing is applied twice.
    ObjectBase base;
    base.parentId = own0.parentId;
    base.frame = resolved->frame;
    base.name = own0.name;
    base.altText = own0.altText;
    base.decorative = own0.decorative;
    base.locked = own0.locked;
    base.hidden = own0.hidden;
    base.action = own0.action;
    base.matchKey = own0.matchKey;
    base.extras = own0.extras;
    base.appearance = makeRef<AppearanceProps>(std::move(appearance));

    Ref<TextBody> text = shape.text();
    // Own and resolved paragraphs are paired by index. When the counts differ, the shape keeps its
    // text as it was.
    if (text && resolved->body && resolved->body->paragraphs.size() == text->content->paragraphs.size()) {
        const ResolvedBodyProps& r = resolved->body->props;
        BodyProps props;
        props.anchor = r.anchor;
        props.insetLeft = r.insetLeft;
        props.insetTop = r.insetTop;
        props.insetRight = r.insetRight;
        props.insetBottom = r.insetBottom;
        props.wrap = r.wrap;
        props.autofit = r.autofit;
        // A single column and horizontal text are left unset, so they are not written as direct
        // values.
        if (r.columns != 1) {
            props.columns = r.columns;
            props.columnSpacing = r.columnSpacing;
        }
        if (r.vertical != TextVertical::horizontal)
            props.vertical = r.vertical;
        TextContent::ParagraphList paragraphs;
        for (size_t i = 0; i < text->content->paragraphs.size(); ++i) {
            const auto& paragraph = *text->content->paragraphs[i];
            const auto& rp = *resolved->body->paragraphs[i];
            ParagraphAttrs attrs;
            attrs.level = paragraph.props->level;
            attrs.key = paragraph.props->key;
            attrs.props = directParagraphProps(*rp.props);
            // As elsewhere, the end properties matter for a paragraph without runs; one with runs
            // has them on the runs.
            if (paragraph.runs.empty() && rp.endProps)
                attrs.runDefaults = lookRunOf(*rp.endProps, RunProps());
            Paragraph::RunList runs;
            // Goes up to the shorter of the two lists, so neither is read past its end.
            for (size_t j = 0; j < std::min(paragraph.runs.size(), rp.runs.size()); ++j) {
                const auto& run = *paragraph.runs[j];
                RunProps props = *lookRunOf(*rp.runs[j]->props, *run.props);
                // lookRunOf keeps the run's field but not its link, so the link is put back here,
                // still in its source form. textBody later decides whether it can stay.
                props.link = run.props->link;
                runs.push_back(TextRun::make(run.text, makeRef<RunProps>(std::move(props))));
            }
            paragraphs.push_back(Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), std::move(runs)));
        }
        // The list style is left at its default, since the level of each paragraph is already
        // resolved into its direct properties.
        TextBody body;
        body.props = makeRef<BodyProps>(std::move(props));
        body.content = TextContent::make(std::move(paragraphs));
        text = makeRef<TextBody>(std::move(body));
    }
    return makeRef<ShapeObject>(object.id(), std::move(base), shape.geometry(), std::move(text));
}

// Runs the conversion and returns the new presentation with its losses. The two calls are separate
// statements because run fills the losses that takeLosses moves out; as arguments of one call
// their order would not be fixed. The source itself is not changed.
PptxNative PptxNative::normalize(const Presentation& source, const MediaBytesTest& hasBytes)
{
    NativeNormalizer normalizer(source, hasBytes);
    auto presentation = normalizer.run();
    return PptxNative(std::move(presentation), normalizer.takeLosses());
}

} // namespace pellavo::formats
