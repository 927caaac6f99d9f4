/*
 * Turns a stored text body into text whose optional settings are filled from a chain of styles,
 * with fonts and colours looked up in the theme. Both resolveBody and resolveBodies create a
 * BodyResolver and pass it to resolveWith, which takes paragraphs over from an earlier result or
 * has the resolver settle them. A value set closer to the text wins over one set further away, so
 * the order of the inherit calls is the order of precedence. The resolver's caches last for one
 * call, while DocumentLevelTails is shared by the whole process behind a mutex. The caches compare
 * property sets by identity, not content.
 */
#include "model/resolve/text_resolution.h"

#include "model/resolve/resolved_body.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pellavo::model {

namespace {

// Levels run from 0 to 8. settledLevel clamps to this range, and the arrays of this size are then
// indexed without a further check.
constexpr int kLevelCount = 9;

} // namespace

// Built once, on first use. Font and colour are theme references, so one value serves different
// themes: settleRun looks them up in the context at hand.
const RunProps& TextResolution::standardRun()
{
    static const RunProps value = [] {
        RunProps r;
        r.latinFont = FontRef{ThemeFont{ThemeFontSlot::body}};
        r.size = 1800;
        r.bold = false;
        r.italic = false;
        r.underline = UnderlineStyle::none;
        r.strike = StrikeStyle::none;
        r.color = ThemeColor::make(ThemeColorRole::text1);
        r.baseline = 0;
        r.kerning = -1;
        return r;
    }();
    return value;
}

namespace {

Ref<TextLevelStyle> levelStyle(Ref<ParagraphProps> paragraph, Ref<RunProps> run)
{
    return makeRef<TextLevelStyle>(TextLevelStyle{std::move(paragraph), std::move(run)});
}

// A named style carries one paragraph and run pair, so the same pair is merged in whichever level
// is asked for.
Ref<TextLevelStyle> styleLevel(const NamedStyle& style)
{
    return levelStyle(style.paragraph(), style.run());
}

// What every body under one master and document root falls back to at one level:
// the master's text styles for a role, the document's default levels and run, and
// the standard paragraph and run. Inheritance takes each field from the first
// style that sets it, so this tail can be merged once and reused by every body.
class DocumentLevelTails {
public:
    // Merges a level on its first request. The Ref is returned by value, so the caller keeps its
    // style even if another thread recycles the entry once the lock is released. The level must
    // already be within 0 to 8.
    Ref<TextLevelStyle> tailAt(const Ref<TextLevels>& masterLevels, const Ref<DocumentRoot>& root, int level)
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = entryFor(masterLevels, root);
        Ref<TextLevelStyle>& slot = entry.levels[size_t(level)];
        if (!slot)
            slot = merged(*masterLevels, *root, level);
        return slot;
    }

    static DocumentLevelTails& shared()
    {
        static DocumentLevelTails tails;
        return tails;
    }

private:
    static constexpr size_t kEntries = 8;

    // Held weakly and compared by owner: an entry never keeps a deck alive, and a
    // freed one's successor at the same address is never taken for it.
    struct Entry {
        std::weak_ptr<const TextLevels> masterLevels;
        std::weak_ptr<const DocumentRoot> root;
        std::array<Ref<TextLevelStyle>, kLevelCount> levels{};
    };

    template <class T>
    static bool sameOwner(const std::weak_ptr<const T>& a, const Ref<T>& b)
    {
        return !a.owner_before(b) && !b.owner_before(a);
    }

    // Finds the pair or takes the next slot in rotation: with 8 entries in use, a ninth pair
    // overwrites the one stored first, even if that one was hit a moment ago. The returned
    // reference may only be used while the mutex is held.
    Entry& entryFor(const Ref<TextLevels>& masterLevels, const Ref<DocumentRoot>& root)
    {
        for (Entry& entry : m_entries)
            if (sameOwner(entry.masterLevels, masterLevels) && sameOwner(entry.root, root))
                return entry;
        Entry& entry = m_entries[m_next];
        m_next = (m_next + 1) % kEntries;
        // Replaces the level slots along with the keys. Slots left over from the old pair would
        // pass for styles of the new one.
        entry = Entry{masterLevels, root, {}};
        return entry;
    }

