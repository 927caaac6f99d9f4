// save_decks [--format pptx|odp|otp] [--mode generate|patch]
//            [--edit none|move|text|delete-slide|paste-slide|theme:ID|format] OUTDIR FILE...
//
// The writing twin of open_decks. Opens each file through the document
// worker, applies the edit, and saves into OUTDIR under the input's file name
// with the format's extension:
//   move          the first object with a frame of its own, on the first slide
//                 that has one, moves 1 cm right;
//   text          "Pellavo" is typed at the end of the first text body;
//   delete-slide  the last slide is deleted;
//   paste-slide   (patch only) the deck is opened as two sessions; the second
//                 copies its slide 1 and the first pastes it after its last
//                 slide, as a paste between documents, and saves through its
//                 session. The saved copy is reopened and its last slide must
//                 hold slide 1's texts and pictures;
//   theme:ID      the deck is restyled with the library theme ID, light, in the
//                 deck's language (pt_BR), as the theme picker does;
//   format        the first shape the editor can format, on the first slide that
//                 has one, gets through the object formatter of an editor without
//                 a window a solid red fill, opacity 0.5, a 2 pt line and the name
//                 "Pellavo", bracketed as one step.
// generate writes a whole new package through the codec of --format (by
// default the input's format; otp writes a presentation template through
// TemplateFiles::write, with the bytes of every media item read from the input's
// package, and reports the road "template"); patch copies the input into OUTDIR and saves
// the copy in place as the program does, a template (.otp) as an ODP: when the change has no
// in-place form, the whole package is generated into the copy instead (a template through
// TemplateFiles::write).
//
// One tab-separated line per file: the input path, "ok" or "error: " and the
// reason, how it was saved ("patched" in place, "regenerated" from the
// program's own ODP package for a structural change, else "generated" anew),
// the slide count, the
// milliseconds of the save (opening not included), the bytes written, the
// processor milliseconds of the save (every thread of the process: a loaded
// machine stretches the first figure, not this one), and the number of losses
// the save recorded (every kind: a preserved object a generated package leaves
// out, an effect the format cannot hold, a macro project removed; 0 for a save
// in place that kept everything). A summary line follows with the totals and
// the peak resident memory.
#include "core/a11y_check/readable_theme.h"
#include "bench/await_future.h"
#include "bench/deck_diff.h"
#include "core/documents/app_data_dirs.h"
#include "core/master_edit/template_files.h"
#include "model/base/worker_pool.h"
#include "model/media/media_item.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "bench/format_first_shape.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_use_cases.h"
#include "core/themes/app_themes.h"
#include "core/themes/theme_builder.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/actor_failure.h"
#include "formats/odp/patch/odp_patcher.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/document_state.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <time.h>

using namespace pellavo;
using bench::await;
using bench::diffBetween;

namespace {

enum class Edit { none, move, text, deleteSlide, pasteSlide, theme, format };

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

model::Change moveFirstObject(const model::Presentation& presentation)
{
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsOf(*slide)) {
            const auto& frame = object->base().frame;
            if (!frame)
                continue;
            auto moved = object->withFrame(frame->copyWith({.x = frame->x() + 360000}));
            return model::Change({{object->id(), object, moved}}, model::ChangeName(model::EditName::moveObjects));
        }
    throw std::runtime_error("no object to move");
}

model::Change typeIntoFirstBody(const model::Presentation& presentation)
{
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsUnder(*slide)) {
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            const auto body = shape.text();
            const auto edits = model::BodyTextEdits::forBody(*body);
            const qsizetype end = model::BodyTextEdits::length(*body->content);
            const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
            const auto content = edits.replace(body->content, end, end, QStringLiteral("Pellavo"), props);
            const auto typed = shape.withText(model::TextBody::withContent(body, content));
            return model::Change({{shape.id(), object, typed}}, model::ChangeName(model::EditName::typing));
        }
    throw std::runtime_error("no text body to type into");
}

