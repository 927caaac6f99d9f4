// The texts a slide's fields show, computed once per drawn slide: a lookup for text
// layout and a key that changes exactly when one of the texts does, so the
// renderer lays out again only the texts that hold fields.
#pragma once

#include "model/resolve/field_context.h"
#include "model/text/text_enums.h"

#include <QString>

#include <functional>

namespace pellavo::model {
class Presentation;
class Slide;
} // namespace pellavo::model

namespace pellavo::render {

using FieldValues = std::function<QString(model::FieldKind, const model::FieldContext&)>;

struct SlideFields {
    QString slideId;
    model::FieldContext context;
    std::function<QString(model::FieldKind)> lookup;
    QString key; // the three texts joined with U+0000

    // The number is the first slide number plus the slide's position, or the first
    // slide number for a slide outside the order. Without `values`, the plain texts.
    [[nodiscard]] static SlideFields of(const model::Presentation& document, const model::Slide& slide,
                                        const FieldValues& values = {});
};

} // namespace pellavo::render
