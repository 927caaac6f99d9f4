/*
 * Turns the click hyperlink of a PPTX element into a model link action. The action string is
 * tested first, from show jumps to slide jumps to other actions, and the relationship target
 * decides alone only when that string is empty. File access, slide lookup and the reporting of
 * unsupported features go through the caller's lookups. What can't be expressed as a slide,
 * relative slide or URL link is mostly kept as a preserved action carrying the raw action and
 * target.
 */
#include "formats/pptx/pptx_click_action.h"

#include "formats/inventory/compat_inventory.h"
#include "formats/xml/xml_tree.h"

#include <array>

namespace pellavo::formats {

using model::Extras;
using model::ExtraItem;
using model::LinkAction;
using model::PreservedAction;
using model::RelativeSlide;
using model::RelativeSlideLink;
using model::SlideLink;
using model::UrlLink;

namespace {

// Inclusive, in UTF-16 units: a target of 2000 can still become a URL link, one of 2001 is
// preserved as "longLink".
constexpr qsizetype kMaxUrlLength = 2000;
constexpr QStringView kScheme = u"ppaction://";

struct JumpWord {
    QStringView word;
    RelativeSlide target;
};
constexpr std::array<JumpWord, 4> kJumpWords{{
    {u"firstslide", RelativeSlide::first},
    {u"lastslide", RelativeSlide::last},
    {u"nextslide", RelativeSlide::next},
    {u"previousslide", RelativeSlide::previous},
}};

bool isLowerLetter(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isAsciiLetter(QChar c)
{
    return isLowerLetter(c) || (c >= u'A' && c <= u'Z');
}

// The word of the first "jump=" followed by at least one lower-case letter.
std::optional<QStringView> jumpWordOf(QStringView action)
{
    constexpr QStringView key = u"jump=";
    // A key without a lower-case letter after it doesn't end the search: "jump=1&jump=nextslide"
    // skips the first key and yields "nextslide".
    for (qsizetype from = action.indexOf(key); from >= 0; from = action.indexOf(key, from + 1)) {
        const qsizetype start = from + key.size();
        qsizetype end = start;
        while (end < action.size() && isLowerLetter(action[end]))
            ++end;
        if (end > start)
            return action.mid(start, end - start);
    }
    return std::nullopt;
}

// The letters after "ppaction://", or "unknown".
QString actionKindOf(QStringView action)
{
    if (!action.startsWith(kScheme))
        return QStringLiteral("unknown");
    qsizetype end = kScheme.size();
    while (end < action.size() && isAsciiLetter(action[end]))
        ++end;
    if (end == kScheme.size())
        return QStringLiteral("unknown");
    return action.mid(kScheme.size(), end - kScheme.size()).toString();
}

} // namespace

bool isWebOrMailUrl(QStringView text)
{
    // Leading white space is skipped for the test only; the caller keeps the target as it stands.
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    const QStringView rest = text.mid(start);
    for (QStringView scheme : {QStringView(u"http:"), QStringView(u"https:"), QStringView(u"mailto:")})
        if (rest.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<LinkAction> linkActionOf(const XElement* hlinkClick, const PptxClickLookups& lookups)
{
    if (!hlinkClick)
        return std::nullopt;
    const QString action = hlinkClick->attr(u"action").value_or(QString());
    std::optional<PptxLinkTarget> relationship;
    // Stays empty when there is no id, no lookup callback or no match, so each use below has to
    // test it.
    if (const auto id = hlinkClick->relationshipAttr(u"id"); id && lookups.relationship)
        relationship = lookups.relationship(*id);

    const auto refuse = [&](const QString& feature) {
        if (lookups.refuse)
            lookups.refuse(feature);
    };
    // What a writer needs to put the action back as it was.
    const auto preserved = [&](QString kind) -> LinkAction {
        std::vector<ExtraItem> items;
        if (!action.isEmpty())
            items.push_back(ExtraItem{QStringLiteral("link"), QStringLiteral("action"), action});
        if (relationship)
            items.push_back(ExtraItem{QStringLiteral("link"), QStringLiteral("target"), relationship->target});
        Extras extras = items.empty() ? Extras() : Extras(model::SourceFormat::pptx, std::move(items));
        return PreservedAction{std::move(kind), std::move(extras)};
    };

    // A prefix test, because the jump word follows in the same string. The whole word must match
    // the table: "jump=endshow" is refused and preserved.
    if (action.startsWith(u"ppaction://hlinkshowjump")) {
        if (const auto word = jumpWordOf(action))
            for (const auto& entry : kJumpWords)
                if (entry.word == *word)
                    return RelativeSlideLink{entry.target};
        refuse(CompatFeatures::action);
        return preserved(QStringLiteral("showJump"));
    }
    if (action == u"ppaction://hlinksldjump") {
        // Masters and layouts are read before the slide table is filled, so
        // their jumps stay preserved.
        if (relationship && relationship->entryName && lookups.slideOf)
            if (auto slide = lookups.slideOf(*relationship->entryName))
                return SlideLink{std::move(*slide)};
        // Preserved without a call to refuse, unlike the other preserved results.
        return preserved(QStringLiteral("slide"));
    }
    if (!action.isEmpty()) {
        // An explicit no-op counts as no link, even if a relationship is present.
        if (action == u"ppaction://noaction")
            return std::nullopt;
        QString kind = actionKindOf(action);
        // The kind is compared before the next line moves it away.
        refuse(kind == u"macro" ? CompatFeatures::macro : CompatFeatures::action);
        return preserved(std::move(kind));
    }
    if (!relationship)
        return std::nullopt;
    const qsizetype length = relationship->target.size();
    if (relationship->external && length >= 1 && length <= kMaxUrlLength && isWebOrMailUrl(relationship->target))
        return UrlLink{relationship->target};
    refuse(CompatFeatures::action);
    if (!relationship->external)
        return preserved(QStringLiteral("file"));
    // Only external targets get here. Length is judged before the scheme, so an overlong target is
    // "longLink" whatever it starts with, and an empty one is "unsafeLink".
    return preserved(length <= kMaxUrlLength ? QStringLiteral("unsafeLink") : QStringLiteral("longLink"));
}

} // namespace pellavo::formats
