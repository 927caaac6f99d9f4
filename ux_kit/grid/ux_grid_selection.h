// The selection of an ordered list of items that the user picks with the pointer
// and the keyboard: single, toggled, ranges from an anchor, all. It holds no view;
// the view decides which operation a click or key means. Listeners hear only real
// changes: an operation that leaves selection, anchor and focus as they were tells
// no one. Items are compared by value and hashed (std::hash<T>).
#pragma once

#include "ux_kit/interactive/ux_change_notifier.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pellavo::ux {

// Each operation builds the next selection as a fresh set and passes it with an anchor and a focus
// to assign, which compares, stores and notifies. The anchor is the fixed end of a range and the
// focus its moving end. Ranges are resolved through an index from item to position, so setItems
// has to supply the list first: select, toggle and extendTo ignore items that are not listed.
template <class T>
class UxGridSelection : public UxChangeNotifier {
public:
    using Set = std::unordered_set<T>;

    // Starts with an empty set rather than a null pointer, because the other methods dereference
    // it unchecked.
    UxGridSelection() : m_selection(std::make_shared<const Set>()) {}

    [[nodiscard]] const std::vector<T>& items() const { return m_items; }
    // Shared and never changed: a later change stores a new set.
    [[nodiscard]] const std::shared_ptr<const Set>& selection() const { return m_selection; }
    [[nodiscard]] const std::optional<T>& anchor() const { return m_anchor; }
    [[nodiscard]] const std::optional<T>& focus() const { return m_focus; }
    [[nodiscard]] int revision() const { return m_revision; }

    // Replaces the list and carries over what is still in it: selected items that vanished are
    // dropped, and a vanished anchor or focus becomes none. A mere reordering changes none of the
    // three, so listeners are not told of it.
    void setItems(std::vector<T> items)
    {
        m_items = std::move(items);
        m_index.clear();
        m_index.reserve(m_items.size());
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
            m_index.try_emplace(m_items[static_cast<size_t>(i)], i);  // first occurrence wins
        }
        std::shared_ptr<const Set> next = m_selection;
        // Copies the set only if something has to go; otherwise the same pointer reaches assign
        // and the comparison ends at once.
        if (std::any_of(m_selection->begin(), m_selection->end(), [&](const T& t) { return !hasItem(t); })) {
            Set kept;
            for (const T& t : *m_selection) {
                if (hasItem(t)) {
                    kept.insert(t);
                }
            }
            next = std::make_shared<const Set>(std::move(kept));
        }
        assign(next, listedOrNone(m_anchor), listedOrNone(m_focus));
    }

    [[nodiscard]] bool hasItem(const T& item) const { return m_index.count(item) != 0; }
    [[nodiscard]] bool isSelected(const T& item) const { return m_selection->count(item) != 0; }

    [[nodiscard]] std::vector<T> selectedInOrder() const
    {
        if (m_selection->empty()) {
            return {};
        }
        // A single item has no order to restore, so the walk over the whole list is skipped.
        if (m_selection->size() == 1) {
            return {*m_selection->begin()};
        }
        std::vector<T> out;
        out.reserve(m_selection->size());
        for (const T& t : m_items) {
            if (m_selection->count(t) != 0) {
                out.push_back(t);
            }
        }
        return out;
    }

    void select(const T& item)
    {
        if (!hasItem(item)) {
            return;
        }
        assign(std::make_shared<const Set>(Set{item}), item, item);
    }

    void toggle(const T& item)
    {
        if (!hasItem(item)) {
            return;
        }
        Set next = *m_selection;
        // erase returns 0 when the item was not selected, which makes this the adding case. Anchor
        // and focus move to the item even when it was just deselected.
        if (next.erase(item) == 0) {
            next.insert(item);
        }
        assign(std::make_shared<const Set>(std::move(next)), item, item);
    }

    // Selects from the anchor to the item in either direction and leaves the anchor in place, so
    // repeated calls pivot around it. With items a to e and the anchor on c, extending to e gives
    // c, d, e; extending to a then gives a, b, c, or all five if additive.
    void extendTo(const T& item, bool additive = false)
    {
        if (!hasItem(item)) {
            return;
        }
        const std::optional<T> start = m_anchor ? m_anchor : m_focus;
        const auto found = start ? m_index.find(*start) : m_index.end();
        // With neither anchor nor focus to start from, the item alone is selected and becomes the
        // anchor of later ranges.
        if (found == m_index.end()) {
            Set next = additive ? *m_selection : Set{};
            next.insert(item);
            assign(std::make_shared<const Set>(std::move(next)), item, item);
            return;
        }
        const int a = found->second;
        const int b = m_index.at(item);
        Set next = additive ? *m_selection : Set{};
        for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
            next.insert(m_items[static_cast<size_t>(i)]);
        }
        assign(std::make_shared<const Set>(std::move(next)), start, item);
    }

    void extendToIndex(int position)
    {
        if (position < 0 || position >= static_cast<int>(m_items.size())) {
            return;
        }
        const T item = m_items[static_cast<size_t>(position)];
        if (!m_anchor || !hasItem(*m_anchor)) {
            m_anchor = m_focus ? m_focus : std::optional<T>(item);  // quietly: extendTo tells
        }
        extendTo(item);
    }

    void selectAll()
    {
        if (m_items.empty()) {
            return;
        }
        std::shared_ptr<const Set> next = m_selection;
        // The index counts distinct items, so a list a, b, a is fully selected at size 2.
        // Comparing sizes is enough while the selection holds only listed items.
        if (m_selection->size() != m_index.size()) {
            Set all;
            all.reserve(m_index.size());
            for (const auto& entry : m_index) {
                all.insert(entry.first);
            }
            next = std::make_shared<const Set>(std::move(all));
        }
        assign(next, m_anchor ? m_anchor : std::optional<T>(m_items.front()),
              m_focus ? m_focus : std::optional<T>(m_items.front()));
    }

    void setFocus(const std::optional<T>& item)
    {
        if (item && !hasItem(*item)) {
            return;
        }
        assign(m_selection, m_anchor, item);
    }

    // Drops the anchor too, so the next extendTo starts from the focus given here, if it is
    // listed.
    void clear(const std::optional<T>& focus = std::nullopt)
    {
        assign(std::make_shared<const Set>(), std::nullopt, listedOrNone(focus));
    }

