/*
 * Lays a media stage over a slide stage when the run can play media, and paints the badge for a
 * medium that will not play. wrapStage passes the run's document, clock, renderer, pictures and
 * steps to the new stage, which later calls back into paintMediaStageNotice through the painter
 * set on it.
 */
#include "desktop/features/presenter/presentation_media.h"

#include "desktop/features/presenter/desktop_presenter.h"
#include "engine/stage/media_stage.h"
#include "engine/stage/slide_stage.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace pellavo::desktop {

void paintMediaStageNotice(QPainter& painter, const QPolygonF& box, const QWidget* context)
{
    const QRectF bounds = box.boundingRect();
    const ox::OxThemePalette palette = ox::OxThemePalette::of(context, false);
    const ux::UxTextStyle style = ux::UxTextStyles::body(context);
    const QString words = appTextsOf(context)->mediaUnplayableBadge();
    const QFontMetricsF metrics(style.font);
    // 12 px of padding left and right of the words, 4 px above and below.
    const QSizeF plate(metrics.horizontalAdvance(words) + 24, metrics.height() + 8);
    // 8 px clear of the box's edges; shrunk to fit, never enlarged.
    const QSizeF room(bounds.width() - 16, bounds.height() - 16);
    // A box 16 px or less in either direction gets no notice; going on would give a zero or
    // negative scale.
    if (room.width() <= 0 || room.height() <= 0)
        return;
    // The tighter direction decides. A 200 by 24 plate in a 116 by 100 box has 100 by 84 of room,
    // so the scale is 0.5 and the plate covers 100 by 12.
    const double scale = std::min({1.0, room.width() / plate.width(), room.height() / plate.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves before the scaling, so the offsets use the plate's scaled size; after it,
    // everything is drawn at the plate's full size from (0, 0).
    painter.translate(bounds.center().x() - plate.width() * scale / 2, bounds.bottom() - 8 - plate.height() * scale);
    painter.scale(scale, scale);
    QColor ground = palette.surface.toQColor();
    ground.setAlphaF(0.85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(QPointF(), plate), 4, 4);
    painter.setFont(style.font);
    painter.setPen(palette.foreground.toQColor());
    painter.drawText(QRectF(QPointF(), plate), Qt::AlignCenter, words);
    painter.restore();
}

engine::MediaStage* PresentationMedia::wrapStage(PresenterRun& run, const engine::StageFrame& frame,
                                                 engine::SlideStage* stage, QWidget* parent, bool interactive)
{
    // Support without a backend counts as no support, and nothing has been created or reparented
    // at this point.
    const std::optional<engine::StageMediaSupport>& support = run.assembly().media();
    if (!support || !support->backend)
        return nullptr;
    auto* media = new engine::MediaStage(run.document(), frame, run.clock(), *support, run.renderer(), run.pictures(),
                                         stage, run.assembly().steps(), interactive, parent);
    media->setObjectName(QStringLiteral("presentation-media"));
    media->setMouseTracking(true);
    media->setKey(QString::fromLatin1(stageKey));
    // The stage captures its own pointer in a callback it holds itself, so the pointer is good
    // whenever the stage calls it.
    media->setNoticePainter([media](QPainter& painter, const QPolygonF& box) {
        paintMediaStageNotice(painter, box, media);
    });
    return media;
}

} // namespace pellavo::desktop
