// styles.xml, meta.xml and the pages of content.xml of a generated package.
#include "formats/odp/write/odp_generator_state.h"

#include "formats/codec/field_dates.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_theme_annotation.h"
#include "formats/odp/odp_media_timing.h"
#include "formats/odp/odp_transitions.h"
#include "formats/odp/odp_xml.h"
#include "formats/timing/odp_timing_writer.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/media_object.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/style/fill.h"
#include "model/text/body_props.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"
#include "model/transition/deck_transition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace pellavo::formats {

namespace {

using PartsJson = nlohmann::ordered_json;

// Upper bound on the named styles that chainOf() follows from child to parent. A parent link that
// leads back to an earlier style, such as A to B to A, would otherwise never end the walk; with
// the bound it stops after 64 entries.
constexpr int kPartsMaxChain = 64;

// Gives a class just to the roles that presentationStyles() writes a style for: title, subtitle
// and outline. Other roles yield nullopt, which classTarget() takes as "no presentation style";
// presentationClassOf() then falls back to the wider table in presentationClassForRole(). A class
// added here also needs its style written, or objects would name a style that does not exist.
std::optional<QString> partsClassOfRole(model::PlaceholderRole role)
{
    switch (role) {
    case model::PlaceholderRole::title:
    case model::PlaceholderRole::centeredTitle: return QStringLiteral("title");
    case model::PlaceholderRole::subtitle: return QStringLiteral("subtitle");
    case model::PlaceholderRole::body: return QStringLiteral("outline");
    default: return std::nullopt;
    }
}

// Writes a colour map as its differences from the default role-to-slot table, so a role left at
// its default does not appear. With keepEmpty the result has a value even when nothing differs:
// meta() relies on this for layouts, where an override equal to the defaults must still come out
// as an empty object, and dereferences the result unchecked. For masters an empty map is dropped.
std::optional<PartsJson> partsColorMap(const model::ColorMap& map, bool keepEmpty)
{
    PartsJson out = PartsJson::object();
    for (int i = 0; i < model::kThemeColorRoleCount; ++i) {
        const auto role = model::ThemeColorRole(i);
        // Roles that cannot be mapped are passed over here, before slotOf() is asked for them.
        if (!model::isMappable(role))
            continue;
        const model::ThemeSlot slot = map.slotOf(role);
        if (slot != model::defaultSlot(role))
            out[model::themeColorRoleName(role).toStdString()] = model::themeSlotName(slot).toStdString();
    }
    if (out.empty() && !keepEmpty)
        return std::nullopt;
    return out;
}

// The spec as a fixed array of three: latin, east asian, complex script. Positions carry the
// meaning, so an absent face is written as null and not left out: a spec with just the latin face
// "Serif" gives ["Serif", null, null], and no spec at all gives three nulls.
PartsJson partsFontSpec(const std::optional<model::ThemeFontSpec>& spec)
{
    const auto text = [](const std::optional<QString>& value) {
        return value ? PartsJson(value->toStdString()) : PartsJson(nullptr);
    };
    if (!spec)
        return PartsJson::array({nullptr, nullptr, nullptr});
    return PartsJson::array({spec->latin.toStdString(), text(spec->eastAsian), text(spec->complexScript)});
}

} // namespace

// Several roles share a class here: both title roles give "title", media and object both give
// "object". The switch has no default label, so a compiler that warns about unhandled enumerators
// can point at a newly added role; the return after it covers values outside the enumeration.
QString presentationClassForRole(model::PlaceholderRole role)
{
    switch (role) {
    case model::PlaceholderRole::title:
    case model::PlaceholderRole::centeredTitle: return QStringLiteral("title");
    case model::PlaceholderRole::subtitle: return QStringLiteral("subtitle");
    case model::PlaceholderRole::body: return QStringLiteral("outline");
    case model::PlaceholderRole::picture: return QStringLiteral("graphic");
    case model::PlaceholderRole::table: return QStringLiteral("table");
    case model::PlaceholderRole::chart: return QStringLiteral("chart");
    case model::PlaceholderRole::media:
    case model::PlaceholderRole::object: return QStringLiteral("object");
    case model::PlaceholderRole::footer: return QStringLiteral("footer");
    case model::PlaceholderRole::date: return QStringLiteral("date-time");
    case model::PlaceholderRole::slideNumber: return QStringLiteral("page-number");
    }
    return QStringLiteral("object");
}


// --- Named and presentation styles ---

std::optional<std::pair<QString, QString>> OdpGenerator::State::classTarget(const model::SlideObject& object)
{
    const auto& link = object.base().placeholder;
    if (!link)
        return std::nullopt;
    const model::EntityRef owner = document.ownerOf(object.id());
    if (!owner)
        return std::nullopt;
    const auto pageOf = [this](const QString& name) -> const OdpMasterPageInfo* {
        for (const OdpMasterPageInfo& page : pages)
            if (page.name == name)
                return &page;
        return nullptr;
    };
    const auto roleClass = [](const model::PlaceholderLink& l) { return partsClassOfRole(l.role); };
    std::optional<QString> cls;
    QString pageName;
    if (owner->kind() == model::EntityKind::slide) {
        const auto& slide = static_cast<const model::Slide&>(*owner);
        const auto layout = document.layoutOf(slide);
        pageName = layoutPages.at(layout->id());
        model::Ref<model::SlideObject> holder;
        model::Ref<model::Entity> holderOwner;
        {
            // The layout is tried first with matchIndex(); when nothing there matches, the master
            // is searched by role. The link lists are built in the same order as the candidates,
            // so the index found in one is valid in the other. placeholderObjects() is expected to
            // return objects that have a placeholder link, since the link is dereferenced without
            // a test.
            const auto candidates = document.placeholderObjects(*layout);
            std::vector<model::PlaceholderLink> links;
            for (const auto& c : candidates)
                links.push_back(*c->base().placeholder);
            if (const auto index = link->matchIndex(links)) {
                holder = candidates[*index];
                holderOwner = layout;
            } else {
                const auto master = document.masterOf(*layout);
                const auto masterCandidates = document.placeholderObjects(*master);
                std::vector<model::PlaceholderLink> masterLinks;
                for (const auto& c : masterCandidates)
                    masterLinks.push_back(*c->base().placeholder);
                if (const auto found = link->matchRole(masterLinks)) {
                    holder = masterCandidates[*found];
                    holderOwner = master;
                }
            }
        }
        // The class map is needed when the match sits on a layout that has a page of its own,
        // because there a body may have been given "subtitle" instead of "outline". A layout whose
        // page is the master's own page has no such map, so the matched placeholder's role
        // decides, as it does for a match on the master.
        if (holder && holderOwner->kind() == model::EntityKind::layout && pageName != masterPages.at(static_cast<const model::Layout&>(*holderOwner).masterId())) {
            const OdpMasterPageInfo* page = pageOf(pageName);
            if (page) {
                const auto& map = classMap(*page);
                if (const auto found = map.find(holder->id()); found != map.end())
                    cls = found->second;
            }
        } else if (holder) {
            cls = roleClass(*holder->base().placeholder);
        } else {
            // With no match on the layout or the master, the object's own role picks the class,
            // still on the layout's page.
            cls = roleClass(*link);
        }
    } else if (owner->kind() == model::EntityKind::layout) {
        const auto found = layoutPages.find(owner->id());
        if (found == layoutPages.end())
            return std::nullopt;
        pageName = found->second;
        const OdpMasterPageInfo* page = pageOf(pageName);
        // The class map describes the layout that the page was made from. If the page name leads
        // to a page made from something else, for example the master's page, the map says nothing
        // about this object and its role is used.
        if (page && page->layout && page->layout->id() == owner->id()) {
            const auto& map = classMap(*page);
            if (const auto entry = map.find(object.id()); entry != map.end())
                cls = entry->second;
        } else {
            cls = roleClass(*link);
        }
    } else if (owner->kind() == model::EntityKind::master) {
        const auto found = masterPages.find(owner->id());
        if (found == masterPages.end())
            return std::nullopt;
        pageName = found->second;
        cls = roleClass(*link);
    }
    if (!cls)
        return std::nullopt;
    return std::make_pair(pageName, *cls);
}

