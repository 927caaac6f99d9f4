// Slide transitions into the page style and the page timing.
#include "formats/odp/odp_transitions.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "model/transition/deck_transition.h"
#include "model/transition/transition_catalog.h"

namespace pellavo::formats {

namespace {

const QString kTwSmilNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0");
const QString kTwAnimNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:animation:1.0");

// One mapping from a catalogue type and direction to a SMIL effect. With reverse set, the same
// subtype also serves the opposite motion.
struct TwRow {
    const char16_t* type;
    const char16_t* direction; // null: any
    const char16_t* smilType;
    const char16_t* subtype;
    bool reverse;
};

// smilFor takes the first row that fits, so a row with a direction must stand before the row of
// the same type that accepts any: with the two fade rows swapped, black would come out as a plain
// crossfade. Directions say where the motion goes and subtypes where it comes from, so push left
// is fromRight.
constexpr TwRow kTwTable[] = {
    {u"morph", nullptr, u"fade", u"crossfade", false},
    {u"fade", u"black", u"fade", u"fadeOverColor", false},
    {u"fade", nullptr, u"fade", u"crossfade", false},
    {u"push", u"left", u"pushWipe", u"fromRight", false},
    {u"push", u"right", u"pushWipe", u"fromLeft", false},
    {u"push", u"up", u"pushWipe", u"fromBottom", false},
    {u"push", u"down", u"pushWipe", u"fromTop", false},
    {u"cover", u"left", u"slideWipe", u"fromRight", false},
    {u"cover", u"right", u"slideWipe", u"fromLeft", false},
    {u"cover", u"up", u"slideWipe", u"fromBottom", false},
    {u"cover", u"down", u"slideWipe", u"fromTop", false},
    {u"cover", u"leftUp", u"slideWipe", u"fromBottomRight", false},
    {u"cover", u"rightUp", u"slideWipe", u"fromBottomLeft", false},
    {u"cover", u"leftDown", u"slideWipe", u"fromTopRight", false},
    {u"cover", u"rightDown", u"slideWipe", u"fromTopLeft", false},
    {u"reveal", u"left", u"slideWipe", u"fromRight", true},
    {u"reveal", u"right", u"slideWipe", u"fromLeft", true},
    {u"reveal", u"up", u"slideWipe", u"fromBottom", true},
    {u"reveal", u"down", u"slideWipe", u"fromTop", true},
    {u"reveal", u"leftUp", u"slideWipe", u"fromBottomRight", true},
    {u"reveal", u"rightUp", u"slideWipe", u"fromBottomLeft", true},
    {u"reveal", u"leftDown", u"slideWipe", u"fromTopRight", true},
    {u"reveal", u"rightDown", u"slideWipe", u"fromTopLeft", true},
    {u"wipe", u"right", u"barWipe", u"leftToRight", false},
    {u"wipe", u"left", u"barWipe", u"leftToRight", true},
    {u"wipe", u"down", u"barWipe", u"topToBottom", false},
    {u"wipe", u"up", u"barWipe", u"topToBottom", true},
    {u"split", u"horizontalOut", u"barnDoorWipe", u"horizontal", false},
    {u"split", u"horizontalIn", u"barnDoorWipe", u"horizontal", true},
    {u"split", u"verticalOut", u"barnDoorWipe", u"vertical", false},
    {u"split", u"verticalIn", u"barnDoorWipe", u"vertical", true},
};

// The bounds belong to the slower word: 1499 ms is fast, 1500 is medium, 2500 is slow. The exact
// time survives only in the dur attribute that write sets.
QString twSpeed(int ms)
{
    return ms < 1500 ? QStringLiteral("fast") : ms < 2500 ? QStringLiteral("medium") : QStringLiteral("slow");
}

} // namespace

// Looks the effect up by the catalogue's normalized type and direction, not by the values passed
// in. The probe's duration plays no part in the row chosen. A type without a row gives nullopt,
// which writeStyle and write both take as no effect to write.
std::optional<OdpSmilEffect> OdpTransitions::smilFor(const QString& type, const std::optional<QString>& direction)
{
    model::DeckTransition probe;
    probe.type = type;
    probe.direction = direction;
    probe.durationMs = 750;
    const model::DeckTransition normal = model::TransitionCatalog::normalized(probe);
    for (const TwRow& row : kTwTable) {
        if (normal.type != QStringView(row.type))
            continue;
        // A missing direction is unequal to every string, so it can match only a row whose
        // direction is null.
        if (row.direction && normal.direction != QString::fromUtf16(row.direction))
            continue;
        return OdpSmilEffect{QString::fromUtf16(row.smilType), QString::fromUtf16(row.subtype), row.reverse};
    }
    return std::nullopt;
}

QString OdpTransitions::seconds(int64_t ms)
{
    // Dividing as double keeps the fraction: 1500 ms is 1.5 seconds, where integer division would
    // give 1.
    return OdfUnits::fixed(3, double(ms) / 1000.0);
}

// The whole time stays in the seconds field, with no minutes part: 90000 ms is written as 90
// seconds.
QString OdpTransitions::isoDuration(int64_t ms)
{
    return QStringLiteral("PT") + seconds(ms) + u'S';
}

// Picks out the attributes a transition carried over in its extras, matched by their literal
// prefixed names, so that writeStyle can put them back unchanged.
std::vector<std::pair<QString, QString>> OdpTransitions::keptAttributes(const model::DeckTransition& transition)
{
    std::vector<std::pair<QString, QString>> out;
    for (const model::ExtraItem& item : transition.extras.itemsFor(QStringLiteral("transition")))
        if (item.name == u"smil:type" || item.name == u"smil:subtype" || item.name == u"smil:direction" ||
            item.name == u"presentation:transition-style")
            out.emplace_back(item.name, item.xml);
    return out;
}

// Brings the group's transition properties in line with the model, clearing what no longer
// applies, since the group may already hold values. A null transition clears them all.
void OdpTransitions::writeStyle(StyleGroup& group, OdfNames& names, const model::DeckTransition* transition)
{
    const QString morph = names.extensionName(u"transition");
    // The table maps morph to the same crossfade as a plain fade, so this extension property is
    // what tells the two apart.
    if (transition && transition->type == u"morph") {
        group.set(morph, QStringLiteral("morph"));
    } else {
        group.set(morph, std::nullopt);
    }
    const QString smilType = names.qualify(kTwSmilNs, u"type");
    const QString smilSubtype = names.qualify(kTwSmilNs, u"subtype");
    const QString smilDirection = names.qualify(kTwSmilNs, u"direction");
    const QString fadeColor = names.qualify(kTwSmilNs, u"fadeColor");
    const QString style = names.presentationName(u"transition-style");
    // Only type "file" brings its kept attributes back. Any other type goes through smilFor, even
    // if its extras still hold some.
    const auto kept = transition && transition->type == u"file" ? keptAttributes(*transition)
                                                                : std::vector<std::pair<QString, QString>>{};
    if (!kept.empty()) {
        // fadeColor is left out here because keptAttributes does not carry it: clearing it would
        // lose the group's value with nothing to restore it.
        group.removeAll({smilType, smilSubtype, smilDirection, style});
        for (const auto& [name, value] : kept) {
            // Cuts the stored prefix so that names can supply the one to write: "smil:subtype"
            // becomes "subtype". Without a colon lastIndexOf gives -1 and the whole name is kept.
            const QString local = name.mid(name.lastIndexOf(u':') + 1);
            group.set(name.startsWith(u"presentation:") ? names.presentationName(local) : names.qualify(kTwSmilNs, local),
                      value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        }
    } else {
        // All five go first because the lines below set some of them conditionally: a forward wipe
        // would otherwise keep the "reverse" of the one before it.
        group.removeAll({smilType, smilSubtype, smilDirection, fadeColor, style});
        if (transition)
            if (const auto effect = smilFor(transition->type, transition->direction)) {
                group.set(smilType, effect->type);
                group.set(smilSubtype, effect->subtype);
                if (effect->reverse)
                    group.set(smilDirection, QStringLiteral("reverse"));
                // Applies to crossfades too, not just to fadeOverColor, as both have the type
                // fade.
                if (effect->type == u"fade")
                    group.set(fadeColor, QStringLiteral("#000000"));
            }
    }
    const QString transitionType = names.presentationName(u"transition-type");
    const QString speed = names.presentationName(u"transition-speed");
    const QString duration = names.presentationName(u"duration");
    const QString advance = names.extensionName(u"advance-on-click");
    if (!transition) {
        group.removeAll({transitionType, speed, duration, advance});
        return;
    }
    // Advancing on click is the default, so only its absence is written.
    group.set(advance, transition->advanceOnClick ? std::nullopt : std::optional<QString>(QStringLiteral("false")));
    group.set(speed, transition->type == u"none" ? std::nullopt : std::optional<QString>(twSpeed(transition->durationMs)));
    // An automatic advance needs both the type and the page's duration. Without one, the pair is
    // removed only if the type was "automatic"; another value, such as "semi-automatic", stays
    // together with its duration.
    if (transition->advanceAfterMs) {
        group.set(transitionType, QStringLiteral("automatic"));
        group.set(duration, isoDuration(*transition->advanceAfterMs));
    } else if (group.get(transitionType) == QStringLiteral("automatic")) {
        group.removeAll({transitionType, duration});
    }
}

// Adds the transition to the page's animation tree. Without a transition or a matching effect the
// page stays untouched and pageId is not called.
void OdpTransitions::write(XElement& page, OdfNames& names, const model::DeckTransition* transition,
                           const std::function<QString()>& pageId)
{
    if (!transition)
        return;
    const auto effect = smilFor(transition->type, transition->direction);
    if (!effect)
        return;
    XElement* root = nullptr;
    // An existing timing root is reused, so the page's other animations stay under the same root
    // as the transition.
    for (XElement* par : page.elements(kTwAnimNs, u"par"))
        if (par->odfAttr(kOdfPresentationNs, u"node-type") == QStringLiteral("timing-root")) {
            root = par;
            break;
        }
    if (!root) {
        // root points into made and is used after made goes out of scope, so it relies on the page
        // holding the inserted element.
        XElementPtr made = names.element(kTwAnimNs, u"par", {{names.presentationName(u"node-type"), QStringLiteral("timing-root")}});
        root = made.get();
        size_t at = page.childCount();
        // The format wants the animations before the notes, so a new root goes in at the notes'
        // index, or at the end when there are none.
        if (XElement* notes = page.element(kOdfPresentationNs, u"notes"))
            at = *page.indexOf(*notes);
        page.insert(at, made);
    }
    // Carries the exact time next to the style's coarse speed word: 2000 ms is "medium" there and
    // 2 seconds here.
    OdfNames::Attributes filter{{names.qualify(kTwSmilNs, u"dur"), seconds(transition->durationMs) + u's'},
                                {names.qualify(kTwSmilNs, u"type"), effect->type},
                                {names.qualify(kTwSmilNs, u"subtype"), effect->subtype}};
    if (effect->reverse)
        filter.emplace_back(names.qualify(kTwSmilNs, u"direction"), QStringLiteral("reverse"));
    // Index 0 puts the transition ahead of whatever the root already holds. Its begin is tied to
    // the page's own start: an id of "page1" gives "page1.begin".
    root->insert(0, names.element(kTwAnimNs, u"par", {{names.qualify(kTwSmilNs, u"begin"), pageId() + QStringLiteral(".begin")}},
                                  {names.element(kTwAnimNs, u"transitionFilter", std::move(filter))}));
}

} // namespace pellavo::formats
