/*
 * Builds the slide editor once, in the constructor, and lets it fill the widget without margins;
 * textArea() later looks at what was built.
 */
#include "desktop/features/canvas_area/canvas_area.h"

#include "core/app/slide_editor_host.h"
#include "engine/text_edit/slide_text_edit_area.h"

#include <QVBoxLayout>

namespace pellavo::desktop {

CanvasArea::CanvasArea(std::shared_ptr<const engine::EditorAreaRequest> request, Builder builder, QWidget* parent)
    : QWidget(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("canvas-area"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!builder)
        builder = [](QWidget* context, const engine::EditorAreaRequest& r) -> QWidget* {
            return core::SlideEditorHost::build(r, context);
        };
    // The request is dereferenced here, so it must not be null. A builder may return null, which
    // leaves the area empty.
    m_editor = builder(this, *m_request);
    if (m_editor)
        layout->addWidget(m_editor);
}

engine::SlideTextEditArea* CanvasArea::textArea() const
{
    // Null when there is no editor or it is of another type.
    return dynamic_cast<engine::SlideTextEditArea*>(m_editor);
}

} // namespace pellavo::desktop
