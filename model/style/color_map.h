// Colour maps: which theme slot each remappable colour role uses on a slide.
//
// A master always has a map; layouts and slides may override it as a whole (no
// merging of entries). The standard map sends every role to its own slot. A map
// holds only mappable roles sent somewhere other than their own slot; the empty
// result is the shared standard map. Copies share the entries; sameAs tells whether
// an operation handed back the very map it was given.
#pragma once

#include "model/style/color.h"

#include <QString>

#include <map>
#include <memory>

namespace pellavo::model {

class ColorMap {
public:
    using Overrides = std::map<ThemeColorRole, ThemeSlot>;

    // The standard map.
    ColorMap() = default;
    // Entries for roles that cannot be remapped, and entries sending a role to its
    // own slot, are dropped; nothing left gives the standard map.
    explicit ColorMap(const Overrides& overrides);

    [[nodiscard]] static const ColorMap& standard();

    [[nodiscard]] bool isStandard() const { return !m_overrides; }
    // Null for the standard map.
    [[nodiscard]] const Overrides* overrides() const { return m_overrides.get(); }

    // The slot a role uses under this map: a role that cannot be remapped always
    // uses its own slot; a remappable one this map's entry, else its own slot.
    [[nodiscard]] ThemeSlot slotOf(ThemeColorRole role) const;

    // The map with one role sent to one slot. A role that cannot be remapped gives
    // this very map back; sending a role to its own slot removes its entry.
    [[nodiscard]] ColorMap withSlot(ThemeColorRole role, ThemeSlot slot) const;

    [[nodiscard]] bool sameAs(const ColorMap& other) const { return m_overrides == other.m_overrides; }
    // Entry by entry; the standard map equals any map without entries.
    [[nodiscard]] bool operator==(const ColorMap& other) const;
    // Hashes like its entries; the standard map like an empty entry map.
    [[nodiscard]] size_t hash() const;
    // "ColorMap.standard" or "ColorMap({ThemeColorRole.text1: ThemeSlot.light1})"
    [[nodiscard]] QString toString() const;

private:
    std::shared_ptr<const Overrides> m_overrides;
};

} // namespace pellavo::model
