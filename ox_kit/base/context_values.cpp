#include "ox_kit/base/context_values.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::ox {

QEvent::Type ContextChangedEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace context_detail {

namespace {

struct Entry {
    std::unique_ptr<Slot> slot;
    // Keyed by address for a quick repeat test; the guard says whether the widget
    // at that address is still the one that listened.
    std::unordered_map<const QWidget*, QPointer<QWidget>> listeners;
};

void send(std::vector<QPointer<QWidget>> targets, std::type_index key);

class Store;

// Every lookup asks each widget up the chain for its store: a hash probe, not a
// property lookup by name (that scans the widget's whole meta-object first). A store
// is entered by its constructor and leaves with its widget.
std::unordered_map<const QWidget*, Store*>& stores()
{
    static std::unordered_map<const QWidget*, Store*> byWidget;
    return byWidget;
}

// Lives as a child of its widget, so it goes with it.
class Store : public QObject {
public:
    explicit Store(QWidget* owner) : QObject(owner), m_owner(owner)
    {
        owner->installEventFilter(this);
        stores()[owner] = this;
    }
    ~Store() override { stores().erase(m_owner); }
    std::unordered_map<std::type_index, Entry> entries;

protected:
    // Listeners parked here found no value while this widget was a top widget. Once
    // it is put inside another, values above it are theirs: they look again (and
    // listen where they now find one), else a value set or already there up the
    // new chain would never reach them.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange && static_cast<QWidget*>(watched)->parentWidget()) {
            std::vector<std::pair<std::type_index, std::vector<QPointer<QWidget>>>> parked;
            for (auto& [key, entry] : entries) {
                if (entry.slot || entry.listeners.empty()) {
                    continue;
                }
                std::vector<QPointer<QWidget>> targets;
                for (auto& [address, guard] : entry.listeners) {
                    if (guard) {
                        targets.push_back(guard);
                    }
                }
                entry.listeners.clear();
                parked.emplace_back(key, std::move(targets));
            }
            for (auto& [key, targets] : parked) {
                send(std::move(targets), key);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget* m_owner;
};

Store* storeOf(const QWidget* w)
{
    const auto& all = stores();
    const auto it = all.find(w);
    return it == all.end() ? nullptr : it->second;
}

Store* makeStore(QWidget* w)
{
    if (auto* s = storeOf(w)) {
        return s;
    }
    return new Store(w);
}

void send(std::vector<QPointer<QWidget>> targets, std::type_index key)
{
    for (auto& t : targets) {
        if (t) {
            ContextChangedEvent event(key);
            QCoreApplication::sendEvent(t.data(), &event);
        }
    }
}

// The live listeners of the entry that sit at or below `under`.
std::vector<QPointer<QWidget>> listenersUnder(Entry& entry, const QWidget* under)
{
    std::vector<QPointer<QWidget>> out;
    for (auto it = entry.listeners.begin(); it != entry.listeners.end();) {
        if (!it->second) {
            it = entry.listeners.erase(it);
            continue;
        }
        QWidget* w = it->second.data();
        if (w == under || under->isAncestorOf(w)) {
            out.push_back(it->second);
        }
        ++it;
    }
    return out;
}

} // namespace

const Slot* find(const QWidget* from, std::type_index key, bool listen)
{
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        auto* s = storeOf(w);
        if (!s) {
            continue;
        }
        auto it = s->entries.find(key);
        if (it == s->entries.end() || !it->second.slot) {
            continue;
        }
        if (listen) {
            auto& guard = it->second.listeners[from];
            if (guard.data() != from) {
                guard = const_cast<QWidget*>(from);
            }
        }
        return it->second.slot.get();
    }
    // Nothing carries one yet: the top widget keeps the listener in an entry
    // without a value, so that a value set anywhere above it later tells it.
    if (listen) {
        QWidget* top = const_cast<QWidget*>(from);
        while (top->parentWidget()) {
            top = top->parentWidget();
        }
        auto& guard = makeStore(top)->entries[key].listeners[from];
        if (guard.data() != from) {
            guard = const_cast<QWidget*>(from);
        }
    }
    return nullptr;
}

Slot* own(QWidget* on, std::type_index key)
{
    auto* s = storeOf(on);
    if (!s) {
        return nullptr;
    }
    auto it = s->entries.find(key);
    return it == s->entries.end() ? nullptr : it->second.slot.get();
}

void insert(QWidget* on, std::type_index key, std::unique_ptr<Slot> slot)
{
    Entry& mine = makeStore(on)->entries[key];
    mine.slot = std::move(slot);
    // Listeners that found nothing (kept here when `on` is the top widget), and
    // those below `on` that found a value further up or none at all, now see
    // this one.
    auto told = listenersUnder(mine, on);
    for (QWidget* w = on->parentWidget(); w; w = w->parentWidget()) {
        auto* s = storeOf(w);
        if (!s) {
            continue;
        }
        auto it = s->entries.find(key);
        if (it == s->entries.end()) {
            continue;
        }
        for (auto& moved : listenersUnder(it->second, on)) {
            it->second.listeners.erase(moved.data());
            mine.listeners[moved.data()] = moved;
            told.push_back(moved);
        }
        if (it->second.slot) {
            break;
        }
    }
    send(std::move(told), key);
}

void notify(QWidget* on, std::type_index key)
{
    auto* s = storeOf(on);
    if (!s) {
        return;
    }
    auto it = s->entries.find(key);
    if (it != s->entries.end()) {
        send(listenersUnder(it->second, on), key);
    }
}

void erase(QWidget* on, std::type_index key)
{
    auto* s = storeOf(on);
    if (!s) {
        return;
    }
    auto it = s->entries.find(key);
    if (it == s->entries.end()) {
        return;
    }
    auto targets = listenersUnder(it->second, on);
    s->entries.erase(it);
    send(std::move(targets), key);
}

} // namespace context_detail

} // namespace pellavo::ox
