/*
 * Turns a media file or its bytes into a media object on the current slide of a tab's editor.
 * Control runs from insertMedia through insertFile to insertBytes, and the answer is a future with
 * the new object's id, or nothing when the insert stopped early. The file dialog and the probe
 * answer later, so their callbacks hold a life token of the tab and test it before using the raw
 * ObjectActions pointer. Refusals go through notify, and one process-wide record keeps the
 * diagnostics of all tabs.
 */
#include "desktop/features/media/media_commands.h"

#include "core/format/media_intake.h"
#include "core/media/desktop_media.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/document/document_state.h"
#include "model/edits/media_clip.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo::desktop {

using model::MediaKind;

namespace {

MediaInsertDiagnostics& diagnosticsSlot()
{
    static MediaInsertDiagnostics slot;
    return slot;
}

const QString kLifeKey = QStringLiteral("pellavo-media-commands");

// Expires with the tab's editor, so an answer arriving after the tab is dropped.
std::weak_ptr<void> tabLife(ObjectActions& actions)
{
    // The token is made on first use and kept in the controller's companions. Callers get a
    // weak_ptr, so waiting for an answer does not keep it alive.
    auto& slot = actions.controller().companions[kLifeKey];
    if (!slot)
        slot = std::make_shared<int>(0);
    return slot;
}

using Answer = model::Future<std::optional<QString>>;

Answer none()
{
    return Answer::ready(std::nullopt);
}

// Side of the square frame given to an audio clip. Half of it, 228600, is taken from the insertion
// point on both axes, so a centre of 1000000, 1000000 puts the corner at 771400, 771400.
constexpr double kAudioSide = 457200;

} // namespace

const MediaInsertDiagnostics& MediaCommands::diagnostics()
{
    return diagnosticsSlot();
}

bool MediaCommands::canInsert(ObjectActions* actions)
{
    return actions && !actions->controller().disposed() && actions->controller().slideId().value().has_value();
}

const QStringList& MediaCommands::extensions()
{
    // This list only goes to the file dialog. insertFile does not test the suffix, so a path given
    // to it directly is judged by model::intakeMediaClip.
    static const QStringList list{QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mov"),
                                  QStringLiteral("3gp"),  QStringLiteral("webm"), QStringLiteral("mkv"),
                                  QStringLiteral("avi"),  QStringLiteral("wmv"),  QStringLiteral("mpg"),
                                  QStringLiteral("mpeg"), QStringLiteral("ts"),   QStringLiteral("ogv"),
                                  QStringLiteral("m4a"),  QStringLiteral("mp3"),  QStringLiteral("aac"),
                                  QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("aif"),
                                  QStringLiteral("aiff"), QStringLiteral("ogg"),  QStringLiteral("oga"),
                                  QStringLiteral("opus"), QStringLiteral("wma")};
    return list;
}

void MediaCommands::notify(const std::function<QString(const AppLocalizations&)>& message, ux::UxToastKind kind)
{
    // Without a context widget, a toast service or texts the notice is dropped and lastNotice
    // keeps its earlier value. The message is a function because the texts are known only once the
    // context widget is found.
    QWidget* context = m_actions.contextOf ? m_actions.contextOf() : nullptr;
    if (!context || !m_actions.services().toasts)
        return;
    const auto texts = appTextsOf(context);
    if (!texts)
        return;
    const QString text = message(*texts);
    diagnosticsSlot().lastNotice = text;
    m_actions.services().toasts->show(context, kind, text);
}

Answer MediaCommands::insertMedia()
{
    FileDialogs* files = m_actions.services().files;
    if (!files || !canInsert(&m_actions))
        return none();
    // The callback can outlive this MediaCommands, so it captures the ObjectActions pointer
    // instead of this and builds a new MediaCommands once the token shows that the tab is still
    // there.
    ObjectActions* actions = &m_actions;
    const std::weak_ptr<void> alive = tabLife(m_actions);
    QWidget* context = m_actions.contextOf ? m_actions.contextOf() : nullptr;
    return files->openFiles(context, extensions(), false)
        .then(qApp, [actions, alive](const QStringList& paths) {
            if (paths.isEmpty() || alive.expired())
                return none();
            return MediaCommands(*actions).insertFile(paths.first());
        });
}

