/*
 * Checks ids and generates new ones. A source writes a kind letter, an underscore and 16 drawn
 * characters, then starts again if the id was already issued or the caller claims it. The draws
 * come from a built-in generator or a supplied function, and the factory functions all end in the
 * same source class. The sequence depends on the generator's position, so one more or one fewer
 * draw changes every later id.
 */
#include "model/entity/ids.h"

#include <algorithm>
#include <optional>

#include <QRandomGenerator>
#include <QSet>

namespace pellavo::model {

namespace {

// Letters A-Z and a-z, digits, "_", ".", ":" and "-". Checked per character
// rather than with a regular expression: the integrity check runs it on every edit.
bool isIdCharacter(QChar c)
{
    // Works on single UTF-16 units; surrogate halves lie outside these ranges, so characters
    // beyond the basic plane are refused.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'.' || u == u':' || u == u'-';
}

uint64_t splitMix64(uint64_t& state)
{
    // The state advances through the reference, so successive calls yield different words.
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k)
{
    // Needs k from 1 to 63, since shifting a 64-bit value by 64 is undefined; the callers pass 7
    // and 45.
    return (x << k) | (x >> (64 - k));
}

constexpr char16_t kIdAlphabet[] = u"abcdefghijklmnopqrstuvwxyz234567";
constexpr qsizetype kRandomPartLength = 16;

// The one letter that starts every id of a kind.
char16_t kindPrefix(IdKind kind)
{
    // Indexed by the enum value without a range check, so the order must follow IdKind.
    static constexpr char16_t prefixes[] = {u's', u'o', u'l', u'm', u't', u'y', u'i', u'e'};
    return prefixes[static_cast<int>(kind)];
}

class DefaultRandomIdSource final : public RandomIdSource {
public:
    explicit DefaultRandomIdSource(RandomDraw draw) : m_draw(std::move(draw)) {}
    // Over a generator of its own, drawn without a call through a function.
    explicit DefaultRandomIdSource(SeededRandom random) : m_random(random) {}

    QString next(IdKind kind, const IdTakenTest& taken) override
    {
        const char16_t prefix = kindPrefix(kind);
        for (;;) {
            // The 18 characters start uninitialized; the two writes and the loop below must fill
            // them all.
            QString id(2 + kRandomPartLength, Qt::Uninitialized);
            char16_t* out = reinterpret_cast<char16_t*>(id.data());
            out[0] = prefix;
            out[1] = u'_';
            // The remainder keeps the index inside the 32-letter alphabet even if a supplied
            // function returns more than its bound allows.
            for (qsizetype i = 0; i < kRandomPartLength; ++i)
                out[2 + i] = kIdAlphabet[draw() % 32];
            // A clash redraws all 16 characters. A refused id is not recorded as issued, so it may
            // be offered again later.
            if (m_issued.contains(id) || (taken && taken(id)))
                continue;
            m_issued.insert(id);
            return id;
        }
    }

private:
    // The constructors set either the generator or the function, and the generator decides which
    // is used.
    uint32_t draw() { return m_random ? m_random->nextBelow(32) : m_draw(32); }

    RandomDraw m_draw;
    std::optional<SeededRandom> m_random;
    QSet<QString> m_issued;
};

} // namespace

bool Ids::isValid(QStringView id)
{
    // The empty check is needed because all_of returns true for an empty range.
    if (id.isEmpty() || id.size() > kMaxLength)
        return false;
    return std::all_of(id.begin(), id.end(), isIdCharacter);
}

QString idKindPrefix(IdKind kind)
{
    return QString(QChar(kindPrefix(kind)));
}

QString idKindName(IdKind kind)
{
    static const char* const names[] = {"slide", "object", "layout", "master", "theme", "style", "media", "effect"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

QString toString(IdKind kind)
{
    return QStringLiteral("IdKind.") + idKindName(kind);
}

SeededRandom::SeededRandom(uint64_t seed)
{
    uint64_t s = seed;
    // Xoshiro must not start with all four words zero. SplitMix64 gives distinct words for
    // successive states, so at most one can be zero.
    for (auto& word : m_state)
        word = splitMix64(s);
}

SeededRandom SeededRandom::unseeded()
{
    return SeededRandom(QRandomGenerator::system()->generate64());
}

uint64_t SeededRandom::next64()
{
    // The result and t are both taken from the old state, before the steps below overwrite it.
    const uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

uint32_t SeededRandom::nextBelow(uint32_t bound)
{
    // Returns before drawing, so a zero bound leaves the sequence position unchanged.
    if (bound == 0)
        return 0;
    uint64_t product = (next64() >> 32) * bound;
    uint32_t low = uint32_t(product);
    if (low < bound) {
        // Unsigned negation makes this 2^32 mod bound. For bound 10 it is 6, so low words 0 to 5
        // are redrawn; for bound 32 it is 0 and nothing is.
        const uint32_t threshold = uint32_t(-bound) % bound;
        while (low < threshold) {
            product = (next64() >> 32) * bound;
            low = uint32_t(product);
        }
    }
    return uint32_t(product >> 32);
}

std::unique_ptr<RandomIdSource> RandomIdSource::create(SeededRandom random)
{
    return std::make_unique<DefaultRandomIdSource>(random);
}

std::unique_ptr<RandomIdSource> RandomIdSource::create(RandomDraw draw)
{
    // Calling an empty std::function would throw at the first draw, so it is replaced here.
    if (!draw)
        return unseeded();
    return std::make_unique<DefaultRandomIdSource>(std::move(draw));
}

std::unique_ptr<RandomIdSource> RandomIdSource::seeded(uint64_t seed)
{
    return create(SeededRandom(seed));
}

std::unique_ptr<RandomIdSource> RandomIdSource::unseeded()
{
    return create(SeededRandom::unseeded());
}

} // namespace pellavo::model
