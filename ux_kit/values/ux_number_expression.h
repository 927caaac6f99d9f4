// What a user types into a number field, read as a small arithmetic expression:
// «12,5», «2*(3+4)», «−3 × 2», a unit suffix, and relative forms that act on the
// field's present value («+5», «*2», «/2», «^2»; "x" stands for that value). Our
// own recursive-descent reader: numbers go through std::from_chars, never a
// locale-dependent conversion or a script engine.
//
// Beside it the change a number field reports when one entry has to be applied to
// several objects whose values differ, and the rounding rule both share: exact
// halves of the double's exact decimal expansion go away from zero (printf would
// round 2.5 to 2).
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace pellavo::ux {

class UxNumberExpression {
public:
    class Node;

    // None when the text is empty after normalisation or is no valid expression.
    // Never throws for bad input. Texts longer than kMaxLength UTF-16 units and
    // nesting deeper than kMaxDepth are refused as none, so a pasted wall of
    // «((((…» cannot exhaust the stack. Allocates one node per operand and operator.
    [[nodiscard]] static std::optional<UxNumberExpression> parse(const QString& text,
                                                                 const std::optional<QString>& unit = std::nullopt);

    static constexpr int kMaxLength = 1024;
    static constexpr int kMaxDepth = 100;

    // The value for `current`, or none when it is not finite; -0 comes back as 0.
    [[nodiscard]] std::optional<double> evaluate(double current) const;

    // The typed text began with "+", "*", "/" or "^": it acts on the present value.
    [[nodiscard]] bool relative() const { return m_relative; }

private:
    UxNumberExpression(std::shared_ptr<const Node> root, bool relative);

    std::shared_ptr<const Node> m_root;
    bool m_relative = false;
};

// One entry for many targets: exactly one of expression, value and delta is set.
struct UxNumberChange {
    std::optional<UxNumberExpression> expression;
    std::optional<double> value;
    std::optional<double> delta;
    std::optional<double> min;
    std::optional<double> max;
    int decimals = 0;

    // The new value of a target whose own value is `current`: the entry applied
    // (an expression giving none leaves current), clamped, rounded to decimals.
    [[nodiscard]] double apply(double current) const;
};

// x rounded to `decimals` (0..20) fraction digits; exact halves away from zero,
// -0 as 0; NaN and magnitudes of 1e21 and above come back unchanged. Throws
// std::out_of_range for decimals outside 0..20.
[[nodiscard]] double uxRoundTo(int decimals, double x);

} // namespace pellavo::ux
