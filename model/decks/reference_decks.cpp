/*
 * Builds presentations in code: first a skeleton of theme, master, layouts and document root, then
 * decks of shapes, photos or text on top of it. A deck function derives ids from the prefix of its
 * ReferenceDeck, hands over objects and slides with add(), lists each slide with addSlide() and
 * ends in build(), which puts the skeleton in front and writes the slide order into the root.
 * Objects name their parent and parents list their children by id string, so both sides must spell
 * an id the same way. blankPresentation and the fallback of benchDeck take another path: SlideOps
 * computes a change that creates the slide, and a DocumentState applies it.
 */
#include "model/decks/reference_decks.h"

#include "model/animation/animation_timeline.h"
#include "model/base/text_form.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/style/theme_colors.h"
#include "model/text/body_props.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"
#include "model/theme/type_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pellavo::model {

namespace {

QString num(int64_t n)
{
    return intText(n);
}

Ref<TextLevelStyle> levelStyle(ParagraphProps paragraph, RunProps run)
{
    auto style = std::make_shared<TextLevelStyle>();
    style->paragraph = makeRef<ParagraphProps>(std::move(paragraph));
    style->run = makeRef<RunProps>(std::move(run));
    return style;
}

Ref<TextLevels> textLevels(Ref<TextLevelStyle> defaultLevel, std::vector<Ref<TextLevelStyle>> levels = {})
{
    auto out = std::make_shared<TextLevels>();
    out->defaultLevel = std::move(defaultLevel);
    out->levels = std::move(levels);
    return out;
}

FontRef themeFont(ThemeFontSlot slot)
{
    return FontRef(ThemeFont{slot});
}

// The paragraph has no runs at all. The default key 1 suits a body with a single paragraph, as in
// placeholder().
Ref<Paragraph> emptyParagraph(int level = 0, int key = 1)
{
    return Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = key, .level = level}), {});
}

// Paragraph keys are taken as the caller set them; nothing here numbers them, so the caller has to
// keep them distinct within a body.
Ref<TextBody> bodyOf(TextContent::ParagraphList paragraphs, Ref<BodyProps> props = BodyProps::empty(),
                     Ref<TextLevels> listStyle = TextLevels::empty())
{
    return TextBody::empty()->copyWith(
        {.content = TextContent::make(std::move(paragraphs)), .listStyle = std::move(listStyle), .props = std::move(props)});
}

// A nullopt frame leaves the object without a position of its own. photoDeck does this for title
// and body, which carry a placeholder link instead.
ObjectBase baseOf(const QString& parentId, std::optional<EmuFrame> frame, QString name)
{
    ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    base.name = std::move(name);
    return base;
}

// Role and index together form the link. Master, "titleContent" layout and the slides of photoDeck
// all use title 0 and body 1, so a change to one of these pairs has to be made in all three.
Ref<ShapeObject> placeholder(const QString& id, const QString& parentId, PlaceholderRole role, int index,
                             const EmuFrame& frame, Ref<TextLevels> listStyle = TextLevels::empty())
{
    ObjectBase base = baseOf(parentId, frame, placeholderRoleName(role));
    base.placeholder = PlaceholderLink{role, index};
    return makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")),
                                bodyOf({emptyParagraph()}, BodyProps::empty(), std::move(listStyle)));
}

// Lengths are in EMU, 12700 to a point: the callers' 25400, 38100 and 76200 are 2, 3 and 6 points.
Ref<OuterShadow> dropShadow(int64_t dx, int64_t dy, int64_t blur)
{
    auto s = std::make_shared<OuterShadow>();
    s->visible = true;
    s->color = FixedColor::make(0x000000, 0.35);
    s->dx = dx;
    s->dy = dy;
    s->blur = blur;
    return s;
}

// Sets a stroke whose fill is NoFill, which is not the same as leaving the stroke unset, as
// animationDeck does.
Ref<StrokeProps> noLine()
{
    StrokeProps stroke;
    stroke.fill = NoFill::instance();
    return makeRef<StrokeProps>(std::move(stroke));
}

