/*
 * Works out how an object looks through its whole cascade, and keeps that look when the object is
 * placed in a document with other defaults. The cascade is split in two: aboveOf gathers what the
 * object, its styles, placeholders and master set, while bottomOf gathers the document, format and
 * standard defaults. ObjectLook::of lays the first over the second. OwnLook::keep compares both
 * parts in the target with a wanted look, and writes onto the object the values that the target's
 * bottom layer would change. Objects are not modified; a changed one is returned as a new object.
 */
#include "model/resolve/own_look.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/objects/shape_object.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolver.h"
#include "model/resolve/text_resolution.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

#include <memory>

namespace pellavo::model {

namespace {

// These overloads let pin compare a field by its type: optionals by value, shared pointers through
// refEquals and fills through fillEquals.
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b)
{
    return a == b;
}

template <class T>
bool same(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b)
{
    return refEquals(a, b);
}

// A non-template overload wins over a template on an equal match, so fills come here and not to
// the pointer version.
bool same(const Ref<Fill>& a, const Ref<Fill>& b)
{
    return fillEquals(a, b);
}

// One field: left to the bottom layer above, and that layer says otherwise than
// the look: the look's value becomes the object's own.
template <class S, class F>
void pin(S& out, bool& changed, const S& above, const S& look, const S& bottom, F S::*field)
{
    // Skips a field that the cascade above already sets, one the look leaves open, and one where
    // the bottom layer gives the same value. For an optional the test is for presence, so a stored
    // 0 or false counts as set. With a line width unset above and 9525 in the look, a bottom of
    // 9525 pins nothing, while a bottom of 12700 makes 9525 the object's own.
    if (above.*field || !(look.*field) || same(look.*field, bottom.*field))
        return;
    out.*field = look.*field;
    changed = true;
}

// Visits each listed field without stopping at the first change. Since pin writes just the pinned
// fields, out must start as a copy of the object's own properties.
template <class S, class... F>
bool pinAll(S& out, const S& above, const S& look, const S& bottom, F S::*... fields)
{
    bool changed = false;
    (pin(out, changed, above, look, bottom, fields), ...);
    return changed;
}

Ref<TextLevelStyle> levelOf(const Ref<ParagraphProps>& paragraph, const Ref<RunProps>& run)
{
    return makeRef<TextLevelStyle>(TextLevelStyle{paragraph, run});
}

// Fills the gaps of style from fallback. An empty fallback returns the same pointer, which saves a
// merge for each style that says nothing about text.
Ref<TextLevelStyle> over(const Ref<TextLevelStyle>& style, const Ref<TextLevelStyle>& fallback)
{
    return fallback->isEmpty() ? style : TextLevelStyle::inherit(style, *fallback);
}

// What an object's cascade gives before the bottom layer: the object, its named
// styles, its placeholders with theirs and, for text, the master's styles of its role.
struct Above {
    // Fields may still be unset here, and that is what pin looks for: an unset field is one the
    // bottom layer decides.
    Ref<AppearanceProps> appearance;
    Ref<BodyProps> body;
    std::array<Ref<TextLevelStyle>, ObjectLook::kLevels> levels{};
    bool hasBody = false;
};

// Builds the upper part of the cascade from nearest to farthest, since a field keeps the first
// value set. The object comes first, then its named styles, then each placeholder followed by that
// placeholder's own styles. Changing the order changes which value wins.
Above aboveOf(const SlideObject& object, const ObjectResolution& context)
{
    Above out;
    const std::vector<Ref<SlideObject>> ancestors = Resolver::placeholderChain(object, context);
    const NamedStyleChain own = context.styleChain(object.base().styleId);
    // Runs parallel to ancestors: theirs[i] is the style chain of ancestors[i], and the loops
    // below index both together.
    std::vector<NamedStyleChain> theirs;
    for (const auto& a : ancestors)
        theirs.push_back(context.styleChain(a->base().styleId));

    Ref<AppearanceProps> appearance = object.base().appearance;
    for (const auto& s : own)
        appearance = AppearanceProps::inherit(appearance, s->appearance());
    for (size_t i = 0; i < ancestors.size(); ++i) {
        appearance = AppearanceProps::inherit(appearance, ancestors[i]->base().appearance);
        for (const auto& s : theirs[i])
            appearance = AppearanceProps::inherit(appearance, s->appearance());
    }
    out.appearance = appearance;

    const Ref<TextBody> body = object.text();
    out.hasBody = body != nullptr;
    // An object without text starts from empty properties, so styles and placeholders still fill
    // them in.
    Ref<BodyProps> props = body ? body->props : BodyProps::empty();
    for (const auto& s : own)
        props = BodyProps::inherit(props, *s->body());
    for (size_t i = 0; i < ancestors.size(); ++i) {
        // A placeholder without text is passed over here, but its named styles still count.
        if (const Ref<TextBody> b = ancestors[i]->text())
            props = BodyProps::inherit(props, *b->props);
        for (const auto& s : theirs[i])
            props = BodyProps::inherit(props, *s->body());
    }
    out.body = props;

    // The role comes from the object's placeholder link and selects which of the master's text
    // styles apply. Without a master these levels are empty and add nothing.
    const Ref<TextLevels> master =
        context.master() ? context.master()->textStylesFor(textStyleRoleOf(object.base().placeholder))
                         : TextLevels::empty();
    for (int level = 0; level < ObjectLook::kLevels; ++level) {
        Ref<TextLevelStyle> style = body ? body->listStyle->styleAt(level) : TextLevelStyle::empty();
        // A named style has one paragraph and one run setting, so the same pair is offered to each
        // level, unlike list styles, which are read per level.
        for (const auto& s : own)
            style = over(style, levelOf(s->paragraph(), s->run()));
        for (size_t i = 0; i < ancestors.size(); ++i) {
            if (const Ref<TextBody> b = ancestors[i]->text())
                style = over(style, b->listStyle->styleAt(level));
            for (const auto& s : theirs[i])
                style = over(style, levelOf(s->paragraph(), s->run()));
        }
        // The master's text styles come last, behind all placeholders and their styles.
        out.levels[size_t(level)] = over(style, master->styleAt(level));
    }
    return out;
}

// The entity an object's properties resolve against: the first one up its parents
// that is not a slide object.
EntityRef containerOf(const SlideObject& object, const Presentation& presentation)
{
    EntityRef current = presentation[object.base().parentId];
    // The read limit ends the walk even if parent links form a cycle. The kind test comes before
    // the cast in the loop body, which depends on it. A missing parent gives null.
    for (int reads = 0; current && isSlideObjectKind(current->kind()) && reads < kMaxParentReads; ++reads)
        current = presentation[static_cast<const SlideObject&>(*current).base().parentId];
    return current;
}

// One paragraph with a named style is enough; keep then leaves the list style of the whole body
// alone.
bool paragraphsCarryStyles(const TextBody& body)
{
    for (const Ref<Paragraph>& paragraph : body.paragraphs())
        if (paragraph->props->styleId)
            return true;
    return false;
}

// Returns the object's own appearance with the pinned fields added, or null when nothing needs
// pinning, so the caller can keep the object as it is. The parameters are dereferenced down to
// their strokes, so each must have one.
Ref<AppearanceProps> pinnedAppearance(const AppearanceProps& own, const AppearanceProps& above,
                                      const AppearanceProps& look, const AppearanceProps& bottom)
{
    AppearanceProps out = own;
    bool changed = pinAll(out, above, look, bottom, &AppearanceProps::fill, &AppearanceProps::shadow,
                          &AppearanceProps::opacity, &AppearanceProps::cornerRadius);
    // The stroke is pinned field by field, not as one value. Otherwise an object that sets just
    // its line width would lose the dash or caps it took from the old defaults.
    StrokeProps stroke = *own.stroke;
    if (pinAll(stroke, *above.stroke, *look.stroke, *bottom.stroke, &StrokeProps::fill, &StrokeProps::width,
               &StrokeProps::dash, &StrokeProps::cap, &StrokeProps::join, &StrokeProps::headEnd,
               &StrokeProps::tailEnd, &StrokeProps::alignment)) {
        out.stroke = makeRef<StrokeProps>(std::move(stroke));
        changed = true;
    }
    return changed ? makeRef<AppearanceProps>(std::move(out)) : nullptr;
}

// Null means that no body property has to change, and keep tests for it.
Ref<BodyProps> pinnedBody(const BodyProps& own, const BodyProps& above, const BodyProps& look,
                          const BodyProps& bottom)
{
    BodyProps out = own;
    const bool changed = pinAll(out, above, look, bottom, &BodyProps::anchor, &BodyProps::insetLeft,
                                &BodyProps::insetTop, &BodyProps::insetRight, &BodyProps::insetBottom,
                                &BodyProps::wrap, &BodyProps::autofit, &BodyProps::columns,
                                &BodyProps::columnSpacing, &BodyProps::vertical);
    return changed ? makeRef<BodyProps>(std::move(out)) : nullptr;
}

// Pins the paragraph and run halves of one level separately. A half without changes keeps its own
// pointer, and null is returned when neither half changed.
Ref<TextLevelStyle> pinnedLevel(const TextLevelStyle& own, const TextLevelStyle& above, const TextLevelStyle& look,
                                const TextLevelStyle& bottom)
{
    ParagraphProps paragraph = *own.paragraph;
    const bool paragraphs = pinAll(
        paragraph, *above.paragraph, *look.paragraph, *bottom.paragraph, &ParagraphProps::alignment,
        &ParagraphProps::spaceBefore, &ParagraphProps::spaceAfter, &ParagraphProps::lineSpacing,
        &ParagraphProps::marginLeft, &ParagraphProps::marginRight, &ParagraphProps::indent, &ParagraphProps::bullet,
        &ParagraphProps::bulletColor, &ParagraphProps::bulletSize, &ParagraphProps::bulletFont, &ParagraphProps::rtl);
    RunProps run = *own.run;
    const bool runs = pinAll(run, *above.run, *look.run, *bottom.run, &RunProps::latinFont, &RunProps::eastAsianFont,
                             &RunProps::complexFont, &RunProps::size, &RunProps::bold, &RunProps::italic,
                             &RunProps::underline, &RunProps::strike, &RunProps::color, &RunProps::baseline,
                             &RunProps::lang, &RunProps::kerning, &RunProps::letterSpacing, &RunProps::caps);
    if (!paragraphs && !runs)
        return nullptr;
    return levelOf(paragraphs ? makeRef<ParagraphProps>(std::move(paragraph)) : own.paragraph,
                   runs ? makeRef<RunProps>(std::move(run)) : own.run);
}

} // namespace