model::Change deleteLastSlide(const model::Presentation& presentation)
{
    const auto root = presentation.require<model::DocumentRoot>(model::DocumentRoot::rootId());
    if (root->slideIds().isEmpty())
        throw std::runtime_error("no slide to delete");
    QStringList ids = root->slideIds();
    const QString last = ids.takeLast();
    std::vector<model::EntityOp> ops;
    ops.push_back({root->id(), root, root->copyWith({.slideIds = ids})});
    const auto slide = presentation.slide(last);
    for (const auto& object : presentation.objectsUnder(*slide))
        ops.push_back({object->id(), object, nullptr});
    ops.push_back({last, slide, nullptr});
    return model::Change(std::move(ops), model::ChangeName(model::EditName::deleteSlides));
}

model::Presentation restyled(const model::Presentation& presentation, const core::AppThemes& themes,
                             const QString& themeId)
{
    const core::LibraryThemeRef ref{themeId, core::ThemeVariant::light, QStringLiteral("pt_BR")};
    auto ids = model::RandomIdSource::seeded(57);
    const auto change = core::ReadableTheme::applyTheme(presentation, themes.bundleFor(presentation, ref), *ids);
    return change ? presentation.apply(*change) : presentation;
}

// What a reader sees of a slide: its texts in order and how many pictures it shows.
QString slideLook(const model::Presentation& presentation, const model::Slide& slide)
{
    QString look;
    int pictures = 0;
    for (const auto& object : presentation.objectsUnder(slide)) {
        if (object->kind() == model::EntityKind::imageObject)
            ++pictures;
        if (const auto text = object->text(); text && !text->plainText().trimmed().isEmpty())
            look += text->plainText().simplified() + u'|';
    }
    return look + QStringLiteral("pictures:") + QString::number(pictures);
}

struct PasteOutcome {
    int64_t slides = 0;
    double ms = 0;
    double cpuMs = 0;
};

