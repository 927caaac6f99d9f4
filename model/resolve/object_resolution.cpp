/*
 * Builds the context a slide, layout or master gives its objects, and settles colours, fills and
 * appearances in it. The constructor walks from the container to layout, master and theme, then
 * fixes the colour set and map that the later calls use. Appearances are completed from a
 * process-wide cached merge of the document's defaults over the standard look. Style chains and
 * placeholder candidates are read through the same tracker as the context itself.
 */
#include "model/resolve/object_resolution.h"

#include "model/objects/object_container.h"
#include "model/resolve/text_resolution.h"
#include "model/style/color_math.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

namespace pellavo::model {

// Sets each field that resolveAppearance dereferences without a check, so dropping one here would
// break that method. Stroke alignment stays unset and gets its default there.
const Ref<AppearanceProps>& ObjectResolution::standardAppearance()
{
    static const Ref<AppearanceProps> value = [] {
        StrokeProps stroke;
        stroke.fill = NoFill::instance();
        stroke.width = 9525;
        stroke.dash = Dash(DashPreset::solid);
        stroke.cap = LineCap::flat;
        stroke.join = LineJoin::round;
        stroke.headEnd = ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::medium};
        stroke.tailEnd = ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::medium};
        AppearanceProps a;
        a.fill = NoFill::instance();
        a.stroke = makeRef<StrokeProps>(std::move(stroke));
        a.shadow = OuterShadow::none();
        a.opacity = 1.0;
        a.cornerRadius = 0;
        return makeRef<AppearanceProps>(std::move(a));
    }();
    return value;
}

namespace {

// The document's default look over the standard one, merged once per document
// root: every object falls back to it, and inheritance takes each field from the
// first look that sets it, so the merge needs doing only once.
Ref<AppearanceProps> documentAppearance(const Ref<DocumentRoot>& root)
{
    // The cache is shared by all contexts in the process, so the lock covers both the test and the
    // refill. It holds one entry: alternating between two roots merges again on each switch.
    static std::mutex mutex;
    static std::weak_ptr<const DocumentRoot> cachedRoot;
    static Ref<AppearanceProps> cached;
    std::lock_guard lock(mutex);
    // Compares ownership, not content. The weak pointer lets the old root die but keeps its
    // control block, so a new root cannot be mistaken for an expired one.
    if (!cached || cachedRoot.owner_before(root) || root.owner_before(cachedRoot)) {
        Ref<AppearanceProps> merged = AppearanceProps::inherit(root->defaults().appearance,
                                                               root->formatDefaults()->appearance);
        cached = AppearanceProps::inherit(merged, ObjectResolution::standardAppearance());
        cachedRoot = root;
    }
    return cached;
}

// Reads the root through the tracker like any other entity, so results built on this context
// depend on it too.
Ref<DocumentRoot> requireRoot(detail::ResolveTracker& tracker)
{
    auto root = tracker.readAs<DocumentRoot>(DocumentRoot::rootId());
    if (!root)
        throw std::logic_error(("não há entidade com o identificador " + DocumentRoot::rootId()).toStdString());
    return root;
}

} // namespace

ObjectResolution::ObjectResolution(std::shared_ptr<detail::ResolveTracker> tracker, EntityRef container)
    : m_tracker(std::move(tracker)), m_container(std::move(container)), m_colors(ThemeColors::office())
{
    // The order matters: the slide names the layout, the layout the master, and the master the
    // theme. A missing link leaves the later ones null.
    m_root = requireRoot(*m_tracker);
    m_slide = entityCast<Slide>(m_container);
    if (m_slide)
        m_layout = m_tracker->readAs<Layout>(m_slide->layoutId());
    else
        m_layout = entityCast<Layout>(m_container);
    m_master = entityCast<Master>(m_container);
    if (!m_master && m_layout)
        m_master = m_tracker->readAs<Master>(m_layout->masterId());
    if (m_master)
        m_theme = m_tracker->readAs<DeckTheme>(m_master->themeId());
    // The office colours set in the initialiser list stay when there is no theme or the theme has
    // no colours.
    if (m_theme && m_theme->colors())
        m_colors = *m_theme->colors();
    if (m_slide && m_slide->colorMapOverride())
        m_colorMap = *m_slide->colorMapOverride();
    else if (m_layout && m_layout->colorMapOverride())
        m_colorMap = *m_layout->colorMapOverride();
    else if (m_master)
        m_colorMap = m_master->colorMap();
}

Ref<FixedColor> ObjectResolution::color(const Ref<ColorValue>& value) const
{
    if (!value)
        return nullptr;
    return ColorMath::settle(value, m_colors, m_colorMap);
}

ColorFunction ObjectResolution::colorFunction() const
{
    // Captures copies, so the function stays usable after this context is gone.
    return [colors = m_colors, map = m_colorMap](const Ref<ColorValue>& value) -> Ref<FixedColor> {
        return value ? ColorMath::settle(value, colors, map) : nullptr;
    };
}

Ref<Fill> ObjectResolution::settleFill(const Ref<Fill>& fill) const
{
    return Fill::withFixedColors(fill, m_colors, m_colorMap);
}

ResolvedAppearance ObjectResolution::resolveAppearance(const Ref<AppearanceProps>& appearance) const
{
    Ref<AppearanceProps> a = appearance ? appearance : AppearanceProps::empty();
    // After this merge the optionals read below are set, because the standard look is the last
    // fallback. The stroke reference points into a, which must live until the end of the method.
    a = AppearanceProps::inherit(a, documentAppearance(m_root));
    const StrokeProps& stroke = *a->stroke;

    ResolvedAppearance out;
    out.fill = settleFill(a->fill);
    out.lineFill = settleFill(stroke.fill);
    out.lineWidth = *stroke.width;
    out.dash = *stroke.dash;
    out.cap = *stroke.cap;
    out.join = *stroke.join;
    out.headEnd = *stroke.headEnd;
    out.tailEnd = *stroke.tailEnd;
    out.shadow = OuterShadow::withFixedColors(a->shadow, m_colors, m_colorMap);
    out.opacity = *a->opacity;
    out.cornerRadius = *a->cornerRadius;
    out.strokeAlign = stroke.alignment.value_or(StrokeAlign::center);
    return out;
}

Ref<ResolvedBody> ObjectResolution::resolveTextBody(const Ref<TextBody>& body, TextStyleRole role) const
{
    return TextResolution::resolveBody(*this, body, {}, {}, role, nullptr);
}

NamedStyleChain ObjectResolution::styleChain(const std::optional<QString>& styleId) const
{
    NamedStyleChain chain;
    std::optional<QString> id = styleId;
    std::unordered_set<QString> seen;
    // The size test comes first, so a full chain reads no further style. A failed insert means the
    // id was already followed: A based on B based on A gives A, B and stops.
    while (id && int(chain.size()) < kMaxStyleChain && seen.insert(*id).second) {
        auto style = m_tracker->readAs<NamedStyle>(*id);
        if (!style)
            break;
        chain.push_back(style);
        id = style->parentId();
    }
    return chain;
}

std::vector<Ref<SlideObject>> ObjectResolution::placeholders(const EntityRef& container) const
{
    std::vector<Ref<SlideObject>> out;
    const ObjectContainer* holder = ObjectContainer::of(container);
    if (!holder)
        return out;
    for (const QString& childId : holder->children()) {
        // Children without a placeholder link are read as well, so a cached result is also dropped
        // when one of them gains a link.
        auto child = m_tracker->readAs<SlideObject>(childId);
        if (child && child->base().placeholder)
            out.push_back(std::move(child));
    }
    return out;
}

} // namespace pellavo::model
