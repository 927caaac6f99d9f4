// What the benchmarks of saving in place share: a deck built in code (title,
// body, a photo on some slides and filler shapes on every slide), written as
// a package file of one format, opened and read as the document worker does,
// with one shape of its middle slide moved 1 cm right; and the three timed
// saves. Each iteration is what a save computes before the safe writer takes
// over: the codec's package edit with its checks (or the whole generated
// package) and the zip written through a digesting file sink into /dev/null,
// so the disk does not enter the figures.
#pragma once

#include "bench/deck_diff.h"
#include "formats/actor/codec_handler.h"
#include "formats/codec/document_codec.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/decks/reference_decks.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/slide_object.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <tuple>

namespace pellavo::formats {

namespace patch_bench {

using pellavo::bench::diffBetween;

inline constexpr int kObjectsPerSlide = 12;
inline constexpr qsizetype kHeavyPhotoBytes = 5 * 1024 * 1024;

// Photo bytes: a JPEG signature over noise, so nothing compresses them.
inline QByteArray photoBytes(qsizetype size, unsigned seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 random(seed);
    for (qsizetype i = 0; i < size; i += 4) {
        const uint32_t word = random();
        for (qsizetype k = 0; k < 4 && i + k < size; ++k)
            bytes[i + k] = char(word >> (8 * k));
    }
    static const char jpeg[] = {char(0xFF), char(0xD8), char(0xFF), char(0xE0)};
    std::copy(std::begin(jpeg), std::end(jpeg), bytes.begin());
    return bytes;
}

// One deck written to a file, opened and read, with one shape of its middle
// slide moved 1 cm right.
struct OpenedDeck {
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<Package> package;
    std::unique_ptr<CodecHandler> handler;
    // The document as read, and with the shape moved.
    std::optional<model::Presentation> opened;
    std::optional<model::Presentation> moved;
    model::PresentationDiff diff;
    qint64 fileBytes = 0;
};

// The deck at `deck.path` opened and read by `codec`, the first framed object
// of the slide `slideOf` picks moved 1 cm to the right: the edit the saves of
// these benches write.
template <typename SlideOf>
void readAndMove(OpenedDeck& deck, std::unique_ptr<DocumentCodec> codec, SlideOf slideOf)
{
    deck.package = std::make_unique<Package>(openPackageFile(deck.path));
    std::vector<std::unique_ptr<DocumentCodec>> codecs;
    codecs.push_back(std::move(codec));
    deck.handler = std::make_unique<CodecHandler>(std::move(codecs));
    const model::Presentation opened = deck.handler->read(*deck.package, CancelToken());
    for (const auto& object : opened.objectsOf(*slideOf(opened))) {
        const auto& frame = object->base().frame;
        if (!frame)
            continue;
        const auto moved = object->withFrame(frame->copyWith({.x = frame->x() + 360000}));
        const model::Presentation after = opened.apply(
            model::Change({{object->id(), object, moved}}, model::ChangeName(model::EditName::moveObjects)));
        deck.diff = diffBetween(opened, after);
        deck.opened = opened;
        deck.moved = after;
        return;
    }
    throw std::runtime_error("no shape to move");
}

// How one format generates and reads its packages.
struct PatchBenchFormat {
    QString format;   // "pptx" or "odp"
    QString fileName; // of the deck written
    std::function<GeneratedPackage(const model::Presentation&, const MediaBytes&)> generate;
    std::function<std::unique_ptr<DocumentCodec>()> codec;
};

inline std::unique_ptr<OpenedDeck> openDeck(const PatchBenchFormat& format, int slides, bool heavy)
{
    model::ReferenceDeck reference(QStringLiteral("pb"));
    const int photos = heavy ? slides : std::max(1, slides / 10);
    const qsizetype photoSize = heavy ? kHeavyPhotoBytes : 48 * 1024;
    const model::Presentation built = model::photoDeck(reference, kObjectsPerSlide, 1200, 1600, photos, slides);
    std::map<QString, QByteArray> media;
    const MediaBytes bytesOf = [&media, photoSize](const model::MediaItem& item) -> std::optional<QByteArray> {
        auto& bytes = media[item.id()];
        if (bytes.isEmpty())
            bytes = photoBytes(photoSize, unsigned(qHash(item.id())));
        return bytes;
    };
    GeneratedPackage generated = format.generate(built, bytesOf);

    auto deck = std::make_unique<OpenedDeck>();
    deck->path = deck->folder.filePath(format.fileName);
    {
        const int fd = ::open(QFile::encodeName(deck->path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot write the deck");
        FileByteSink sink(fd);
        ZipWriter::write(generated.entries, sink);
        ::close(fd);
        deck->fileBytes = sink.position();
    }
    readAndMove(*deck, format.codec(), [](const model::Presentation& opened) {
        const auto slideList = opened.slides();
        return slideList.at(slideList.size() / 2);
    });
    return deck;
}

inline OpenedDeck& deckOf(const PatchBenchFormat& format, int slides, bool heavy)
{
    static std::map<std::tuple<QString, int, bool>, std::unique_ptr<OpenedDeck>> decks;
    auto& slot = decks[{format.format, slides, heavy}];
    if (!slot)
        slot = openDeck(format, slides, heavy);
    return *slot;
}

// Writes the planned package as the safe writer does (deflating new entries,
// copying the others, digesting every byte), into /dev/null.
inline int64_t writeDiscarded(const std::vector<PlannedEntry>& planned)
{
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd < 0)
        throw std::runtime_error("cannot open /dev/null");
    FileByteSink sink(fd);
    ZipWriter::write(planned, sink);
    benchmark::DoNotOptimize(sink.digest());
    ::close(fd);
    return sink.position();
}

inline void label(benchmark::State& state, const OpenedDeck& deck, int64_t written)
{
    state.counters["file_MB"] = double(deck.fileBytes) / 1e6;
    state.counters["written_MB"] = double(written) / 1e6;
}

inline void saveMoveInPlace(benchmark::State& state, const PatchBenchFormat& format)
{
    OpenedDeck& deck = deckOf(format, int(state.range(0)), state.range(1) != 0);
    const CancelToken token;
    int64_t written = 0;
    size_t replaced = 0;
    for (auto _ : state) {
        const PackageEdit edit = deck.handler->patch(*deck.package, CodecSaveRequest{deck.diff, {}, {}, {}}, token);
        replaced = size_t(edit.replacedNames().size());
        written = writeDiscarded(edit.plan());
    }
    label(state, deck, written);
    state.counters["replaced"] = double(replaced);
}

// The package edit alone (patch, checks and the plan), without writing: the
// part of a save in place that should not grow with the deck.
inline void patchMoveEditOnly(benchmark::State& state, const PatchBenchFormat& format)
{
    OpenedDeck& deck = deckOf(format, int(state.range(0)), state.range(1) != 0);
    const CancelToken token;
    for (auto _ : state) {
        const PackageEdit edit = deck.handler->patch(*deck.package, CodecSaveRequest{deck.diff, {}, {}, {}}, token);
        benchmark::DoNotOptimize(edit.plan());
    }
    label(state, deck, 0);
}

inline void saveMoveGenerated(benchmark::State& state, const PatchBenchFormat& format)
{
    OpenedDeck& deck = deckOf(format, int(state.range(0)), state.range(1) != 0);
    const CancelToken token;
    int64_t written = 0;
    for (auto _ : state) {
        const GeneratedPackage generated = deck.handler->convert(
            *deck.package, CodecConvertRequest{format.format, deck.diff, {}, {}}, token);
        written = writeDiscarded(generated.entries);
    }
    label(state, deck, written);
}

// {slides, media-heavy}
inline void deckSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"slides", "heavy"})->Args({10, 0})->Args({1000, 0})->Args({20, 1});
    bench->Unit(benchmark::kMillisecond);
}

} // namespace patch_bench

} // namespace pellavo::formats
