// Keyed attribute animations (one attribute, values at fractions of a
// duration) and the steps that turn them into move, scale, opacity and
// rotate behaviours. Both timing readers gather the per-axis animations of
// their files (ppt_x and ppt_y, or x and y) and merge them here.
#pragma once

#include "model/animation/behavior.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::formats {

struct AnimKey {
    // Fraction 0..1 of the animation's duration.
    double time = 0;
    // A formula over the neutral variables x, y, width and height.
    QString value;
    bool operator==(const AnimKey&) const = default;
};

struct AttrAnimation {
    int beginMs = 0;
    int durMs = 0;
    std::vector<AnimKey> keys; // at least two

    // Keys of value texts and optional times: none for no values or more than
    // 256; one value is held from 0 to 1; times missing or miscounted are
    // spread evenly; times are clamped to 0..1 and not sorted.
    [[nodiscard]] static std::optional<std::vector<AnimKey>> keysOf(const QStringList& values,
                                                                    const std::optional<std::vector<double>>& times);
    // The value of a formula at x, y 0.5 and width, height 1; none when it
    // does not parse, uses "$" or is not finite.
    [[nodiscard]] static std::optional<double> numberOf(QStringView value);
    // Equal begin, duration and key count, key times within 1e-6.
    [[nodiscard]] static bool sameTiming(const AttrAnimation& a, const AttrAnimation& b);

    // (from, to, start, duration) to a behaviour.
    using PairBuilder = std::function<model::Behavior(double, double, int, int)>;
    // One behaviour per pair of neighbouring keys, values as numbers; none
    // when any value is not a number.
    [[nodiscard]] static std::optional<std::vector<model::Behavior>> pairwise(const AttrAnimation& animation,
                                                                           const PairBuilder& build);
    // Moves from x and y animations (either may be null, not both), joined
    // key by key when their timing agrees; formulas are kept as texts.
    [[nodiscard]] static std::vector<model::Behavior> moveBehaviors(const AttrAnimation* x, const AttrAnimation* y);
    // Scales from width and height animations (either may be null, not
    // both); none when a value is not a number.
    [[nodiscard]] static std::optional<std::vector<model::Behavior>> scaleBehaviors(const AttrAnimation* width,
                                                                                 const AttrAnimation* height);
    // The backwards copy played right after a behaviour (auto-reverse); none
    // for visibility, reveal, a move along a path and a colour change
    // without a start colour.
    [[nodiscard]] static std::optional<model::Behavior> reversed(const model::Behavior& behavior);
    // The reversed copies of the behaviours from `from` on, appended after them.
    static void appendReversed(std::vector<model::Behavior>& behaviors, size_t from);
};

// The per-axis animations of one level that wait for their other axis, under
// the file's names for x, y, width and height: an x and a y of one level are
// one move, a width and a height one scale.
class PendingAxes {
public:
    PendingAxes(QString x, QString y, QString width, QString height);

    [[nodiscard]] bool isAxis(const QString& attribute) const;
    // Holds an axis's animation; a second one of an axis already held first lets
    // every held one go into `out`. False when that let go a scale whose values
    // are not numbers.
    [[nodiscard]] bool hold(const QString& attribute, AttrAnimation animation, std::vector<model::Behavior>& out);
    // The held animations as moves and scales, appended to `out`; false when a
    // scale's values are not numbers.
    [[nodiscard]] bool flushInto(std::vector<model::Behavior>& out);
    // An axis's animation as a move or scale of its own, for one that is not
    // paired (it goes back as it came); none when a scale's values are not numbers.
    [[nodiscard]] std::optional<std::vector<model::Behavior>> alone(const QString& attribute,
                                                                   const AttrAnimation& animation) const;

private:
    std::optional<AttrAnimation> take(const QString& attribute);

    QString m_x;
    QString m_y;
    QString m_width;
    QString m_height;
    std::map<QString, AttrAnimation> m_held;
};

} // namespace pellavo::formats
