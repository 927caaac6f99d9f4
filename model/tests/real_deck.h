// Small decks of the real entity kinds for the document core's tests: a root, a
// theme, masters, layouts, slides, shapes, groups, connectors, pictures, styles and
// media, each made in one call with only the fields a structural test cares about.
#pragma once

#include "model/animation/animation_timeline.h"
#include "model/base/text_form.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model::testing::real {

// Starts from the library's own new-document root and then replaces both id lists, so the fields a
// structural test ignores keep their new-document values. The ids are stored as given; nothing
// here checks that such slides or masters exist.
inline Ref<DocumentRoot> root(const QStringList& slides, const QStringList& masters)
{
    // value(0) returns an empty QString for an empty list, so a root without masters can be built;
    // first() would need at least one entry.
    return DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, masters.value(0))
        ->copyWith({.masterIds = masters, .slideIds = slides});
}

// The four unset optionals and the empty fill list leave the theme without colours of its own. A
// test that needs known colours builds its DeckTheme directly.
inline Ref<DeckTheme> theme(const QString& id)
{
    return makeRef<DeckTheme>(id, QStringLiteral("Tema"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::vector<Ref<Fill>>{}, 0);
}

// Mind the order of the two lists: this helper takes layouts before children, but the Master
// constructor takes children before layouts. Both are QStringList, so swapping them would still
// compile.
inline Ref<Master> master(const QString& id, const QString& themeId, const QStringList& layouts,
                          const QStringList& children = {})
{
    return makeRef<Master>(id, QStringLiteral("Mestre"), themeId, ColorMap{}, nullptr, children, layouts);
}

// The std::nullopt before the flag is the colour map override, so objects on this layout get their
// colours through the master's map.
inline Ref<Layout> layout(const QString& id, const QString& masterId, const QStringList& children = {})
{
    return makeRef<Layout>(id, masterId, QStringLiteral("Leiaute"), LayoutRole::blank, nullptr, std::nullopt, true,
                           children);
}

// Children are plain ids, and each child must name this slide as its parentId itself. An empty
// effects list gives the shared empty timeline, otherwise the effects are moved into a new one.
inline Ref<Slide> slide(const QString& id, const QString& layoutId, const QStringList& children = {},
                        std::vector<Effect> effects = {}, Ref<TextBody> notes = nullptr)
{
    auto timeline = effects.empty() ? AnimationTimeline::empty()
                                    : makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), {}});
    return makeRef<Slide>(id, layoutId, QString(), false, nullptr, std::nullopt, true, children, std::move(notes),
                          std::move(timeline));
}

// The default frame is a square of one inch, 914400 EMU a side. Pass std::nullopt for an object
// that has to take its frame from a placeholder ancestor.
inline ObjectBase baseIn(const QString& parentId, std::optional<EmuFrame> frame = EmuFrame(0, 0, 914400, 914400))
{
    ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    return base;
}

// With the default null text the shape has no text body at all, which is a different state from a
// body holding an empty string.
inline Ref<ShapeObject> shape(const QString& id, const QString& parentId, Ref<TextBody> text = nullptr)
{
    return makeRef<ShapeObject>(id, baseIn(parentId), PresetGeometry::make(QStringLiteral("rect")), std::move(text));
}

// For bases that need more than a parent and a frame, such as a placeholder link or a style id.
// The caller fills in parentId, since nothing is added here.
inline Ref<ShapeObject> shapeWith(const QString& id, ObjectBase base, Ref<TextBody> text = nullptr)
{
    return makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")), std::move(text));
}

// The child rectangle repeats the numbers of the default frame from baseIn. The children are
// listed by id only; each one has to be made with this group's id as its parent.
inline Ref<GroupObject> group(const QString& id, const QString& parentId, const QStringList& children)
{
    return makeRef<GroupObject>(id, baseIn(parentId), children, EmuRect{0, 0, 914400, 914400});
}

