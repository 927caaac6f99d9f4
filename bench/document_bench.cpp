// Costs of editing a document: one "moveObjects" change through DocumentState::apply
// (the revision, the integrity check of what the change touches, the history step
// and the event) on decks from 10 to 5000 slides, the parts of that cost (the change
// check alone, Presentation::apply alone, one cold lookup), and the memory of holding
// many revisions of one deck, which structure sharing keeps close to one deck's.
//
// Every deck has one theme, one master, one layout and 20 shapes per slide (two of
// them with two lines of text), assembled with Presentation::fromEntities. Decks
// are built once per size and shared by the benchmarks.
#include "model/base/text_form.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/integrity.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QFile>

#include <map>
#include <memory>
#include <vector>

using namespace pellavo::model;

namespace {

constexpr int kObjectsPerSlide = 20;

struct Deck {
    Presentation presentation;
    std::vector<QString> objectIds; // slide by slide, in order
};

QString idOf(const char* prefix, int i)
{
    return QString::fromLatin1(prefix) + intText(i);
}

Deck buildDeck(int slides)
{
    Deck deck;
    std::vector<EntityRef> entities;
    entities.reserve(size_t(slides) * (kObjectsPerSlide + 1) + 4);
    QStringList slideIds;
    for (int s = 0; s < slides; ++s) {
        const QString slideId = idOf("s", s);
        slideIds.push_back(slideId);
        QStringList children;
        for (int o = 0; o < kObjectsPerSlide; ++o) {
            const QString objectId = slideId + QStringLiteral("_o") + intText(o);
            children.push_back(objectId);
            deck.objectIds.push_back(objectId);
            ObjectBase base;
            base.parentId = slideId;
            base.frame = EmuFrame(o * 300000, o * 200000, 1000000, 600000);
            base.name = QStringLiteral("Forma ") + intText(o + 1);
            Ref<TextBody> text = o < 2 ? TextBody::plain(QStringLiteral("Texto do objeto\nSegunda linha")) : nullptr;
            entities.push_back(makeRef<ShapeObject>(objectId, std::move(base),
                                                    PresetGeometry::make(QStringLiteral("rect")), std::move(text)));
        }
        entities.push_back(makeRef<Slide>(slideId, QStringLiteral("l1"), QString(), false, nullptr, std::nullopt, true,
                                          std::move(children)));
    }
    entities.push_back(DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, QStringLiteral("m1"))
                           ->copyWith({.slideIds = std::move(slideIds)}));
    entities.push_back(makeRef<DeckTheme>(QStringLiteral("t1"), QStringLiteral("Tema"), std::nullopt, std::nullopt,
                                          std::nullopt, std::nullopt, std::vector<Ref<Fill>>{}, 0));
    entities.push_back(makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Mestre"), QStringLiteral("t1"), ColorMap{},
                                       nullptr, QStringList{}, QStringList{QStringLiteral("l1")}));
    entities.push_back(makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1")));
    deck.presentation = Presentation::fromEntities(entities);
    return deck;
}

const Deck& deckOf(int slides)
{
    static std::map<int, std::unique_ptr<Deck>> decks;
    auto& slot = decks[slides];
    if (!slot)
        slot = std::make_unique<Deck>(buildDeck(slides));
    return *slot;
}

// The change that moves one object by dx.
Change moveChange(const Presentation& p, const QString& id, int64_t dx)
{
    const EntityRef now = p[id];
    const auto object = std::static_pointer_cast<const SlideObject>(now);
    const EmuFrame frame = *object->base().frame;
    return Change({EntityOp{id, now, object->withFrame(EmuFrame(frame.x() + dx, frame.y(), frame.width(), frame.height()))}},
                  ChangeName{EditName::moveObjects});
}

