// stage_decks [--morph] OUTDIR FILE...
//
// Writes a PPTX copy of each deck ("<name>.pptx" in OUTDIR, through the document
// worker) in which every slide but the first enters with a transition of 1000 ms
// (push, wipe, fade, split, cover and reveal in turn, each in its default
// direction) and the first three objects of every slide fade in on clicks of
// 500 ms each. With --morph, every slide is instead followed by a duplicate whose
// objects (paired with the originals by match key) lie 96 pt further right and
// 48 pt lower, entered with a morph of 1000 ms. The shared corpora hold almost no
// transitions or animations; these copies give show_frames something to play. One
// tab-separated line per file: the input path, "ok" or "error: " and the reason,
// and the slides written.
#include "bench/deck_diff.h"
#include "core/network_guard/network_guard.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/animation/effect_recipe.h"
#include "model/base/worker_pool.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/slide_object.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace pellavo;
using bench::diffBetween;

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

model::Change animated(const model::Presentation& presentation)
{
    static const char* const kinds[] = {"push", "wipe", "fade", "split", "cover", "reveal"};
    const auto fade = model::AnimationCatalog::standard().byKind(model::EffectClass::entrance, QStringLiteral("fade"));
    std::vector<model::EntityOp> ops;
    int index = 0;
    for (const auto& slide : presentation.slides()) {
        model::Slide::Changes changes;
        if (index > 0) {
            model::DeckTransition transition;
            transition.type = QString::fromLatin1(kinds[(index - 1) % 6]);
            transition.durationMs = 1000;
            changes.transition = transition;
        }
        std::vector<model::Effect> effects;
        for (const auto& object : presentation.objectsOf(*slide)) {
            if (effects.size() == 3)
                break;
            model::Effect effect = fade->createEffect(model::EffectTarget{object->id()},
                                                      QStringLiteral("stage%1").arg(effects.size() + 1),
                                                      model::EffectTrigger::onClick);
            effect.durationMs = 500;
            effects.push_back(std::move(effect));
        }
        changes.timeline = makeRef<model::AnimationTimeline>(model::AnimationTimeline{std::move(effects), {}});
        ops.push_back({slide->id(), slide, slide->copyWith(changes)});
        ++index;
    }
    return model::Change(std::move(ops), model::ChangeName(model::EditName::editTransition));
}

// Every slide followed by a moved duplicate that morphs in.
model::Presentation morphing(model::Presentation presentation)
{
    constexpr int64_t kRight = 96 * 12700;
    constexpr int64_t kDown = 48 * 12700;
    const auto ids = model::RandomIdSource::seeded(47);
    QStringList originals;
    for (const auto& slide : presentation.slides())
        originals << slide->id();
    for (const QString& id : originals) {
        const model::DuplicatedSlides copied = model::SlideOps::duplicateSlides(presentation, {id}, *ids);
        presentation = presentation.apply(copied.change);
        const auto copy = presentation.slide(copied.slideIds.front());
        std::vector<model::EntityOp> ops;
        model::Slide::Changes changes;
        model::DeckTransition transition;
        transition.type = QStringLiteral("morph");
        transition.durationMs = 1000;
        changes.transition = transition;
        ops.push_back({copy->id(), copy, copy->copyWith(changes)});
        for (const auto& object : presentation.objectsOf(*copy)) {
            const auto& frame = object->base().frame;
            if (!frame)
                continue;
            const model::EmuFrame moved = frame->copyWith({.x = frame->x() + kRight, .y = frame->y() + kDown});
            ops.push_back({object->id(), object, object->withBase(object->base().withFrame(moved))});
        }
        presentation =
            presentation.apply(model::Change(std::move(ops), model::ChangeName(model::EditName::editTransition)));
    }
    return presentation;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    const bool morph = argc > 1 && QByteArray(argv[1]) == "--morph";
    const int first = morph ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: stage_decks [--morph] OUTDIR FILE...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[first]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "stage_decks: cannot make %s\n", argv[first]);
        return 2;
    }
    formats::installFormatCodecs();
    int failed = 0;
    for (int i = first + 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QString status = QStringLiteral("ok");
        size_t slides = 0;
        try {
            auto actor = formats::DocumentActor::spawn();
            const model::Presentation opened = actor->open(path).result.get().presentation;
            const model::Presentation changed = morph ? morphing(opened) : opened.apply(animated(opened));
            slides = changed.slides().size();
            const QString destination = QDir(outDir).filePath(QFileInfo(path).completeBaseName() + ".pptx");
            (void)actor->convert(destination, formats::CodecConvertRequest{"pptx", diffBetween(opened, changed), {}, {}})
                .result.get();
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        std::printf("%s\t%s\t%zu\n", path.toLocal8Bit().constData(), status.toUtf8().constData(), slides);
    }
    return failed == 0 ? 0 : 1;
}