// Turns the target into a style name. The outline class has one style per level, so an object
// refers to the first of them: page "MP1" with class "outline" gives "MP1-outline1", while "title"
// gives "MP1-title". These names must stay in step with the ones presentationStyles() writes.
std::optional<QString> OdpGenerator::State::classStyleOf(const model::SlideObject& object)
{
    const auto target = classTarget(object);
    if (!target)
        return std::nullopt;
    return target->first + u'-' + (target->second == u"outline" ? QStringLiteral("outline1") : target->second);
}

// Has an answer for each placeholder, even where classTarget() has none: a picture placeholder has
// no presentation style but still gets the class "graphic". The object must have a placeholder
// link, because the fallback dereferences it.
QString OdpGenerator::State::presentationClassOf(const model::SlideObject& object)
{
    if (const auto target = classTarget(object))
        return target->second;
    return presentationClassForRole(object.base().placeholder->role);
}

// Assigns a class to each styled placeholder of a page's container, the layout if the page has one
// and otherwise the master. The result is kept by page name, so it is worked out once per page,
// and the returned reference points into that cache. PageStyles holds on to the reference, so
// entries must not be erased while one is in use.
const std::map<QString, QString>& OdpGenerator::State::classMap(const OdpMasterPageInfo& page)
{
    if (const auto found = classMaps.find(page.name); found != classMaps.end())
        return found->second;
    std::map<QString, QString> map;
    const model::Entity& container = page.layout ? static_cast<const model::Entity&>(*page.layout)
                                                  : static_cast<const model::Entity&>(*page.master);
    const auto placeholders = document.placeholderObjects(container);
    // Whether the container has a true subtitle is settled before the main loop, since a subtitle
    // may come after the bodies. If there is one, the "subtitle" style is already spoken for and
    // the bodies all stay "outline".
    bool hasSubtitle = false;
    for (const auto& object : placeholders)
        hasSubtitle = hasSubtitle || object->base().placeholder->role == model::PlaceholderRole::subtitle;
    // What makes two placeholders look alike for the class choice: list style, body properties,
    // appearance and named style id. An object without text contributes empty strings for the
    // first two, so it can still be compared.
    const auto signature = [](const model::SlideObject& object) {
        const auto text = object.text();
        return std::make_tuple(text ? text->listStyle->toString() : QString(), text ? text->props->toString() : QString(),
                               object.base().appearance->toString(), object.base().styleId.value_or(QString()));
    };
    std::optional<decltype(signature(*placeholders.front()))> reference;
    std::optional<decltype(signature(*placeholders.front()))> lastSubtitle;
    bool subtitleGiven = false;
    for (const auto& object : placeholders) {
        const auto role = object->base().placeholder->role;
        // A page has one outline style and one subtitle style, so a second look among a layout's
        // bodies can be kept by borrowing the unused subtitle. The first body sets the reference
        // look. Bodies with looks A, B, B, C, A become outline, subtitle, subtitle, outline,
        // outline: B takes the subtitle, C finds it taken by another look and goes back to
        // outline.
        if (page.layout && role == model::PlaceholderRole::body && !hasSubtitle) {
            const auto sig = signature(*object);
            if (!reference)
                reference = sig;
            if (sig == *reference) {
                map[object->id()] = QStringLiteral("outline");
            } else if (!subtitleGiven || (lastSubtitle && sig == *lastSubtitle)) {
                map[object->id()] = QStringLiteral("subtitle");
                subtitleGiven = true;
                lastSubtitle = sig;
            } else {
                map[object->id()] = QStringLiteral("outline");
            }
            continue;
        }
        if (const auto cls = partsClassOfRole(role))
            map[object->id()] = *cls;
    }
    return classMaps.emplace(page.name, std::move(map)).first->second;
}

// The level that text falls back to when nothing nearer sets a property: the document's default
// level first, then plain paragraph properties and the run defaults of the document's format.
// Without a document root, the ODF format defaults are used. officeStyles_() writes it into the
// default style, and fillOpenOutlineProperties() takes values from it.
model::Ref<model::TextLevelStyle> OdpGenerator::State::baselineLevel()
{
    const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const model::DocumentDefaults defaults = root ? root->defaults() : model::DocumentDefaults();
    const model::Ref<model::FormatDefaults> format = root ? root->formatDefaults() : model::FormatDefaults::odf();
    return model::TextLevelStyle::inherit(
        defaults.levels->defaultLevel,
        model::TextLevelStyle{model::ParagraphProps::plain(), format->run});
}

