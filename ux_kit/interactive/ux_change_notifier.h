// The listeners of a kit model (selection, table controller, form controller):
// plain callbacks without arguments, told synchronously in the order they were
// added. A listener may remove itself or others while it runs; after dispose()
// nothing is told anything again.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pellavo::ux {

class UxChangeNotifier {
public:
    using ListenerId = uint64_t;

    UxChangeNotifier() = default;
    UxChangeNotifier(const UxChangeNotifier&) = delete;
    UxChangeNotifier& operator=(const UxChangeNotifier&) = delete;
    virtual ~UxChangeNotifier() = default;

    ListenerId addListener(std::function<void()> listener)
    {
        if (m_disposed) {
            return 0;
        }
        const ListenerId id = m_next++;
        m_listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void removeListener(ListenerId id)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (it->first == id) {
                m_listeners.erase(it);
                return;
            }
        }
    }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    void dispose()
    {
        m_disposed = true;
        m_listeners.clear();
    }

protected:
    void notifyListeners()
    {
        if (m_disposed || m_listeners.empty()) {
            return;
        }
        std::vector<ListenerId> ids;
        ids.reserve(m_listeners.size());
        for (const auto& entry : m_listeners) {
            ids.push_back(entry.first);
        }
        for (const ListenerId id : ids) {
            if (m_disposed) {
                return;
            }
            for (const auto& entry : m_listeners) {
                if (entry.first == id) {
                    const auto listener = entry.second;  // it may remove itself
                    listener();
                    break;
                }
            }
        }
    }

private:
    std::vector<std::pair<ListenerId, std::function<void()>>> m_listeners;
    ListenerId m_next = 1;
    bool m_disposed = false;
};

} // namespace pellavo::ux