// One move per iteration of one object in the middle of the deck, back and forth
// (as a drag does), each move recorded as its own history step and heard by one
// listener. The change is built inside the loop, from the current revision.
void BM_MoveObjectThroughDocumentState(benchmark::State& state)
{
    const Deck& deck = deckOf(int(state.range(0)));
    DocumentState document(deck.presentation);
    int64_t events = 0;
    document.addListener([&](const DocumentEvent&) { ++events; });
    const QString& id = deck.objectIds[deck.objectIds.size() / 2];
    int64_t dx = 1;
    for (auto _ : state) {
        document.apply(moveChange(document.current(), id, dx));
        dx = -dx;
    }
    benchmark::DoNotOptimize(events);
    state.counters["entities"] = double(deck.presentation.size());
}
BENCHMARK(BM_MoveObjectThroughDocumentState)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The same, but each move takes another object, striding all over the deck: every
// step meets cold memory (the object, its trie path, its slide, the baseline's
// path), so on large decks this measures memory latency more than work.
void BM_MoveObjectsAllOverTheDeck(benchmark::State& state)
{
    const Deck& deck = deckOf(int(state.range(0)));
    DocumentState document(deck.presentation);
    int64_t events = 0;
    document.addListener([&](const DocumentEvent&) { ++events; });
    const size_t count = deck.objectIds.size();
    size_t i = 0;
    int64_t dx = 1;
    for (auto _ : state) {
        const QString& id = deck.objectIds[(i * 7919) % count];
        ++i;
        document.apply(moveChange(document.current(), id, dx));
        dx = -dx;
    }
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_MoveObjectsAllOverTheDeck)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// One lookup of an object, visiting objects all over the deck as the moves do: the
// part of a move's cost that is only reaching memory.
void BM_LookUpObjectsAllOverTheDeck(benchmark::State& state)
{
    const Deck& deck = deckOf(int(state.range(0)));
    const size_t count = deck.objectIds.size();
    size_t i = 0;
    for (auto _ : state) {
        const EntityRef* e = deck.presentation.store().find(deck.objectIds[(i * 7919) % count]);
        benchmark::DoNotOptimize(e);
        ++i;
    }
}
BENCHMARK(BM_LookUpObjectsAllOverTheDeck)->Arg(10)->Arg(1000)->Arg(5000)->Repetitions(3)->ReportAggregatesOnly(true);

// The integrity check of one move alone, on revisions made beforehand: it examines
// the moved object only, so its cost does not grow with the deck.
void BM_ChangeIntegrityCheckOfOneMove(benchmark::State& state)
{
    const Deck& deck = deckOf(int(state.range(0)));
    struct Move {
        Change change;
        Presentation after;
    };
    std::vector<Move> moves;
    const size_t count = deck.objectIds.size();
    for (size_t i = 0; i < 1024; ++i) {
        Change change = moveChange(deck.presentation, deck.objectIds[(i * 7919) % count], 1);
        Presentation after = deck.presentation.apply(change);
        moves.push_back(Move{std::move(change), std::move(after)});
    }
    size_t i = 0;
    for (auto _ : state) {
        const Move& move = moves[i++ % moves.size()];
        auto issue = checkChangeIntegrity(deck.presentation, move.after, move.change);
        benchmark::DoNotOptimize(issue);
    }
}
BENCHMARK(BM_ChangeIntegrityCheckOfOneMove)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same move through Presentation::apply alone (revision and integrity check),
// to tell the document state's share from the store's.
void BM_MoveObjectThroughPresentationApply(benchmark::State& state)
{
    const Deck& deck = deckOf(int(state.range(0)));
    Presentation p = deck.presentation;
    const size_t count = deck.objectIds.size();
    size_t i = 0;
    int64_t dx = 1;
    for (auto _ : state) {
        p = p.apply(moveChange(p, deck.objectIds[(i * 7919) % count], dx));
        ++i;
        dx = -dx;
    }
}
BENCHMARK(BM_MoveObjectThroughPresentationApply)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
double statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Starts a new peak: VmHWM falls back to the current resident size.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Holding 100 revisions of a 1000-slide deck, each moving one object of the one
// before: the heap they add beyond the first revision, against the heap of that
// deck. Structure sharing makes each revision cost a path of trie nodes and the
// moved object, not a copy of the deck.
void BM_MemoryOf100RevisionsOf1000Slides(benchmark::State& state)
{
    for (auto _ : state) {
        const size_t start = heapInUse();
        resetPeakResident();
        const double residentAtStart = statusKb("VmRSS");
        std::vector<Presentation> revisions;
        {
            Deck deck = buildDeck(1000);
            revisions.push_back(deck.presentation);
            const size_t oneDeck = heapInUse() - start;
            const size_t withDeck = heapInUse();
            state.counters["peakResidentOneDeckKb"] = statusKb("VmHWM") - residentAtStart;
            for (int r = 1; r < 100; ++r) {
                const Presentation& last = revisions.back();
                revisions.push_back(last.apply(moveChange(last, deck.objectIds[size_t(r) * 97 % deck.objectIds.size()], 1000)));
            }
            const size_t added = heapInUse() - withDeck;
            state.counters["deckBytes"] = double(oneDeck);
            state.counters["add99RevisionsBytes"] = double(added);
            state.counters["bytesPerRevision"] = double(added) / 99.0;
            state.counters["revisionsOverDeck"] = double(oneDeck + added) / double(oneDeck);
            state.counters["entitiesPerDeck"] = double(deck.presentation.size());
        }
        state.counters["peakResident100RevisionsKb"] = statusKb("VmHWM") - residentAtStart;
        benchmark::DoNotOptimize(revisions);
    }
}
BENCHMARK(BM_MemoryOf100RevisionsOf1000Slides)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
