// Keeps the status bar told of crowded text on the current slide: a while after the
// last change of the document or of the current slide (a burst of typing restarts
// the wait), it lays out the slide's shrink-to-fit boxes once and keeps the most
// shrunk one. Its child is rebuilt only when that finding changes. One watcher per
// active tab; a new tab gets a new one, which starts with no finding.
#pragma once

#include "core/themes/density_check.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::engine {
template <class T>
class Notifier;
}

namespace pellavo::model {
class DocumentState;
struct DocumentEvent;
} // namespace pellavo::model

namespace pellavo::ox {
class KitClock;
}

namespace pellavo::render {
class SlideTextLayouter;
}

namespace pellavo::desktop {

class DensityWatcher : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent, const std::optional<core::DenseText>& finding)>;
    static constexpr int kDelayMs = 300;

    struct Props {
        model::DocumentState* document = nullptr;
        engine::Notifier<std::optional<QString>>* currentSlide = nullptr;
        render::SlideTextLayouter* layouter = nullptr;
        int delayMs = kDelayMs;
        Builder builder;
        // None: the shared kit clock.
        ox::KitClock* clock = nullptr;
    };

    explicit DensityWatcher(Props props, QWidget* parent = nullptr);
    ~DensityWatcher() override;

    // Another document or current-slide notifier moves the listeners; starts no
    // examination by itself.
    void setWatcherProps(Props props);

    [[nodiscard]] const std::optional<core::DenseText>& finding() const { return m_finding; }
    // How many times the slide was laid out, and the child built.
    [[nodiscard]] int examinations() const { return m_examinations; }
    [[nodiscard]] int builds() const { return m_builds; }
    [[nodiscard]] QWidget* child() const { return m_child; }

    // The most shrunk of the findings (the first of equal ones); none for none.
    [[nodiscard]] static std::optional<core::DenseText> worst(const std::vector<core::DenseText>& findings);

private:
    void schedule();
    void fire();
    void rebuild();
    void listen();
    void unlisten();
    [[nodiscard]] ox::KitClock& clock() const;

    Props m_props;
    std::optional<core::DenseText> m_finding;
    int m_timer = 0;
    uint64_t m_documentListener = 0;
    uint64_t m_slideListener = 0;
    int m_examinations = 0;
    int m_builds = 0;
    QWidget* m_child = nullptr;
};

} // namespace pellavo::desktop
