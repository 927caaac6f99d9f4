// What a click on an object or on a text link does.
//
// A LinkAction is a small sealed choice of four values held by value (it is cheap
// to copy: strings and Extras share their data). Equality is by kind, then by the
// kind's own fields; two actions of different kinds are never equal.
#pragma once

#include "model/entity/extras.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <variant>

namespace pellavo::model {

// Declaration order is the value's index.
enum class RelativeSlide : uint8_t { first, last, next, previous };
[[nodiscard]] QString relativeSlideName(RelativeSlide target); // "first", ...

// Go to the slide with that id.
struct SlideLink {
    QString slideId{};

    bool operator==(const SlideLink&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "SlideLink(<id>)"
};

// Go to the first or last slide of the deck, or to the one after or before the current one.
struct RelativeSlideLink {
    RelativeSlide target = RelativeSlide::next;

    bool operator==(const RelativeSlideLink&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "RelativeSlideLink(next)"
};

// Open the address.
struct UrlLink {
    QString url{};

    bool operator==(const UrlLink&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "UrlLink(<url>)"
};

// An action read from a file that the model can neither carry out nor express.
// `action` names what it was ("showJump", "slide", the file's own text, or
// "unknown"); `extras` keeps what a writer needs to put it back unchanged.
struct PreservedAction {
    QString action{};
    Extras extras{};

    bool operator==(const PreservedAction&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "PreservedAction(<action>)"
};

// Index of the alternative held by a LinkAction.
enum class LinkKind : uint8_t { slide, relativeSlide, url, preserved };

class LinkAction {
public:
    using Value = std::variant<SlideLink, RelativeSlideLink, UrlLink, PreservedAction>;

    // Implicit, so that a field of type std::optional<LinkAction> takes a
    // SlideLink{...} directly.
    LinkAction(SlideLink link) : m_value(std::move(link)) {}
    LinkAction(RelativeSlideLink link) : m_value(link) {}
    LinkAction(UrlLink link) : m_value(std::move(link)) {}
    LinkAction(PreservedAction action) : m_value(std::move(action)) {}

    [[nodiscard]] LinkKind kind() const { return static_cast<LinkKind>(m_value.index()); }
    [[nodiscard]] const Value& value() const { return m_value; }

    template <class T>
    [[nodiscard]] bool is() const { return std::holds_alternative<T>(m_value); }

    // Pointer to the alternative when it is a T, else null.
    template <class T>
    [[nodiscard]] const T* find() const { return std::get_if<T>(&m_value); }

    // Checked access; throws std::logic_error when the action is of another kind.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (const T* p = find<T>())
            return *p;
        throw std::logic_error("link action kind mismatch");
    }

    bool operator==(const LinkAction&) const = default;
    // The kind and the alternative's fields.
    [[nodiscard]] size_t hash() const;
    // The alternative's text form.
    [[nodiscard]] QString toString() const;

private:
    Value m_value;
};

} // namespace pellavo::model
