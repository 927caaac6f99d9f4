// Inherited values of a widget tree: typed values set on a widget and found by
// walking up its parents (overlay entries are children of their window, so they
// see the window's values).
//
// A value is keyed by its type. A lookup that listens registers the widget; when
// the value it found changes by its type's rule (contextValueNotifies: inequality,
// unless the type's namespace declares its own), the widget receives a
// ContextChangedEvent naming the type. So does a listener that a newly set value
// nearer to it now shadows, and one that found no value when one is first set
// above it (it waits at its top widget: look up once the widget is in its
// window). Interface thread only.
#pragma once

#include <QEvent>

#include <memory>
#include <typeindex>
#include <utility>

class QWidget;

namespace pellavo::ox {

class ContextChangedEvent : public QEvent {
public:
    explicit ContextChangedEvent(std::type_index key) : QEvent(eventType()), m_key(key) {}
    [[nodiscard]] static QEvent::Type eventType();
    [[nodiscard]] std::type_index key() const { return m_key; }
    template <class T>
    [[nodiscard]] bool is() const
    {
        return m_key == std::type_index(typeid(T));
    }

private:
    std::type_index m_key;
};

template <class T>
bool contextValueNotifies(const T& old, const T& now)
{
    return !(old == now);
}

namespace context_detail {

struct Slot {
    virtual ~Slot() = default;
};
template <class T>
struct TypedSlot final : Slot {
    explicit TypedSlot(T v) : value(std::move(v)) {}
    T value;
};

// The slot of `key` nearest above `from` (from itself included); registers `from`
// as its listener when asked. Null when no widget above carries one.
const Slot* find(const QWidget* from, std::type_index key, bool listen);
// The slot set on the widget itself, or null.
Slot* own(QWidget* on, std::type_index key);
// Stores a new slot (the widget carried none): tells the listeners it now shadows.
void insert(QWidget* on, std::type_index key, std::unique_ptr<Slot> slot);
// Tells the widget's listeners of `key` that its value changed.
void notify(QWidget* on, std::type_index key);
void erase(QWidget* on, std::type_index key);

} // namespace context_detail

// Sets (or replaces) the widget's own value of type T.
template <class T>
void setContextValue(QWidget* on, T value)
{
    const std::type_index key(typeid(T));
    if (auto* slot = static_cast<context_detail::TypedSlot<T>*>(context_detail::own(on, key))) {
        using pellavo::ox::contextValueNotifies;
        const bool changed = contextValueNotifies(slot->value, value);
        slot->value = std::move(value);
        if (changed) {
            context_detail::notify(on, key);
        }
        return;
    }
    context_detail::insert(on, key, std::make_unique<context_detail::TypedSlot<T>>(std::move(value)));
}

// Removes the widget's own value; its listeners are told.
template <class T>
void clearContextValue(QWidget* on)
{
    context_detail::erase(on, std::type_index(typeid(T)));
}

// The nearest value of type T at or above the widget, or null. The pointer lives
// until that value is next set; copy what must last.
template <class T>
const T* findContextValue(const QWidget* from, bool listen = true)
{
    const auto* slot = context_detail::find(from, std::type_index(typeid(T)), listen);
    return slot ? &static_cast<const context_detail::TypedSlot<T>*>(slot)->value : nullptr;
}

template <class T>
T contextValueOr(const QWidget* from, T fallback, bool listen = true)
{
    const T* found = findContextValue<T>(from, listen);
    return found ? *found : std::move(fallback);
}

} // namespace pellavo::ox
