// Rebuilding a view while Qt lays out or paints a frame would change the tree
// under its feet: notifications that arrive then are folded into one rebuild
// right after the frame; outside a frame the rebuild runs at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pellavo::desktop {

// Marks the interface thread as inside a frame (layout or paint) while alive.
class FramePhase {
public:
    FramePhase();
    ~FramePhase();
    FramePhase(const FramePhase&) = delete;
    FramePhase& operator=(const FramePhase&) = delete;

    [[nodiscard]] static bool active();
};

class DeferredRebuild {
public:
    // `rebuild` runs only while `owner` lives.
    DeferredRebuild(QWidget* owner, std::function<void()> rebuild);

    void notify();
    [[nodiscard]] bool scheduled() const { return *m_scheduled; }

private:
    QPointer<QWidget> m_owner;
    std::function<void()> m_rebuild;
    std::shared_ptr<bool> m_scheduled = std::make_shared<bool>(false);
};

} // namespace pellavo::desktop
