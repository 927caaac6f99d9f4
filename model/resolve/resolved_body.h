// Settled text: a body whose frame, paragraphs and runs carry concrete values.
//
// Text resolution turns a stored TextBody, whose properties are sparse and inherit
// through list styles, named styles, placeholders, the master's text styles and the
// defaults, into these values: face names instead of theme font slots, fixed colours
// instead of theme colours, and every field set.
//
// Two families of types live here. The property records (ResolvedBodyProps,
// ResolvedParagraphProps, ResolvedRunProps) compare by value. The containers
// (ResolvedBody, ResolvedParagraph, ResolvedRun) have no equality: they are held
// through Ref and are "the same" only when they are the same object. A resolved
// body shares unchanged ResolvedParagraph objects with the resolution it was
// derived from, so a consumer keyed on paragraph identity (line layout caches)
// redoes only the paragraphs an edit replaced.
#pragma once

#include "model/base/ref.h"
#include "model/entity/link_action.h"
#include "model/style/color.h"
#include "model/text/autofit.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/text_body.h"
#include "model/text/text_enums.h"
#include "model/text/text_spacing.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {

// The settled text-frame properties, in the order of BodyProps.
struct ResolvedBodyProps {
    TextAnchor anchor = TextAnchor::top;
    int64_t insetLeft = 91440;   // EMU
    int64_t insetTop = 45720;    // EMU
    int64_t insetRight = 91440;  // EMU
    int64_t insetBottom = 45720; // EMU
    bool wrap = true;
    Autofit autofit{};           // mode none when nothing sets it
    int columns = 1;             // always within 1..16
    int64_t columnSpacing = 0;   // EMU, always within 0..50000000
    TextVertical vertical = TextVertical::horizontal;

    bool operator==(const ResolvedBodyProps&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ResolvedBodyProps(top, 91440 45720 91440 45720, wrap=true, Autofit(none), 1 × 0, horizontal)"
    [[nodiscard]] QString toString() const;
};

// The settled character properties of a run or of a paragraph end.
struct ResolvedRunProps {
    QString latin = QStringLiteral("Inter");        // family name of the latin font
    FontRef latinRef = ThemeFont{ThemeFontSlot::body}; // the latin reference as settled, for writing back
    std::optional<QString> eastAsian{};             // none when unset or when a theme font has no theme
    std::optional<QString> complexScript{};
    int size = 1800; // 1/100 pt
    bool bold = false;
    bool italic = false;
    UnderlineStyle underline = UnderlineStyle::none;
    StrikeStyle strike = StrikeStyle::none;
    Ref<FixedColor> color = FixedColor::make(0x000000); // never null
    int baseline = 0;                                    // 1/1000 % of the size
    std::optional<QString> language{};
    std::optional<LinkAction> link{}; // the run's own, never inherited
    std::optional<FieldKind> field{}; // the run's own, never inherited
    int kerning = -1;                 // 1/100 pt; -1 never kerns
    int letterSpacing = 0;            // 1/100 pt
    TextCaps caps = TextCaps::none;

    // A copy with only the colour replaced.
    [[nodiscard]] ResolvedRunProps withColor(Ref<FixedColor> newColor) const;

    // All seventeen fields; the colour by RGB and alpha.
    bool operator==(const ResolvedRunProps& o) const;
    [[nodiscard]] size_t hash() const;
    // "ResolvedRunProps(Inter 18.0 pt negrito itálico, FixedColor(#000000))": the
    // two words only when set.
    [[nodiscard]] QString toString() const;
};

// The settled paragraph properties, in the order of ParagraphProps.
struct ResolvedParagraphProps {
    ParagraphAlign align = ParagraphAlign::left;
    TextSpacing spaceBefore = TextSpacing::ofPoints(0);
    TextSpacing spaceAfter = TextSpacing::ofPoints(0);
    TextSpacing lineSpacing = TextSpacing::ofPercent(100000);
    int64_t marginLeft = 0;  // EMU
    int64_t marginRight = 0; // EMU
    int64_t indent = 0;      // EMU
    Bullet bullet = NoBullet{};
    Ref<FixedColor> bulletColor{};        // null: the bullet takes the text colour
    int bulletSize = 100000;              // 1/1000 % of the text size
    std::optional<QString> bulletFont{};  // none: the bullet uses the text font
    bool rtl = false;

    // Every field by value; the bullet colour by RGB and alpha.
    bool operator==(const ResolvedParagraphProps& o) const;
    [[nodiscard]] size_t hash() const;
    // "ResolvedParagraphProps(left, margem=0, recuo=0, NoBullet)"
    [[nodiscard]] QString toString() const;
};

// One run of settled text. No equality: compare the objects.
struct ResolvedRun {
    QString text{};
    Ref<ResolvedRunProps> props{}; // never null
};

// One settled paragraph. No equality: compare the objects.
struct ResolvedParagraph {
    // The stored paragraph it came from; consumers use its identity as a key.
    Ref<Paragraph> source{};
    Ref<ResolvedParagraphProps> props{}; // never null
    std::vector<Ref<ResolvedRun>> runs{};
    // The paragraph mark's look: an empty paragraph and the caret after the last run
    // use it. Never null.
    Ref<ResolvedRunProps> endProps{};

    // The same source; every run, the end properties and a set bullet colour take the
    // given colour (a bullet colour that was null stays null). Always a new paragraph.
    [[nodiscard]] Ref<ResolvedParagraph> withColor(const Ref<FixedColor>& color) const;
};

// A settled text body. No equality: compare the objects.
struct ResolvedBody {
    ResolvedBodyProps props{};
    // Never empty: a body without paragraphs resolves as one empty paragraph.
    std::vector<Ref<ResolvedParagraph>> paragraphs{};

    // Whether any run of any paragraph carries a field.
    [[nodiscard]] bool hasFields() const;
    // Every field run with each U+FFFC of its text replaced by the text fieldText
    // gives for its kind (empty when it gives none or is empty); other runs,
    // paragraph and end properties kept. The very same body when there is no field.
    [[nodiscard]] static Ref<ResolvedBody> fillFields(
        const Ref<ResolvedBody>& body, const std::function<std::optional<QString>(FieldKind)>& fieldText);

    // "ResolvedBody(2 parágrafos)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
