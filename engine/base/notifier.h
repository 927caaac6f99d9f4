// The listener lists every editor object that others watch is built on.
//
// Notifier keeps listeners in registration order and calls them synchronously; a
// listener added or removed while a notification runs takes effect from the next one.
// ValueNotifier holds one value and tells its listeners only when a new value differs
// from the held one, which is how the editor publishes its values. Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pellavo::engine {

using ListenerId = uint64_t;

template <typename... Args>
class Notifier {
public:
    using Listener = std::function<void(Args...)>;

    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // Answers an id for removeListener; ids are never reused.
    ListenerId addListener(Listener listener)
    {
        const ListenerId id = m_nextId++;
        m_listeners.emplace_back(id, std::move(listener));
        return id;
    }
    // An unknown id is ignored.
    void removeListener(ListenerId id)
    {
        std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
    }
    void clearListeners() { m_listeners.clear(); }
    [[nodiscard]] bool hasListeners() const { return !m_listeners.empty(); }

    // Calls every listener on a copy of the list, so that listeners may add or remove
    // listeners (themselves included) without disturbing this round.
    void notify(Args... args) const
    {
        const auto listeners = m_listeners;
        for (const auto& entry : listeners)
            entry.second(args...);
    }

private:
    std::vector<std::pair<ListenerId, Listener>> m_listeners;
    ListenerId m_nextId = 1;
};

template <typename T>
class ValueNotifier : public Notifier<> {
public:
    ValueNotifier() = default;
    explicit ValueNotifier(T initial) : m_value(std::move(initial)) {}

    [[nodiscard]] const T& value() const { return m_value; }
    // Stores and notifies when value differs from the held one; answers whether it did.
    bool set(T value)
    {
        if (value == m_value)
            return false;
        m_value = std::move(value);
        notify();
        return true;
    }

private:
    T m_value{};
};

} // namespace pellavo::engine
