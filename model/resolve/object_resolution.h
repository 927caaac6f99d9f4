// ObjectResolution: the context in which one object, or any text of one slide, is
// resolved.
//
// It knows the container at the top of the object's parent chain (a slide, layout
// or master), the document root, the layout and master in effect, the theme, and
// the colour set and colour map that settle theme colours there. Every entity it
// reads goes through the resolution's tracker, so a cached result is dropped as soon
// as anything it was made from changes. Text, table and chart resolution run inside
// one of these and read through it (readAs, styleChain, placeholders) for the same
// reason.
//
// Cheap to copy: copies share the tracker. Used on one thread at a time.
#pragma once

#include "model/base/ref.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolve_tracker.h"
#include "model/resolve/resolved_appearance.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

struct ResolvedBody;
struct TextBody;

// Named styles nearest first: a style, the one it is based on, and so on.
using NamedStyleChain = std::vector<Ref<NamedStyle>>;

// Settles a stored colour to the fixed colour it shows in one context.
using ColorFunction = std::function<Ref<FixedColor>(const Ref<ColorValue>&)>;

// The longest named-style chain the cascade follows; the next style is not read.
inline constexpr int kMaxStyleChain = 65;
// The most parent reads on the way from an object up to its container.
inline constexpr int kMaxParentReads = 41;

class ObjectResolution {
public:
    // The context of container, reading through tracker: the root "doc", the
    // layout (a slide's, or the container itself), the master (the container
    // itself, or the layout's), the master's theme, the theme's colours (else the
    // built-in set) and the colour map (the slide's override, else the layout's,
    // else the master's, else the standard map). A null container gives a context
    // with none of them. Throws std::logic_error when the document has no root.
    ObjectResolution(std::shared_ptr<detail::ResolveTracker> tracker, EntityRef container);

    [[nodiscard]] const EntityRef& container() const { return m_container; }
    [[nodiscard]] const Ref<DocumentRoot>& root() const { return m_root; } // never null
    [[nodiscard]] const Ref<Slide>& slide() const { return m_slide; }     // null unless the container is a slide
    [[nodiscard]] const Ref<Layout>& layout() const { return m_layout; }  // null on a master
    [[nodiscard]] const Ref<Master>& master() const { return m_master; }
    [[nodiscard]] const Ref<DeckTheme>& theme() const { return m_theme; }
    [[nodiscard]] const ThemeColors& colors() const { return m_colors; }
    [[nodiscard]] const ColorMap& colorMap() const { return m_colorMap; }

    // A fixed colour as it is (same pointer); a theme colour through the colour map
    // to its slot's RGB at alpha 1, with its adjustments applied. Null gives null.
    [[nodiscard]] Ref<FixedColor> color(const Ref<ColorValue>& value) const;
    // color() as a function value (for chart resolution); it keeps the colour set
    // and map, not this context.
    [[nodiscard]] ColorFunction colorFunction() const;
    // A fill with its colours settled: fixed colour fills, pictures, NoFill and null
    // come back as they are; a theme colour fill becomes a fixed one; a gradient
    // comes back with every stop fixed.
    [[nodiscard]] Ref<Fill> settleFill(const Ref<Fill>& fill) const;

    // The appearance completed from the document defaults, the format defaults and
    // the standard look, with every colour settled and stroke alignment center when
    // unset.
    [[nodiscard]] ResolvedAppearance resolveAppearance(const Ref<AppearanceProps>& appearance) const;

    // Free-standing text (speaker notes, a table cell) in this context: no
    // placeholder sources and no object styles; the master's text styles of role.
    [[nodiscard]] Ref<ResolvedBody> resolveTextBody(const Ref<TextBody>& body,
                                                    TextStyleRole role = TextStyleRole::other) const;

    // --- reads through the tracker --------------------------------------------

    // The entity under id, recorded as read in full.
    [[nodiscard]] EntityRef read(const QString& id) const { return m_tracker->read(id); }
    template <class T>
    [[nodiscard]] Ref<T> readAs(const QString& id) const
    {
        return m_tracker->readAs<T>(id);
    }

    // The chain of a style id, nearest first: empty for none; stops at an id that is
    // not a NamedStyle, at the first id seen twice and after kMaxStyleChain styles.
    [[nodiscard]] NamedStyleChain styleChain(const std::optional<QString>& styleId) const;

    // The placeholder candidates of a layout or master: its children, in child order,
    // that are slide objects with a placeholder link (all of them are read). Empty
    // for null or for an entity that holds no objects.
    [[nodiscard]] std::vector<Ref<SlideObject>> placeholders(const EntityRef& container) const;

    [[nodiscard]] const std::shared_ptr<detail::ResolveTracker>& tracker() const { return m_tracker; }

    // The look of an object that nothing in the document styles: no fill, a
    // solid 9525 EMU line with no fill, flat caps, round joins and plain ends,
    // no shadow, opaque, square corners.
    [[nodiscard]] static const Ref<AppearanceProps>& standardAppearance();

private:
    std::shared_ptr<detail::ResolveTracker> m_tracker;
    EntityRef m_container;
    Ref<DocumentRoot> m_root;
    Ref<Slide> m_slide;
    Ref<Layout> m_layout;
    Ref<Master> m_master;
    Ref<DeckTheme> m_theme;
    ThemeColors m_colors;
    ColorMap m_colorMap;
};

} // namespace pellavo::model