// Writes the default style, "standard" and the document's named styles into office:styles, and
// fills namedStyleNames on the way. It has to run before presentationStyles() and any use of
// namedStyleSpec(), which look names up in that table. The pages must already be known, since
// their names decide what some styles are called and which are skipped.
void OdpGenerator::State::officeStyles_()
{
    const auto masters = document.masters();
    // These styles belong to the whole package and not to one page, so their colours are resolved
    // with the first master, or with no master in a document that has none. This comes before any
    // call to the style writer.
    useTheme(masters.empty() ? nullptr : masters.front().get(), nullptr);
    const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const model::DocumentDefaults defaults = root ? root->defaults() : model::DocumentDefaults();
    const model::Ref<model::FormatDefaults> format = root ? root->formatDefaults() : model::FormatDefaults::odf();

    const model::Ref<model::TextLevelStyle> baseline = baselineLevel();

    // Opacity and corner radius are taken out of the merged look, so neither the default style nor
    // "standard" carries them. Both styles are written from this same value.
    model::AppearanceProps look = *model::AppearanceProps::inherit(defaults.appearance, format->appearance);
    look.opacity.reset();
    look.cornerRadius.reset();
    const model::BodyProps body = *model::BodyProps::inherit(defaults.body, *format->body);
    const auto writeLevel = [this](StyleSpec& spec, const model::TextLevelStyle& level) {
        const model::ParagraphProps& p = *level.paragraph;
        styleWriter->paragraphProperties(spec, model::ParagraphProps(), p, level.run->size, p.indent, p.marginLeft, true);
        styleWriter->textProperties(spec, model::RunProps(), *level.run);
    };

    StyleSpec defaultSpec(QStringLiteral("graphic"));
    styleWriter->appearance(defaultSpec, model::AppearanceProps(), look);
    styleWriter->bodyProperties(defaultSpec, model::BodyProps(), body);
    writeLevel(defaultSpec, *baseline);
    // A deck from PPTX sets its lines by the font size, not the face's own heights; other
    // readers keep that only when the file says so (they apply it to every shape of the deck).
    if (!format->isOdf())
        defaultSpec.group(u"paragraph-properties", names)
            .set(names.styleName(u"font-independent-line-spacing"), QStringLiteral("true"));
    {
        // toElement() builds a named style, whereas style:default-style is identified by its
        // family and has no name. The children are therefore moved to a new element. The list is
        // copied first, because removing a child changes the element's own list, and each child
        // must leave its old parent before it gets the new one.
        XElementPtr element = defaultSpec.toElement(QStringLiteral("default"), names);
        std::vector<XNodePtr> children = element->children();
        for (const XNodePtr& child : children)
            element->remove(*child);
        officeStyles->append(names.element(kOdfStyleNs, u"default-style",
                                           {{names.styleName(u"family"), QStringLiteral("graphic")}}, std::move(children)));
    }

    // Named style names.
    std::vector<model::Ref<model::NamedStyle>> named;
    for (const auto& entity : document.whereType(model::EntityFilter(model::EntityKind::namedStyle)))
        named.push_back(std::static_pointer_cast<const model::NamedStyle>(entity));
    // Names are handed out in this order, so sorting by name decides which style keeps the plain
    // name when two clash, whatever order the document lists them in.
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return QStringView(a->name()).compare(b->name()) < 0; });
    // Shared by all families: a paragraph style and a graphic style whose names come out the same
    // still get different ones.
    std::set<QString> taken;
    for (const auto& style : named) {
        const QString family = style->family() == model::StyleFamily::presentation ? QStringLiteral("presentation")
                               : style->family() == model::StyleFamily::paragraph  ? QStringLiteral("paragraph")
                                                                                  : QStringLiteral("graphic");
        QString base = ncNameOf(style->name().isEmpty() ? QStringLiteral("style") : style->name());
        // A presentation style is tied to its page by display name, but the package refers to
        // pages by their encoded name, so the prefix is exchanged. With a page displayed as
        // "Default" and named "MP1", the style "Default-title" becomes "MP1-title", the name that
        // baseSpec() later looks for.
        if (style->family() == model::StyleFamily::presentation) {
            const QString display = style->displayName().value_or(style->name());
            for (const OdpMasterPageInfo& page : pages) {
                const QString prefix = page.displayName + u'-';
                if (display.startsWith(prefix)) {
                    const QString rest = display.mid(prefix.size());
                    // The remainder must be a single word without a hyphen. Otherwise
                    // "Default-Wide-title" would be claimed by the page "Default" with the
                    // remainder "Wide-title", when it belongs to a page called "Default-Wide".
                    if (!rest.isEmpty() && !rest.contains(u'-')) {
                        base = page.name + u'-' + ncNameOf(rest);
                        break;
                    }
                }
            }
        }
        QString name = base;
        // The first holder of a name keeps it and later ones are numbered from 2: three styles
        // that all come out as "Accent" are written as "Accent", "Accent2" and "Accent3".
        for (int n = 2; taken.count(name); ++n)
            name = base + QString::number(n);
        taken.insert(name);
        namedStyleNames[style->id()] = {name, family};
    }

    // A document style already called "standard" takes the place of the generated one. Then
    // standardWritten is not set here, and graphic styles are not made children of a generated
    // "standard".
    bool standardTaken = false;
    for (const auto& [id, entry] : namedStyleNames)
        standardTaken = standardTaken || entry.first == u"standard";
    if (!standardTaken) {
        StyleSpec standard(QStringLiteral("graphic"));
        styleWriter->appearance(standard, model::AppearanceProps(), look);
        styleWriter->bodyProperties(standard, model::BodyProps(), body);
        // The text of "standard" starts from the first master's style for other text, at its top
        // level, with the baseline under it for what that leaves open.
        model::Ref<model::TextLevelStyle> other = model::TextLevelStyle::empty();
        if (!masters.empty())
            if (const auto levels = masters.front()->textStylesFor(model::TextStyleRole::other))
                other = levels->styleAt(0);
        writeLevel(standard, *model::TextLevelStyle::inherit(other, *baseline));
        standard.group(u"graphic-properties", names)
            .set(names.drawName(u"textarea-horizontal-align"), QStringLiteral("justify"));
        officeStyles->append(standard.toElement(QStringLiteral("standard"), names));
        standardWritten = true;
        // There is one "standard" for the package, so it can hold the other-text style of one
        // master. If a later master differs from the first, that is reported as a loss, once for
        // the document however many masters differ. A missing style compares as an empty one, so
        // absent and empty count as equal.
        for (size_t i = 1; i < masters.size(); ++i) {
            const auto first = masters.front()->textStylesFor(model::TextStyleRole::other);
            const auto later = masters[i]->textStylesFor(model::TextStyleRole::other);
            if (!(first ? *first : *model::TextLevels::empty()).operator==(later ? *later : *model::TextLevels::empty())) {
                losses.push_back(CodecLoss{QStringLiteral("otherTextStylePerMaster"), std::nullopt, std::nullopt});
                break;
            }
        }
    }
    // Names that follow a page's own pattern, such as "MP1-title" or "MP1-outline3", are passed
    // over here. presentationStyles() writes those for each page, and writing them here too would
    // put two styles of one name in the part.
    for (const auto& style : named) {
        const auto& [name, family] = namedStyleNames[style->id()];
        bool pageClass = false;
        for (const OdpMasterPageInfo& page : pages)
            for (const char16_t* cls : {u"title", u"subtitle", u"notes", u"outline1", u"outline2", u"outline3",
                                        u"outline4", u"outline5", u"outline6", u"outline7", u"outline8", u"outline9"})
                pageClass = pageClass || name == page.name + u'-' + QString::fromUtf16(cls);
        if (pageClass)
            continue;
        StyleSpec spec = namedStyleSpec(*style, std::nullopt);
        officeStyles->append(spec.toElement(name, names, style->displayName()));
    }
}

// Builds the spec of a document style with its parent chosen in rising order of precedence: the
// parent passed in, then "standard" for a graphic style once that has been generated, then the
// style's own parent if it has a package name. An own parent that is not in the table leaves the
// earlier choice in place. The style must already have an entry in namedStyleNames.
StyleSpec OdpGenerator::State::namedStyleSpec(const model::NamedStyle& style, std::optional<QString> parent)
{
    const QString family = namedStyleNames.at(style.id()).second;
    if (standardWritten && family == u"graphic")
        parent = QStringLiteral("standard");
    if (style.parentId())
        if (const auto found = namedStyleNames.find(*style.parentId()); found != namedStyleNames.end())
            parent = found->second.first;
    StyleSpec spec(family, parent);
    styleWriter->appearance(spec, model::AppearanceProps(), *style.appearance());
    styleWriter->bodyProperties(spec, model::BodyProps(), *style.body());
    const model::ParagraphProps& p = *style.paragraph();
    styleWriter->paragraphProperties(spec, model::ParagraphProps(), p, style.run()->size, p.indent, p.marginLeft,
                                     p.marginLeft || p.indent);
    styleWriter->textProperties(spec, model::RunProps(), *style.run());
    return spec;
}

namespace {

// A style's generated properties made once and copied, under another parent.
StyleSpec copiedSpec(const StyleSpec& from, std::optional<QString> parent)
{
    StyleSpec out = from;
    out.parent = std::move(parent);
    for (StyleGroup& group : out.groups)
        for (XElementPtr& child : group.children)
            child = child->copy();
    for (XElementPtr& extra : out.extras)
        extra = extra->copy();
    return out;
}

} // namespace

// The paragraph and text properties of a presentation style's level; a list's
// level keeps its indent and margin for the list style, and no bullet.
void OdpGenerator::State::levelText(StyleSpec& spec, const model::TextLevelStyle& level, bool list)
{
    const model::ParagraphProps& p = *level.paragraph;
    // For a list level the margin is 0 and a negative indent becomes 0, since the list style
    // already places the label and the text by them; repeating them here would shift the text
    // twice. A positive indent is kept. With margin 500 and indent -200, a list level writes 0 and
    // 0, any other style 500 and -200.
    const int64_t margin = list ? 0 : p.marginLeft.value_or(0);
    const int64_t indent = list ? std::max<int64_t>(p.indent.value_or(0), 0) : p.indent.value_or(0);
    model::ParagraphProps value = p;
    value.bullet.reset();
    value.bulletColor = nullptr;
    value.bulletFont.reset();
    value.bulletSize.reset();
    styleWriter->paragraphProperties(spec, model::ParagraphProps(), value, level.run->size, indent, margin, true);
    styleWriter->textProperties(spec, model::RunProps(), *level.run);
}

