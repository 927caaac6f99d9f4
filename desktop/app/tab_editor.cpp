#include "desktop/app/tab_editor.h"

#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/app/slide_editor_host.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/features/properties/object_actions.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/notifier.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "render/backends/slide_pictures.h"
#include "render/slide/slide_renderer.h"

#include <QDebug>
#include <QLocale>
#include <QVBoxLayout>

namespace pellavo::desktop {

TabEditor::TabEditor(std::shared_ptr<core::DocumentSession> session, QWidget* parent, ObjectServices* objects)
    : QWidget(parent)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("tab-editor"));
    model::DocumentState& state = m_session->state();
    m_images = std::make_shared<core::DocumentImages>(*m_session);
    auto images = m_images;
    m_pictures = std::make_unique<render::SlidePictures>(
        [images](const QString& id, double w, double h) { return images->resolver()(id, w, h); });
    // Recordings that used a picture are made again once it arrives, before the
    // area hears of it, so it repaints from the new ones.
    render::SlidePictures* pictures = m_pictures.get();
    m_picturesListener = m_images->addListener([pictures] { (void)pictures->imagesChanged(); });
    // Field values follow the window's locale.
    const QString localeName = locale().name();
    auto renderer = core::EditorParts::renderer([localeName] { return localeName; });
    auto controller = std::make_shared<engine::EditorController>(state);
    const auto slides = state.presentation().slides();
    m_shown = std::make_unique<engine::Notifier<std::optional<QString>>>(
        slides.empty() ? std::optional<QString>() : std::optional<QString>(slides.front()->id()));

    auto request = std::make_shared<engine::EditorAreaRequest>();
    request->document = &state;
    request->slide = m_shown.get();
    request->painter = renderer.get();
    request->layouter = &renderer->layouter();
    request->controller = controller.get();
    request->pictures = m_pictures.get();
    request->images = &m_images->changes();
    std::shared_ptr<ObjectActions> actions;
    if (objects) {
        request->config.clipboard = objects->clipboard;
        // Pictures pasted or inserted join the document's media, so a save writes them.
        const std::weak_ptr<core::DocumentSession> weakSession = m_session;
        actions = std::make_shared<ObjectActions>(
            [weakSession](const QString& id, const QByteArray& bytes) {
                if (const auto s = weakSession.lock())
                    (void)s->addMedia(id, bytes);
            },
            *controller, *objects);
        actions->contextOf = [this]() -> QWidget* { return isVisible() ? window() : nullptr; };
        ObjectActions* raw = actions.get();
        request->config.rejected = [raw](const std::exception& error) { raw->rejected(error); };
    } else {
        request->config.rejected = [](const std::exception& error) {
            qWarning().noquote() << QStringLiteral("editor: refused (") + QString::fromUtf8(error.what()) +
                                        QLatin1Char(')');
        };
    }
    m_parts = std::make_unique<core::WorkspaceTabParts>(std::make_shared<core::TabFocusNode>(QStringLiteral("editor")),
                                                        core::TabViewKey{QStringLiteral("editor-canvas")}, controller,
                                                        m_images, renderer, request);
    m_parts->objectActions = actions;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area = core::SlideEditorHost::build(*request, this);
    // The animation preview plays over the canvas area, on the slide's place.
    m_preview = new AnimationPreviewLayer(*controller, *renderer, *m_pictures, m_area, &m_area->canvas(), this);
    layout->addWidget(m_preview);
    m_parts->editorFocus->attach(&m_area->canvas());
}

ObjectActions* TabEditor::actions() const
{
    return static_cast<ObjectActions*>(m_parts->objectActions.get());
}

TabEditor::~TabEditor()
{
    // The area reads the parts: it goes first, inside the preview that holds it.
    delete m_preview;
    m_images->removeListener(m_picturesListener);
    m_parts->dispose();
}

} // namespace pellavo::desktop
