// The accessibility check of a deck: slides without a title, objects without
// alternative text, and text whose contrast against what lies behind it is too low
// (WCAG 2 ratios: 4.5, or 3 for large text). It only reads the document.
#pragma once

#include "model/base/ref.h"
#include "model/objects/slide_object.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {
class Fill;
class FixedColor;
class Presentation;
class Resolver;
class Slide;
} // namespace pellavo::model

namespace pellavo::core {

// Order fixed.
enum class A11yIssueKind : uint8_t { missingAltText, missingSlideTitle, lowContrast };
[[nodiscard]] QString valueName(A11yIssueKind kind); // "missingAltText"
[[nodiscard]] QString toString(A11yIssueKind kind);  // "A11yIssueKind.missingAltText"

struct A11yIssue {
    A11yIssueKind kind = A11yIssueKind::missingSlideTitle;
    QString slideId;
    int slideNumber = 0; // 1-based position in the deck order
    std::optional<QString> objectId;
    std::optional<model::ObjectType> objectType;
    QString text; // the object's name as stored; "" for a missing title
    std::optional<double> ratio;
    std::optional<double> required;

    // objectType and text take no part.
    [[nodiscard]] bool operator==(const A11yIssue& other) const;
    // "A11yIssue(lowContrast, slide 2, o_1, 4.48)"
    [[nodiscard]] QString toString() const;
};

struct A11yReport {
    std::vector<A11yIssue> issues;
    int unmeasured = 0; // texts over colours that are not fixed (a picture)

    // The issues of the whole deck, in the check's order.
    [[nodiscard]] static std::vector<A11yIssue> issuesOf(const model::Presentation& presentation);
};

// The WCAG 2 contrast ratio of two colours, from their relative luminances (alpha
// not used): 1 to 21.
[[nodiscard]] double contrastRatio(const model::FixedColor& a, const model::FixedColor& b);

class AccessibilityCheck {
public:
    [[nodiscard]] static A11yReport check(const model::Presentation& presentation);
    // The first non-blank text of a title placeholder on the slide (hidden ones
    // count), line breaks as blanks; else the slide's name.
    [[nodiscard]] static QString slideTitle(const model::Presentation& presentation, const model::Slide& slide);
    [[nodiscard]] static bool needsAltText(const model::SlideObject& object);
    // The opaque colours a fill shows over the given ones; without them, only an
    // opaque solid colour or gradient counts. None when they are not fixed.
    [[nodiscard]] static std::optional<std::vector<model::Ref<model::FixedColor>>> colorsBehind(
        const model::Ref<model::Fill>& fill,
        const std::optional<std::vector<model::Ref<model::FixedColor>>>& under);
    [[nodiscard]] static model::Ref<model::FixedColor> blendOver(const model::FixedColor& color,
                                                                 const model::FixedColor& under);
    // One lowContrast issue with the worst ratio relative to its requirement (or
    // none) and the count of texts that could not be measured.
    [[nodiscard]] static std::pair<std::optional<A11yIssue>, int> objectContrast(
        model::Resolver& resolver, const model::SlideObject& object, const QString& slideId, int slideNumber,
        const std::optional<std::vector<model::Ref<model::FixedColor>>>& slideColors);
};

} // namespace pellavo::core