// Each outline style inherits from the one above it, so a property that one
// level sets and another leaves open would leak downwards: the open ones take
// the baseline's value instead.
void OdpGenerator::State::fillOpenOutlineProperties(std::vector<model::Ref<model::TextLevelStyle>>& levels)
{
    // Collects what at least one level sets. This is done in full before anything is filled in, so
    // that values filled into one level do not count as set when the next is handled.
    model::Ref<model::ParagraphProps> anyParagraphRef = model::ParagraphProps::empty();
    model::Ref<model::RunProps> anyRunRef = model::RunProps::empty();
    for (const auto& level : levels) {
        if (level->isEmpty())
            continue;
        anyParagraphRef = model::ParagraphProps::inherit(anyParagraphRef, *level->paragraph);
        anyRunRef = model::RunProps::inherit(anyRunRef, *level->run);
    }
    const model::ParagraphProps& anyParagraph = *anyParagraphRef;
    const model::RunProps& anyRun = *anyRunRef;
    const model::Ref<model::TextLevelStyle> base = baselineLevel();
    const model::ParagraphProps& bp = *base->paragraph;
    const model::RunProps& br = *base->run;
    for (auto& level : levels) {
        model::ParagraphProps p = *level->paragraph;
        model::RunProps r = *level->run;
        // Fills a property if this level leaves it open and some level sets it. If level 1 is bold
        // and level 2 says nothing, level 2 gets the baseline's value and does not inherit bold
        // from level 1. A property that no level sets stays open in all of them, and one that the
        // baseline leaves open too is still open afterwards.
        const auto fill = [](auto& field, const auto& any, const auto& from) {
            if (!field && any)
                field = from;
        };
        fill(p.alignment, anyParagraph.alignment, bp.alignment);
        fill(p.spaceBefore, anyParagraph.spaceBefore, bp.spaceBefore);
        fill(p.spaceAfter, anyParagraph.spaceAfter, bp.spaceAfter);
        fill(p.lineSpacing, anyParagraph.lineSpacing, bp.lineSpacing);
        fill(p.marginLeft, anyParagraph.marginLeft, bp.marginLeft);
        fill(p.marginRight, anyParagraph.marginRight, bp.marginRight);
        fill(p.indent, anyParagraph.indent, bp.indent);
        fill(p.bullet, anyParagraph.bullet, bp.bullet);
        fill(p.bulletSize, anyParagraph.bulletSize, bp.bulletSize);
        fill(p.rtl, anyParagraph.rtl, bp.rtl);
        fill(r.latinFont, anyRun.latinFont, br.latinFont);
        fill(r.size, anyRun.size, br.size);
        fill(r.bold, anyRun.bold, br.bold);
        fill(r.italic, anyRun.italic, br.italic);
        fill(r.underline, anyRun.underline, br.underline);
        fill(r.strike, anyRun.strike, br.strike);
        fill(r.color, anyRun.color, br.color);
        fill(r.baseline, anyRun.baseline, br.baseline);
        fill(r.kerning, anyRun.kerning, br.kerning);
        fill(r.letterSpacing, anyRun.letterSpacing, br.letterSpacing);
        fill(r.caps, anyRun.caps, br.caps);
        level = model::makeRef<model::TextLevelStyle>(model::TextLevelStyle{
            model::makeRef<model::ParagraphProps>(std::move(p)), model::makeRef<model::RunProps>(std::move(r))});
    }
}

// The outline list's level `i` (from 0): its bullet or numbering, and where its label sits.
XNodePtr OdpGenerator::State::outlineListLevel(int i, const model::ParagraphProps& p)
{
    const model::Bullet bullet = p.bullet.value_or(model::Bullet(model::NoBullet{}));
    const int64_t indent = p.indent.value_or(0);
    // A negative indent hangs the label in front of the text, so its size is the label's width;
    // otherwise the label gets no width. The label starts at the margin less that width: margin
    // 500 and indent -200 give a label 200 wide starting at 300, and the text begins at 500.
    const int64_t labelWidth = indent < 0 ? -indent : 0;
    OdfNames::Attributes textAttrs;
    if (p.bulletFont)
        if (const auto family = styleWriter->environment().familyName(*p.bulletFont))
            textAttrs.emplace_back(names.foName(u"font-family"), OdpStyleWriter::quoteFamily(*family));
    if (p.bulletColor)
        textAttrs.emplace_back(names.foName(u"color"),
                               OdfUnits::hexColor(uint32_t(styleWriter->environment().resolveColor(p.bulletColor)->rgb)));
    // Bullet size is stored in thousandths of a percent, so 45000 becomes the ratio 0.45, and an
    // unset size counts as 100000, the full text size.
    textAttrs.emplace_back(names.foName(u"font-size"), OdfUnits::percentText(p.bulletSize.value_or(100000) / 100000.0));
    OdfNames::Attributes levelAttrs{{names.textName(u"level"), QString::number(i + 1)}};
    // The number element serves two cases: real numbering, and no bullet at all, which is a number
    // level with an empty format. The level is still written in the second case, so the list keeps
    // an entry for each of its nine levels.
    QStringView local = u"list-level-style-number";
    if (const auto* ch = bullet.find<model::CharBullet>()) {
        local = u"list-level-style-bullet";
        levelAttrs.emplace_back(names.textName(u"bullet-char"), ch->character);
    } else if (const auto* number = bullet.find<model::NumberBullet>()) {
        OdpStyleWriter::numbering(names, *number, levelAttrs);
    } else {
        levelAttrs.emplace_back(names.styleName(u"num-format"), QString());
    }
    return names.element(
        kOdfTextNs, local, std::move(levelAttrs),
        {names.element(kOdfStyleNs, u"list-level-properties",
                       {{names.textName(u"space-before"), OdfUnits::cm(p.marginLeft.value_or(0) - labelWidth)},
                        {names.textName(u"min-label-width"), OdfUnits::cm(labelWidth)}}),
         names.element(kOdfStyleNs, u"text-properties", std::move(textAttrs))});
}

// What one master page's presentation styles are made of: each class's
// placeholders (the page's own, then the master's of the same role), their named
// styles' chains, and the level styles and the looks settled from them.
class OdpGenerator::State::PageStyles {
public:
    // Holds references to the state, the page and the page's class map, so the object must not
    // outlive them; presentationStyles() keeps it as a local. Document and format defaults are
    // read once here because generatedSpec() needs them for each class.
    PageStyles(State& state, const OdpMasterPageInfo& page)
        : s(state),
          m_page(page),
          m_container(page.layout ? static_cast<const model::Entity&>(*page.layout)
                                  : static_cast<const model::Entity&>(*page.master)),
          m_map(state.classMap(page))
    {
        const auto root = state.document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
        m_defaults = root ? root->defaults() : model::DocumentDefaults();
        m_format = root ? root->formatDefaults() : model::FormatDefaults::odf();
    }

    // Settles the text of one level of a class, nearest source first. For each placeholder in turn
    // come its own list style at that level and then its chain of named styles; after all
    // placeholders comes the master's text style. A value from an earlier source stands and later
    // ones fill what is still open. A named style has no levels, so it contributes the same text
    // to each level.
    model::Ref<model::TextLevelStyle> levelStyle(const QString& cls, int level)
    {
        model::Ref<model::TextLevelStyle> result = model::TextLevelStyle::empty();
        for (const auto& holder : placeholdersFor(cls)) {
            if (const auto text = holder->text()) {
                const auto own = text->listStyle->styleAt(level);
                if (!own->isEmpty())
                    result = model::TextLevelStyle::inherit(result, *own);
            }
            for (const auto& style : chainOf(holder->base().styleId)) {
                const model::TextLevelStyle fromStyle{style->paragraph(), style->run()};
                if (!fromStyle.isEmpty())
                    result = model::TextLevelStyle::inherit(result, fromStyle);
            }
        }
        if (const auto levels = m_page.master->textStylesFor(textRoleOf(cls)))
            result = model::TextLevelStyle::inherit(result, *levels->styleAt(level));
        return result;
    }

    // Returns a spec ready for levelText(). A presentation style of the document with the same
    // name takes precedence, and its own parent may replace the one passed in; otherwise the spec
    // is generated from the placeholders of the class.
    StyleSpec baseSpec(const QString& name, const QString& cls, std::optional<QString> parent)
    {
        // A presentation style of the document under this very name is the page's own.
        for (const auto& [id, entry] : s.namedStyleNames)
            if (entry.first == name && entry.second == u"presentation")
                if (const auto style = s.document.find<model::NamedStyle>(id))
                    return s.namedStyleSpec(*style, std::move(parent));
        // The generated part of a class's styles is the same for all its levels:
        // made once, copied for each.
        auto found = m_baseMemo.find(cls);
        if (found == m_baseMemo.end())
            found = m_baseMemo.emplace(cls, generatedSpec(cls)).first;
        return copiedSpec(found->second, std::move(parent));
    }

    // The display name is passed on just when it differs from the name, as it would otherwise say
    // the same thing twice.
    void append(StyleSpec& spec, const QString& name, const QString& displayName)
    {
        s.officeStyles->append(
            spec.toElement(name, s.names, displayName != name ? std::optional<QString>(displayName) : std::nullopt));
    }

private:
    // Returns at most two objects, the container's first and the master's second, which is the
    // order of precedence that levelStyle() and generatedSpec() count on. For "notes" the list is
    // empty, because neither the class map nor partsClassOfRole() yields that class.
    std::vector<model::Ref<model::SlideObject>> findPlaceholders(const QString& cls) const
    {
        std::vector<model::Ref<model::SlideObject>> out;
        for (const auto& object : s.document.placeholderObjects(m_container)) {
            const auto found = m_map.find(object->id());
            if (found != m_map.end() && found->second == cls) {
                out.push_back(object);
                // Several placeholders may share a class, but one style can take its look from one
                // of them: the first in the container's order.
                break;
            }
        }
        if (!m_page.layout)
            return out;
        const auto masterCandidates = s.document.placeholderObjects(*m_page.master);
        std::vector<model::PlaceholderLink> links;
        for (const auto& c : masterCandidates)
            links.push_back(*c->base().placeholder);
        // A placeholder found on the layout picks its master counterpart by role. If the layout
        // has none of this class, the first master placeholder of the class is used, so the style
        // still follows the master. This matters for a body classed as "subtitle": its counterpart
        // is found by its real role and not by the class.
        if (!out.empty()) {
            if (const auto found = out.front()->base().placeholder->matchRole(links))
                out.push_back(masterCandidates[*found]);
        } else {
            for (const auto& c : masterCandidates)
                if (partsClassOfRole(c->base().placeholder->role) == cls) {
                    out.push_back(c);
                    break;
                }
        }
        return out;
    }

