// Entity ids: the validity rule and the source of new ids.
//
// Every id only has to be valid; the ids we make ourselves have the form
// prefix + "_" + 16 characters of the lower-case base-32 alphabet. A source never
// hands out the same id twice and skips ids a caller says are taken.
//
// Sources that must give the same ids for the same input on every run (file
// readers, built-in decks, previews) are built over a SeededRandom with a fixed
// seed. SeededRandom is xoshiro256** whose state is filled by SplitMix64 from the
// seed; it is the one generator for repeatable ids in the program, so a seed gives
// the same ids on every machine and in every build.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace pellavo::model {

class Ids {
public:
    static constexpr qsizetype kMaxLength = 64;

    // True when the id has 1 to 64 UTF-16 code units, each a letter A-Z or a-z, a
    // digit, "_", ".", ":" or "-". Longer ids are refused before the pattern runs.
    // Safe to call from any thread.
    [[nodiscard]] static bool isValid(QStringView id);
};

// What a new id is for. Each kind has its own prefix.
enum class IdKind : uint8_t { slide, object, layout, master, theme, style, media, effect };

[[nodiscard]] QString idKindPrefix(IdKind kind); // "s", "o", "l", "m", "t", "y", "i", "e"
[[nodiscard]] QString idKindName(IdKind kind);   // "slide", ...
[[nodiscard]] QString toString(IdKind kind);     // "IdKind.slide"

// xoshiro256** seeded through SplitMix64 (the seeding its authors recommend).
// Not for secrets. Copying a generator copies its position in the sequence.
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed);
    // A generator seeded from the operating system's entropy.
    [[nodiscard]] static SeededRandom unseeded();

    [[nodiscard]] uint64_t next64();
    // A uniform integer in [0, bound) (0 for bound 0). Lemire's
    // multiply-and-shift on the upper 32 bits of one draw, redrawing only in the rare
    // biased case (never when bound is a power of two: bound 32 uses the top 5 bits).
    [[nodiscard]] uint32_t nextBelow(uint32_t bound);

private:
    std::array<uint64_t, 4> m_state;
};

using IdTakenTest = std::function<bool(const QString& id)>;
// Draws a uniform integer below bound (bound >= 1).
using RandomDraw = std::function<uint32_t(uint32_t bound)>;

// Draws new ids. One source per document, editor, import or export; a source is
// not shared between threads.
class RandomIdSource {
public:
    virtual ~RandomIdSource() = default;

    // A new id of the kind that this source has never returned and that taken, when
    // given, does not claim. Never fails (a retry is practically never needed).
    [[nodiscard]] virtual QString next(IdKind kind, const IdTakenTest& taken = {}) = 0;

    // The default source over the given generator.
    [[nodiscard]] static std::unique_ptr<RandomIdSource> create(SeededRandom random);
    // The default source over any draw function (one draw per id character); an
    // empty function means an unseeded generator.
    [[nodiscard]] static std::unique_ptr<RandomIdSource> create(RandomDraw draw);
    // The default source over a fixed seed: the same seed, the same ids.
    [[nodiscard]] static std::unique_ptr<RandomIdSource> seeded(uint64_t seed);
    // The default source over an unseeded generator.
    [[nodiscard]] static std::unique_ptr<RandomIdSource> unseeded();
};

} // namespace pellavo::model