Answer MediaCommands::insertFile(const QString& path)
{
    using L = AppLocalizations;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        notify([](const L& t) { return t.fileCouldNotBeRead(); }, ux::UxToastKind::error);
        return none();
    }
    // Refused by its size before a byte is read, so a huge file never fills memory.
    if (info.size() > kMaxBytes) {
        // The limit itself passes: a file of 1073741824 bytes is read, one of 1073741825 is
        // refused.
        notify([](const L& t) { return t.mediaFileTooLarge(); }, ux::UxToastKind::error);
        return none();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        notify([](const L& t) { return t.fileCouldNotBeRead(); }, ux::UxToastKind::error);
        return none();
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got and reports no failure itself, so a read that broke off shows
    // only in error(). Without this test a truncated clip would go on to the intake.
    if (file.error() != QFileDevice::NoError) {
        notify([](const L& t) { return t.fileCouldNotBeRead(); }, ux::UxToastKind::error);
        return none();
    }
    return insertBytes(bytes, path);
}

std::pair<int, int> MediaCommands::placeholderSize(MediaKind kind, std::optional<std::pair<int, int>> video)
{
    if (kind != MediaKind::video)
        return {256, 256};
    double aspect = 16.0 / 9.0;
    if (video && video->first > 0 && video->second > 0)
        aspect = double(video->first) / double(video->second);
    // 1920 × 1080 gives 1.778 * 360 = 640, the same as the 16:9 default; 1080 × 1920 gives 202.5,
    // rounded to 203; 4000 × 100 gives 14400, held at 1280.
    const int width = int(std::clamp<double>(std::round(aspect * 360), 120, 1280));
    return {width, 360};
}