// Counts on the six accent roles being consecutive enum values: accent(1) adds 0 and accent(6)
// adds 5. There is no range check; callers pass a remainder of 6 plus 1.
ThemeColorRole accent(int n) // 1..6
{
    return ThemeColorRole(int(ThemeColorRole::accent1) + (n - 1));
}

Ref<AnimationTimeline> timelineOf(std::vector<Effect> effects)
{
    if (effects.empty())
        return AnimationTimeline::empty();
    return makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), {}});
}

// The slide holds only the ids of its objects, in the order of children; the object entities have
// to be added to the deck separately. Null notes mean a slide without notes.
Ref<Slide> slideOf(const QString& id, const QString& layoutId, QStringList children,
                   std::vector<Effect> effects = {}, Ref<TextBody> notes = nullptr)
{
    return makeRef<Slide>(id, layoutId, QString(), false, nullptr, std::nullopt, true, std::move(children),
                          std::move(notes), timelineOf(std::move(effects)));
}

} // namespace

// --- the builder --------------------------------------------------------------------

ReferenceDeck::ReferenceDeck(QString prefix, SlideSize size) : m_prefix(std::move(prefix)), m_size(size)
{
}

// The product is rounded and not just cast because it can fall a hair below a whole number, and
// truncation would then lose one unit. On the default width x(0.06) is 731520.
int64_t ReferenceDeck::x(double f) const
{
    return int64_t(std::round(double(m_size.width) * f));
}

int64_t ReferenceDeck::y(double f) const
{
    return int64_t(std::round(double(m_size.height) * f));
}