    static Ref<TextLevelStyle> merged(const TextLevels& masterLevels, const DocumentRoot& root, int level)
    {
        Ref<TextLevelStyle> style = TextLevelStyle::empty();
        const auto mergeIn = [&style](const Ref<TextLevelStyle>& fallback) {
            if (!fallback->isEmpty())
                style = TextLevelStyle::inherit(style, *fallback);
        };
        // Call order is precedence: if the master levels set a size of 2400 and the document
        // levels 2000, 2400 stays, and later calls fill only fields that are still unset.
        mergeIn(masterLevels.styleAt(level));
        mergeIn(root.defaults().levels->styleAt(level));
        const auto plain = ParagraphProps::plain();
        mergeIn(levelStyle(plain, root.formatDefaults()->run));
        // Comes last, so a tail has a size, a colour and a Latin font even where master and
        // document set none.
        mergeIn(levelStyle(plain, makeRef<RunProps>(TextResolution::standardRun())));
        return style;
    }

    std::mutex m_mutex;
    std::array<Entry, kEntries> m_entries{};
    size_t m_next = 0;
};

// Decides which links get the hyperlink look in settleRun. Other link actions leave the run's
// merged colour and underline alone.
bool isNavigationLink(const std::optional<LinkAction>& link)
{
    return link && (link->is<UrlLink>() || link->is<RelativeSlideLink>() || link->is<SlideLink>());
}

// Precedence runs from the body through the object's styles, then source by source with a source's
// own body before its styles, and ends at the document and standard sets. If the body leaves
// insetLeft unset and an object style sets 0, the result is 0 and the standard 91440 is not used.
ResolvedBodyProps settleBody(const Ref<TextBody>& body, const std::vector<TextSource>& sources,
                             const NamedStyleChain& objectStyles, const DocumentRoot& root)
{
    Ref<BodyProps> props = body ? body->props : BodyProps::empty();
    for (const Ref<NamedStyle>& style : objectStyles)
        props = BodyProps::inherit(props, *style->body());
    for (const TextSource& source : sources) {
        if (source.body)
            props = BodyProps::inherit(props, *source.body->props);
        for (const Ref<NamedStyle>& style : source.styles)
            props = BodyProps::inherit(props, *style->body());
    }
    props = BodyProps::inherit(props, *root.defaults().body);
    props = BodyProps::inherit(props, *root.formatDefaults()->body);
    props = BodyProps::inherit(props, TextResolution::standardBody());

    ResolvedBodyProps out;
    // The standard set already supplies anchor, insets, wrap and autofit. It leaves columns,
    // column spacing and text direction unset, so for those three the value_or here is the actual
    // default.
    out.anchor = props->anchor.value_or(TextAnchor::top);
    out.insetLeft = props->insetLeft.value_or(91440);
    out.insetTop = props->insetTop.value_or(45720);
    out.insetRight = props->insetRight.value_or(91440);
    out.insetBottom = props->insetBottom.value_or(45720);
    out.wrap = props->wrap.value_or(true);
    out.autofit = props->autofit.value_or(Autofit{});
    // Stored values are bounded: 0 columns become 1 and 40 become 16, and a negative spacing
    // becomes 0.
    out.columns = std::clamp(props->columns.value_or(1), 1, 16);
    out.columnSpacing = std::clamp<int64_t>(props->columnSpacing.value_or(0), 0, 50000000);
    out.vertical = props->vertical.value_or(TextVertical::horizontal);
    return out;
}

