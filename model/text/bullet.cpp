/*
 * Each kind of bullet hashes and prints itself, and Bullet passes both calls to the kind its
 * variant holds.
 */
#include "model/text/bullet.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

// There are no fields to hash, so one constant serves, as all values of this type are equal.
size_t NoBullet::hash() const { return 0x6e6f42756c6c6574ull; }
QString NoBullet::toString() const { return QStringLiteral("NoBullet"); }

size_t CharBullet::hash() const { return hashAll(character); }
QString CharBullet::toString() const { return QStringLiteral("CharBullet(") + character + u')'; }

size_t NumberBullet::hash() const { return hashAll(format, decoration, startAt); }
QString NumberBullet::toString() const
{
    return QStringLiteral("NumberBullet(") + valueName(format) + QStringLiteral(", ") + valueName(decoration)
        + QStringLiteral(", ") + intText(startAt) + u')';
}

size_t PictureBullet::hash() const
{
    // The kept picture reference is always absent.
    return hashAll(QStringLiteral("picture"), std::optional<QString>());
}
QString PictureBullet::toString() const { return QStringLiteral("PictureBullet(null)"); }

size_t Bullet::hash() const
{
    // Mixing in the index, such as 1 for CharBullet and 2 for NumberBullet, makes the kind part of
    // the hash, as it is part of equality.
    return hashMix(m_value.index(), std::visit([](const auto& v) { return v.hash(); }, m_value));
}

QString Bullet::toString() const
{
    return std::visit([](const auto& v) { return v.toString(); }, m_value);
}

} // namespace pellavo::model