// Child lists of the master and layouts name placeholders that are only pushed further down, so
// ids and list positions must stay in step between the two places. The root has to remain the last
// element, since build() replaces entities.back().
std::vector<EntityRef> ReferenceDeck::skeletonEntities() const
{
    const QString& p = m_prefix;
    const auto frame = [this](double fx, double fy, double fw, double fh) {
        return EmuFrame(x(fx), y(fy), x(fw), y(fh));
    };
    std::vector<EntityRef> out;

    // The two hyperlink colours repeat the values of accent1 and accent5. Nothing ties them
    // together, so a new accent value has to be entered twice to keep them alike.
    out.push_back(makeRef<DeckTheme>(
        themeId(), QStringLiteral("Papel"),
        ThemeColors::fromValues({.dark1 = 0x1A1A1A,
                                 .light1 = 0xFFFFFF,
                                 .dark2 = 0x333333,
                                 .light2 = 0xF2F2F2,
                                 .accent1 = 0x2F6FED,
                                 .accent2 = 0x1F9D8B,
                                 .accent3 = 0xE0A100,
                                 .accent4 = 0xD9480F,
                                 .accent5 = 0x7B5BD6,
                                 .accent6 = 0x5F6B7A,
                                 .hyperlink = 0x2F6FED,
                                 .followedHyperlink = 0x7B5BD6}),
        ThemeFontSpec{QStringLiteral("Inter")}, ThemeFontSpec{QStringLiteral("Inter")},
        TypeScale{3600, 5400, 2400, 2400, 2000, 1800, 1400, 9600}, std::vector<Ref<Fill>>{}, 76200));

    // Master text styles.
    MasterTextStyles styles;
    {
        ParagraphProps para;
        para.bullet = Bullet(NoBullet{});
        RunProps run;
        run.latinFont = themeFont(ThemeFontSlot::heading);
        run.size = 3600;
        run.bold = true;
        styles[TextStyleRole::title] = textLevels(levelStyle(std::move(para), std::move(run)));
    }
    {
        // The default level carries only the font, while the three levels below set bullet,
        // spacing, indent and size but no font.
        RunProps base;
        base.latinFont = themeFont(ThemeFontSlot::body);
        std::vector<Ref<TextLevelStyle>> levels;
        const int sizes[] = {2400, 2000, 1800};
        for (int n = 1; n <= 3; ++n) {
            ParagraphProps para;
            para.bullet = Bullet(CharBullet{QStringLiteral("•")});
            para.spaceBefore = TextSpacing::ofPoints(600);
            // The negative indent makes a hanging bullet: the first line starts one step left of
            // the margin. For n = 1, 2, 3 the text begins at 228600, 457200 and 685800, and the
            // bullet at 0, 228600 and 457200.
            para.marginLeft = 228600 * n;
            para.indent = -228600;
            RunProps run;
            run.size = sizes[n - 1];
            levels.push_back(levelStyle(std::move(para), std::move(run)));
        }
        styles[TextStyleRole::body] = textLevels(levelStyle({}, std::move(base)), std::move(levels));
    }
    {
        RunProps run;
        run.latinFont = themeFont(ThemeFontSlot::body);
        run.size = 1800;
        styles[TextStyleRole::other] = textLevels(levelStyle({}, std::move(run)));
    }

    // The order matters: blankPresentation takes the first layout of the master for its slide, so
    // the title layout must stay in front. The code below also picks layouts by position 0, 1 and
    // 2.
    const QStringList layouts{layoutId(QStringLiteral("title")), layoutId(QStringLiteral("titleContent")),
                              layoutId(QStringLiteral("blank"))};
    const QStringList masterChildren{p + "_m_title", p + "_m_body", p + "_m_date", p + "_m_footer",
                                     p + "_m_number"};
    out.push_back(makeRef<Master>(masterId(), QStringLiteral("Papel"), themeId(), ColorMap{},
                                  ColorFill::make(ThemeColor::make(ThemeColorRole::background1)), masterChildren,
                                  layouts, std::move(styles)));
    out.push_back(makeRef<Layout>(layouts[0], masterId(), QStringLiteral("Título"), LayoutRole::title, nullptr,
                                  std::nullopt, true, QStringList{p + "_lt_title", p + "_lt_sub"}));
    out.push_back(makeRef<Layout>(layouts[1], masterId(), QStringLiteral("Título e conteúdo"),
                                  LayoutRole::titleContent, nullptr, std::nullopt, true,
                                  QStringList{p + "_lc_title", p + "_lc_body"}));
    // This layout has no children, so slides on it show just the objects they bring themselves;
    // animationDeck, textDeck and the fallback of benchDeck use it.
    out.push_back(makeRef<Layout>(layouts[2], masterId(), QStringLiteral("Em branco"), LayoutRole::blank, nullptr,
                                  std::nullopt, true, QStringList{}));

    const QString m = masterId();
    // The frames share side margins of 0.06: title and body run from 0.06 to 0.94 of the width.
    // The body ends at 0.26 + 0.6 = 0.86 of the height, above the bottom row at 0.9, where date
    // (0.06 to 0.26), footer (0.33 to 0.67) and number (0.74 to 0.94) stand clear of each other.
    out.push_back(placeholder(masterChildren[0], m, PlaceholderRole::title, 0, frame(0.06, 0.06, 0.88, 0.16)));
    out.push_back(placeholder(masterChildren[1], m, PlaceholderRole::body, 1, frame(0.06, 0.26, 0.88, 0.6)));
    out.push_back(placeholder(masterChildren[2], m, PlaceholderRole::date, 2, frame(0.06, 0.9, 0.2, 0.05)));
    out.push_back(placeholder(masterChildren[3], m, PlaceholderRole::footer, 3, frame(0.33, 0.9, 0.34, 0.05)));
    out.push_back(placeholder(masterChildren[4], m, PlaceholderRole::slideNumber, 4, frame(0.74, 0.9, 0.2, 0.05)));

    // Margin, indent and bullet are set explicitly, not left out, so that the list style itself
    // states values against the hanging bullets of the master's body levels.
    ParagraphProps centred;
    centred.alignment = ParagraphAlign::center;
    centred.marginLeft = 0;
    centred.indent = 0;
    centred.bullet = Bullet(NoBullet{});
    // Shared by both placeholders of the title layout. It has one entry in its level list, so it
    // says nothing about deeper levels.
    const Ref<TextLevels> centredList = textLevels(TextLevelStyle::empty(), {levelStyle(std::move(centred), {})});
    out.push_back(placeholder(p + "_lt_title", layouts[0], PlaceholderRole::centeredTitle, 0,
                              frame(0.1, 0.3, 0.8, 0.25), centredList));
    out.push_back(placeholder(p + "_lt_sub", layouts[0], PlaceholderRole::subtitle, 1, frame(0.1, 0.58, 0.8, 0.15),
                              centredList));
    // These two repeat the fractions of the master's title and body; moving one set without the
    // other makes layout and master disagree.
    out.push_back(placeholder(p + "_lc_title", layouts[1], PlaceholderRole::title, 0, frame(0.06, 0.06, 0.88, 0.16)));
    out.push_back(placeholder(p + "_lc_body", layouts[1], PlaceholderRole::body, 1, frame(0.06, 0.26, 0.88, 0.6)));

    // The slide list is empty here and gets filled in by build(); skeletonPresentation uses the
    // root as it is.
    out.push_back(makeRef<DocumentRoot>(m_size, DocumentMetadata{}, QStringList{}, QStringList{masterId()},
                                        DocumentDefaults{}, FormatDefaults::ooxml()));
    return out;
}

