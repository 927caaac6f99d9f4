// Resolved text values written back as direct properties, so that a text
// keeps its look without what it inherited from.
#pragma once

#include "model/base/ref.h"

namespace pellavo::model {
struct BodyProps;
struct ParagraphProps;
struct ResolvedBodyProps;
struct ResolvedParagraphProps;
struct ResolvedRunProps;
struct RunProps;
} // namespace pellavo::model

namespace pellavo::formats {

[[nodiscard]] model::BodyProps directBodyProps(const model::ResolvedBodyProps& resolved);
[[nodiscard]] model::Ref<model::ParagraphProps> directParagraphProps(const model::ResolvedParagraphProps& resolved);
// The resolved character values only: no link, field or extras, which are
// the run's own and stay with the caller.
[[nodiscard]] model::RunProps directRunProps(const model::ResolvedRunProps& resolved);

} // namespace pellavo::formats