    // Looks the class up once and keeps the list, since levelStyle() asks for it again for each of
    // the nine outline levels. An empty result is kept too.
    const std::vector<model::Ref<model::SlideObject>>& placeholdersFor(const QString& cls)
    {
        auto found = m_holdersMemo.find(cls);
        if (found == m_holdersMemo.end())
            found = m_holdersMemo.emplace(cls, findPlaceholders(cls)).first;
        return found->second;
    }

    // The style itself first, then its parent, and so on, so nearer styles precede the ones they
    // inherit from. A null id gives an empty list, and an id that is not in the document ends the
    // walk with what was found so far.
    std::vector<model::Ref<model::NamedStyle>> chainOf(std::optional<QString> id) const
    {
        std::vector<model::Ref<model::NamedStyle>> out;
        while (id && out.size() < size_t(kPartsMaxChain)) {
            const auto style = s.document.find<model::NamedStyle>(*id);
            if (!style)
                break;
            out.push_back(style);
            id = style->parentId();
        }
        return out;
    }

    // Prefers the role of the first placeholder found, since a body may be classed as "subtitle"
    // and its text should still come from the master's style for its real role. The class name
    // decides when there is no placeholder, as for "notes"; "outline" then falls through to body.
    model::TextStyleRole textRoleOf(const QString& cls)
    {
        const auto holders = placeholdersFor(cls);
        if (!holders.empty())
            return model::textStyleRoleOf(holders.front()->base().placeholder);
        if (cls == u"title")
            return model::TextStyleRole::title;
        if (cls == u"subtitle")
            return model::TextStyleRole::subtitle;
        if (cls == u"notes")
            return model::TextStyleRole::notes;
        return model::TextStyleRole::body;
    }

    // Makes the shape and text box half of a class's style, with no parent and no text properties;
    // levelText() adds those per level. Sources are merged as in levelStyle(), placeholder before
    // its named styles and layout before master, and end with the document's and then the format's
    // defaults.
    StyleSpec generatedSpec(const QString& cls)
    {
        StyleSpec spec(QStringLiteral("presentation"));
        model::Ref<model::AppearanceProps> look = model::AppearanceProps::empty();
        model::Ref<model::BodyProps> body = model::BodyProps::empty();
        for (const auto& holder : placeholdersFor(cls)) {
            look = model::AppearanceProps::inherit(look, holder->base().appearance);
            if (const auto text = holder->text())
                body = model::BodyProps::inherit(body, *text->props);
            for (const auto& style : chainOf(holder->base().styleId)) {
                look = model::AppearanceProps::inherit(look, style->appearance());
                body = model::BodyProps::inherit(body, *style->body());
            }
        }
        look = model::AppearanceProps::inherit(model::AppearanceProps::inherit(look, m_defaults.appearance),
                                               m_format->appearance);
        body = model::BodyProps::inherit(model::BodyProps::inherit(body, *m_defaults.body), *m_format->body);
        // The merged look may be shared, so it is copied before opacity and corner radius are
        // cleared. officeStyles_() leaves the same two out of its default look.
        model::AppearanceProps kept = *look;
        kept.opacity.reset();
        kept.cornerRadius.reset();
        s.styleWriter->appearance(spec, model::AppearanceProps(), kept);
        s.styleWriter->bodyProperties(spec, model::BodyProps(), *body);
        spec.group(u"graphic-properties", s.names)
            .set(s.names.drawName(u"textarea-horizontal-align"), QStringLiteral("justify"));
        return spec;
    }

    State& s;
    const OdpMasterPageInfo& m_page;
    const model::Entity& m_container;
    // Refers to the entry that classMap() keeps in the state; it is not a copy.
    const std::map<QString, QString>& m_map;
    model::DocumentDefaults m_defaults;
    model::Ref<model::FormatDefaults> m_format;
    std::map<QString, std::vector<model::Ref<model::SlideObject>>> m_holdersMemo;
    // One generated spec per class. These are templates: baseSpec() gives out copies, so changes
    // to a level's spec do not reach the others.
    std::map<QString, StyleSpec> m_baseMemo;
};

// Writes one page's set of twelve styles: title, subtitle, notes and nine outline levels. A second
// call for the same page name returns at once, which keeps the names unique in office:styles. The
// caller sets the theme first, because colours are resolved while the styles are built, and
// officeStyles_() must have filled the table of named styles.
void OdpGenerator::State::presentationStyles(const OdpMasterPageInfo& page)
{
    if (!presentationStylesDone.insert(page.name).second)
        return;
    PageStyles styles(*this, page);
    for (const char16_t* clsText : {u"title", u"subtitle", u"notes"}) {
        const QString cls = QString::fromUtf16(clsText);
        StyleSpec spec = styles.baseSpec(page.name + u'-' + cls, cls, std::nullopt);
        levelText(spec, *styles.levelStyle(cls, 0), false);
        styles.append(spec, page.name + u'-' + cls, page.displayName + u'-' + cls);
    }
    std::vector<model::Ref<model::TextLevelStyle>> levels;
    for (int i = 0; i < 9; ++i)
        levels.push_back(styles.levelStyle(QStringLiteral("outline"), i));
    // Has to come before the loop that builds the specs: both the text of each level and its list
    // entry are read from the filled levels.
    fillOpenOutlineProperties(levels);
    std::vector<StyleSpec> specs;
    std::vector<XNodePtr> listLevels;
    for (int i = 0; i < 9; ++i) {
        const QString name = page.name + QStringLiteral("-outline") + QString::number(i + 1);
        // Each outline style names the one before it as its parent and the first has none: at i =
        // 2 the style is "-outline3" and its parent "-outline2".
        StyleSpec spec = styles.baseSpec(
            name, QStringLiteral("outline"),
            i > 0 ? std::optional<QString>(page.name + QStringLiteral("-outline") + QString::number(i)) : std::nullopt);
        levelText(spec, *levels[size_t(i)], true);
        const model::ParagraphProps& p = *levels[size_t(i)]->paragraph;
        listLevels.push_back(outlineListLevel(i, p));
        specs.push_back(std::move(spec));
    }
    // The list style for all nine levels sits inside the first outline style's graphic properties.
    // Its entries are complete only when the loop has ended, which is why the specs are held back
    // and appended to the part afterwards.
    specs.front().group(u"graphic-properties", names).children.push_back(
        names.element(kOdfTextNs, u"list-style", {{names.styleName(u"name"), page.name + QStringLiteral("-outline1")}},
                      std::move(listLevels)));
    for (int i = 0; i < 9; ++i) {
        const QString suffix = QStringLiteral("-outline") + QString::number(i + 1);
        styles.append(specs[size_t(i)], page.name + suffix, page.displayName + suffix);
    }
}

// --- Master pages ---

void odpPageVisibility(StyleGroup& group, OdfNames& names, const model::Slide& slide)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const model::SlideFooter& footer = slide.footer();
    group.set(names.presentationName(u"background-visible"), QStringLiteral("true"));
    group.set(names.presentationName(u"background-objects-visible"), flag(slide.showMasterObjects()));
    group.set(names.presentationName(u"display-footer"), flag(footer.showFooter));
    group.set(names.presentationName(u"display-page-number"), flag(footer.showSlideNumber));
    group.set(names.presentationName(u"display-date-time"), flag(footer.showDate));
    if (slide.hidden())
        group.set(names.presentationName(u"visibility"), QStringLiteral("hidden"));
}