// Everything one body resolution needs besides the body itself.
class BodyResolver {
public:
    // Keeps references to the context, sources and object styles, which must outlive the resolver.
    // Without a master the role's levels are empty, and the document defaults fill in.
    BodyResolver(const ObjectResolution& context, const std::vector<TextSource>& sources,
                 const NamedStyleChain& objectStyles, TextStyleRole role)
        : m_context(context), m_sources(sources), m_objectStyles(objectStyles)
    {
        m_masterLevels = context.master() ? context.master()->textStylesFor(role) : TextLevels::empty();
    }

    // The level is settled first because the runs fall back on its run defaults. The end
    // properties are what a run with nothing set would get, so a paragraph without runs still has
    // a font and size. The stored source is what resolveWith later matches on.
    Ref<ResolvedParagraph> paragraph(const TextBody& body, const Ref<Paragraph>& paragraph)
    {
        const ParagraphAttrs& attrs = *paragraph->props;
        // This reference points into m_levels or m_spareLevel and holds until the next
        // settledLevel call. Settling runs changes only m_runs, so it stays valid to the end.
        const SettledLevel& settled = settledLevel(body, attrs);
        auto out = std::make_shared<ResolvedParagraph>();
        out->source = paragraph;
        out->props = settled.paragraph;
        out->runs.reserve(paragraph->runs.size());
        for (const auto& run : paragraph->runs)
            out->runs.push_back(makeRef<ResolvedRun>(ResolvedRun{run->text, settledRun(run->props, settled.runDefaults)}));
        out->endProps = settledRun(RunProps::empty(), settled.runDefaults);
        return out;
    }

    // The settled frame properties of a body; bodies sharing their stored set share
    // the result.
    ResolvedBodyProps bodyProps(const Ref<TextBody>& body)
    {
        // Remembers one set only: bodies with sets A, A, B, A are settled three times. The result
        // is returned as a copy, so a caller can adjust it without changing what the next body
        // gets.
        if (!m_bodyProps || m_bodyPropsKey != body->props) {
            m_bodyPropsKey = body->props;
            m_bodyProps = settleBody(body, m_sources, m_objectStyles, *m_context.root());
        }
        return *m_bodyProps;
    }

private:
    // Paragraphs and runs of one resolution mostly share their property sets (a
    // body's paragraphs, a table's cells): what was settled for the same sets is
    // handed out again, the same objects. Entries hold the sets they key on, so an
    // address is never taken for another set.
    static constexpr size_t kSettledEntries = 32;

    struct SettledLevel {
        Ref<TextLevelStyle> own;
        Ref<ParagraphProps> props;
        Ref<RunProps> runs;
        std::optional<QString> styleId;
        int level = 0;
        Ref<ResolvedParagraphProps> paragraph;
        Ref<RunProps> runDefaults;
    };

    struct SettledRun {
        Ref<RunProps> own;
        Ref<RunProps> defaults;
        Ref<ResolvedRunProps> settled;
    };

    // The paragraph's own settings come first, then the body's list style at this level, the
    // paragraph's named style chain, and last restAt. The level is part of the key because two
    // levels may share one list style object yet differ in what restAt adds.
    const SettledLevel& settledLevel(const TextBody& body, const ParagraphAttrs& attrs)
    {
        // Out-of-range levels are pulled in: -1 becomes 0 and 12 becomes 8.
        const int level = std::clamp(attrs.level, 0, kLevelCount - 1);
        const Ref<TextLevelStyle> own = body.listStyle->styleAt(level);
        for (const SettledLevel& entry : m_levels)
            if (entry.own == own && entry.props == attrs.props && entry.runs == attrs.runDefaults
                && entry.level == level && entry.styleId == attrs.styleId)
                return entry;

        Ref<ParagraphProps> pprops = ParagraphProps::inherit(attrs.props, *own->paragraph);
        Ref<RunProps> runDefaults = RunProps::inherit(attrs.runDefaults, *own->run);
        for (const Ref<NamedStyle>& style : m_context.styleChain(attrs.styleId)) {
            pprops = ParagraphProps::inherit(pprops, *style->paragraph());
            runDefaults = RunProps::inherit(runDefaults, *style->run());
        }
        const Ref<TextLevelStyle>& rest = restAt(level);
        pprops = ParagraphProps::inherit(pprops, *rest->paragraph);
        runDefaults = RunProps::inherit(runDefaults, *rest->run);
        SettledLevel entry{own, attrs.props, attrs.runDefaults, attrs.styleId, level, settleParagraph(*pprops),
                           std::move(runDefaults)};
        // The first 32 entries stay for the resolver's lifetime. Later ones go to the spare, which
        // the search above does not look at, so such a set is settled again each time it comes up.
        if (m_levels.size() < kSettledEntries) {
            m_levels.push_back(std::move(entry));
            return m_levels.back();
        }
        m_spareLevel = std::move(entry);
        return m_spareLevel;
    }

