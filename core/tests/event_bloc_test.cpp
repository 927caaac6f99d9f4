/*
 * Drives an EventBloc whose state is a shared constant QString by adding events, and checks how
 * handlers that finish at once, wait on a future or throw affect the state, its observers and the
 * emitter each handler is given. Handlers publish a whole new string, in the first test built from
 * the state they read, so the text there spells the order in which they ran. drain() turns the
 * event loop between adding and checking, so work posted there can run.
 */
#include "core/tests/session_support.h"

#include "core/app/workspace/event_bloc.h"

namespace event_bloc_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

// The virtual destructor makes the type polymorphic, so an event held as Event keeps a run-time
// type.
struct Event {
    virtual ~Event() = default;
};
// Waits for `gate`, then appends `text` to the state it finds then.
struct Slow final : Event {
    model::Future<void> gate;
    QString text;
};
struct Append final : Event {
    QString text;
};

using Bloc = EventBloc<QString, Event>;

// Makes several passes because work handled in one pass may post more for the next.
void drain()
{
    ensureApp();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(EventBloc, AWaitingHandlerLetsLaterEventsRunAndReadsTheStateAgain)
{
    ensureApp();
    Bloc bloc(std::make_shared<const QString>());
    std::vector<QString> seen;
    bloc.listen([&](const Bloc::StateRef& s) { seen.push_back(*s); });
    bloc.on<Slow>([&bloc](const std::shared_ptr<Slow>& e, const Bloc::Emitter& publish) {
        publish(std::make_shared<const QString>(*bloc.state() + QStringLiteral("<")));
        // The state is read inside the continuation, when it is "<ab", so the result is "<abslow"
        // and not "<slow". Capturing `e` by value keeps the event alive during the wait.
        return e->gate.then(bloc.context(), [&bloc, e, publish] {
            publish(std::make_shared<const QString>(*bloc.state() + e->text));
        });
    });
    bloc.on<Append>([&bloc](const std::shared_ptr<Append>& e, const Bloc::Emitter& publish) {
        publish(std::make_shared<const QString>(*bloc.state() + e->text));
        return model::Future<void>::ready();
    });

    model::Promise<void> gate;
    auto slow = std::make_shared<Slow>();
    slow->gate = gate.future();
    slow->text = QStringLiteral("slow");
    auto a = std::make_shared<Append>();
    a->text = QStringLiteral("a");
    auto b = std::make_shared<Append>();
    b->text = QStringLiteral("b");
    bloc.add(slow);
    bloc.add(a);
    bloc.add(b);
    drain();
    // Started in order; the waiting one held nobody back.
    EXPECT_EQ(*bloc.state(), QStringLiteral("<ab"));
    gate.complete();
    drain();
    EXPECT_EQ(*bloc.state(), QStringLiteral("<abslow"));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("<"), QStringLiteral("<a"), QStringLiteral("<ab"),
                                          QStringLiteral("<abslow")}));
}

TEST(EventBloc, EmitsAfterTheHandlerEndedAreDroppedAndEqualStatesStillReachObservers)
{
    ensureApp();
    Bloc bloc(std::make_shared<const QString>(QStringLiteral("x")));
    std::optional<Bloc::Emitter> kept;
    bloc.on<Append>([&kept](const std::shared_ptr<Append>& e, const Bloc::Emitter& publish) {
        // The copy outlives the handler, so the test can publish through it after the handler
        // ended.
        kept = publish;
        publish(std::make_shared<const QString>(e->text));
        return model::Future<void>::ready();
    });
    int told = 0;
    bloc.listen([&](const Bloc::StateRef&) { ++told; });
    auto same = std::make_shared<Append>();
    same->text = QStringLiteral("x");
    bloc.add(same);
    drain();
    // The state was "x" and "x" was published again, yet the observer is told.
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->isOpen());
    (*kept)(std::make_shared<const QString>(QStringLiteral("late")));
    EXPECT_EQ(*bloc.state(), QStringLiteral("x"));
    EXPECT_EQ(told, 1);

    // An event nobody handles changes nothing; a handler that throws ends too.
    bloc.add(std::make_shared<Slow>());
    drain();
    EXPECT_EQ(told, 1);
    bloc.on<Slow>([&kept](const std::shared_ptr<Slow>&, const Bloc::Emitter& publish) -> model::Future<void> {
        kept = publish;
        throw std::runtime_error("refused");
    });
    bloc.add(std::make_shared<Slow>());
    drain();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->isOpen());
}

} // namespace event_bloc_test