// Lists the master's objects that a layout's page has to repeat, because a page made from a layout
// does not otherwise contain them. Objects without a placeholder link are included. A master
// placeholder is included if it is neither title nor body and the layout has none of the same
// family, so a layout's own footer replaces the master's. The order is the master's.
std::vector<model::Ref<model::SlideObject>> odpSharedMasterObjects(const model::Presentation& document,
                                                                   const model::Layout& layout,
                                                                   const model::Master& master)
{
    std::vector<model::Ref<model::SlideObject>> out;
    if (!layout.showMasterObjects())
        return out;
    std::set<model::PlaceholderFamily> families;
    for (const auto& object : document.placeholderObjects(layout))
        families.insert(object->base().placeholder->family());
    for (const auto& object : document.objectsOf(master)) {
        const auto& link = object->base().placeholder;
        if (!link || (link->family() != model::PlaceholderFamily::body &&
                      link->family() != model::PlaceholderFamily::title && !families.count(link->family())))
            out.push_back(object);
    }
    return out;
}

// A page made from the master itself yields nothing, since its objects are written directly as the
// container's own.
std::vector<model::Ref<model::SlideObject>> OdpGenerator::State::sharedMasterObjects(const OdpMasterPageInfo& page)
{
    if (!page.layout)
        return {};
    return odpSharedMasterObjects(document, *page.layout, *page.master);
}

// Returns null when the master's theme is not in the document, and masterPage() then adds no
// theme. A theme with an empty name gets a fixed one, used on both the theme and its colour table.
XElementPtr OdpGenerator::State::themeElement(const model::Master& master)
{
    const auto deckTheme = document.find<model::DeckTheme>(master.themeId());
    if (!deckTheme)
        return nullptr;
    const QString name = deckTheme->name().isEmpty() ? QStringLiteral("Pellavo") : deckTheme->name();
    const model::ThemeColors& colors = deckTheme->colorsOrOffice();
    std::vector<XNodePtr> entries;
    for (int i = 0; i < model::kThemeSlotCount; ++i) {
        const auto slot = model::ThemeSlot(i);
        entries.push_back(names.element(
            kOdfLoextNs, u"color",
            {{names.loextName(u"name"), slot == model::ThemeSlot::followedHyperlink ? QStringLiteral("followed-hyperlink")
                                                                                    : model::themeSlotName(slot)},
             {names.loextName(u"color-value"), OdfUnits::hexColor(uint32_t(colors.rgbOf(slot)))}}));
    }
    return names.element(kOdfLoextNs, u"theme", {{names.loextName(u"name"), name}},
                         {names.element(kOdfLoextNs, u"theme-colors", {{names.loextName(u"name"), name}}, std::move(entries))});
}

// Serves both kinds of notes page, told apart by pageNumber. Without a number it is the notes page
// of a master, which names its page layout "PM0"; with one it belongs to a slide, and the
// thumbnail carries the number of the slide to show. Body and resolved body may be null, which
// gives an empty text box.
XElementPtr OdpGenerator::State::notesPage(const model::TextBody* body, OdpPartWriter& writer, AutoStylePool& pool,
                                           const QString& styleName, std::optional<int> pageNumber,
                                           const model::ResolvedBody* resolved)
{
    StyleSpec pageSpec(QStringLiteral("drawing-page"));
    pageSpec.group(u"drawing-page-properties", names).set(names.presentationName(u"display-header"), QStringLiteral("false"));
    const QString pageStyle = pool.nameFor(pageSpec);
    OdfNames::Attributes attrs;
    if (!pageNumber)
        attrs.emplace_back(names.styleName(u"page-layout-name"), QStringLiteral("PM0"));
    attrs.emplace_back(names.drawName(u"style-name"), pageStyle);
    OdfNames::Attributes thumb{{names.drawName(u"layer"), QStringLiteral("layout")},
                               {names.svgName(u"width"), QStringLiteral("17cm")},
                               {names.svgName(u"height"), QStringLiteral("12cm")},
                               {names.svgName(u"x"), QStringLiteral("2cm")},
                               {names.svgName(u"y"), QStringLiteral("1.2cm")}};
    if (pageNumber)
        thumb.emplace_back(names.drawName(u"page-number"), QString::number(*pageNumber));
    thumb.emplace_back(names.presentationName(u"class"), QStringLiteral("page"));
    // Notes count as empty if no run has any text, so a missing body, no paragraphs, or paragraphs
    // with blank runs all mark the frame as a placeholder. The paragraphs are still written in the
    // last case, because that step asks whether there are paragraphs and not whether they hold
    // text.
    bool empty = true;
    if (body)
        for (const auto& paragraph : body->paragraphs())
            for (const auto& run : paragraph->runs)
                empty = empty && run->text.isEmpty();
    OdfNames::Attributes frame{{names.presentationName(u"style-name"), styleName},
                               {names.drawName(u"layer"), QStringLiteral("layout")},
                               {names.svgName(u"width"), QStringLiteral("17cm")},
                               {names.svgName(u"height"), QStringLiteral("14.1cm")},
                               {names.svgName(u"x"), QStringLiteral("2cm")},
                               {names.svgName(u"y"), QStringLiteral("14.4cm")},
                               {names.presentationName(u"class"), QStringLiteral("notes")}};
    if (empty)
        frame.emplace_back(names.presentationName(u"placeholder"), QStringLiteral("true"));
    std::vector<XNodePtr> text;
    if (body && resolved && !body->paragraphs().empty())
        text = writer.paragraphs(*body, *resolved);
    return names.element(kOdfPresentationNs, u"notes", std::move(attrs),
                         {names.element(kOdfDrawNs, u"page-thumbnail", std::move(thumb)),
                          names.element(kOdfDrawNs, u"frame", std::move(frame),
                                        {names.element(kOdfDrawNs, u"text-box", {}, std::move(text))})});
}

// Builds one master page and, through presentationStyles(), the styles its objects refer to. The
// theme comes first, since the styles, the background and the objects all resolve colours through
// it. For a page made from a layout the layout is the context, so its colour map can apply.
XElementPtr OdpGenerator::State::masterPage(const OdpMasterPageInfo& page, OdpPartWriter& writer, AutoStylePool& pool)
{
    useTheme(page.master.get(), page.layout ? static_cast<const model::Entity*>(page.layout.get())
                                            : static_cast<const model::Entity*>(page.master.get()));
    presentationStyles(page);
    StyleSpec spec(QStringLiteral("drawing-page"));
    StyleGroup& group = spec.group(u"drawing-page-properties", names);
    group.set(names.presentationName(u"display-footer"), QStringLiteral("true"));
    group.set(names.presentationName(u"display-page-number"), QStringLiteral("true"));
    group.set(names.presentationName(u"display-date-time"), QStringLiteral("true"));
    // The layout's background is preferred and the master's is next. If both are missing, an
    // explicit "no fill" is written and the property is not left open.
    model::Ref<model::Fill> background = page.layout ? page.layout->background() : nullptr;
    if (!background)
        background = page.master->background();
    styleWriter->fill(group, background ? background : model::NoFill::instance());
    std::vector<XNodePtr> children;
    if (XElementPtr themed = themeElement(*page.master))
        children.push_back(themed);
    const ImageInfoLookup info = imageInfo();
    // The master's shared objects are written ahead of the layout's own, and later objects are
    // drawn above earlier ones, so the layout's content lies on top. They are written with the
    // "master" argument, and meta() records their number, which depends on the same list.
    for (const auto& object : sharedMasterObjects(page))
        if (XElementPtr element = writer.object(*object, info, QStringLiteral("master")))
            children.push_back(element);
    const model::Entity& container = page.layout ? static_cast<const model::Entity&>(*page.layout)
                                                  : static_cast<const model::Entity&>(*page.master);
    // The writer may return null for an object; such an object adds nothing to the page.
    for (const auto& object : document.objectsOf(container))
        if (XElementPtr element = writer.object(*object, info))
            children.push_back(element);
    children.push_back(notesPage(nullptr, writer, pool, page.name + QStringLiteral("-notes"), std::nullopt, nullptr));
    OdfNames::Attributes attrs{{names.styleName(u"name"), page.name},
                               {names.styleName(u"display-name"), page.displayName},
                               {names.styleName(u"page-layout-name"), QStringLiteral("PM1")},
                               {names.drawName(u"style-name"), pool.nameFor(spec)}};
    // ODF has no layouts between master and slide, so the layout's master, name and role go into
    // extension attributes on the page. The flag for hidden master objects is written just when it
    // is false; absence means they are shown.
    if (page.layout) {
        attrs.emplace_back(names.extensionName(u"master"), masterDisplayNames.at(page.master->id()));
        attrs.emplace_back(names.extensionName(u"layout-name"), page.layout->name());
        attrs.emplace_back(names.extensionName(u"layout-role"), model::layoutRoleName(page.layout->role()));
        if (!page.layout->showMasterObjects())
            attrs.emplace_back(names.extensionName(u"show-master"), QStringLiteral("false"));
    }
    return names.element(kOdfStyleNs, u"master-page", std::move(attrs), std::move(children));
}

