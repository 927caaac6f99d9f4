#include "desktop/features/presenter/presentation_media.h"

#include "desktop/features/presenter/desktop_presenter.h"
#include "engine/stage/media_stage.h"
#include "engine/stage/slide_stage.h"
#include "render/slide/slide_renderer.h"

namespace pellavo::desktop {

engine::MediaStage* PresentationMedia::wrapStage(PresenterRun& run, const engine::StageFrame& frame,
                                                 engine::SlideStage* stage, QWidget* parent, bool interactive)
{
    const std::optional<engine::StageMediaSupport>& support = run.assembly().media();
    if (!support || !support->backend)
        return nullptr;
    auto* media = new engine::MediaStage(run.document(), frame, run.clock(), *support, run.renderer(), run.pictures(),
                                         stage, run.assembly().steps(), interactive, parent);
    media->setObjectName(QStringLiteral("presentation-media"));
    media->setMouseTracking(true);
    media->setKey(QString::fromLatin1(stageKey));
    return media;
}

} // namespace pellavo::desktop
