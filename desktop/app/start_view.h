// What the workspace shows with no document open: an invitation with buttons
// to create a presentation or open a file, the proportions of the next new
// presentation, and the recent documents with pin and remove.
#pragma once

#include "model/document/document_root.h"

#include <QWidget>

#include <functional>

namespace pellavo::core {
class RecentsStore;
struct RecentDocument;
} // namespace pellavo::core

class QVBoxLayout;

namespace pellavo::desktop {

struct StartActions {
    std::function<void(model::SlideSize)> newPresentation;
    std::function<void()> open;
    std::function<void(const core::RecentDocument&)> openRecent;
};

class StartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    StartView(core::RecentsStore* recents, StartActions actions, QWidget* parent = nullptr);
    ~StartView() override;

    [[nodiscard]] const model::SlideSize& chosenSize() const { return m_size; }
    // Rebuilds from the store (the window calls it whenever the view comes back).
    void refresh();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* recentRow(const core::RecentDocument& recent);
    void setPinned(const QString& path, bool pinned);
    void remove(const QString& path);

    core::RecentsStore* m_recents;
    StartActions m_actions;
    model::SlideSize m_size;
    QWidget* m_column = nullptr;
    bool m_rebuilding = false;
};

} // namespace pellavo::desktop
