// Extras: markup a file reader keeps verbatim so that a writer of the same format
// can put it back. The empty value is shared and used by all of the model's own code.
#pragma once

#include "model/base/ref.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {

enum class SourceFormat : uint8_t { pptx, odp };
[[nodiscard]] QString sourceFormatName(SourceFormat f); // "pptx" / "odp"

struct ExtraItem {
    QString key;  // where the markup belongs ("tblPr", "tcPr/el", ...)
    QString name; // what it is, in the reader's terms
    QString xml;  // the markup with the namespace declarations it needs

    bool operator==(const ExtraItem&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "ExtraItem(key, name)"
};

// A cheap handle: copying shares the items. Identity (sameAs) is what "returns the
// receiver itself" means for this value.
class Extras {
public:
    Extras() = default; // the empty value
    Extras(SourceFormat format, std::vector<ExtraItem> items);

    [[nodiscard]] static const Extras& none();

    [[nodiscard]] std::optional<SourceFormat> format() const;
    [[nodiscard]] const std::vector<ExtraItem>& items() const;
    [[nodiscard]] bool isEmpty() const { return !m_data; }

    [[nodiscard]] std::vector<ExtraItem> itemsFor(const QString& key) const;
    // Without the items of key: the receiver itself when none has it, the empty
    // value when nothing remains.
    [[nodiscard]] Extras without(const QString& key) const;

    [[nodiscard]] bool sameAs(const Extras& other) const { return m_data == other.m_data; }
    [[nodiscard]] bool operator==(const Extras& other) const;
    [[nodiscard]] size_t hash() const;
    // "Extras.none" or "Extras(pptx, 3 itens)"
    [[nodiscard]] QString toString() const;

private:
    struct Data {
        SourceFormat format;
        std::vector<ExtraItem> items;
    };
    std::shared_ptr<const Data> m_data;
};

} // namespace pellavo::model