private:
    [[nodiscard]] std::optional<T> listedOrNone(const std::optional<T>& item) const
    {
        return item && hasItem(*item) ? item : std::nullopt;
    }

    [[nodiscard]] bool sameAsCurrent(const std::shared_ptr<const Set>& next) const
    {
        if (next == m_selection) {
            return true;
        }
        if (next->size() != m_selection->size()) {
            return false;
        }
        // With equal sizes, containment in one direction already proves the sets equal.
        return std::all_of(next->begin(), next->end(), [&](const T& t) { return m_selection->count(t) != 0; });
    }

public:
    // The one place that changes state: an equal set with the same anchor and focus
    // tells no one.
    void assign(const std::shared_ptr<const Set>& next, std::optional<T> anchor, std::optional<T> focus)
    {
        const bool same = sameAsCurrent(next);
        if (same && anchor == m_anchor && focus == m_focus) {
            return;
        }
        // An equal set keeps the old pointer, so holders of the shared set see a new one only when
        // its contents differ.
        if (!same) {
            m_selection = next;
        }
        m_anchor = std::move(anchor);
        m_focus = std::move(focus);
        ++m_revision;
        // Comes last, so listeners already read the new selection, anchor, focus and revision.
        notifyListeners();
    }

private:
    std::vector<T> m_items;
    // Position of the first occurrence of each distinct item; must be rebuilt whenever the list
    // changes.
    std::unordered_map<T, int> m_index;
    std::shared_ptr<const Set> m_selection;
    std::optional<T> m_anchor;
    std::optional<T> m_focus;
    int m_revision = 0;
};

} // namespace pellavo::ux