// Works on a fresh list and leaves the deck unchanged, so a deck can be built, extended and built
// again.
Presentation ReferenceDeck::build() const
{
    std::vector<EntityRef> entities = skeletonEntities();
    // The cast is unchecked and holds only because skeletonEntities() pushes the root last.
    const auto root = std::static_pointer_cast<const DocumentRoot>(entities.back());
    // The root is reached through a pointer to const, so a changed copy takes its place in the
    // list. This must happen before the deck's entities are appended, while back() is still the
    // root.
    entities.back() = root->copyWith({.metadata = root->metadata().copyWith(QStringLiteral("Baralho ") + m_prefix),
                                      .slideIds = m_slideIds});
    entities.insert(entities.end(), m_entities.begin(), m_entities.end());
    return Presentation::fromEntities(entities);
}

// --- skeleton and new documents ----------------------------------------------------------

Presentation skeletonPresentation(const QString& prefix, SlideSize size)
{
    // Goes past build(), so the root keeps its default metadata and gets no "Baralho" title.
    return Presentation::fromEntities(ReferenceDeck(prefix, size).skeletonEntities());
}

// The change is computed against p and applied to a state that starts from that same p, so the two
// fit together. Both front() calls rely on the skeleton having one master and that master having
// layouts.
Presentation blankPresentation(SlideSize size)
{
    const Presentation p = skeletonPresentation(QStringLiteral("sk"), size);
    const auto root = p.require<DocumentRoot>(Presentation::rootId());
    const auto master = p.require<Master>(root->masterIds().front());
    DocumentState state(p);
    auto ids = RandomIdSource::unseeded();
    state.apply(SlideOps::createSlide(p, master->layoutIds().front(), *ids).change, {.record = false});
    return state.current();
}

// --- words and bodies ----------------------------------------------------------------

QString sampleWords(int count, int seed)
{
    // The list must keep exactly twenty entries, because the index below is taken modulo a literal
    // 20.
    static const char* const words[] = {"slide", "tema",  "título", "gráfico", "tabela", "imagem", "forma",
                                        "texto", "nota",  "leiaute", "mestre", "cor",   "fonte",  "linha",
                                        "caixa", "ponto", "lista", "nível",   "ajuste", "margem"};
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // The second "+ 20) % 20" brings the negative remainder of a negative seed back into
        // 0..19: seed -1 at i = 0 gives -13, then 7. Seed 1 gives 13, 0, 7, so "linha slide
        // texto". As 7 and 20 share no factor, twenty words in a row are all different. The
        // widening to int64_t keeps large seeds from overflowing int.
        const int64_t n = ((int64_t(seed) * 13 + int64_t(i) * 7) % 20 + 20) % 20;
        // The accented words are UTF-8 in the source, so reading them as Latin-1 would garble
        // them.
        out.push_back(QString::fromUtf8(words[n]));
    }
    return out.join(u' ');
}

Ref<TextBody> plainBody(const QString& text, Ref<RunProps> run)
{
    return bodyOf({Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1}),
                                   {TextRun::make(text, std::move(run))})});
}

