// Change notification for the editor's observable state, without Qt's object
// machinery: the chrome, the painters and the editing companions listen to the
// controller's values and to the camera and overlay.
//
// Listeners run synchronously, in registration order, inside the call that made the
// change. A listener may remove itself or others while it runs; one added during a
// notification first hears the next one. After dispose nothing is told anything.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pellavo::engine {

using NotifierListenerId = uint64_t;

class ChangeListeners {
public:
    ChangeListeners() = default;
    ChangeListeners(const ChangeListeners&) = delete;
    ChangeListeners& operator=(const ChangeListeners&) = delete;

    NotifierListenerId addListener(std::function<void()> listener)
    {
        if (m_disposed)
            return 0;
        const NotifierListenerId id = m_next++;
        m_listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void removeListener(NotifierListenerId id)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (it->first == id) {
                m_listeners.erase(it);
                return;
            }
        }
    }
    [[nodiscard]] bool hasListeners() const { return !m_listeners.empty(); }
    [[nodiscard]] bool disposed() const { return m_disposed; }

    void notifyListeners()
    {
        if (m_disposed || m_listeners.empty())
            return;
        // Ids, not the functions: a listener removed by an earlier one is skipped.
        std::vector<NotifierListenerId> ids;
        ids.reserve(m_listeners.size());
        for (const auto& entry : m_listeners)
            ids.push_back(entry.first);
        for (const NotifierListenerId id : ids) {
            if (m_disposed)
                return;
            for (const auto& entry : m_listeners) {
                if (entry.first == id) {
                    const auto listener = entry.second; // it may remove itself
                    listener();
                    break;
                }
            }
        }
    }
    void dispose()
    {
        m_disposed = true;
        m_listeners.clear();
    }

private:
    std::vector<std::pair<NotifierListenerId, std::function<void()>>> m_listeners;
    NotifierListenerId m_next = 1;
    bool m_disposed = false;
};

// One value that tells its listeners when a different value is stored (by the
// value's ==).
template <class T>
class Notifier : public ChangeListeners {
public:
    explicit Notifier(T initial = T{}) : m_value(std::move(initial)) {}

    [[nodiscard]] const T& value() const { return m_value; }
    // Stores value and notifies when it differs from the current one; true then.
    bool set(T value)
    {
        if (m_value == value)
            return false;
        m_value = std::move(value);
        notifyListeners();
        return true;
    }

private:
    T m_value;
};

} // namespace pellavo::engine
