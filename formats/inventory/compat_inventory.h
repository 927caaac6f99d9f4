// What a read file uses that the editor does not give back exactly: one item
// per use of a feature, with its level. Readers build it once at the end of a
// read; it travels with the document to the compatibility and conversion
// reports.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::formats {

// Declared order is part of the contract.
enum class CompatLevel { visible, preserved, refused };

struct CompatItem {
    CompatLevel level = CompatLevel::visible;
    QString feature;
    std::optional<QString> slideId;
    std::optional<QString> entityId;

    bool operator==(const CompatItem&) const = default;
};

class CompatInventory {
public:
    CompatInventory() = default;
    explicit CompatInventory(std::vector<CompatItem> items) : m_items(std::move(items)) {}

    [[nodiscard]] const std::vector<CompatItem>& items() const { return m_items; }
    [[nodiscard]] bool isEmpty() const { return m_items.empty(); }

    bool operator==(const CompatInventory&) const = default;

private:
    std::vector<CompatItem> m_items;
};

} // namespace pellavo::formats