Ref<TextBody> levelBody(const std::vector<std::pair<QString, int>>& paragraphs)
{
    TextContent::ParagraphList list;
    int key = 1;
    for (const auto& [text, level] : paragraphs)
        list.push_back(Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = key++, .level = level}),
                                       {TextRun::make(text, RunProps::empty())}));
    BodyProps props;
    props.autofit = Autofit{AutofitMode::shrinkText};
    return bodyOf(std::move(list), makeRef<BodyProps>(std::move(props)));
}

// --- the animation deck ----------------------------------------------------------------

Presentation animationDeck(ReferenceDeck& deck)
{
    // animationDeck, textDeck and photoDeck all name their first slide prefix + "_s0", so one
    // ReferenceDeck should pass through just one of them, once; otherwise ids repeat.
    const QString s = deck.prefix() + QStringLiteral("_s0");
    QStringList children;
    std::vector<Effect> effects;
    for (int i = 0; i < 30; ++i) {
        // Six columns by five rows. Shape 8 falls in column 2, row 1, with its left edge at 0.36
        // and top at 0.26. The last shape ends at 0.945 of the width and 0.94 of the height, so
        // the grid stays on the slide.
        const int c = i % 6;
        const int r = i / 6;
        const QString id = s + QStringLiteral("_o") + num(i);
        AppearanceProps look;
        look.fill = ColorFill::make(ThemeColor::make(accent(c + 1)));
        look.shadow = dropShadow(25400, 38100, 76200);
        ObjectBase base = baseOf(s,
                                 EmuFrame(deck.x(c * 0.155 + 0.05), deck.y(r * 0.18 + 0.08), deck.x(0.12),
                                          deck.y(0.14)),
                                 QStringLiteral("Forma ") + num(i + 1));
        base.appearance = makeRef<AppearanceProps>(std::move(look));
        deck.add(makeRef<ShapeObject>(
            id, std::move(base), PresetGeometry::make(i % 2 ? QStringLiteral("ellipse") : QStringLiteral("roundRect"))));
        children.push_back(id);

        Effect in;
        in.id = s + QStringLiteral("_in") + num(i);
        in.target = EffectTarget{id};
        in.effectClass = EffectClass::entrance;
        in.preset = QStringLiteral("fade");
        // Only the very first of the 90 effects waits for a click. All the others start with the
        // one before, so a single click sets the whole slide in motion.
        in.trigger = i == 0 ? EffectTrigger::onClick : EffectTrigger::withPrevious;
        in.durationMs = 1000;
        effects.push_back(in);

        Effect move;
        move.id = s + QStringLiteral("_mv") + num(i);
        move.target = EffectTarget{id};
        move.effectClass = EffectClass::motionPath;
        move.preset = QStringLiteral("line");
        move.trigger = EffectTrigger::withPrevious;
        move.durationMs = 2000;
        // The duration stands on both the effect and its behavior; the two values need to be
        // changed together. The same goes for the spin below.
        Behavior moving;
        moving.kind = BehaviorKind::move;
        moving.durationMs = 2000;
        moving.from = 0;
        moving.to = 0.1;
        moving.fromY = 0;
        moving.toY = 0.05;
        move.behaviors = {moving};
        effects.push_back(move);

        Effect spin;
        spin.id = s + QStringLiteral("_rt") + num(i);
        spin.target = EffectTarget{id};
        spin.effectClass = EffectClass::emphasis;
        spin.preset = QStringLiteral("spin");
        spin.trigger = EffectTrigger::withPrevious;
        spin.durationMs = 2000;
        // Only the end value is set. At 360 the shape has made a full turn and looks as it did
        // before.
        Behavior turning;
        turning.kind = BehaviorKind::rotate;
        turning.durationMs = 2000;
        turning.to = 360;
        spin.behaviors = {turning};
        effects.push_back(spin);
    }
    deck.add(slideOf(s, deck.layoutId(QStringLiteral("blank")), children, std::move(effects)));
    // add() alone stores the slide entity; without this call the root's slide order would not
    // contain it.
    deck.addSlide(s);
    return deck.build();
}

// --- the photo deck --------------------------------------------------------------------

