// A font reference: the theme's heading or body font, or a family by name.
#pragma once

#include "model/text/text_enums.h"

#include <QString>

#include <stdexcept>
#include <variant>

namespace pellavo::model {

// The theme's heading or body font (files spell them "+mj-" and "+mn-").
struct ThemeFont {
    ThemeFontSlot slot = ThemeFontSlot::body;

    bool operator==(const ThemeFont&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "ThemeFont(heading)"
};

struct NamedFont {
    QString name{};

    bool operator==(const NamedFont&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "NamedFont(Arial)"
};

// Sealed choice of the two; copied by value.
class FontRef {
public:
    using Value = std::variant<ThemeFont, NamedFont>;

    FontRef(ThemeFont font) : m_value(font) {}
    FontRef(NamedFont font) : m_value(std::move(font)) {}

    [[nodiscard]] const Value& value() const { return m_value; }
    template <class T>
    [[nodiscard]] bool is() const { return std::holds_alternative<T>(m_value); }
    template <class T>
    [[nodiscard]] const T* find() const { return std::get_if<T>(&m_value); }
    // Throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (const T* p = find<T>())
            return *p;
        throw std::logic_error("font reference kind mismatch");
    }

    bool operator==(const FontRef&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const;

private:
    Value m_value;
};

} // namespace pellavo::model
