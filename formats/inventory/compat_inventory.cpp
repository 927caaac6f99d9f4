/*
 * Collects notes during a read and turns them into a shared, immutable list. A note goes into the
 * document's List or the current owner's; each List keeps a vector for order and a set for quick
 * lookup, and the two must hold the same items. mergeOwners has to run before inventory(), which
 * copies only the document's list as it stands then.
 */
#include "formats/inventory/compat_inventory.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>

namespace pellavo::formats {

QString compatLevelName(CompatLevel level)
{
    switch (level) {
    case CompatLevel::visible:
        return QStringLiteral("visible");
    case CompatLevel::preserved:
        return QStringLiteral("preserved");
    case CompatLevel::refused:
        return QStringLiteral("refused");
    }
    // Reached only by a value outside the three enumerators, for example one cast from an integer.
    return QString();
}

QString toString(CompatLevel level)
{
    return QStringLiteral("CompatLevel.") + compatLevelName(level);
}

// Combines the same four fields that operator== compares: List::held needs equal items to hash
// alike, or it would take duplicates.
size_t CompatItem::hash() const
{
    return model::hashAll(level, feature, slideId, entityId);
}

QString CompatItem::toString() const
{
    QString text = QStringLiteral("CompatItem(") + compatLevelName(level) + QStringLiteral(", ") + feature;
    if (slideId)
        text += QStringLiteral(", slide ") + *slideId;
    return text + u')';
}

// Starts with an empty vector, not a null pointer, because items() dereferences without a test.
CompatInventory::CompatInventory() : m_items(std::make_shared<const std::vector<CompatItem>>()) {}

CompatInventory::CompatInventory(std::vector<CompatItem> items)
    : m_items(std::make_shared<const std::vector<CompatItem>>(std::move(items)))
{
}

int CompatInventory::count(CompatLevel level) const
{
    return int(std::count_if(m_items->begin(), m_items->end(),
                             [level](const CompatItem& item) { return item.level == level; }));
}

size_t CompatInventory::hash() const
{
    return model::hashOf(*m_items);
}

QString CompatInventory::toString() const
{
    return QStringLiteral("CompatInventory(V ") + model::intText(count(CompatLevel::visible))
        + QStringLiteral(", P ") + model::intText(count(CompatLevel::preserved)) + QStringLiteral(", R ")
        + model::intText(count(CompatLevel::refused)) + u')';
}

void CompatNotes::List::appendOnce(const CompatItem& item)
{
    if (held.insert(item).second)
        items.push_back(item);
}

bool CompatNotes::List::remove(const CompatItem& item)
{
    if (held.erase(item) == 0)
        return false;
    // The set held the item, so the search succeeds; erasing end() would be undefined behaviour.
    items.erase(std::find(items.begin(), items.end(), item));
    return true;
}

// Null means that an owner is set but has no notes yet; holds and withdraw take that as "not
// there".
const CompatNotes::List* CompatNotes::currentList() const
{
    if (!m_owner)
        return &m_items;
    const auto it = std::find_if(m_byOwner.begin(), m_byOwner.end(),
                                 [this](const auto& entry) { return entry.first == *m_owner; });
    return it == m_byOwner.end() ? nullptr : &it->second;
}

bool CompatNotes::holds(const CompatItem& item) const
{
    const List* list = currentList();
    return list && list->held.contains(item);
}

bool CompatNotes::withdraw(const CompatItem& item)
{
    auto* list = const_cast<List*>(currentList());
    return list && list->remove(item);
}

void CompatNotes::note(CompatItem item)
{
    if (m_muted)
        return;
    if (!m_owner) {
        m_items.appendOnce(item);
        return;
    }
    auto it = std::find_if(m_byOwner.begin(), m_byOwner.end(),
                           [this](const auto& entry) { return entry.first == *m_owner; });
    // An owner's entry is made at its first note, which fixes its turn in mergeOwners.
    if (it == m_byOwner.end()) {
        m_byOwner.emplace_back(*m_owner, List{});
        it = std::prev(m_byOwner.end());
    }
    it->second.appendOnce(item);
}

void CompatNotes::mergeOwners(const std::vector<QString>& usedOwners)
{
    // Walks the noted owners, so order and repeats in usedOwners do not matter. If the document
    // holds A, one used owner A and B, and the next B and C, the result is A, B, C.
    for (const auto& [owner, notes] : m_byOwner) {
        if (std::find(usedOwners.begin(), usedOwners.end(), owner) == usedOwners.end())
            continue;
        for (const auto& item : notes.items)
            m_items.appendOnce(item);
    }
}

const std::vector<CompatItem>& CompatNotes::ownerItems(QStringView owner) const
{
    static const std::vector<CompatItem> none;
    for (const auto& [name, notes] : m_byOwner)
        if (name == owner)
            return notes.items;
    return none;
}

// Effects patternFill, shadow, patternFill, glow give patternFill, effect: the collective name
// comes once and last.
std::vector<QString> CompatFeatures::ofEffects(const QStringList& effects)
{
    std::vector<QString> out;
    bool other = false;
    for (const QString& name : effects) {
        if (name == patternFill || name == hatchFill) {
            if (std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(name);
        } else {
            other = true;
        }
    }
    if (other)
        out.push_back(effect);
    return out;
}

} // namespace pellavo::formats