Presentation photoDeck(ReferenceDeck& deck, int objectsPerSlide, int photoHeight, int photoWidth, int photos,
                       int slides, int animatedSlides, int effectsPerSlide)
{
    const QString& p = deck.prefix();
    for (int i = 0; i < photos; ++i) {
        char digits[32];
        // to_chars writes no terminating zero, hence the explicit length below. The result is the
        // photo number in hexadecimal, padded to 64 digits: photo 10 becomes 63 zeros and an "a",
        // so each photo has its own hash.
        const auto end = std::to_chars(digits, digits + sizeof digits, unsigned(i), 16).ptr;
        const QString hash = QString::fromLatin1(digits, end - digits).rightJustified(64, u'0');
        // The stated size is a quarter byte per pixel, 3000000 for 4000 × 3000, with the product
        // widened before multiplying so it can't overflow int. The cache key puts width before
        // height, "deck:photo:0:3000x4000", although the function takes the height first.
        deck.add(makeRef<MediaItem>(p + QStringLiteral("_photo") + num(i), MediaKind::image, QStringLiteral("image/jpeg"),
                                    int64_t(photoHeight) * photoWidth / 4, hash,
                                    MediaSource{MediaSourceKind::cache, QStringLiteral("deck:photo:") + num(i) + u':'
                                                                            + num(photoWidth) + u'x' + num(photoHeight)},
                                    photoWidth, photoHeight));
    }
    const int n = slides;
    // Integer division gives the spacing: 30 slides over 10 photos is 3. With more photos than
    // slides the quotient is 0 and is raised to 1, which keeps the later modulo valid. max(n, 1)
    // covers a deck of no slides, as std::clamp needs an upper bound not below the lower one.
    const auto stepOf = [n](int divisor) { return std::clamp(n / divisor, 1, std::max(n, 1)); };
    // Each step is only computed when its divisor is at least 1: a deck without
    // photos or without animated slides has no step to take.
    const int photoStep = photos >= 1 ? stepOf(photos) : 1;
    const int animationStep = animatedSlides >= 1 ? stepOf(animatedSlides) : 1;
    // Indexed by k = j % 6, so the number of entries must not drop below six.
    static const char* const geometries[] = {"roundRect", "ellipse", "rightArrow", "star5", "hexagon", "chevron"};

    for (int s = 0; s < n; ++s) {
        const QString id = p + QStringLiteral("_s") + num(s);
        QStringList children;

        // Without a frame, the title relies on its link, which matches title 0 of the
        // "titleContent" layout chosen for the slide below.
        ObjectBase titleBase = baseOf(id, std::nullopt, QStringLiteral("Título"));
        titleBase.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
        deck.add(makeRef<ShapeObject>(id + QStringLiteral("_title"), std::move(titleBase),
                                      PresetGeometry::make(QStringLiteral("rect")),
                                      plainBody(QStringLiteral("Slide ") + num(s + 1) + QStringLiteral(": ")
                                                + sampleWords(4, s))));
        children.push_back(id + QStringLiteral("_title"));

        ObjectBase bodyBase = baseOf(id, std::nullopt, QStringLiteral("Corpo"));
        bodyBase.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
        // Five lines at levels 0, 1, 2, 0, 1. As the seeds run from s to s + 4, the next slide
        // repeats four of these texts, each one line higher.
        std::vector<std::pair<QString, int>> lines;
        for (int j = 0; j < 5; ++j)
            lines.emplace_back(sampleWords(8, s + j), j % 3);
        deck.add(makeRef<ShapeObject>(id + QStringLiteral("_body"), std::move(bodyBase),
                                      PresetGeometry::make(QStringLiteral("rect")), levelBody(lines)));
        children.push_back(id + QStringLiteral("_body"));

        // The last test is needed because the step is rounded down. With 30 slides and 20 photos
        // the step is 1, and slide 20 would otherwise name a media item that was never added.
        if (photos > 0 && s % photoStep == 0 && s / photoStep < photos) {
            ObjectBase base = baseOf(id, EmuFrame(deck.x(0.55), deck.y(0.3), deck.x(0.38), deck.y(0.5)),
                                     QStringLiteral("Foto"));
            base.altText = QStringLiteral("Foto de exemplo");
            deck.add(makeRef<ImageObject>(id + QStringLiteral("_photo"), std::move(base),
                                          p + QStringLiteral("_photo") + num(s / photoStep), ImageCrop::whole()));
            children.push_back(id + QStringLiteral("_photo"));
        }

        // Starts at the number of children already present, 2 or 3, so the slide ends with
        // objectsPerSlide in total. A smaller objectsPerSlide adds no shapes and removes nothing.
        for (int j = int(children.size()); j < objectsPerSlide; ++j) {
            // Six is even, so j and k are odd together: the lumMod adjustment below falls only on
            // accents 2, 4 and 6.
            const int k = j % 6;
            AppearanceProps look;
            std::vector<ColorAdjustment> adjust;
            if (j % 2)
                adjust.emplace_back(ColorAdjustmentKind::lumMod, 75000);
            look.fill = ColorFill::make(ThemeColor::make(accent(k + 1), std::move(adjust)));
            look.stroke = noLine();
            if (j % 3 == 0)
                look.shadow = dropShadow(25400, 38100, 76200);
            // The grid has 6 × 4 = 24 cells and then starts over: j = 27 gives column 3, row 0,
            // the cell of j = 3. Shapes from j = 24 on therefore lie over earlier places. Every
            // fifth j is turned by 15.
            ObjectBase base = baseOf(id,
                                     EmuFrame(deck.x(k * 0.15 + 0.06), deck.y((j / 6 % 4) * 0.15 + 0.3), deck.x(0.12),
                                              deck.y(0.11), j % 5 == 0 ? 15 : 0),
                                     QStringLiteral("Forma ") + num(j));
            base.appearance = makeRef<AppearanceProps>(std::move(look));
            Ref<TextBody> text;
            // The label counts from 1 while name and id use j itself: "Forma 4" shows "5". Other
            // shapes keep a null body.
            if (j % 4 == 0) {
                RunProps run;
                run.bold = true;
                run.color = ThemeColor::make(ThemeColorRole::light1);
                text = plainBody(num(j + 1), makeRef<RunProps>(std::move(run)));
            }
            const QString objectId = id + QStringLiteral("_o") + num(j);
            deck.add(makeRef<ShapeObject>(objectId, std::move(base),
                                          PresetGeometry::make(QString::fromLatin1(geometries[k])), std::move(text)));
            children.push_back(objectId);
        }

        // Slides 0, 4, 8 and so on get notes, numbered from 1 like the titles; the rest pass null.
        Ref<TextBody> notes;
        if (s % 4 == 0)
            notes = TextBody::plain(QStringLiteral("Notas do slide ") + num(s + 1) + u'.');

        std::vector<Effect> effects;
        // There is no upper check as for the photos, so rounding can animate more slides than
        // asked: 30 slides with animatedSlides 20 give step 1 and effects on all 30.
        if (animatedSlides >= 1 && s % animationStep == 0) {
            // k + 2 skips title and body, which are always the first two children; on a slide with
            // a photo the first effect targets that photo. The second condition stops the loop
            // when the slide has fewer objects than effectsPerSlide.
            for (int k = 0; k < effectsPerSlide && k + 2 < int(children.size()); ++k) {
                Effect e;
                e.id = id + QStringLiteral("_e") + num(k);
                e.target = EffectTarget{children[k + 2]};
                e.effectClass = EffectClass::entrance;
                e.preset = QStringLiteral("fade");
                // One click starts the first fade and the others follow one after another, so ten
                // effects of 500 ms take 5 seconds.
                e.trigger = k == 0 ? EffectTrigger::onClick : EffectTrigger::afterPrevious;
                e.durationMs = 500;
                effects.push_back(std::move(e));
            }
        }
        deck.add(slideOf(id, deck.layoutId(QStringLiteral("titleContent")), children, std::move(effects),
                         std::move(notes)));
        deck.addSlide(id);
    }
    return deck.build();
}

