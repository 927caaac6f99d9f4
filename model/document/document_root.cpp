/*
 * Builds, copies and compares the document's root entity and the values it carries: metadata,
 * slide size, style defaults, format defaults and font declarations. The ready-made default sets
 * are function-local statics, built on first use and then shared. The root's constructor replaces
 * null defaults, and the facet comparison, which dereferences the format defaults, and the
 * reference walk, which dereferences the default appearance, depend on that. A copy is a fresh
 * constructor call in which each changeable field is either the new value or the current one.
 */
#include "model/document/document_root.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/text_spacing.h"

#include <array>

namespace pellavo::model {

namespace {

// An inch is 914400 EMU and 72 points, and 914400 / 72 = 12700.
constexpr int64_t kEmuPerPoint = 12700;

struct PresetSize {
    SlideSizePreset preset;
    const char* name;
    const char* label;
    int64_t width;
    int64_t height;
};

// Rows must follow the order of the enum values, because presetEntry uses the value as the index.
// The zeros of the custom row are not a real size; ofPreset and preset both pass over them.
constexpr std::array<PresetSize, 3> kPresets{{
    {SlideSizePreset::widescreen, "widescreen", "16:9", 12192000, 6858000},
    {SlideSizePreset::standard, "standard", "4:3", 9144000, 6858000},
    {SlideSizePreset::custom, "custom", "", 0, 0},
}};

const PresetSize& presetEntry(SlideSizePreset preset)
{
    return kPresets[static_cast<size_t>(preset)];
}

template <class T>
const T& pick(const std::optional<T>& change, const T& current)
{
    // A set optional wins even when it holds an empty value, which is how a list or a text gets
    // cleared. The result refers to one of the arguments, so it must be used while both are alive.
    return change ? *change : current;
}

// The line every format assumes: solid, flat caps, round joins, plain ends.
StrokeProps plainStroke(Ref<Fill> fill, int64_t width)
{
    StrokeProps stroke;
    stroke.fill = std::move(fill);
    stroke.width = width;
    stroke.dash = Dash(DashPreset::solid);
    stroke.cap = LineCap::flat;
    stroke.join = LineJoin::round;
    stroke.headEnd = ArrowHead{};
    stroke.tailEnd = ArrowHead{};
    return stroke;
}

// The two format sets differ only in the three arguments; shadow, opacity and corner radius are
// common to them, so a change to those here alters both.
Ref<AppearanceProps> formatAppearance(Ref<Fill> fill, Ref<Fill> lineFill, int64_t lineWidth)
{
    AppearanceProps a;
    a.fill = std::move(fill);
    a.stroke = makeRef<StrokeProps>(plainStroke(std::move(lineFill), lineWidth));
    a.shadow = OuterShadow::none();
    a.opacity = 1.0;
    a.cornerRadius = 0;
    return makeRef<AppearanceProps>(std::move(a));
}

// One inset serves left and right, the other top and bottom. The 91440 and 45720 passed by two of
// the callers are 0.1 and 0.05 inch.
Ref<BodyProps> formatBody(int64_t insetX, int64_t insetY, bool wrap)
{
    BodyProps b;
    b.anchor = TextAnchor::top;
    b.insetLeft = insetX;
    b.insetTop = insetY;
    b.insetRight = insetX;
    b.insetBottom = insetY;
    b.wrap = wrap;
    b.autofit = Autofit{};
    return makeRef<BodyProps>(std::move(b));
}

Ref<RunProps> formatRun(FontRef font, int size, Ref<ColorValue> color)
{
    RunProps r;
    r.latinFont = std::move(font);
    r.size = size;
    r.bold = false;
    r.italic = false;
    r.underline = UnderlineStyle::none;
    r.strike = StrikeStyle::none;
    r.color = std::move(color);
    r.baseline = 0;
    r.kerning = -1;
    return makeRef<RunProps>(std::move(r));
}

} // namespace

// --- DocumentMetadata ---

DocumentMetadata DocumentMetadata::copyWith(QString newTitle, const Changes& c) const
{
    // Starting from a full copy carries created and modified over unchanged. The title has no
    // "keep" state: whatever is passed replaces it, an empty one included.
    DocumentMetadata copy = *this;
    copy.title = std::move(newTitle);
    copy.author = pick(c.author, author);
    copy.subject = pick(c.subject, subject);
    copy.keywords = pick(c.keywords, keywords);
    return copy;
}

DocumentMetadata DocumentMetadata::copyWith(QString newTitle) const
{
    return copyWith(std::move(newTitle), Changes{});
}

size_t DocumentMetadata::hash() const
{
    return hashAll(title, author, subject, keywords, created, modified);
}

QString DocumentMetadata::toString() const
{
    return QStringLiteral("DocumentMetadata(\"") + title + QStringLiteral("\")");
}

// --- DocumentDefaults ---

const DocumentDefaults& DocumentDefaults::forNewDocument()
{
    // The lambda runs once, on the first call; later calls return the same object, so the refs
    // inside it are shared by the documents made from it.
    static const DocumentDefaults defaults = [] {
        AppearanceProps a;
        a.fill = NoFill::instance();
        // The line has no fill but still carries a width, 9525 EMU or 0.75 point. Unlike
        // plainStroke, this leaves dash, cap, join and arrow heads unassigned.
        StrokeProps line;
        line.fill = NoFill::instance();
        line.width = 9525;
        a.stroke = makeRef<StrokeProps>(std::move(line));
        a.shadow = OuterShadow::none();
        a.opacity = 1.0;
        a.cornerRadius = 0;

        ParagraphProps p;
        p.alignment = ParagraphAlign::left;
        p.spaceBefore = TextSpacing::ofPoints(0);
        p.spaceAfter = TextSpacing::ofPoints(0);
        p.lineSpacing = TextSpacing::ofPercent(100000);
        p.marginLeft = 0;
        p.indent = 0;
        p.bullet = Bullet(NoBullet{});

        // Not the same set as formatRun makes: underline, strike and baseline are left unassigned,
        // and kerning is 0 where formatRun has -1.
        RunProps r;
        r.latinFont = FontRef(ThemeFont{ThemeFontSlot::body});
        r.size = 1800;
        r.bold = false;
        r.italic = false;
        r.color = ThemeColor::make(ThemeColorRole::text1);
        r.kerning = 0;

        // Only the default level is filled in; the other levels stay as TextLevels creates them.
        TextLevels levels;
        levels.defaultLevel =
            makeRef<TextLevelStyle>(TextLevelStyle{makeRef<ParagraphProps>(std::move(p)), makeRef<RunProps>(std::move(r))});

        return DocumentDefaults{makeRef<AppearanceProps>(std::move(a)), formatBody(91440, 45720, true),
                                makeRef<TextLevels>(std::move(levels))};
    }();
    return defaults;
}

bool DocumentDefaults::operator==(const DocumentDefaults& o) const
{
    return refEquals(appearance, o.appearance) && refEquals(body, o.body) && refEquals(levels, o.levels);
}

size_t DocumentDefaults::hash() const
{
    return hashAll(appearance, body, levels);
}

QString DocumentDefaults::toString() const
{
    // Dereferences all three refs, so they must be set. The copy inside a DocumentRoot meets this
    // through withoutNulls; a value built by hand may not.
    return QStringLiteral("DocumentDefaults(") + appearance->toString() + QStringLiteral(", ") + body->toString()
        + QStringLiteral(", ") + levels->toString() + u')';
}

// --- FormatDefaults ---

const Ref<FormatDefaults>& FormatDefaults::odf()
{
    // One instance for the whole program; toString recognises it by its address.
    static const Ref<FormatDefaults> value = makeRef<FormatDefaults>(FormatDefaults{
        formatAppearance(ColorFill::make(FixedColor::make(0x729FCF)), ColorFill::make(FixedColor::make(0x3465A4)), 0),
        formatBody(0, 0, false),
        ParagraphProps::plain(),
        formatRun(FontRef(NamedFont{QStringLiteral("Liberation Serif")}), 2400, FixedColor::make(0x000000)),
    });
    return value;
}

const Ref<FormatDefaults>& FormatDefaults::ooxml()
{
    static const Ref<FormatDefaults> value = makeRef<FormatDefaults>(FormatDefaults{
        formatAppearance(NoFill::instance(), NoFill::instance(), 9525),
        formatBody(91440, 45720, true),
        ParagraphProps::plain(),
        formatRun(FontRef(ThemeFont{ThemeFontSlot::body}), 1800, ThemeColor::make(ThemeColorRole::text1)),
    });
    return value;
}

bool FormatDefaults::isOdf() const
{
    // Goes through operator== and not the address, so a copy of the ODF set counts as ODF too.
    return *this == *odf();
}

bool FormatDefaults::operator==(const FormatDefaults& o) const
{
    // Documents usually share one of the two static sets, and this shortcut spares them the four
    // comparisons.
    if (this == &o)
        return true;
    return refEquals(appearance, o.appearance) && refEquals(body, o.body) && refEquals(paragraph, o.paragraph)
        && refEquals(run, o.run);
}

// Sets that differ only in paragraph get the same hash. That is allowed, since operator== still
// tells them apart, while equal sets keep equal hashes.
size_t FormatDefaults::hash() const
{
    // Both flavours share one paragraph set, so it takes part as that constant.
    return hashAll(appearance, body, ParagraphProps::plain(), run);
}

QString FormatDefaults::toString() const
{
    // Compares addresses, so a copy of either static set prints its full contents and not the
    // short name.
    if (this == odf().get())
        return QStringLiteral("FormatDefaults.odf");
    if (this == ooxml().get())
        return QStringLiteral("FormatDefaults.ooxml");
    return QStringLiteral("FormatDefaults(") + appearance->toString() + QStringLiteral(", ") + body->toString()
        + QStringLiteral(", ") + paragraph->toString() + QStringLiteral(", ") + run->toString() + u')';
}

// --- FontDeclaration ---

size_t FontDeclaration::hash() const
{
    // Two empty optionals take part as constants. They are the same for each declaration, so only
    // the name and the family tell hashes apart.
    const std::optional<QString> absent;
    return hashAll(name, family, absent, absent);
}

QString FontDeclaration::toString() const
{
    return QStringLiteral("FontDeclaration(") + name + QStringLiteral(", ") + family + u')';
}

// --- SlideSize ---

QString slideSizePresetName(SlideSizePreset preset)
{
    return QString::fromLatin1(presetEntry(preset).name);
}

std::optional<SlideSizePreset> slideSizePresetFromName(QStringView name)
{
    // The match is exact and case-sensitive. "custom" is a name like the others and is found;
    // nullopt means the text is in no row.
    for (const PresetSize& p : kPresets)
        if (name == QLatin1String(p.name))
            return p.preset;
    return std::nullopt;
}

QString slideSizePresetLabel(SlideSizePreset preset)
{
    return QString::fromLatin1(presetEntry(preset).label);
}

QString toString(SlideSizePreset preset)
{
    return QStringLiteral("SlideSizePreset.") + slideSizePresetName(preset);
}

std::optional<SlideSize> SlideSize::ofPreset(SlideSizePreset preset)
{
    // Custom has no size of its own, and returning its row would hand out a slide of 0 by 0.
    if (preset == SlideSizePreset::custom)
        return std::nullopt;
    const PresetSize& p = presetEntry(preset);
    return SlideSize{p.width, p.height};
}

SlideSizePreset SlideSize::preset() const
{
    // Both sides must match to the EMU: 12192000 by 6858000 is widescreen, while one EMU more, or
    // the two sides exchanged, is custom.
    for (const PresetSize& p : kPresets)
        if (p.preset != SlideSizePreset::custom && width == p.width && height == p.height)
            return p.preset;
    return SlideSizePreset::custom;
}

Box SlideSize::pointBox() const
{
    // Widescreen gives 960 by 540 points. Converting to double before dividing keeps the fraction
    // of sizes that are not whole points.
    return Box{0, 0, double(width) / kEmuPerPoint, double(height) / kEmuPerPoint};
}

size_t SlideSize::hash() const
{
    return hashAll(width, height);
}

QString SlideSize::toString() const
{
    return QStringLiteral("SlideSize(") + intText(width) + QStringLiteral(" × ") + intText(height)
        + QStringLiteral(" EMU)");
}

// --- DocumentRoot ---

namespace {

// Puts an empty set in place of each missing one, so that code reading m_defaults can dereference
// its refs without a test.
DocumentDefaults withoutNulls(DocumentDefaults d)
{
    if (!d.appearance)
        d.appearance = AppearanceProps::empty();
    if (!d.body)
        d.body = BodyProps::empty();
    if (!d.levels)
        d.levels = TextLevels::empty();
    return d;
}

} // namespace

// Each root gets the same fixed id. Null refs are replaced here and nowhere else: those in
// defaults by empty sets, a null formatDefaults by the ODF set.
DocumentRoot::DocumentRoot(SlideSize slideSize, DocumentMetadata metadata, QStringList slideIds,
                           QStringList masterIds, DocumentDefaults defaults, Ref<FormatDefaults> formatDefaults,
                           std::vector<FontDeclaration> fontDeclarations, int firstSlideNumber,
                           std::vector<SlideGuide> guides)
    : Entity(rootId())
    , m_slideSize(slideSize)
    , m_metadata(std::move(metadata))
    , m_slideIds(std::move(slideIds))
    , m_masterIds(std::move(masterIds))
    , m_defaults(withoutNulls(std::move(defaults)))
    , m_formatDefaults(formatDefaults ? std::move(formatDefaults) : FormatDefaults::odf())
    , m_fontDeclarations(std::move(fontDeclarations))
    , m_firstSlideNumber(firstSlideNumber)
    , m_guides(std::move(guides))
{
}

const QString& DocumentRoot::rootId()
{
    static const QString id = QStringLiteral("doc");
    return id;
}

Ref<DocumentRoot> DocumentRoot::forNewDocument(SlideSize slideSize, const QString& masterId)
{
    // Starts with no slides and one master. Font declarations, first slide number and guides are
    // left to the constructor's default arguments.
    return makeRef<DocumentRoot>(slideSize, DocumentMetadata{}, QStringList{}, QStringList{masterId},
                                 DocumentDefaults::forNewDocument(), FormatDefaults::odf());
}

Ref<DocumentRoot> DocumentRoot::copyWith(const Changes& c) const
{
    // Format defaults, font declarations and the first slide number cannot be changed here and are
    // passed on as they are. They must still be named: an argument left off the end would fall
    // back to its default and the copy would lose the value.
    return makeRef<DocumentRoot>(pick(c.slideSize, m_slideSize), pick(c.metadata, m_metadata),
                                 pick(c.slideIds, m_slideIds), pick(c.masterIds, m_masterIds),
                                 pick(c.defaults, m_defaults), m_formatDefaults, m_fontDeclarations,
                                 m_firstSlideNumber, pick(c.guides, m_guides));
}

bool DocumentRoot::facetEquals(Facet facet, const Entity& other) const
{
    // Has to come before the cast below, which does not check the type itself.
    if (!other.is<DocumentRoot>())
        return false;
    const auto& o = static_cast<const DocumentRoot&>(other);
    const FormatDefaults& f = *m_formatDefaults;
    const FormatDefaults& of = *o.m_formatDefaults;
    // Both default sets are split over two facets: their appearance counts as appearance, their
    // body, paragraph, level and run parts as text. A field added to the root needs a place in one
    // of these cases, or a change to it would go unnoticed in each facet.
    switch (facet) {
    case Facet::geometry:
        return m_slideSize == o.m_slideSize;
    case Facet::appearance:
        return refEquals(m_defaults.appearance, o.m_defaults.appearance) && refEquals(f.appearance, of.appearance);
    case Facet::text:
        return refEquals(m_defaults.body, o.m_defaults.body) && refEquals(m_defaults.levels, o.m_defaults.levels)
            && refEquals(f.body, of.body) && refEquals(f.paragraph, of.paragraph) && refEquals(f.run, of.run);
    case Facet::naming:
        return m_metadata == o.m_metadata;
    // The lists compare in order, so moving a slide changes this facet just as adding one does.
    case Facet::children:
        return m_slideIds == o.m_slideIds && m_masterIds == o.m_masterIds;
    case Facet::content:
        return m_fontDeclarations == o.m_fontDeclarations;
    case Facet::behavior:
        return m_firstSlideNumber == o.m_firstSlideNumber && m_guides == o.m_guides;
    default:
        return true; // shape, links, animation and transition hold nothing; extras are always empty
    }
}

// Reports slides in order, then masters, then the media used by the default appearance. An id
// listed twice is visited twice.
void DocumentRoot::forEachRef(const RefVisitor& visit) const
{
    for (const QString& slide : m_slideIds)
        visit(slide, RefKind::slide);
    for (const QString& master : m_masterIds)
        visit(master, RefKind::masterOfRoot);
    for (const QString& media : m_defaults.appearance->mediaIds())
        visit(media, RefKind::media);
}

QString DocumentRoot::toString() const
{
    return QStringLiteral("DocumentRoot(") + intText(m_slideIds.size()) + QStringLiteral(" slides, ")
        + intText(m_masterIds.size()) + QStringLiteral(" mestres)");
}

} // namespace pellavo::model
