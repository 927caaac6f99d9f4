// The formula side of ODF enhanced geometry: modifiers, named equations and the
// parameters that paths, text areas and glue points are written in.
//
// One OdfEquations serves one outline evaluation and caches every equation value it
// computes. Evaluation never fails: unknown names, unknown functions, reference
// cycles and out-of-range modifiers count as 0, and every equation value that is not
// finite becomes 0.
//
// Formulas come from files, so recursion is bounded twice: a formula nests at most
// kMaxNesting primaries deep (the too-deep part is 0, the rest of the formula still
// counts), and the whole evaluation, across unary signs, parentheses, function
// arguments and chains of equation references, shares one depth budget of
// kDepthBudget. Running out of that budget makes the expression that ran out, and
// every equation still being computed around it, 0. Stack use therefore stays small
// whatever the file holds (well under 256 KB at the full budget). Every equation is
// computed at most once, so the work is linear in the formula text.
#pragma once

#include "model/shapes/shape_definition.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

namespace pellavo::model {

// The finite numbers of a text split at runs of white space and commas; tokens that
// are not numbers are skipped.
[[nodiscard]] std::vector<double> numberList(QStringView text);

namespace odf_detail {
// The length of the match of "\d*\.?\d+(?:[eE][-+]?\d+)?" (ASCII digits) at pos; 0 for none.
[[nodiscard]] qsizetype numberLength(QStringView text, qsizetype pos);
// "[A-Za-z0-9_]"
[[nodiscard]] bool isNameChar(QChar c);
[[nodiscard]] bool isAsciiLetter(QChar c);
} // namespace odf_detail

class OdfEquations {
public:
    // The values every formula can name.
    struct Frame {
        std::vector<double> modifiers; // "$0", "$1", ...
        double left = 0;               // first two numbers of the view box
        double top = 0;
        double width = 21600; // view box size
        double height = 21600;
        double logwidth = 0; // the shape's size / 360
        double logheight = 0;
        double xstretch = 0; // the geometry's stretch points, 0 when none
        double ystretch = 0;
    };

    // A primary nested deeper than this in one formula is 0.
    static constexpr int kMaxNesting = 64;
    // Unary signs and primaries active at once over the whole evaluation, all
    // formulas and equation references together.
    static constexpr int kDepthBudget = 1024;

    // A later equation of the same name replaces an earlier one.
    OdfEquations(Frame frame, const std::vector<GuideDef>& equations);
    OdfEquations(const OdfEquations&) = delete;
    OdfEquations& operator=(const OdfEquations&) = delete;

    [[nodiscard]] const Frame& frame() const { return m_frame; }

    // One path, text-area or glue-point parameter: "$n" the n-th modifier (0 when out
    // of range or not a decimal integer), "?name" the named equation, anything else
    // the token as a decimal number (0 when it is not one or not finite).
    [[nodiscard]] double parameter(QStringView token);
    // The parameters of a text split at runs of white space and commas.
    [[nodiscard]] std::vector<double> values(QStringView text);
    // The value of a named equation, computed once and cached. 0 for a name without an
    // equation and for a name that is being computed (a cycle; nothing cached then).
    [[nodiscard]] double equation(const QString& name);

private:
    class Parser;
    friend class Parser;

    Frame m_frame;
    QHash<QString, QString> m_equations;
    QHash<QString, double> m_values;
    QSet<QString> m_visiting;
    // Unary signs and primaries active right now, across every formula.
    int m_depth = 0;
    // Set when m_depth went past the budget; every active formula then unwinds to 0.
    // Cleared when the outermost computation is done.
    bool m_exhausted = false;
};

} // namespace pellavo::model