// --- the text deck ---------------------------------------------------------------------

Presentation textDeck(ReferenceDeck& deck)
{
    const QString s = deck.prefix() + QStringLiteral("_s0");
    BodyProps props;
    props.wrap = true;
    props.autofit = Autofit{AutofitMode::shrinkText};
    // One props object and one list style serve all 40 boxes, so the boxes share them by
    // reference.
    const Ref<BodyProps> bodyProps = makeRef<BodyProps>(std::move(props));
    std::vector<Ref<TextLevelStyle>> levels;
    const int sizes[] = {1200, 1100, 1000};
    for (int n = 1; n <= 3; ++n) {
        ParagraphProps para;
        // Each level moves in by 12 points, 152400 EMU, and the first line hangs back by 10
        // points. At n = 1 the bullet starts at 25400 and the text at 152400.
        para.marginLeft = int64_t(std::round(n * 12 * 12700.0));
        para.indent = -127000;
        para.bullet = Bullet(CharBullet{QStringLiteral("•")});
        RunProps run;
        run.size = sizes[n - 1];
        levels.push_back(levelStyle(std::move(para), std::move(run)));
    }
    const Ref<TextLevels> listStyle = textLevels(TextLevelStyle::empty(), std::move(levels));

    QStringList children;
    for (int i = 0; i < 40; ++i) {
        const QString id = s + QStringLiteral("_box") + num(i);
        // A paragraph of 20 words holds each word of the list once, in an order set by its seed,
        // which makes 100 words a box and 4000 on the slide. The order repeats after 20 seeds, so
        // box 4 has the same text as box 0.
        TextContent::ParagraphList paragraphs;
        for (int j = 0; j < 5; ++j)
            paragraphs.push_back(Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = j + 1, .level = j % 3}),
                                                 {TextRun::make(sampleWords(20, 5 * i + j), RunProps::empty())}));
        // Eight columns by five rows: box 13 stands in column 5, row 1, at 0.62 and 0.22. Steps of
        // 0.12 and 0.19 against sizes of 0.115 and 0.18 leave narrow gaps, and the last box ends
        // at 0.975 and 0.97.
        ObjectBase base = baseOf(s,
                                 EmuFrame(deck.x((i % 8) * 0.12 + 0.02), deck.y((i / 8) * 0.19 + 0.03), deck.x(0.115),
                                          deck.y(0.18)),
                                 QStringLiteral("Caixa ") + num(i + 1));
        deck.add(makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")),
                                      bodyOf(std::move(paragraphs), bodyProps, listStyle)));
        children.push_back(id);
    }
    deck.add(slideOf(s, deck.layoutId(QStringLiteral("blank")), children));
    deck.addSlide(s);
    return deck.build();
}