// Merges in falling priority: the document's defaults, the format's defaults, then the standard
// look. The result stands below everything aboveOf collects, so the two must not share a layer.
ObjectLook ObjectLook::bottomOf(const DocumentRoot& root)
{
    ObjectLook out;
    out.appearance = AppearanceProps::inherit(
        AppearanceProps::inherit(root.defaults().appearance, root.formatDefaults()->appearance),
        ObjectResolution::standardAppearance());
    Ref<BodyProps> body = BodyProps::inherit(root.defaults().body, *root.formatDefaults()->body);
    out.body = BodyProps::inherit(body, TextResolution::standardBody());
    const auto plain = ParagraphProps::plain();
    // The format defaults and the standard look contribute run properties alone to the levels, so
    // both are paired with the same plain paragraph and reused for each level.
    const Ref<TextLevelStyle> format = levelOf(plain, root.formatDefaults()->run);
    const Ref<TextLevelStyle> standard = levelOf(plain, makeRef<RunProps>(TextResolution::standardRun()));
    for (int level = 0; level < kLevels; ++level)
        out.levels[size_t(level)] = over(over(root.defaults().levels->styleAt(level), format), standard);
    return out;
}

const ObjectLook& ObjectLook::newDocument()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const ObjectLook look = bottomOf(*DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, QString()));
    return look;
}

