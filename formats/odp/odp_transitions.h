// Slide transitions of ODP pages: the drawing-page style's attributes and the
// transition filter of the page's timing, mapped onto the model's kinds and
// back. What the model cannot show becomes a transition of type "file" that
// keeps the source attributes as extension items, so a save can put them back.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
struct DeckTransition;
}

namespace pellavo::formats {

class OdfNames;
class StyleGroup;
class XElement;

// The effect of a transition in SMIL terms.
struct OdpSmilEffect {
    QString type;
    QString subtype;
    bool reverse = false;
    bool operator==(const OdpSmilEffect&) const = default;
};

class OdpTransitions {
public:
    // A drawing-page property of the page's style (parents followed) by
    // namespace URI and local name.
    using PropertyLookup = std::function<std::optional<QString>(const QString& namespaceUri, QStringView localName)>;

    // The page's transition, normalised; none when the page has none.
    [[nodiscard]] static std::optional<model::DeckTransition> read(const XElement& page, const PropertyLookup& lookup);

    // The page's anim:par of node type "timing-root".
    [[nodiscard]] static const XElement* timingRoot(const XElement& page);
    // The group of the timing root that begins with the slide and holds a
    // transition filter.
    [[nodiscard]] static const XElement* transitionPar(const XElement& page);
    [[nodiscard]] static const XElement* filterOf(const XElement& page);
    // By namespace and local name; else an attribute whose prefix was never
    // declared but whose local part matches.
    [[nodiscard]] static std::optional<QString> looseAttr(const XElement* element, const QString& namespaceUri,
                                                          QStringView localName);

    // "1.5s", "750ms", "2min", "0:02", "1:00:00"; none for anything else.
    [[nodiscard]] static std::optional<int64_t> clockMs(QStringView text);
    // "P1DT2H3M4.5S" and its shorter forms.
    [[nodiscard]] static std::optional<int64_t> isoDurationMs(QStringView text);
    // Kind and direction of a SMIL transition the model can show.
    [[nodiscard]] static std::optional<std::pair<QString, std::optional<QString>>>
    fromSmil(const QString& type, const std::optional<QString>& subtype, const std::optional<QString>& fadeColor,
             bool reverse);

    // --- Writing ---

    // The SMIL effect of a type and direction (the direction normalised for the
    // type first); none for "none", "file" and types without one.
    [[nodiscard]] static std::optional<OdpSmilEffect> smilFor(const QString& type,
                                                              const std::optional<QString>& direction);
    // "0.75" for 750 ms, "1" for 1000.
    [[nodiscard]] static QString seconds(int64_t ms);
    // "PT5S".
    [[nodiscard]] static QString isoDuration(int64_t ms);
    // The kept SMIL attributes of a transition read from a file, in order.
    [[nodiscard]] static std::vector<std::pair<QString, QString>> keptAttributes(const model::DeckTransition& transition);
    // The page style's transition attributes (a morph is marked as such).
    static void writeStyle(StyleGroup& group, OdfNames& names, const model::DeckTransition* transition);
    // The transition filter at the head of a new page's timing root.
    static void write(XElement& page, OdfNames& names, const model::DeckTransition* transition,
                      const std::function<QString()>& pageId);
};

} // namespace pellavo::formats