// Copies slide 1 of a second session of the deck and pastes it at the end of the
// first, then saves the first in place and checks the reopened last slide.
PasteOutcome pasteFirstSlide(const std::shared_ptr<core::SessionEnvironment>& env, const QString& original,
                             const QString& destination)
{
    auto target = await(env->openPath(QFileInfo(destination).absoluteFilePath(), env->newSessionId()));
    auto source = await(env->openPath(QFileInfo(original).absoluteFilePath(), env->newSessionId()));
    auto ids = model::RandomIdSource::seeded(64);
    core::SlideUseCases from(source->state(), *ids, [source](const model::MediaItem& item) {
        return source->mediaBytes(item);
    }, {}, source);
    core::SlideUseCases into(
        target->state(), *ids, {},
        [target](const QString& id, core::MediaBytes bytes) { target->addPendingMedia(id, std::move(bytes)); }, target,
        [target]() -> std::optional<core::FooterShape> { return core::FooterOps::shapeFor(target->format()); });

    const auto sourceSlides = source->state().current().slides();
    const auto targetOrder =
        target->state().current().require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideIds();
    // A deck without slides has nothing to copy and is saved as it is.
    const bool pasting = !sourceSlides.empty();
    const QString expected = pasting ? slideLook(source->state().current(), *sourceSlides.front()) : QString();
    const auto fragment = pasting ? from.copy({sourceSlides.front()->id()}) : nullptr;
    PasteOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuMs();
    if (pasting && (!fragment || !into.paste(*fragment, targetOrder.isEmpty() ? std::nullopt
                                                                              : std::optional(targetOrder.back()))))
        throw std::runtime_error("nothing was pasted");
    const core::SaveAttempt attempt = await(target->save());
    outcome.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    outcome.cpuMs = processCpuMs() - cpuStart;
    if (attempt != core::SaveAttempt::saved)
        throw std::runtime_error("the session did not save: "
                                 + (target->problem() ? target->problem()->toString() : core::valueName(attempt))
                                       .toStdString());
    await(source->close());
    await(target->close());

    auto reader = formats::DocumentActor::spawn();
    const model::Presentation reopened = reader->open(destination).result.get().presentation;
    const auto slides = reopened.slides();
    outcome.slides = int64_t(slides.size());
    if (slides.size() != size_t(targetOrder.size()) + (pasting ? 1 : 0))
        throw std::runtime_error("the reopened deck has no pasted slide");
    if (!pasting)
        return outcome;
    const QString seen = slideLook(reopened, *slides.back());
    if (seen != expected)
        throw std::runtime_error(("the pasted slide reads " + seen + " instead of " + expected).toStdString());
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QString format;
    QString mode = QStringLiteral("generate");
    Edit edit = Edit::none;
    QString themeId;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--format") == 0 && (value == u"pptx" || value == u"odp" || value == u"otp"))
            format = value;
        else if (std::strcmp(argv[i], "--mode") == 0 && (value == u"generate" || value == u"patch"))
            mode = value;
        else if (std::strcmp(argv[i], "--edit") == 0 && value == u"none")
            edit = Edit::none;
        else if (std::strcmp(argv[i], "--edit") == 0 && value == u"move")
            edit = Edit::move;
        else if (std::strcmp(argv[i], "--edit") == 0 && value == u"text")
            edit = Edit::text;
        else if (std::strcmp(argv[i], "--edit") == 0 && value == u"format")
            edit = Edit::format;
        else if (std::strcmp(argv[i], "--edit") == 0 && value == u"delete-slide")
            edit = Edit::deleteSlide;
        else if (std::strcmp(argv[i], "--edit") == 0 && value == u"paste-slide")
            edit = Edit::pasteSlide;
        else if (std::strcmp(argv[i], "--edit") == 0 && value.startsWith(u"theme:") && value.size() > 6) {
            edit = Edit::theme;
            themeId = value.mid(6);
        }
        else {
            i = argc; // unknown option
            break;
        }
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: save_decks [--format pptx|odp|otp] [--mode generate|patch] "
                             "[--edit none|move|text|delete-slide|paste-slide|theme:ID|format] OUTDIR FILE...\n");
        return 2;
    }
    if (edit == Edit::pasteSlide && mode != u"patch") {
        std::fprintf(stderr, "save_decks: paste-slide saves through a session, in place (--mode patch)\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    QDir().mkpath(outDir);
    formats::installFormatCodecs();
    std::shared_ptr<const core::AppThemes> themes;
    if (edit == Edit::theme && !(themes = core::AppThemes::create())) {
        std::fprintf(stderr, "save_decks: the theme library did not build\n");
        return 1;
    }

    std::shared_ptr<core::SessionEnvironment> sessions;
    if (edit == Edit::pasteSlide) {
        sessions = std::make_shared<core::SessionEnvironment>();
        sessions->dirs = core::AppDataDirs::locate();
        sessions->dirs.ensureAll();
    }

    int saved = 0;
    int failed = 0;
    int files = 0;
    double totalMs = 0;
    double totalCpuMs = 0;
    for (; i < argc; ++i, ++files) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo input(path);
        const QString targetFormat = format.isEmpty() ? input.suffix().toLower() : format;
        const QString destination = QDir(outDir).filePath(input.completeBaseName() + u'.' + targetFormat);
        auto actor = formats::DocumentActor::spawn();
        QString status;
        int64_t slides = 0;
        int64_t bytes = 0;
        double ms = 0;
        double cpuMs = 0;
        int64_t losses = 0;
        const char* road = "generated";
        try {
            const bool inPlace = mode == u"patch";
            if (inPlace) {
                if (targetFormat != input.suffix().toLower())
                    throw std::runtime_error("patch saves in the input's own format");
                QFile::remove(destination);
                if (!QFile::copy(path, destination))
                    throw std::runtime_error("cannot copy the input into OUTDIR");
            }
            if (edit == Edit::pasteSlide) {
                const PasteOutcome outcome = pasteFirstSlide(sessions, path, destination);
                slides = outcome.slides;
                ms = outcome.ms;
                cpuMs = outcome.cpuMs;
                bytes = QFileInfo(destination).size();
                road = "session";
            } else {
                formats::OpenResult opened = actor->open(inPlace ? destination : path).result.get();
                model::Presentation current = opened.presentation;
                switch (edit) {
                case Edit::none:
                    break;
                case Edit::move:
                    current = current.apply(moveFirstObject(current));
                    break;
                case Edit::text:
                    current = current.apply(typeIntoFirstBody(current));
                    break;
                case Edit::deleteSlide:
                    current = current.apply(deleteLastSlide(current));
                    break;
                case Edit::pasteSlide:
                    break;
                case Edit::theme:
                    current = restyled(current, *themes, themeId);
                    break;
                case Edit::format: {
                    const auto formatted = bench::formatFirstShape(current);
                    if (!formatted)
                        throw std::runtime_error("no shape to format");
                    current = formatted->presentation;
                    break;
                }
                }
                slides = int64_t(current.slides().size());
                const model::PresentationDiff diff = diffBetween(opened.presentation, current);
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = processCpuMs();
                std::optional<formats::SaveResult> result;
                if (inPlace) {
                    try {
                        result = actor->save(formats::CodecSaveRequest{diff, {}, {}, {}}).result.get();
                        // ODP writes structural changes anew over its own packages.
                        road = (targetFormat == u"odp" || targetFormat == u"otp") && formats::needsRegeneration(diff)
                            ? "regenerated"
                            : "patched";
                    } catch (const formats::ActorFailure& failure) {
                        if (failure.code() != formats::ActorErrorCode::unsupported)
                            throw;
                    }
                }
                // A template saved in place is patched as an ODP is; only a
                // whole new one goes through the template writer.
                if (targetFormat == u"otp" && !result) {
                    formats::MediaMap media;
                    for (const auto& item : current.whereType(model::entityFilterOf<model::MediaItem>())) {
                        const auto& source = model::entityCast<model::MediaItem>(item)->source();
                        if (source.kind != model::MediaSourceKind::package)
                            continue;
                        try {
                            media[item->id()] = actor->readEntry(source.path).result.get();
                        } catch (const std::exception&) {
                            // An unreadable picture travels without bytes, as the program's would.
                        }
                    }
                    model::WorkerPool templateWriters{QStringLiteral("pellavo.template")};
                    const auto writeStart = std::chrono::steady_clock::now();
                    const double writeCpuStart = processCpuMs();
                    const core::TemplateWritten written =
                        bench::await(core::TemplateFiles::write(templateWriters, current, destination, std::move(media)));
                    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - writeStart).count();
                    cpuMs = processCpuMs() - writeCpuStart;
                    bytes = QFileInfo(written.path).size();
                    losses = int64_t(written.losses.size());
                    road = "template";
                } else {
                    if (!result)
                        result = actor->convert(destination, formats::CodecConvertRequest{targetFormat, diff, {}, {}}).result.get();
                    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    cpuMs = processCpuMs() - cpuStart;
                    bytes = QFileInfo(result->path).size();
                    losses = result->losses ? int64_t(result->losses->size()) : 0;
                }
            }
            status = QStringLiteral("ok");
            ++saved;
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        totalMs += ms;
        totalCpuMs += cpuMs;
        actor.reset();
        std::printf("%s\t%s\t%s\t%lld\t%.1f\t%lld\t%.1f\t%lld\n", argv[i], status.toUtf8().constData(),
                    road, static_cast<long long>(slides), ms,
                    static_cast<long long>(bytes), cpuMs, static_cast<long long>(losses));
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\t%d files\t%.1f ms total\t%.1f ms mean\tpeak %ld KiB\t%.1f cpu ms total\n",
                saved, failed, files, totalMs, files ? totalMs / files : 0.0, usage.ru_maxrss, totalCpuMs);
    return failed == 0 ? 0 : 1;
}