    // Matches by object, so two equal sets held in different objects are settled separately. Hits
    // across paragraphs depend on settledLevel handing out the same run defaults object. With the
    // cache full, results are still returned but no longer stored.
    Ref<ResolvedRunProps> settledRun(const Ref<RunProps>& own, const Ref<RunProps>& defaults)
    {
        for (const SettledRun& entry : m_runs)
            if (entry.own == own && entry.defaults == defaults)
                return entry.settled;
        Ref<ResolvedRunProps> settled = settleRun(own, *defaults);
        if (m_runs.size() < kSettledEntries)
            m_runs.push_back(SettledRun{own, defaults, settled});
        return settled;
    }

    // Nothing merged here depends on the body being resolved, so one merge per level serves the
    // resolver's whole life. A null slot means the level has not been built yet.
    const Ref<TextLevelStyle>& restAt(int level)
    {
        Ref<TextLevelStyle>& slot = m_rest[static_cast<size_t>(level)];
        if (slot)
            return slot;
        Ref<TextLevelStyle> style = TextLevelStyle::empty();
        const auto mergeIn = [&style](const Ref<TextLevelStyle>& fallback) {
            if (fallback->isEmpty())
                return;
            // Nothing set yet: the fallback is the merge, field for field.
            style = style->isEmpty() ? fallback : TextLevelStyle::inherit(style, *fallback);
        };
        for (const Ref<NamedStyle>& named : m_objectStyles)
            mergeIn(styleLevel(*named));
        // An earlier source beats a later one, and within a source its list style beats its named
        // styles, the same order settleBody follows.
        for (const TextSource& source : m_sources) {
            if (source.body)
                mergeIn(source.body->listStyle->styleAt(level));
            for (const Ref<NamedStyle>& named : source.styles)
                mergeIn(styleLevel(*named));
        }
        mergeIn(DocumentLevelTails::shared().tailAt(m_masterLevels, m_context.root(), level));
        slot = style;
        return slot;
    }

    // Null when there is no theme or the slot has no font. The pointer leads into the theme
    // itself, so it is meant for immediate use.
    const ThemeFontSpec* themeSpec(ThemeFontSlot slot) const
    {
        const Ref<DeckTheme>& theme = m_context.theme();
        if (!theme)
            return nullptr;
        const auto& spec = slot == ThemeFontSlot::heading ? theme->headingFont() : theme->bodyFont();
        return spec ? &*spec : nullptr;
    }

    // A theme font with no entry in the theme becomes Inter. A reference that is not a named font
    // is taken to be a theme font.
    QString latinFace(const FontRef& font) const
    {
        if (const auto* named = font.find<NamedFont>())
            return named->name;
        const ThemeFontSpec* spec = themeSpec(font.as<ThemeFont>().slot);
        return spec ? spec->latin : QStringLiteral("Inter");
    }

    // Unlike latinFace this has no substitute: an unset font or a missing theme entry gives
    // nullopt, which tells the reader that no face was chosen.
    std::optional<QString> otherFace(const std::optional<FontRef>& font, bool eastAsian) const
    {
        if (!font)
            return std::nullopt;
        if (const auto* named = font->find<NamedFont>())
            return named->name;
        const ThemeFontSpec* spec = themeSpec(font->as<ThemeFont>().slot);
        if (!spec)
            return std::nullopt;
        return eastAsian ? spec->eastAsian : spec->complexScript;
    }