// Either end may be left free. connector("c", "s1", "a") attaches the start to "a" and leaves the
// end unattached.
inline Ref<ConnectorObject> connector(const QString& id, const QString& parentId, std::optional<QString> startId,
                                      std::optional<QString> endId = std::nullopt)
{
    // Maps an absent id to an absent end, so that a free end is never stored as a ConnectorEnd
    // with an empty id.
    const auto end = [](const std::optional<QString>& objectId) -> std::optional<ConnectorEnd> {
        if (!objectId)
            return std::nullopt;
        return ConnectorEnd{*objectId, 0};
    };
    return makeRef<ConnectorObject>(id, baseIn(parentId), ConnectorKind::straight, std::vector<int64_t>{},
                                    end(startId), end(endId));
}

inline Ref<ImageObject> picture(const QString& id, const QString& parentId, const QString& mediaId)
{
    return makeRef<ImageObject>(id, baseIn(parentId), mediaId);
}

// The id doubles as the display name, and the null references leave the style without any
// properties. It serves for testing basedOn links, not for testing looks.
inline Ref<NamedStyle> style(const QString& id, std::optional<QString> basedOn = std::nullopt)
{
    return makeRef<NamedStyle>(id, id, std::nullopt, StyleFamily::graphic, std::move(basedOn), nullptr, nullptr,
                               nullptr, nullptr);
}

// The package path is derived from the id: media("m1") points at "ppt/media/m1.png". Different ids
// therefore give different paths.
inline Ref<MediaItem> media(const QString& id)
{
    return makeRef<MediaItem>(id, MediaKind::image, QStringLiteral("image/png"), 10, QString(),
                              MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/") + id + ".png"});
}

// A text whose paragraphs carry the given keys, one per paragraph, each holding
// the text "p<key>".
inline Ref<TextBody> textWithKeys(const std::vector<int>& keys)
{
    // Keys are taken as given, duplicates included, so {4, 4} builds two paragraphs with key 4 and
    // the same text "p4".
    TextContent::ParagraphList paragraphs;
    for (int key : keys) {
        auto attrs = ParagraphAttrs::defaults()->copyWith({.key = key});
        paragraphs.push_back(Paragraph::make(
            std::move(attrs), {TextRun::make(QStringLiteral("p") + intText(key), RunProps::empty())}));
    }
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(paragraphs))});
}

// A text of the given paragraphs, keys 1, 2, ... in order.
inline Ref<TextBody> textOfParagraphs(const QStringList& texts)
{
    TextContent::ParagraphList paragraphs;
    int key = 1;
    for (const QString& text : texts) {
        // The post-increment gives the first paragraph key 1: {"a", "b"} becomes "a" with key 1
        // and "b" with key 2.
        auto attrs = ParagraphAttrs::defaults()->copyWith({.key = key++});
        paragraphs.push_back(Paragraph::make(std::move(attrs), {TextRun::make(text, RunProps::empty())}));
    }
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(paragraphs))});
}

// One paragraph with a run "texto" in each of the given font families, in order.
inline Ref<TextBody> textInFonts(const QStringList& fonts)
{
    Paragraph::RunList runs;
    for (const QString& font : fonts) {
        RunProps props;
        // Only the Latin font is set; the other run properties stay unset and can still be
        // inherited.
        props.latinFont = FontRef(NamedFont{font});
        runs.push_back(TextRun::make(QStringLiteral("texto"), makeRef<RunProps>(props)));
    }
    TextContent::ParagraphList list{Paragraph::make(ParagraphAttrs::defaults(), std::move(runs))};
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(list))});
}

// An entrance effect on an object, or on its paragraphs first..last.
inline Effect effect(const QString& id, const QString& objectId, std::optional<int> first = std::nullopt,
                     std::optional<int> last = std::nullopt)
{
    // Without first and last the target is the whole object. The fields not set here, the trigger
    // among them, keep the defaults of Effect.
    Effect e;
    e.id = id;
    e.target = EffectTarget{objectId, first, last};
    e.preset = QStringLiteral("fade");
    e.durationMs = 500;
    return e;
}

// A revision of the entities as they are, without any check (for decks that are
// broken on purpose).
inline Presentation unchecked(const std::vector<EntityRef>& entities)
{
    // put returns a new store and leaves the old one as it was, so its result has to be assigned
    // back in each round.
    Presentation::Store store;
    for (const EntityRef& e : entities)
        store = store.put(e->id(), e);
    return Presentation(store);
}

} // namespace pellavo::model::testing::real