// Gathers the document's font declarations and then the theme fonts' latin faces. try_emplace
// leaves an existing entry alone, so a declaration with its own family is not overwritten by a
// theme font of the same name. The map also gives each name once and in sorted order.
XElementPtr OdpGenerator::State::fontFaceDecls()
{
    std::map<QString, QString> faces;
    if (const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId()))
        for (const auto& font : root->fontDeclarations())
            faces[font.name] = font.family;
    for (const auto& entity : document.whereType(model::EntityFilter(model::EntityKind::deckTheme))) {
        const auto& deckTheme = static_cast<const model::DeckTheme&>(*entity);
        for (const auto& spec : {deckTheme.headingFont(), deckTheme.bodyFont()})
            if (spec && !spec->latin.isEmpty())
                faces.try_emplace(spec->latin, spec->latin);
    }
    std::vector<XNodePtr> children;
    for (const auto& [name, family] : faces) {
        QString quoted = family;
        // Quotes in the stored family are removed before new ones are added, so 'My Font', whether
        // stored with or without quotes, comes out quoted exactly once.
        quoted.remove(u'\'');
        children.push_back(names.element(kOdfStyleNs, u"font-face",
                                         {{names.styleName(u"name"), name},
                                          {names.svgName(u"font-family"), u'\'' + quoted + u'\''}}));
    }
    return names.element(kOdfOfficeNs, u"font-face-decls", {}, std::move(children));
}

// Writes the document's properties, leaving out the empty ones, and then one user-defined entry
// with JSON for what the package's own elements do not hold: master ids, colour maps, the layouts
// of each master and theme details. The pages and the masters' display names must be settled
// before this runs. It may add losses, so they should be read after it.
XElementPtr OdpGenerator::State::meta()
{
    const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    std::vector<XNodePtr> children;
    const auto textElement = [this, &children](const QString& ns, QStringView local, const QString& text) {
        children.push_back(names.element(ns, local, {}, {makeNode<XText>(text)}));
    };
    textElement(kOdfMetaNs, u"generator", QStringLiteral("Pellavo/0.1 (Quorvane)"));
    if (root) {
        const model::DocumentMetadata& data = root->metadata();
        if (!data.title.isEmpty())
            textElement(kOdfDcNs, u"title", data.title);
        if (!data.subject.isEmpty())
            textElement(kOdfDcNs, u"subject", data.subject);
        if (!data.author.isEmpty())
            textElement(kOdfMetaNs, u"initial-creator", data.author);
        if (!data.keywords.isEmpty())
            textElement(kOdfMetaNs, u"keyword", data.keywords);
        if (data.created)
            textElement(kOdfMetaNs, u"creation-date", *data.created);
        if (data.modified)
            textElement(kOdfDcNs, u"date", *data.modified);
    }
    // The ordered JSON type keeps keys in the order they are set, so the text follows the order of
    // these statements. Masters, layouts and themes are all keyed or labelled by the display name
    // of their page.
    PartsJson annotation = PartsJson::object();
    annotation["v"] = 1;
    PartsJson masterList = PartsJson::array();
    PartsJson themes = PartsJson::object();
    for (const auto& master : document.masters()) {
        PartsJson entry = PartsJson::object();
        const QString display = masterDisplayNames.at(master->id());
        entry["page"] = display.toStdString();
        entry["id"] = master->id().toStdString();
        if (auto map = partsColorMap(master->colorMap(), false))
            entry["colorMap"] = std::move(*map);
        PartsJson layouts = PartsJson::array();
        for (const OdpMasterPageInfo& page : pages) {
            // Master pages without a layout, and pages that belong to other masters, are not
            // listed under this master.
            if (!page.layout || page.master->id() != master->id())
                continue;
            PartsJson layout = PartsJson::object();
            layout["page"] = page.displayName.toStdString();
            layout["name"] = page.layout->name().toStdString();
            layout["role"] = model::layoutRoleName(page.layout->role()).toStdString();
            // The number of leading objects on the page that were repeated from the master. If a
            // master has a logo and a footer placeholder, and the layout has a footer of its own,
            // the list holds just the logo and the number is 1.
            layout["shared"] = int64_t(sharedMasterObjects(page).size());
            if (page.layout->colorMapOverride())
                layout["colorMap"] = *partsColorMap(*page.layout->colorMapOverride(), true);
            layouts.push_back(std::move(layout));
        }
        entry["layouts"] = std::move(layouts);
        masterList.push_back(std::move(entry));
        if (const auto deckTheme = document.find<model::DeckTheme>(master->themeId())) {
            PartsJson value = PartsJson::object();
            value["heading"] = partsFontSpec(deckTheme->headingFont());
            value["body"] = partsFontSpec(deckTheme->bodyFont());
            value["radius"] = deckTheme->radius();
            if (const auto& scale = deckTheme->typeScale()) {
                PartsJson sizes = PartsJson::array();
                for (const int32_t size : scale->toList())
                    sizes.push_back(size);
                value["typeScale"] = std::move(sizes);
            }
            if (!deckTheme->backgrounds().empty()) {
                PartsJson fills = PartsJson::array();
                for (const auto& fill : deckTheme->backgrounds()) {
                    // A null fill, or one that has no encoding, is left out of the array and
                    // recorded as a loss with the theme's id. The key itself is written whenever
                    // the theme has backgrounds, even if none of them could be encoded.
                    if (auto encoded = fill ? OdpThemeAnnotation::encodeFill(*fill) : std::nullopt)
                        fills.push_back(std::move(*encoded));
                    else
                        losses.push_back(CodecLoss{QStringLiteral("themeBackground"), std::nullopt, deckTheme->id()});
                }
                value["backgrounds"] = std::move(fills);
            }
            themes[display.toStdString()] = std::move(value);
        }
    }
    annotation["masters"] = std::move(masterList);
    annotation["themes"] = std::move(themes);
    children.push_back(names.element(kOdfMetaNs, u"user-defined",
                                     {{names.qualify(kOdfMetaNs, u"name"), QStringLiteral("pellavo:masters")}},
                                     {makeNode<XText>(QString::fromStdString(annotation.dump()))}));
    return partRoot(u"document-meta", {names.element(kOdfOfficeNs, u"meta", {}, std::move(children))});
}

// --- Drawing pages ---

