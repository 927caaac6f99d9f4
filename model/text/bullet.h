// The bullet of a paragraph: none, a character, a number or a picture.
#pragma once

#include "model/text/text_enums.h"

#include <QString>

#include <stdexcept>
#include <variant>

namespace pellavo::model {

// Explicitly no bullet (as opposed to an unset bullet, which inherits).
struct NoBullet {
    bool operator==(const NoBullet&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "NoBullet"
};

struct CharBullet {
    QString character{}; // the bullet text ("•" when a file gives none)

    bool operator==(const CharBullet&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "CharBullet(•)"
};

struct NumberBullet {
    ListNumberFormat format = ListNumberFormat::arabic;
    ListNumberDecoration decoration = ListNumberDecoration::period;
    int startAt = 1;

    bool operator==(const NumberBullet&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "NumberBullet(arabic, period, 1)"
};

// The file drew the bullet with a picture; the model keeps no picture, so all
// picture bullets are equal.
struct PictureBullet {
    bool operator==(const PictureBullet&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const; // "PictureBullet(null)"
};

class Bullet {
public:
    using Value = std::variant<NoBullet, CharBullet, NumberBullet, PictureBullet>;

    Bullet(NoBullet b) : m_value(b) {}
    Bullet(CharBullet b) : m_value(std::move(b)) {}
    Bullet(NumberBullet b) : m_value(b) {}
    Bullet(PictureBullet b) : m_value(b) {}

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
        throw std::logic_error("bullet kind mismatch");
    }

    bool operator==(const Bullet&) const = default;
    [[nodiscard]] size_t hash() const;
    [[nodiscard]] QString toString() const;

private:
    Value m_value;
};

} // namespace pellavo::model
