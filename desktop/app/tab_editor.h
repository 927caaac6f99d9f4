// A ready tab's body: the slide editor area over the tab's document, with the
// parts the tab keeps (its editor controller, renderer and pictures). It shows the
// first slide; the slide panel that picks another, and the panels and toolbars
// around the editor, come with the tab layout.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

namespace pellavo::core {
class DocumentImages;
class DocumentSession;
class WorkspaceTabParts;
} // namespace pellavo::core

namespace pellavo::engine {
class SlideTextEditArea;
template <class T>
class Notifier;
} // namespace pellavo::engine

namespace pellavo::render {
class SlidePictures;
}

namespace pellavo::desktop {

class AnimationPreviewLayer;
class ObjectActions;
class ObjectServices;

class TabEditor : public QWidget {
    Q_OBJECT
public:
    // With object services the tab gets its object commands, and the editor copies
    // and pastes through their clipboard.
    explicit TabEditor(std::shared_ptr<core::DocumentSession> session, QWidget* parent = nullptr,
                       ObjectServices* objects = nullptr);
    ~TabEditor() override;

    [[nodiscard]] core::WorkspaceTabParts& parts() const { return *m_parts; }
    // None without object services.
    [[nodiscard]] ObjectActions* actions() const;
    [[nodiscard]] engine::SlideTextEditArea* area() const { return m_area; }
    [[nodiscard]] AnimationPreviewLayer* preview() const { return m_preview; }

private:
    // The editor keeps references into the session's document: hold it while shown.
    std::shared_ptr<core::DocumentSession> m_session;
    std::shared_ptr<core::DocumentImages> m_images;
    std::unique_ptr<render::SlidePictures> m_pictures;
    std::unique_ptr<engine::Notifier<std::optional<QString>>> m_shown;
    std::unique_ptr<core::WorkspaceTabParts> m_parts;
    engine::SlideTextEditArea* m_area = nullptr;
    AnimationPreviewLayer* m_preview = nullptr;
    uint64_t m_picturesListener = 0;
};

} // namespace pellavo::desktop