    Ref<ResolvedRunProps> settleRun(const Ref<RunProps>& own, const RunProps& defaults) const
    {
        const Ref<RunProps> merged = RunProps::inherit(own, defaults);
        Ref<ColorValue> color = merged->color;
        UnderlineStyle underline = merged->underline.value_or(UnderlineStyle::none);
        // Tests the run's own fields, since the merged colour is normally set by the standard run
        // and would hide the link colour. A linked run without a colour turns from text1 to
        // hyperlink; a colour on the run itself, or an underline explicitly set to none, is kept.
        if (isNavigationLink(own->link)) {
            if (!own->color)
                color = ThemeColor::make(ThemeColorRole::hyperlink);
            if (!own->underline)
                underline = UnderlineStyle::single;
        }
        ResolvedRunProps out;
        const FontRef latin = merged->latinFont.value_or(FontRef{ThemeFont{ThemeFontSlot::body}});
        out.latin = latinFace(latin);
        out.latinRef = latin;
        out.eastAsian = otherFace(merged->eastAsianFont, true);
        out.complexScript = otherFace(merged->complexFont, false);
        out.size = merged->size.value_or(1800);
        out.bold = merged->bold.value_or(false);
        out.italic = merged->italic.value_or(false);
        out.underline = underline;
        out.strike = merged->strike.value_or(StrikeStyle::none);
        Ref<FixedColor> fixed = m_context.color(color);
        // A colour the context cannot settle becomes black instead of staying null.
        out.color = fixed ? fixed : FixedColor::make(0x000000);
        out.baseline = merged->baseline.value_or(0);
        out.language = merged->lang;
        // Link and field are read from the run, not the merge, so one set in paragraph defaults or
        // a style does not spread to the runs.
        out.link = own->link;
        out.field = own->field;
        out.kerning = merged->kerning.value_or(-1);
        out.letterSpacing = merged->letterSpacing.value_or(0);
        out.caps = merged->caps.value_or(TextCaps::none);
        return makeRef<ResolvedRunProps>(std::move(out));
    }

    Ref<ResolvedParagraphProps> settleParagraph(const ParagraphProps& p) const
    {
        // Fields read with a star below must be set in plain(), as they are dereferenced
        // unchecked. The local name does not disturb std::move, because lookup before a double
        // colon ignores variables.
        const ParagraphProps& std = *ParagraphProps::plain();
        ResolvedParagraphProps out;
        out.align = p.alignment.value_or(*std.alignment);
        out.spaceBefore = p.spaceBefore.value_or(*std.spaceBefore);
        out.spaceAfter = p.spaceAfter.value_or(*std.spaceAfter);
        out.lineSpacing = p.lineSpacing.value_or(*std.lineSpacing);
        out.marginLeft = p.marginLeft.value_or(0);
        out.marginRight = p.marginRight.value_or(0);
        out.indent = p.indent.value_or(0);
        out.bullet = p.bullet.value_or(*std.bullet);
        // Stays null when no bullet colour is set, whereas a run's colour falls back to black.
        out.bulletColor = p.bulletColor ? m_context.color(p.bulletColor) : nullptr;
        out.bulletSize = p.bulletSize.value_or(100000);
        if (p.bulletFont)
            out.bulletFont = latinFace(*p.bulletFont);
        out.rtl = p.rtl.value_or(false);
        return makeRef<ResolvedParagraphProps>(std::move(out));
    }

    const ObjectResolution& m_context;
    const std::vector<TextSource>& m_sources;
    const NamedStyleChain& m_objectStyles;
    Ref<TextLevels> m_masterLevels;
    std::array<Ref<TextLevelStyle>, kLevelCount> m_rest{};
    std::vector<SettledLevel> m_levels;
    SettledLevel m_spareLevel;
    std::vector<SettledRun> m_runs;
    Ref<BodyProps> m_bodyPropsKey;
    std::optional<ResolvedBodyProps> m_bodyProps;
};

} // namespace