XElementPtr OdpGenerator::State::drawingPage(const model::Slide& slide, int position, OdpPartWriter& writer,
                                             AutoStylePool& pool, std::vector<std::pair<QString, QString>>& footers,
                                             std::vector<std::pair<QString, QString>>& dates)
{
    const auto layout = document.layoutOf(slide);
    const auto master = document.masterOf(*layout);
    // Switches the colours to this slide's master and to the slide itself. The background and
    // objects below depend on it, and the call is needed for each slide because the state keeps
    // the last theme set.
    useTheme(master.get(), &slide);
    StyleSpec spec(QStringLiteral("drawing-page"));
    StyleGroup& group = spec.group(u"drawing-page-properties", names);
    const model::SlideFooter& footer = slide.footer();
    odpPageVisibility(group, names, slide);
    if (slide.background()) {
        styleWriter->fill(group, slide.background());
        // The fill is written either way; the loss is recorded when the picture's media id has no
        // entry path, meaning that no image goes into the package for it.
        if (slide.background()->is<model::PictureFill>() &&
            !mediaPaths.count(slide.background()->as<model::PictureFill>().mediaId))
            losses.push_back(CodecLoss{QStringLiteral("imageWithoutBytes"), slide.id(), std::nullopt});
    }
    std::optional<model::DeckTransition> transition = slide.transition();
    bool keptTransition = false;
    // The type "file" marks a transition that the model does not express but carries as the source
    // file's own attributes. They can be written back if they came from an ODP file and there are
    // some; otherwise the case below replaces the transition.
    if (transition && transition->type == u"file") {
        const auto items = transition->extras.itemsFor(QStringLiteral("transition"));
        if (transition->extras.format() == model::SourceFormat::odp && !items.empty()) {
            keptTransition = true;
            for (const model::ExtraItem& item : items) {
                // Cuts the prefix from the stored name, because the package may bind another
                // prefix to the namespace: "smil:type" gives "type". A name without a colon is
                // kept whole, as lastIndexOf() then returns -1 and mid() starts at 0.
                const QString local = item.name.mid(item.name.lastIndexOf(u':') + 1);
                group.set(item.name.startsWith(u"smil:")
                              ? names.qualify(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"), local)
                              : names.presentationName(local),
                          item.xml);
            }
        } else {
            losses.push_back(CodecLoss{QStringLiteral("transition"), slide.id(), std::nullopt});
            // The replacement is a fade that keeps the other settings of the original, such as its
            // timing. Direction is cleared because it belonged to the old effect, and the extras
            // are dropped so that foreign attributes are not looked at further down; the sound
            // check after this then finds nothing and adds no second loss.
            model::DeckTransition fade = *transition;
            fade.type = QStringLiteral("fade");
            fade.direction.reset();
            fade.extras = model::Extras();
            transition = fade;
        }
    }
    if (transition && !transition->extras.itemsFor(QStringLiteral("sound")).empty())
        losses.push_back(CodecLoss{QStringLiteral("transition"), slide.id(), std::nullopt});
    OdpTransitions::writeStyle(group, names, transition ? &*transition : nullptr);
    if (slide.colorMapOverride())
        losses.push_back(CodecLoss{QStringLiteral("colorMap"), slide.id(), std::nullopt});
    // Returns the name of a declaration, reusing it for a text seen before. New names are numbered
    // by the size of the list: the footers "A", "B", "A" give "ftr1", "ftr2", "ftr1". Entries must
    // therefore not be removed from the list, or a number could be given out twice.
    const auto declare = [](std::vector<std::pair<QString, QString>>& map, const QString& text, const QString& prefix) {
        for (const auto& [known, name] : map)
            if (known == text)
                return name;
        const QString name = prefix + QString::number(qsizetype(map.size()) + 1);
        map.emplace_back(text, name);
        return name;
    };
    std::optional<QString> footerName;
    if (!footer.footerText.isEmpty())
        footerName = declare(footers, footer.footerText, QStringLiteral("ftr"));
    std::optional<QString> dateName;
    // A fixed date takes precedence and is declared even when the date is not shown; visibility is
    // a separate flag on the page style. Without one, a shown date gets the automatic declaration,
    // and a hidden date gets none.
    if (footer.fixedDate)
        dateName = declare(dates, *footer.fixedDate, QStringLiteral("dtd"));
    else if (footer.showDate)
        // A date that follows the day: readers draw it from the declaration.
        dateName = declare(dates, OdpDateDecls::automatic(FieldDates::today(std::nullopt)), QStringLiteral("dtd"));
    const QString masterPage = layoutPages.at(layout->id());
    // Remembers how many losses there were before the slide's content is written, so that the new
    // ones can be told apart below.
    const size_t mark = losses.size();
    std::vector<XNodePtr> children;
    // Object id to the element written for it, top-level objects only. The pointers do not own the
    // elements; those are held by the children list and later by the page, so they stay valid for
    // the timing and media steps in this method.
    std::map<QString, XElement*> objectMap;
    const ImageInfoLookup info = imageInfo();
    for (const auto& object : document.objectsOf(slide))
        if (XElementPtr element = writer.object(*object, info)) {
            objectMap[object->id()] = element.get();
            children.push_back(element);
        }
    // The objects must be written before the timing, because effects refer to their elements
    // through the map. The callback records a loss against this slide. A null result means there
    // is no timing to add.
    if (XElementPtr timing = OdpTimingHooks::write(
            slide, objectMap,
            [&](const model::Effect&) { losses.push_back(CodecLoss{QStringLiteral("animation"), slide.id(), std::nullopt}); },
            names, document))
        children.push_back(std::move(timing));
    // Losses that were recorded while writing the objects and the timing may lack a slide id, as
    // those writers can serve master pages too. The ones added since the mark get this slide's id;
    // ids already set are left alone.
    for (size_t i = mark; i < losses.size(); ++i)
        if (!losses[i].slideId)
            losses[i].slideId = slide.id();
    model::Ref<model::ResolvedBody> resolvedNotes;
    if (slide.notes())
        resolvedNotes = writer.scope().resolver->resolveNotes(slide.id());
    // A slide without notes still gets a notes page, with an empty body and hence a placeholder
    // frame. The frame's style is the notes style that presentationStyles() wrote for the slide's
    // master page.
    children.push_back(notesPage(slide.notes() ? slide.notes().get() : model::TextBody::empty().get(), writer, pool,
                                 masterPage + QStringLiteral("-notes"), position, resolvedNotes.get()));
    OdfNames::Attributes attrs{{names.drawName(u"name"), pageNames.at(slide.id())},
                               {names.drawName(u"style-name"), pool.nameFor(spec)},
                               {names.drawName(u"master-page-name"), masterPage}};
    if (footerName)
        attrs.emplace_back(names.presentationName(u"use-footer-name"), *footerName);
    if (dateName)
        attrs.emplace_back(names.presentationName(u"use-date-time-name"), *dateName);
    XElementPtr page = names.element(kOdfDrawNs, u"page", std::move(attrs), std::move(children));
    // Media objects, in groups too, found through their group's element.
    const std::function<XElement*(const model::SlideObject&)> elementOf = [&](const model::SlideObject& object) -> XElement* {
        if (const auto found = objectMap.find(object.id()); found != objectMap.end())
            return found->second;
        const auto parent = document.find(model::EntityFilter::slideObject(), object.base().parentId);
        if (!parent)
            return nullptr;
        XElement* parentElement = elementOf(static_cast<const model::SlideObject&>(*parent));
        if (!parentElement)
            return nullptr;
        // The child's place among the group's children in the model is matched against the drawing
        // elements under the group. Glue points and elements of other namespaces are not counted:
        // for the third child, position 2, a glue point and a title in front of the shapes are
        // skipped and the third shape is returned. An id that is not listed gives -1, which
        // matches nothing.
        const int position = int(childIdsOf(*parent).indexOf(object.id()));
        int index = 0;
        for (const XNodePtr& node : parentElement->childNodes()) {
            XElement* child = node->tryAs<XElement>();
            if (!child || child->namespaceUri() != kOdfDrawNs || child->localName() == u"glue-point")
                continue;
            if (index++ == position)
                return child;
        }
        return nullptr;
    };
    std::vector<std::pair<const model::MediaObject*, XElement*>> media;
    // Goes through the objects at all depths, because a media object inside a group also needs its
    // element. Those whose element cannot be found are left out.
    for (const auto& object : document.objectsUnder(slide))
        if (object->kind() == model::EntityKind::mediaObject)
            if (XElement* element = elementOf(*object))
                media.emplace_back(static_cast<const model::MediaObject*>(object.get()), element);
    // A transition kept from the source is passed as null, since its attributes are already in the
    // page style. The callback supplies the page's id when it is asked for: an existing id is
    // reused, and otherwise a new one is set both as xml:id and as draw:id, so a page that needs
    // no id gets none.
    if (transition)
        OdpTransitions::write(*page, names, keptTransition ? nullptr : &*transition, [&] {
            if (const auto id = page->attr(u"id"))
                return *id;
            const QString id = writer.scope().elementId(slide.id());
            page->putAttr(QStringLiteral("xml:id"), id);
            page->putAttr(names.drawName(u"id"), id);
            return id;
        });
    // Comes last, because it works on the finished page, with timing and transition already in
    // place.
    if (!media.empty())
        OdpMediaTiming::sync(*page, names, media);
    return page;
}

} // namespace pellavo::formats
