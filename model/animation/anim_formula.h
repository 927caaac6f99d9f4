// Position formulas of motion behaviours: a small arithmetic language over the
// animated object's box.
//
// A formula has numbers, + - * /, a right-associative ^, unary signs, parentheses,
// the variables x, y, width, height and $ (the behaviour's progress), the constants
// pi and e and 17 named functions. It is parsed once (the compiler does it) and
// evaluated every frame (the sampler does it). The model stores formulas with these
// neutral variable names; fromPptx and toPptx convert to and from the names the
// PPTX timing uses (#ppt_x, #ppt_y, #ppt_w, #ppt_h).
//
// The one idea to keep in mind: parse never throws and accepts only bounded input
// (at most 512 characters, at most 32 levels of nesting), so a formula from a file
// can be parsed without checks of its own. A parsed formula is an immutable value
// that any thread may evaluate.
#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace pellavo::model {

namespace detail {
struct AnimFormulaNode;
}

// The values of the five formula variables: x, y, width, height and $ (progress).
struct AnimVariables {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double progress = 0;
};

class AnimFormula {
public:
    // Longest formula text accepted, in UTF-16 code units.
    static constexpr qsizetype kMaxLength = 512;
    // Deepest nesting accepted (sums, unary minus signs and call argument lists).
    static constexpr int kMaxDepth = 32;

    // The parsed formula, or none when the text is longer than kMaxLength or is not
    // a valid formula. Only spaces and tabs may stand between tokens. Results are
    // kept in a bounded process-wide cache (safe from any thread), so parsing the
    // same text again costs one lookup.
    [[nodiscard]] static std::optional<AnimFormula> parse(QStringView text);

    // The value of the formula. Never fails: double arithmetic decides (1/0 is an
    // infinity, 0/0 NaN). Walks the tree without allocating.
    [[nodiscard]] double evaluate(const AnimVariables& variables) const;
    // Whether the value depends on the progress variable $.
    [[nodiscard]] bool usesProgress() const;

    // The text, with leading and trailing white space removed.
    [[nodiscard]] const QString& source() const { return m_source; }

    // Replaces the PPTX variable names (#ppt_x, ppt_y, #ppt_w, #ppt_h; the "#" is
    // optional) by x, y, width and height. Works on the text; never fails.
    [[nodiscard]] static QString fromPptx(QStringView text);
    // Replaces the whole words x, y, width and height by #ppt_x, #ppt_y, #ppt_w and
    // #ppt_h (the x of "exp" or "max" is left alone).
    [[nodiscard]] static QString toPptx(QStringView text);

    // Equal sources.
    [[nodiscard]] bool operator==(const AnimFormula& other) const { return m_source == other.m_source; }
    [[nodiscard]] size_t hash() const;
    // "AnimFormula(x+width/2)"
    [[nodiscard]] QString toString() const;

private:
    AnimFormula(QString source, std::shared_ptr<const detail::AnimFormulaNode> root);

    QString m_source;
    std::shared_ptr<const detail::AnimFormulaNode> m_root;
};

} // namespace pellavo::model