// --- bench decks ---------------------------------------------------------------------

std::pair<Presentation, QString> benchDeck(const QString& name)
{
    // front() needs at least one slide, which the three decks passed to it have.
    const auto firstOf = [](const Presentation& p) {
        return std::pair{p, p.require<DocumentRoot>(Presentation::rootId())->slideIds().front()};
    };
    if (name == u"tipico") {
        ReferenceDeck deck(QStringLiteral("tp"));
        // 30 slides of 12 objects and 10 photos 4000 high by 3000 wide, one on every third slide;
        // the defaults leave out effects.
        return firstOf(photoDeck(deck, 12, 4000, 3000, 10, 30));
    }
    if (name == u"trinta") {
        ReferenceDeck deck(QStringLiteral("gr"));
        // 200 slides of 30 objects. Photos and animated slides both come to step 10, so slides 0,
        // 10, 20 up to 190 carry a photo and ten effects.
        return firstOf(photoDeck(deck, 30, 6000, 4000, 20, 200, 20, 10));
    }
    if (name == u"texto") {
        ReferenceDeck deck(QStringLiteral("tx"));
        return firstOf(textDeck(deck));
    }
    const Presentation p = skeletonPresentation();
    DocumentState state(p);
    auto ids = RandomIdSource::seeded(2);
    // The layout id is spelled out and matches only while skeletonPresentation() defaults to the
    // prefix "sk". The fixed seed above gives the new slide the same ids on every run, unlike the
    // unseeded source in blankPresentation.
    const CreatedSlide created = SlideOps::createSlide(p, QStringLiteral("sk_layout_blank"), *ids);
    state.apply(created.change);
    return {state.current(), created.slide->id()};
}

} // namespace pellavo::model
