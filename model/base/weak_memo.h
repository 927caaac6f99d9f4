// A per-object memo keyed by the identity of shared immutable values: an entry lives
// as long as its key object does (it is swept once the key has died), and the same
// key object always gets the same value. Thread-safe.
#pragma once

#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace pellavo::model {

template <class K, class V>
class WeakMemo {
public:
    explicit WeakMemo(QString name) : m_name(std::move(name)) {}

    [[nodiscard]] const QString& name() const { return m_name; }

    // The value kept for key, computing it with compute(*key) the first time. A null
    // key is computed every time and never kept.
    template <class Compute>
    [[nodiscard]] V get(const std::shared_ptr<const K>& key, Compute&& compute)
    {
        if (!key)
            return compute(static_cast<const K*>(nullptr));
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_entries.find(key.get()); it != m_entries.end() && !it->second.key.expired())
                return it->second.value;
        }
        V value = compute(key.get());
        std::lock_guard lock(m_mutex);
        sweepIfDue();
        auto [it, inserted] = m_entries.insert_or_assign(key.get(), Entry{key, value});
        (void)inserted;
        return it->second.value;
    }

    // Live and not yet swept entries.
    [[nodiscard]] size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

private:
    struct Entry {
        std::weak_ptr<const K> key;
        V value;
    };

    // Drops the entries of dead keys whenever the table has doubled since the last
    // sweep, so the cost stays constant per insertion.
    void sweepIfDue()
    {
        if (m_entries.size() < m_sweepAt)
            return;
        std::erase_if(m_entries, [](const auto& entry) { return entry.second.key.expired(); });
        m_sweepAt = std::max<size_t>(64, m_entries.size() * 2);
    }

    QString m_name;
    mutable std::mutex m_mutex;
    std::unordered_map<const K*, Entry> m_entries;
    size_t m_sweepAt = 64;
};

} // namespace pellavo::model
