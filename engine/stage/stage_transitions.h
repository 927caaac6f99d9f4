// Slide transitions on the stage: the spec a slide change carries, the pose of each
// of the two layers (outgoing and incoming slide, each covering the whole stage
// rectangle) at a moment, and the painters that compute those poses.
//
// Every painter but the morph is a stateless constant shared by every registry; a
// painter only allocates the two poses it returns. A registry maps a kind to its
// painter; a kind no painter knows is faded, so an unknown or future kind in a file
// still plays. Interface thread only.
#pragma once

#include <QRectF>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::engine {

struct StageTransitionSpec {
    QString type = QStringLiteral("none");
    std::optional<QString> direction{};
    std::chrono::microseconds duration{0};

    // The spec of a cut: "none", no direction, zero duration.
    [[nodiscard]] static StageTransitionSpec none() { return {}; }
    // A cut: the type is "none" or it lasts under one microsecond.
    [[nodiscard]] bool isInstant() const;

    bool operator==(const StageTransitionSpec&) const = default;
    // "StageTransitionSpec(push, 1500 ms)": whole milliseconds, no direction.
    [[nodiscard]] QString toString() const;
};

// Where one layer image goes. Offsets are fractions of the stage rectangle's width
// and height; clip is (left, top, right, bottom) in fractions of the rectangle.
struct StageLayerPose {
    double opacity = 1;
    double dx = 0;
    double dy = 0;
    double scale = 1;
    std::optional<QRectF> clip{}; // x, y, width, height as fractions

    [[nodiscard]] static const StageLayerPose& full();
    [[nodiscard]] static const StageLayerPose& gone();
    // Drawn not at all: opacity not above 0, or a clip without width or height.
    [[nodiscard]] bool isHidden() const;

    // The scale is not compared.
    [[nodiscard]] bool operator==(const StageLayerPose& other) const;
};

struct StageTransitionFrame {
    StageLayerPose outgoing{};
    StageLayerPose incoming{};
    bool incomingOnTop = true;

    // Only the incoming slide shows.
    [[nodiscard]] static const StageTransitionFrame& end();

    bool operator==(const StageTransitionFrame&) const = default;
};

// 4c³ below the middle, 1 − (2 − 2c)³ / 2 above, on c = t clamped to 0..1.
[[nodiscard]] double easeInOutCubic(double t);

class StageTransition {
public:
    virtual ~StageTransition() = default;
    // The kind a registry files the painter under.
    [[nodiscard]] virtual QString kind() const = 0;
    // The poses at linear progress t (0 at the start, 1 or more: the end frame).
    [[nodiscard]] virtual StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const = 0;
};

class NoStageTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("none"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

// A cross-fade: the incoming slide fades in over the outgoing one.
class FadeStageTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("fade"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

// Through black with the direction "black", else a cross-fade.
class FadeThroughTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("fade"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

class PushTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("push"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

class WipeTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("wipe"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

class SplitTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("split"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

class RevealTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("reveal"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

class CoverTransition final : public StageTransition {
public:
    [[nodiscard]] static const std::shared_ptr<const StageTransition>& instance();
    [[nodiscard]] QString kind() const override { return QStringLiteral("cover"); }
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;
};

class StageTransitions {
public:
    using Painter = std::shared_ptr<const StageTransition>;

    // The cut under "none" and the plain cross-fade under "fade".
    StageTransitions();

    // Files the painter under its kind, replacing the one there; returns it.
    const Painter& add(Painter transition);
    // Every kind: fade through black, push, wipe, split, reveal, cover and morph.
    // The constant painters are shared by all registries; the morph painter keeps
    // caches and is made anew for each.
    [[nodiscard]] static StageTransitions builtIn();
    // The painter of a type; "none" is the cut; anything else unknown is faded
    // (with the registry's fade, else the plain cross-fade). Never null.
    [[nodiscard]] const Painter& lookup(const QString& type) const;
    // The painter filed under exactly that kind, or null.
    [[nodiscard]] const Painter* find(const QString& kind) const;
    // Kinds in the order first filed.
    [[nodiscard]] std::vector<QString> kinds() const;

    // A transition picker that always cuts.
    [[nodiscard]] static StageTransitionSpec dry(const model::Presentation& presentation, const QString& fromSlideId,
                                                 const QString& toSlideId);

private:
    std::vector<std::pair<QString, Painter>> m_painters; // few kinds: a list keeps the order simply
};

} // namespace pellavo::engine
