/*
 * Pairs the visible objects of two slides by grouping each side by a key and joining the keys that
 * hold exactly one object per side. match runs pairBy twice over the same pair table, outgoing set
 * and ambiguous set, so the second pass sees only what the first left over. Whatever is still
 * unpaired is then listed as leaving or entering. sameContent stands apart from this and compares
 * two objects recursively.
 */
#include "model/playback/morph_matcher.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/group_object.h"
#include "model/objects/slide_object.h"

#include <QHash>

#include <functional>
#include <optional>
#include <utility>

namespace pellavo::model {

QString morphMatchByName(MorphMatchBy by)
{
    return by == MorphMatchBy::name ? QStringLiteral("name") : QStringLiteral("key");
}

QString toString(MorphMatchBy by)
{
    return QStringLiteral("MorphMatchBy.") + morphMatchByName(by);
}

size_t MorphPair::hash() const
{
    return hashAll(fromId, toId, int(by));
}

QString MorphPair::toString() const
{
    return QStringLiteral("MorphPair(") + fromId + QStringLiteral(" → ") + toId + QStringLiteral(", ")
        + morphMatchByName(by) + u')';
}

QString MorphMatch::toString() const
{
    QString out = QStringLiteral("MorphMatch(") + intText(int64_t(pairs.size())) + QStringLiteral(" pares, ")
        + intText(int64_t(leaving.size())) + QStringLiteral(" saem, ") + intText(int64_t(entering.size()))
        + QStringLiteral(" entram");
    if (!ambiguous.isEmpty())
        out += QStringLiteral(", ") + intText(int64_t(ambiguous.size())) + QStringLiteral(" ambíguos");
    return out + u')';
}

namespace {

using KeyOf = std::function<std::optional<QString>(const SlideObject&)>;

// The key is the whole name, prefix included and case-sensitive, so "!!Logo" and "!!logo" do not
// pair. A bare "!!" gives no key.
std::optional<QString> nameKey(const SlideObject& object)
{
    const QString& name = object.base().name;
    if (name.size() > 2 && name.startsWith(QStringLiteral("!!")))
        return name;
    return std::nullopt;
}

// Falls back to the object's id, so there is always a key: an original o1 without one and a copy
// carrying the key o1 both group under o1.
std::optional<QString> matchKey(const SlideObject& object)
{
    return object.base().matchKey.value_or(object.id());
}

// Candidates not paired yet, grouped by key in first-seen order.
std::vector<std::pair<QString, QStringList>> groupByKey(const Presentation& presentation, const QStringList& ids,
                                                        const QSet<QString>& paired, const KeyOf& keyOf)
{
    std::vector<std::pair<QString, QStringList>> groups;
    // Holds positions rather than pointers, because growing the vector may move its entries.
    QHash<QString, size_t> index;
    for (const QString& id : ids) {
        if (paired.contains(id))
            continue;
        auto object = presentation.find<SlideObject>(id);
        if (!object)
            continue;
        const auto key = keyOf(*object);
        if (!key)
            continue;
        auto it = index.constFind(*key);
        if (it == index.constEnd()) {
            index.insert(*key, groups.size());
            groups.emplace_back(*key, QStringList{id});
        } else {
            groups[*it].second.push_back(id);
        }
    }
    return groups;
}

// One pass: records pairs as incoming id → (outgoing id, pass).
void pairBy(const Presentation& presentation, const QStringList& from, const QStringList& to, MorphMatchBy by,
            const KeyOf& keyOf, QHash<QString, std::pair<QString, MorphMatchBy>>& pairsByTo,
            QSet<QString>& pairedFrom, QSet<QString>& ambiguous)
{
    QSet<QString> pairedTo;
    for (auto it = pairsByTo.constBegin(); it != pairsByTo.constEnd(); ++it)
        pairedTo.insert(it.key());
    const auto outgoing = groupByKey(presentation, from, pairedFrom, keyOf);
    const auto incoming = groupByKey(presentation, to, pairedTo, keyOf);
    // Points into the lists of outgoing, which must stay alive and unchanged while this map is
    // used.
    QHash<QString, const QStringList*> outgoingByKey;
    for (const auto& [key, ids] : outgoing)
        outgoingByKey.insert(key, &ids);
    QSet<QString> incomingKeys;
    for (const auto& [key, ids] : incoming) {
        incomingKeys.insert(key);
        const QStringList* partners = outgoingByKey.value(key, nullptr);
        if (!partners)
            continue;
        // Two outgoing objects named "!!a" and one incoming make no pair here. None of the three
        // is marked as paired, so the key pass can still match them.
        if (ids.size() == 1 && partners->size() == 1) {
            pairsByTo.insert(ids.front(), {partners->front(), by});
            pairedFrom.insert(partners->front());
        } else {
            ambiguous.insert(key);
        }
    }
    for (const auto& [key, ids] : outgoing) {
        if (ids.size() > 1 && incomingKeys.contains(key))
            ambiguous.insert(key);
    }
}

} // namespace

QStringList MorphMatcher::candidates(const Presentation& presentation, const QString& slideId,
                                     const QSet<QString>& hidden)
{
    QStringList out;
    auto slide = presentation.find<Slide>(slideId);
    if (!slide)
        return out;
    // Only direct children are listed, so a group is one candidate and its members are not matched
    // separately.
    for (const QString& id : slide->children()) {
        auto object = presentation.find<SlideObject>(id);
        if (object && !object->base().hidden && !hidden.contains(id))
            out.push_back(id);
    }
    return out;
}

MorphMatch MorphMatcher::match(const Presentation& presentation, const QString& fromSlideId,
                               const QString& toSlideId, const QSet<QString>& hiddenFrom,
                               const QSet<QString>& hiddenTo)
{
    // Without this test a missing incoming slide would look like an empty one, and every outgoing
    // candidate would be reported as leaving.
    if (!presentation.find<Slide>(fromSlideId) || !presentation.find<Slide>(toSlideId))
        return {};
    const QStringList from = candidates(presentation, fromSlideId, hiddenFrom);
    const QStringList to = candidates(presentation, toSlideId, hiddenTo);

    QHash<QString, std::pair<QString, MorphMatchBy>> pairsByTo;
    QSet<QString> pairedFrom;
    MorphMatch out;
    // The name pass must run first so that explicit pairing wins. If o1 and p2 are both named
    // "!!x" and p1 carries the key o1, o1 pairs with p2; the key pass then finds o1 taken, and p1
    // enters.
    pairBy(presentation, from, to, MorphMatchBy::name, nameKey, pairsByTo, pairedFrom, out.ambiguous);
    pairBy(presentation, from, to, MorphMatchBy::key, matchKey, pairsByTo, pairedFrom, out.ambiguous);

    // Walks the slide's own list because a QHash iterates in no defined order.
    for (const QString& id : to) {
        auto it = pairsByTo.constFind(id);
        if (it == pairsByTo.constEnd())
            out.entering.push_back(id);
        else
            out.pairs.push_back(MorphPair{it->first, id, it->second});
    }
    for (const QString& id : from) {
        if (!pairedFrom.contains(id))
            out.leaving.push_back(id);
    }
    return out;
}

bool MorphMatcher::sameContent(const Presentation& presentation, const SlideObject& a, const SlideObject& b)
{
    if (a.kind() != b.kind() || a.base().styleId != b.base().styleId)
        return false;
    for (Facet facet : {Facet::appearance, Facet::shape, Facet::text}) {
        if (!a.facetEquals(facet, b))
            return false;
    }
    if (a.type() != ObjectType::group) {
        if (a.type() == ObjectType::connector)
            return true;
        return a.facetEquals(Facet::content, b);
    }
    // A group's children are ids, which name different objects on each slide, so the members are
    // looked up and compared instead of the id lists. The same members in another order do not
    // match.
    const auto& ga = static_cast<const GroupObject&>(a);
    const auto& gb = static_cast<const GroupObject&>(b);
    if (!(ga.childExtent() == gb.childExtent()) || ga.children().size() != gb.children().size())
        return false;
    for (qsizetype i = 0; i < ga.children().size(); ++i) {
        auto ca = presentation.find<SlideObject>(ga.children()[i]);
        auto cb = presentation.find<SlideObject>(gb.children()[i]);
        if (!ca || !cb)
            return false;
        // Frames are compared for members but not for the two objects passed in: a carried drawing
        // moves as a whole, so a member with another place inside the group would jump.
        if (ca->base().frame != cb->base().frame || ca->base().hidden != cb->base().hidden)
            return false;
        if (!sameContent(presentation, *ca, *cb))
            return false;
    }
    return true;
}

} // namespace pellavo::model
