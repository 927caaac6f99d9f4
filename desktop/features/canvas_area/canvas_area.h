// The place of the slide editor in a tab: it hands the tab's editor-area request
// to the function that builds the editor host, and holds what it built.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo::engine {
struct EditorAreaRequest;
class SlideTextEditArea;
} // namespace pellavo::engine

namespace pellavo::desktop {

class CanvasArea : public QWidget {
    Q_OBJECT
public:
    // The context is the canvas area itself, whose window gives locale and theme.
    using Builder = std::function<QWidget*(QWidget* context, const engine::EditorAreaRequest& request)>;

    // Without a builder the application's editor host is built.
    CanvasArea(std::shared_ptr<const engine::EditorAreaRequest> request, Builder builder = {},
               QWidget* parent = nullptr);

    [[nodiscard]] QWidget* editor() const { return m_editor; }
    // The host's text-editing area, when the default builder made it.
    [[nodiscard]] engine::SlideTextEditArea* textArea() const;
    [[nodiscard]] const engine::EditorAreaRequest& request() const { return *m_request; }

private:
    std::shared_ptr<const engine::EditorAreaRequest> m_request;
    QWidget* m_editor = nullptr;
};

} // namespace pellavo::desktop
