// The values a slide's text fields show: its number and its footer settings.
#pragma once

#include "model/document/slide.h"
#include "model/text/text_enums.h"

#include <QString>

namespace pellavo::model {

struct FieldContext {
    int number = 1; // the slide's number as shown (first slide number plus its index)
    SlideFooter footer{};

    bool operator==(const FieldContext&) const = default;
    [[nodiscard]] size_t hash() const;

    // The text of a field without any locale: the number in decimal, the footer's
    // fixed date ("" when the date is not fixed), the footer text.
    [[nodiscard]] static QString plain(FieldKind kind, const FieldContext& context);
};

} // namespace pellavo::model
