// DrawingML text bodies to the model's text.
//
// A body keeps only what the file sets: every property left unset inherits
// later through the layout, master and theme. Line breaks become U+2028 and the
// fields we understand become a U+FFFC run with a field kind, so a paragraph is
// one flat string. Runs of equal properties are joined, so the model holds the
// fewest runs that carry the text.
//
// A body is read within the model's text limits (paragraphs, characters); what
// lies beyond is cut, the cut is recorded as a visible compatibility item, and
// the body is reported as not anchorable so that saving in place never matches
// model paragraphs against a source it only partly holds.
#pragma once

#include "formats/inventory/compat_inventory.h"
#include "model/base/ref.h"
#include "model/entity/link_action.h"
#include "model/style/color.h"
#include "model/text/body_props.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/text/text_spacing.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::formats {

class XElement;

// Reads the action of a hyperlink element (a:hlinkClick) of the part being read.
class PptxLinkReader {
public:
    virtual ~PptxLinkReader() = default;
    [[nodiscard]] virtual std::optional<model::LinkAction> linkOf(const XElement& hyperlink) const = 0;
};

// Gives the colour text takes from a fill other than a:solidFill (gradFill,
// pattFill, blipFill, grpFill, noFill) found in run properties. Without one,
// such fills leave the run colour unset; the fill readers plug in here.
class PptxTextFillReader {
public:
    virtual ~PptxTextFillReader() = default;
    // fill is the fill child of the run properties; null leaves the colour unset.
    [[nodiscard]] virtual model::Ref<model::ColorValue> textColorOf(const XElement& fill) const = 0;
};

// Where run properties look for what they cannot read alone. Both optional.
struct PptxRunRefs {
    const PptxLinkReader* links = nullptr;
    const PptxTextFillReader* fills = nullptr;
};

// Feature names this reader records.
struct PptxTextFeatures {
    // A body cut at the model's paragraph or character limit (visible).
    static inline const QString textLimit = QStringLiteral("textLimit");
};

// One child element of a paragraph as read. Saving in place reads paragraphs
// through readInlines too, to match runs with their elements.
struct PptxInline {
    const XElement* element = nullptr;
    QString text{};
    model::Ref<model::RunProps> props = model::RunProps::empty();
    // True for runs, line breaks and fields; false for every other child.
    bool isText = false;
};

[[nodiscard]] model::Ref<model::BodyProps> readBodyProps(const XElement* bodyPr);
// An a:lstStyle, or any element holding a:lvl1pPr .. a:lvl9pPr (master text
// styles, the default text style).
[[nodiscard]] model::Ref<model::TextLevels> readTextLevels(const XElement* levels);
// An a:pPr or a level element (a:lvl1pPr .. a:lvl9pPr).
[[nodiscard]] model::Ref<model::ParagraphProps> readParagraphProps(const XElement* pPr);
// An a:spcBef, a:spcAft or a:lnSpc.
[[nodiscard]] std::optional<model::TextSpacing> readSpacing(const XElement* spacing);
// An a:rPr, a:defRPr or a:endParaRPr.
[[nodiscard]] model::Ref<model::RunProps> readRunProps(const XElement* rPr, const PptxRunRefs& refs = {});
// A "typeface" value: "+mj-.." the heading theme font, "+mn-.." the body theme
// font, any other non-empty value a named font.
[[nodiscard]] std::optional<model::FontRef> fontRefOfTypeface(std::optional<QStringView> typeface);

// The children of an a:p in document order (pPr and endParaRPr skipped).
[[nodiscard]] std::vector<PptxInline> readInlines(const XElement& paragraph, const PptxRunRefs& refs = {});
// Empty inlines dropped, neighbours of equal properties joined.
// Whether some run of the body carries text (none for a missing body).
[[nodiscard]] bool hasRunText(const model::Ref<model::TextBody>& body);
[[nodiscard]] std::vector<model::Ref<model::TextRun>> joinRuns(const std::vector<PptxInline>& inlines);

// What a text body's markup alone gives, worked out before its read (on the
// read-ahead helper that parsed its part): what readTextBody takes from it
// instead of reading those elements again.
struct PptxPreparedText {
    model::Ref<model::BodyProps> bodyProps;
    model::Ref<model::TextLevels> levels;
    // readParagraphProps of each a:p's a:pPr, in order, for the first ones.
    std::vector<model::Ref<model::ParagraphProps>> paragraphProps;
    // What noteTextDetail finds, in the order it finds it.
    enum class Detail : uint8_t { tabs, highlight };
    std::vector<Detail> details;

    [[nodiscard]] static PptxPreparedText of(const XElement& body);
};

// The reading of the text bodies of one part, for one slide and object.
class PptxTextReader {
public:
    struct Context {
        CompatNotes* notes = nullptr;           // where compatibility items go; none: not recorded
        std::optional<QString> slideId{};       // the slide being read, if any
        std::optional<QString> entityId{};      // the object owning the text, if any
        PptxRunRefs refs{};                     // hyperlinks and other fills of the part
        // The body's markup as worked out ahead, if it was (readTextBody only).
        const PptxPreparedText* prepared = nullptr;
    };

    // A body as read, with what saving in place needs to anchor it.
    struct Result {
        model::Ref<model::TextBody> body;
        // False when a limit cut the body: it must not be anchored.
        bool anchorable = true;
        // Paragraph key to its a:p, in key order (1, 2, 3 ...).
        std::vector<std::pair<int, const XElement*>> paragraphs{};
    };

    explicit PptxTextReader(Context context) : m_context(std::move(context)) {}

    // An a:txBody (or p:txBody) to a body.
    [[nodiscard]] Result readTextBody(const XElement& body) const;

    // Records "textDetail" (preserved) once when the body, or a master's
    // p:txStyles, holds a tab list with at least one tab, and "textHighlight"
    // (preserved) once when it holds a run highlight. Null: nothing.
    void noteTextDetail(const XElement* body) const;

private:
    void note(const QString& feature, CompatLevel level) const;
    void noteDetails(const std::vector<PptxPreparedText::Detail>& details) const;

    Context m_context;
};

} // namespace pellavo::formats