// Last link of the chain in settleBody. A default changed here takes effect even though settleBody
// repeats the numbers, since those are reached only for fields still unset.
const BodyProps& TextResolution::standardBody()
{
    static const BodyProps value = [] {
        BodyProps b;
        b.anchor = TextAnchor::top;
        b.insetLeft = 91440;
        b.insetTop = 45720;
        b.insetRight = 91440;
        b.insetBottom = 45720;
        b.wrap = true;
        b.autofit = Autofit{};
        return b;
    }();
    return value;
}

namespace {

// A paragraph found in the previous result is reused without comparing context, sources, styles,
// role or list style, so previous must come from a resolution where these were the same. The frame
// properties are settled anew in either case.
std::shared_ptr<ResolvedBody> resolveWith(BodyResolver& resolver, const Ref<TextBody>& body,
                                          const Ref<ResolvedBody>& previous)
{
    const Ref<TextBody>& stored = body ? body : TextBody::empty();
    // Keyed by address, which works because the previous result holds its source paragraphs for
    // the whole call. If one paragraph object occurs twice, the first entry is kept.
    std::unordered_map<const Paragraph*, Ref<ResolvedParagraph>> reusable;
    if (previous) {
        for (const Ref<ResolvedParagraph>& p : previous->paragraphs)
            if (p->source)
                reusable.emplace(p->source.get(), p);
    }

    auto out = std::make_shared<ResolvedBody>();
    out->props = resolver.bodyProps(stored);
    const std::vector<Ref<Paragraph>>& paragraphs = stored->paragraphs();
    // A body without paragraphs, or a null one replaced by the empty body, still yields one
    // default paragraph, so its end properties are there to read.
    if (paragraphs.empty()) {
        out->paragraphs.push_back(resolver.paragraph(*stored, Paragraph::make(ParagraphAttrs::defaults())));
        return out;
    }
    out->paragraphs.reserve(paragraphs.size());
    for (const Ref<Paragraph>& paragraph : paragraphs) {
        // The resolved object itself is shared with the previous result. If one of ten paragraphs
        // was replaced, only that one is settled.
        if (auto it = reusable.find(paragraph.get()); it != reusable.end()) {
            out->paragraphs.push_back(it->second);
            continue;
        }
        out->paragraphs.push_back(resolver.paragraph(*stored, paragraph));
    }
    return out;
}

} // namespace

Ref<ResolvedBody> TextResolution::resolveBody(const ObjectResolution& context, const Ref<TextBody>& body,
                                              const std::vector<TextSource>& sources,
                                              const NamedStyleChain& objectStyles, TextStyleRole role,
                                              const Ref<ResolvedBody>& previous)
{
    BodyResolver resolver(context, sources, objectStyles, role);
    return resolveWith(resolver, body, previous);
}

// One resolver serves the whole list, so bodies with the same property sets share settled results.
// The output has one new body per input, in the same order, null inputs included, and a caller may
// change one without affecting the others.
std::vector<std::shared_ptr<ResolvedBody>> TextResolution::resolveBodies(const ObjectResolution& context,
                                                                         const std::vector<Ref<TextBody>>& bodies,
                                                                         TextStyleRole role)
{
    // The resolver stores references to these, so temporaries passed in their place would dangle
    // after its constructor returns.
    static const std::vector<TextSource> noSources;
    static const NamedStyleChain noStyles;
    BodyResolver resolver(context, noSources, noStyles, role);
    std::vector<std::shared_ptr<ResolvedBody>> out;
    out.reserve(bodies.size());
    for (const Ref<TextBody>& body : bodies)
        out.push_back(resolveWith(resolver, body, nullptr));
    return out;
}

} // namespace pellavo::model
