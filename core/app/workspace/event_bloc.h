// An event-to-state component on the interface thread.
//
// Events are queued and their handlers started in the order the events came,
// one handler per event type. A handler answers a Future<void> and is running
// until that future is done; it does not hold back the next events, so while
// one handler waits (a file opening, a save) others start and change the
// state. The one idea to keep: a handler publishes through its Emitter, which
// works only while the handler is running, and every step of a handler reads
// state() afresh instead of a copy taken before it waited.
//
// Every published state reaches the observers, equal or not; they are told
// synchronously, in the order they registered.
#pragma once

#include "model/base/future.h"

#include <QDebug>
#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace pellavo::core {

template <class State, class Event>
class EventBloc {
public:
    using StateRef = std::shared_ptr<const State>;
    using Observer = std::function<void(const StateRef&)>;
    using ObserverId = int;

private:
    struct Core {
        bool alive = true;
        StateRef state;
        std::vector<std::pair<ObserverId, Observer>> observers;
        ObserverId nextObserver = 1;

        void publish(StateRef next)
        {
            state = std::move(next);
            // A copy: an observer may stop listening while it is told.
            const auto observers_ = observers;
            const StateRef told = state;
            for (const auto& [id, observer] : observers_)
                observer(told);
        }
    };

public:
    // Publishes for one running handler; does nothing once the handler ended
    // or the component is gone. Cheap to copy.
    class Emitter {
    public:
        void operator()(StateRef state) const
        {
            if (*m_open && m_core->alive)
                m_core->publish(std::move(state));
        }
        [[nodiscard]] bool isOpen() const { return *m_open && m_core->alive; }

    private:
        friend class EventBloc;
        Emitter(std::shared_ptr<Core> core, std::shared_ptr<bool> open)
            : m_core(std::move(core))
            , m_open(std::move(open))
        {
        }
        std::shared_ptr<Core> m_core;
        std::shared_ptr<bool> m_open;
    };

    template <class E>
    using Handler = std::function<model::Future<void>(const std::shared_ptr<E>&, const Emitter&)>;

    explicit EventBloc(StateRef initial) : m_core(std::make_shared<Core>()), m_context(std::make_unique<QObject>())
    {
        m_core->state = std::move(initial);
    }
    ~EventBloc() { m_core->alive = false; }
    EventBloc(const EventBloc&) = delete;
    EventBloc& operator=(const EventBloc&) = delete;

    [[nodiscard]] const StateRef& state() const { return m_core->state; }
    // The object continuations of handlers run on; destroyed with the component.
    [[nodiscard]] QObject* context() const { return m_context.get(); }

    ObserverId listen(Observer observer)
    {
        const ObserverId id = m_core->nextObserver++;
        m_core->observers.emplace_back(id, std::move(observer));
        return id;
    }
    void unlisten(ObserverId id)
    {
        std::erase_if(m_core->observers, [id](const auto& entry) { return entry.first == id; });
    }

    // One handler per event type; a later registration replaces an earlier one.
    template <class E>
    void on(Handler<E> handler)
    {
        m_handlers[std::type_index(typeid(E))] = [handler = std::move(handler)](const std::shared_ptr<Event>& event,
                                                                                const Emitter& publish) {
            return handler(std::static_pointer_cast<E>(event), publish);
        };
    }

    // Queues the event; its handler starts on the interface thread after the
    // events added before it. An event without a handler is dropped.
    void add(std::shared_ptr<Event> event)
    {
        m_queue.push_back(std::move(event));
        if (m_queue.size() == 1)
            pump();
    }

private:
    using Erased = std::function<model::Future<void>(const std::shared_ptr<Event>&, const Emitter&)>;

    // One start per turn of the event loop: a burst of events (files dropped
    // one by one) lets timers and input in between instead of holding the
    // thread for all of their starts.
    void pump()
    {
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                const std::shared_ptr<Event> event = std::move(m_queue.front());
                m_queue.pop_front();
                if (!m_queue.empty())
                    pump();
                start(event);
            },
            Qt::QueuedConnection);
    }

    void start(const std::shared_ptr<Event>& event)
    {
        const auto found = m_handlers.find(std::type_index(typeid(*event)));
        if (found == m_handlers.end())
            return;
        auto open = std::make_shared<bool>(true);
        const model::Future<void> running =
            model::Future<void>::attempt([&] { return found->second(event, Emitter(m_core, open)); });
        running.whenDone(m_context.get(), [open](const model::Future<void>& done) {
            *open = false;
            if (const auto error = done.error()) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    qWarning().noquote() << "an event handler failed:" << e.what();
                } catch (...) {
                    qWarning().noquote() << "an event handler failed";
                }
            }
        });
    }

    std::shared_ptr<Core> m_core;
    std::map<std::type_index, Erased> m_handlers;
    std::deque<std::shared_ptr<Event>> m_queue;
    std::unique_ptr<QObject> m_context; // last: queued events and continuations die with it
};

} // namespace pellavo::core
