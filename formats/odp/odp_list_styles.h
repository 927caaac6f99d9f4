// List styles and the text levels of presentation classes.
//
// ODF keeps bullets in text:list-style elements (one child per level) and the
// look of a master's title, subtitle, notes and outline text in common
// presentation styles named after the master page ("<master>-title",
// "<master>-outline1" ...). The model keeps both as TextLevels with the bullet
// inside the paragraph properties. The outline list style sits in the
// graphic properties of the first outline style (or one of its parents) and
// serves every outline level.
#pragma once

#include "model/base/ref.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"

#include <QHashFunctions> // std::hash<QString>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::model {
class ColorValue;
struct ParagraphProps;
struct TextLevels;
enum class TextStyleRole : uint8_t;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfStyleSheet;
class XElement;
struct OdfStyleContext;

// One level of a list style as read.
struct OdfListLevel {
    model::Bullet bullet = model::NoBullet{};
    std::optional<int> bulletSize;              // 1/100000 of the text size
    model::Ref<model::ColorValue> bulletColor;  // null when unset
    std::optional<model::FontRef> bulletFont;
    int64_t spaceBefore = 0;   // EMU from the paragraph's margin to the label
    int64_t minLabelWidth = 0; // EMU kept for the label; the text starts after it
};

// Index 0 for text:level 1; unset where the list style has no usable element.
using OdfListLevels = std::array<std::optional<OdfListLevel>, 10>;

// The ten levels of a text:list-style element; null gives ten unset levels.
// A later element for the same level replaces an earlier one.
[[nodiscard]] OdfListLevels readListLevels(const OdfStyleSheet& sheet, const XElement* listStyle,
                                           const OdfStyleContext& context);

// The paragraph properties with a list level applied: the margin grows by the
// level's space before and label width, the first line moves back by the
// label width, and the bullet fields become the level's (unset ones unset).
// margin and indent are the class values before any list level (0 when
// unset). Without a level, props itself.
[[nodiscard]] model::Ref<model::ParagraphProps> applyListLevel(const model::Ref<model::ParagraphProps>& props,
                                                               const OdfListLevel* level,
                                                               std::optional<int64_t> margin,
                                                               std::optional<int64_t> indent);

// Two TextLevels in which a's settings win, level by level; a itself when b
// is empty, b itself when a is.
[[nodiscard]] model::Ref<model::TextLevels> mergeTextLevels(const model::Ref<model::TextLevels>& a,
                                                            const model::Ref<model::TextLevels>& b);

// The text of one presentation class of one master.
struct OdpClassText {
    model::Ref<model::TextLevels> levels;
    // Per outline level, the class style's left margin and first-line indent
    // before any list level was applied (paragraphs that are no list items use
    // them).
    std::vector<std::optional<int64_t>> margins;
    std::vector<std::optional<int64_t>> indents;
};

using OdpClassTexts = std::map<model::TextStyleRole, OdpClassText>;

// What the paragraph reader needs for one text body.
struct OdpTextContext {
    model::Ref<model::TextLevels> levels;
    std::function<std::optional<int64_t>(int level)> marginAt;
    std::function<std::optional<int64_t>(int level)> indentAt;
};

// Where a presentation class style belongs.
struct OdpClassStyle {
    QString masterName;
    model::TextStyleRole role;
    int level = 0; // outline level 0 to 8; 0 for title, subtitle and notes
};

// The class texts of the masters of one read, computed on first demand.
class OdpClassTextCache {
public:
    // The class texts of master page masterName: title, subtitle, notes and
    // body as far as their styles exist. The first computation for a name is
    // kept, whatever context later calls pass.
    const OdpClassTexts& classTextsOf(const OdfStyleSheet& sheet, const QString& masterName,
                                      const OdfStyleContext& context);
    // Class style name to its master, role and level, for the masters asked
    // for so far.
    [[nodiscard]] const std::unordered_map<QString, OdpClassStyle>& classStyleIndex() const { return m_index; }

    // The context of a text body of role: its own levels (may be null) over
    // the class text of the role (a subtitle without one takes the body's).
    [[nodiscard]] static OdpTextContext textContext(const model::Ref<model::TextLevels>& levels,
                                                    model::TextStyleRole role, const OdpClassTexts& classTexts);

private:
    std::unordered_map<QString, OdpClassStyle> m_index;
    std::unordered_map<QString, OdpClassTexts> m_classTexts;
};

} // namespace pellavo::formats
