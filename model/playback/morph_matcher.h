// Pairing of the objects of two slides for the morph transition.
//
// The morph moves, resizes and reshapes the objects two consecutive slides have in
// common and cross-fades the rest. Objects pair in two passes: first by a name
// beginning with "!!" (the user's explicit pairing), then by match key (a duplicated
// slide's objects carry their originals' keys, or the originals' ids when those had
// none). A key held by more than one object on a side pairs nothing in that pass and
// is reported as ambiguous. Pure function of the presentation; never throws.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pellavo::model {

class Presentation;
class SlideObject;

// The pairing passes, in the order they run. Order fixed.
enum class MorphMatchBy : uint8_t { name, key };
[[nodiscard]] QString morphMatchByName(MorphMatchBy by);
[[nodiscard]] QString toString(MorphMatchBy by); // "MorphMatchBy.key"

struct MorphPair {
    QString fromId; // the outgoing object
    QString toId;   // the incoming object
    MorphMatchBy by = MorphMatchBy::key;

    bool operator==(const MorphPair&) const = default;
    [[nodiscard]] size_t hash() const;
    // "MorphPair(o1 → o2, key)"
    [[nodiscard]] QString toString() const;
};

struct MorphMatch {
    std::vector<MorphPair> pairs{}; // in the incoming slide's object order
    QStringList leaving{};          // outgoing objects without a partner, in slide order
    QStringList entering{};         // incoming objects without a partner, in slide order
    QSet<QString> ambiguous{};      // keys found on both slides, more than once on a side

    [[nodiscard]] bool isEmpty() const
    {
        return pairs.empty() && leaving.isEmpty() && entering.isEmpty() && ambiguous.isEmpty();
    }
    bool operator==(const MorphMatch&) const = default;
    // "MorphMatch(3 pares, 1 saem, 0 entram)", ", 2 ambíguos" before ")" when any.
    [[nodiscard]] QString toString() const;
};

class MorphMatcher {
public:
    // Pairs the candidates of the two slides: their top-level objects that exist,
    // are not hidden and are not in the slide's hidden set. A missing slide gives
    // the empty match.
    [[nodiscard]] static MorphMatch match(const Presentation& presentation, const QString& fromSlideId,
                                          const QString& toSlideId, const QSet<QString>& hiddenFrom = {},
                                          const QSet<QString>& hiddenTo = {});

    // The candidates of a slide, in its child order.
    [[nodiscard]] static QStringList candidates(const Presentation& presentation, const QString& slideId,
                                                const QSet<QString>& hidden = {});

    // The carry test: whether the incoming drawing of b can stand for a as it is.
    // Same kind and style, equal appearance, shape and text facets; then equal
    // content (connectors need nothing more); groups instead need equal child
    // extents and children that pairwise exist, share frame and hidden flag and pass
    // this test.
    [[nodiscard]] static bool sameContent(const Presentation& presentation, const SlideObject& a,
                                          const SlideObject& b);
};

} // namespace pellavo::model
