// The component kit's drawn activity elements: the thin progress bar (determinate,
// easing towards each new value, or an indeterminate sweeping segment), loading
// skeletons whose bones all show one shimmer band sweeping across the skeleton,
// and the check-box glyph. The sweeping loops exist only while they are wanted:
// the bar's while it has no value and motion is not reduced, the skeleton's while
// motion is not reduced; each repaints only its own widget on the kit clock's
// ticks. Interface thread only.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace pellavo::ox {

class KitAnimation;

// Reduced motion for a widget: its media settings, else the platform's. Listens.
[[nodiscard]] bool oxReduceMotionOf(const QWidget* context);

// A loop of 1500 ms over 0..1 on the kit clock, restarting at 0, ticking fn.
class OxLoop {
public:
    static constexpr int64_t kPeriodMs = 1500;
    OxLoop(QObject* owner, std::function<void()> onTick);
    ~OxLoop();
    OxLoop(const OxLoop&) = delete;
    OxLoop& operator=(const OxLoop&) = delete;
    [[nodiscard]] double value() const;

private:
    int m_ticker = 0;
    int64_t m_startedAt = 0;
};

class OxProgressBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // None: indeterminate. Clamped to 0..1; not a number counts as 0.
        std::optional<double> value{};
        double height = 4;
        QString label{};
    };

    static constexpr int kValueMs = 200;

    explicit OxProgressBar(Props props, QWidget* parent = nullptr);
    ~OxProgressBar() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }

    [[nodiscard]] double displayedValue() const;
    // The painted segment as fractions of the width, start <= end (none drawn when equal).
    [[nodiscard]] std::pair<double, double> segment() const;
    [[nodiscard]] static std::pair<double, double> indeterminateSegment(std::optional<double> phase);
    [[nodiscard]] bool hasLoop() const { return m_loop != nullptr; }
    // The loop's value, or none without a loop.
    [[nodiscard]] std::optional<double> loopValue() const;
    // Whole percent of the clamped value, or none when indeterminate.
    [[nodiscard]] std::optional<int> percent() const;
    // The spoken value ("50%"), empty when indeterminate.
    [[nodiscard]] QString percentText() const;
    // Whether a percentage text reads as a number with an optional percent sign
    // before or after it (spaces and no-break spaces around the sign allowed).
    [[nodiscard]] static bool readsAsPercentNumber(const QString& text);
    [[nodiscard]] static double clampValue(double v);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void dependenciesChanged();
    void sync();

    Props m_props;
    KitAnimation* m_valueAnimation = nullptr;
    double m_eased = 1;
    double m_from = 0;
    double m_to = 0;
    bool m_reducedMotion = false;
    OxLoop* m_loop = nullptr;
};

// Loading placeholders: the bones inside share this skeleton's shimmer, placed
// against its box. Hidden from assistive technology but for its label, spoken as a
// live region.
class OxSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit OxSkeleton(QString label, QWidget* parent = nullptr);
    ~OxSkeleton() override;

    [[nodiscard]] const QString& label() const { return m_label; }
    // A new label of a shown skeleton is announced.
    void setLabel(QString label);
    [[nodiscard]] bool hasLoop() const { return m_loop != nullptr; }
    [[nodiscard]] std::optional<double> loopValue() const;
    [[nodiscard]] OxColor baseColor() const;
    [[nodiscard]] OxColor highlightColor() const;
    // The nearest skeleton around a widget, or null.
    [[nodiscard]] static OxSkeleton* maybeOf(const QWidget* widget);

protected:
    bool event(QEvent* event) override;

private:
    void sync();

    QString m_label;
    OxLoop* m_loop = nullptr;
};

// A grey rounded box (radius 4). Without a width it takes the room it is given.
class OxSkeletonBone : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 4;
    static inline const OxColor kFlat = OxColor::fromArgb(0xFFE0E0E0);

    explicit OxSkeletonBone(std::optional<double> width, double height, QWidget* parent = nullptr);

    [[nodiscard]] std::optional<double> boneWidth() const { return m_width; }
    // The width given min and max widths: the own width clamped, else max when finite, else min.
    [[nodiscard]] static double layoutWidth(std::optional<double> width, double minWidth, double maxWidth);
    [[nodiscard]] QSize sizeHint() const override;
    // The fill at a point of the bone: the shimmer's gradient, or the flat base colour.
    [[nodiscard]] OxColor colorAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_width;
    double m_height;
};

// The check-box glyph: a 24 px box of radius 6 with a 1.5 px border (scaled to
// another fixed size when given one), filled with
// the accent and a tick (or a dash when mixed) when on; its colours ease over
// 150 ms; drawn at 0.35 opacity when disabled. No input of its own.
class OxCheckBox : public QWidget {
    Q_OBJECT
public:
    struct Props {
        bool value = false;
        bool enabled = true;
        bool mixed = false;
        bool operator==(const Props&) const = default;
    };
    static constexpr int kSize = 24;
    static constexpr int kEaseMs = 150;

    explicit OxCheckBox(Props props, QWidget* parent = nullptr);
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] bool filled() const { return m_props.value || m_props.mixed; }
    [[nodiscard]] double opacity() const { return m_props.enabled ? 1.0 : 0.35; }
    // 0 empty .. 1 filled, as drawn now.
    [[nodiscard]] double fillAmount() const { return m_shown; }
    [[nodiscard]] QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Props m_props;
    KitAnimation* m_animation;
    double m_from = 0;
    double m_shown = 0;
};

} // namespace pellavo::ox