// The parameters run height, then width, while placeholderSize returns width, then height. Swapped
// arguments would still compile and turn the picture on its side.
QByteArray MediaCommands::placeholderPoster(MediaKind kind, int height, int width)
{
    const QColor dark(0x2B, 0x2F, 0x36);
    const QColor light(0xF2, 0xF2, 0xF2);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(dark);
    {
        // The painter lives in its own block so that it is destroyed, and painting has ended,
        // before the image is saved below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF c(width / 2.0, height / 2.0);
        const double m = std::min(width, height);
        if (kind == MediaKind::video) {
            const double e = 0.18 * m;
            p.setBrush(light);
            p.drawEllipse(c, e, e);
            QPainterPath triangle;
            triangle.moveTo(c.x() - 0.35 * e, c.y() - 0.5 * e);
            triangle.lineTo(c.x() + 0.55 * e, c.y());
            triangle.lineTo(c.x() - 0.35 * e, c.y() + 0.5 * e);
            triangle.closeSubpath();
            p.fillPath(triangle, dark);
        } else {
            // One tenth of the shorter side is the loudspeaker's unit. At 256 × 256 it is 25.6,
            // and the drawing runs from 3 e left of the centre to about 3.4 e right of it, inside
            // the 5 e there is.
            const double e = m / 10;
            p.fillRect(QRectF(c.x() - 3 * e, c.y() - e, 1.4 * e, 2 * e), light);
            QPainterPath cone;
            cone.moveTo(c.x() - 1.6 * e, c.y() - e);
            cone.lineTo(c.x() + 0.4 * e, c.y() - 2.6 * e);
            cone.lineTo(c.x() + 0.4 * e, c.y() + 2.6 * e);
            cone.lineTo(c.x() - 1.6 * e, c.y() + e);
            cone.closeSubpath();
            p.fillPath(cone, light);
            QPen pen(light, 0.45 * e, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            for (double r : {1.6 * e, 2.8 * e}) {
                // Qt's angles run counter-clockwise from three o'clock in sixteenths;
                // -45° sweeping 90° (clockwise, y down) is +45° sweeping -90° here.
                const QRectF box(c.x() + 0.4 * e - r, c.y() - r, 2 * r, 2 * r);
                p.drawArc(box, 45 * 16, -90 * 16);
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

Answer MediaCommands::insertBytes(const QByteArray& bytes, const QString& path)
{
    using L = AppLocalizations;
    engine::EditorController& controller = m_actions.controller();
    if (controller.disposed())
        return none();
    // The item that comes back is not assumed to be new to the document: contains is tested before
    // it is added below.
    const model::MediaClipResult clip = model::intakeMediaClip(bytes, controller.idSource(), path,
                                                                controller.document().current());
    if (clip.problem) {
        const model::MediaClipProblem problem = *clip.problem;
        notify(
            [problem](const L& t) {
                switch (problem) {
                case model::MediaClipProblem::tooLarge: return t.mediaFileTooLarge();
                case model::MediaClipProblem::unsupported: return t.mediaNotAccepted();
                case model::MediaClipProblem::unreadable: break;
                }
                return t.fileCouldNotBeRead();
            },
            ux::UxToastKind::error);
        return none();
    }
    const model::Ref<model::MediaItem> item = clip.item;
    const bool video = item->mediaKind() == MediaKind::video;
    // Noted before the probe starts, because the callback needs it to tell a clip that gave no
    // probe from a desktop with no media service at all.
    const bool haveService = core::DesktopMedia::current() != nullptr;
    QWidget* context = m_actions.contextOf ? m_actions.contextOf() : nullptr;
    QWidget* overlay = context && context->isVisible() ? context : nullptr;
    ObjectActions* actions = &m_actions;
    const std::weak_ptr<void> alive = tabLife(m_actions);
    return core::probeClip(*item, bytes, overlay)
        .then(qApp,
              [actions, alive, item, bytes, video, haveService](const std::optional<core::MediaProbe>& probe)
                  -> std::optional<QString> {
                  if (alive.expired())
                      return std::nullopt;
                  MediaCommands commands(*actions);
                  MediaInsertDiagnostics& diag = diagnosticsSlot();
                  diag.posterFromFrame = probe && probe->poster.has_value();
                  diag.lastProbeStatus = probe ? probe->status : QStringLiteral("sem-tocador");

                  std::optional<std::pair<int, int>> size;
                  // A size with a zero or negative side counts as unknown, so the placeholder
                  // falls back to 16:9 and clipFrame gets an empty size.
                  if (probe && probe->size && probe->size->width() > 0 && probe->size->height() > 0)
                      size = std::pair{probe->size->width(), probe->size->height()};
                  QByteArray posterBytes;
                  if (probe && probe->poster) {
                      posterBytes = *probe->poster;
                  } else {
                      const auto [w, h] = placeholderSize(item->mediaKind(), size);
                      posterBytes = placeholderPoster(item->mediaKind(), h, w);
                  }
                  engine::EditorController& editor = actions->controller();
                  const core::MediaIntakeResult poster = core::MediaIntake::intakeImage(
                      posterBytes, editor.idSource(), editor.document().current());

                  editor.settle();
                  // The slide id is dereferenced below. canInsert tested it only in insertMedia,
                  // before the dialog and the probe, and callers of insertFile or insertBytes may
                  // not have tested it.
                  if (editor.disposed() || !editor.slideId().value())
                      return std::nullopt;
                  editor.exitGroup(true);

                  const model::Box slide = editor.scene()->slideBox();
                  const model::Vec2 centre = editor.insertionPoint();
                  model::EmuFrame frame =
                      video ? model::MediaCommands::clipFrame(centre, true, size, int64_t(slide.height), int64_t(slide.width))
                            : model::ObjectFrame{centre.x - kAudioSide / 2, centre.y - kAudioSide / 2, kAudioSide,
                                                 kAudioSide}
                                  .toEmu();
                  // Read after settle and exitGroup, so the new id and the contains tests work on
                  // the document as it is at the insert, not as it was before the probe.
                  const model::Presentation& current = editor.document().current();
                  const QString id = model::MediaCommands::newObjectId(current, editor.idSource());
                  std::optional<QString> posterId;
                  // When the intake gives no poster item, the object is still inserted, with an
                  // empty poster id.
                  if (poster.item)
                      posterId = poster.item->id();
                  const auto object = model::MediaCommands::newMediaObject(
                      id, *editor.slideId().value(), frame, item->id(), item->name().value_or(QString()), posterId);

                  // The bytes are registered under the item ids before the object goes in, so
                  // whatever reacts to the insert can already find them.
                  actions->addMedia(item->id(), bytes);
                  if (poster.item)
                      actions->addMedia(poster.item->id(), posterBytes);
                  engine::EntityEdits extra;
                  if (!current.contains(item->id()))
                      extra.emplace_back(item->id(), item);
                  // The last test keeps one id from being listed twice if the poster and the clip
                  // share it.
                  if (poster.item && !current.contains(poster.item->id()) && poster.item->id() != item->id())
                      extra.emplace_back(poster.item->id(), poster.item);
                  if (!editor.insertObjects({object}, model::EditName::create, extra, QStringList{id}))
                      return std::nullopt;
                  ++diag.inserted;
                  // Shown only when a service was there and still gave no probe; without a
                  // service, a missing probe says nothing about the clip.
                  if (!probe && haveService)
                      commands.notify([](const AppLocalizations& t) { return t.mediaAddedUnplayable(); },
                                      ux::UxToastKind::info);
                  return id;
              });
}

} // namespace pellavo::desktop