ObjectLook ObjectLook::of(const SlideObject& object, const Presentation& presentation)
{
    // The root is tested before the context is made, because the ObjectResolution constructor
    // throws without one.
    const Ref<DocumentRoot> root = presentation.find<DocumentRoot>(DocumentRoot::rootId());
    if (!root)
        return newDocument();
    ObjectLook out = bottomOf(*root);
    const ObjectResolution context(std::make_shared<detail::ResolveTracker>(presentation),
                                   containerOf(object, presentation));
    const Above above = aboveOf(object, context);
    // At this point out holds the bottom layer; each statement from here lays the upper part over
    // it and stores the result in its place.
    out.appearance = AppearanceProps::inherit(above.appearance, out.appearance);
    out.body = BodyProps::inherit(above.body, *out.body);
    for (size_t level = 0; level < size_t(kLevels); ++level)
        out.levels[level] = over(above.levels[level], out.levels[level]);
    return out;
}

// Returns object so that it shows look in target as far as its own cascade leaves fields open.
// Styles, placeholders and the master are taken from target through container, so a value they set
// there wins over look. When nothing is pinned, the same pointer comes back. A null object or a
// target without a root is returned unchanged.
Ref<SlideObject> OwnLook::keep(const Ref<SlideObject>& object, const Presentation& target, const EntityRef& container,
                               const ObjectLook& look)
{
    const Ref<DocumentRoot> root = target.find<DocumentRoot>(DocumentRoot::rootId());
    if (!object || !root)
        return object;
    const ObjectLook bottom = ObjectLook::bottomOf(*root);
    const ObjectResolution context(std::make_shared<detail::ResolveTracker>(target), container);
    const Above above = aboveOf(*object, context);

    Ref<SlideObject> out = object;
    if (const Ref<AppearanceProps> appearance =
            pinnedAppearance(*object->base().appearance, *above.appearance, *look.appearance, *bottom.appearance)) {
        ObjectBase base = object->base();
        base.appearance = appearance;
        out = out->withBase(std::move(base));
    }
    // Cast from out and not from object: the text change below is built on this shape, and
    // starting from the original would lose the appearance pinned above. Objects that are not
    // shapes, or have no text, end here with at most a new appearance.
    const auto shape = entityCast<ShapeObject>(out);
    const Ref<TextBody> body = shape ? shape->text() : nullptr;
    if (!body)
        return out;
    TextBody::Changes changes;
    changes.props = pinnedBody(*body->props, *above.body, *look.body, *bottom.body);
    // A paragraph's named style stands between the list style and the rest: levels
    // set on the list style would hide it.
    if (!paragraphsCarryStyles(*body)) {
        TextLevels levels = *body->listStyle;
        bool changed = false;
        // Brings the list to exactly kLevels entries, so that the loop can assign by index even
        // when the list style stores fewer levels.
        levels.levels.resize(size_t(ObjectLook::kLevels), TextLevelStyle::empty());
        for (size_t level = 0; level < size_t(ObjectLook::kLevels); ++level) {
            const Ref<TextLevelStyle> own = body->listStyle->styleAt(int(level));
            if (const Ref<TextLevelStyle> pinned =
                    pinnedLevel(*own, *above.levels[level], *look.levels[level], *bottom.levels[level])) {
                levels.levels[level] = pinned;
                changed = true;
            } else {
                levels.levels[level] = own;
            }
        }
        if (changed)
            changes.listStyle = makeRef<TextLevels>(std::move(levels));
    }
    // The text is untouched in this case, but out may still carry a pinned appearance.
    if (!changes.props && !changes.listStyle)
        return out;
    return shape->withText(body->copyWith(changes));
}

// Gives an object the look of a new document when the target's format defaults are ODF, whose own
// defaults could otherwise show through. For other formats, or without a root, the object is
// returned as it is.
Ref<SlideObject> OwnLook::made(const Ref<SlideObject>& object, const Presentation& target, const EntityRef& container)
{
    const Ref<DocumentRoot> root = target.find<DocumentRoot>(DocumentRoot::rootId());
    if (!root || !root->formatDefaults()->isOdf())
        return object;
    return keep(object, target, container, ObjectLook::newDocument());
}

} // namespace pellavo::model
