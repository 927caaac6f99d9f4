// Paragraphs and runs of the part writer.
#include "formats/pptx/write/pptx_part_writer.h"

#include "formats/codec/field_dates.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"

#include "model/text/text_body.h"

#include <utility>

namespace pellavo::formats {

namespace {

// In run text this character becomes an a:br and the one below marks where a field stands; neither
// is ever written into an a:t.
constexpr char16_t kLineBreak = u'\u2028';
constexpr char16_t kFieldMarker = u'\uFFFC';

// Fields carry one fixed id per kind, the same in every part we write.
constexpr int kSlideNumberFieldId = 1;
constexpr int kDateFieldId = 2;

// Whether a run needs its a:rPr: a character property or its link is set
// (the field kind and kept extras never show there).
bool runHasProps(const model::RunProps& props)
{
    return props.hasInheritableFields() || props.link.has_value();
}

} // namespace

XElementPtr PptxPartWriter::textBody(const model::TextBody& body)
{
    // The schema fixes the order of these children: a:bodyPr, a:lstStyle, then at least one a:p,
    // which is why an empty body still gets a paragraph.
    std::vector<XNodePtr> children;
    children.push_back(m_write.bodyProperties(*body.props));
    children.push_back(m_names.a(u"lstStyle", {}, m_write.levelStyles(*body.listStyle)));
    for (const auto& paragraph : body.paragraphs())
        children.push_back(this->paragraph(*paragraph));
    if (body.paragraphs().empty())
        children.push_back(m_names.a(u"p"));
    return m_names.p(u"txBody", {}, std::move(children));
}

XElementPtr PptxPartWriter::paragraph(const model::Paragraph& paragraph)
{
    // The paragraph's props and their runDefaults are dereferenced unchecked, so both must be set.
    const model::ParagraphAttrs& attrs = *paragraph.props;
    const model::RunProps& defaults = *attrs.runDefaults;
    const bool hasDefaults = defaults.hasInheritableFields();

    std::vector<XNodePtr> children;
    for (const auto& run : paragraph.runs) {
        std::vector<XElementPtr> elements;
        // paragraphProps writes only attrs.props and the level, so the paragraph's run defaults
        // reach the file by being merged into the properties of each run.
        if (hasDefaults) {
            const model::TextRun inherited{run->text, model::RunProps::inherit(run->props, defaults)};
            elements = runs(inherited);
        } else {
            elements = runs(*run);
        }
        for (auto& element : elements)
            children.push_back(std::move(element));
    }
    // This test has to come before a:pPr is inserted, or children would no longer be empty. It
    // also holds for a paragraph whose runs have no text, since those give no elements; the
    // defaults then survive in a:endParaRPr.
    if (children.empty() && hasDefaults)
        children.push_back(m_write.runProps(u"endParaRPr", defaults, false));
    // DrawingML wants a:pPr as the first child of a:p, hence the insertion at the front.
    if (auto props = paragraphProps(attrs))
        children.insert(children.begin(), std::move(props));
    return m_names.a(u"p", {}, std::move(children));
}

XElementPtr PptxPartWriter::paragraphProps(const model::ParagraphAttrs& attrs)
{
    XElement::AttributeList attributes = PptxWrite::paragraphAttributes(*attrs.props, attrs.level);
    std::vector<XNodePtr> children = m_write.paragraphChildren(*attrs.props);
    if (attributes.empty() && children.empty())
        return nullptr;
    return m_names.a(u"pPr", std::move(attributes), std::move(children));
}

// Splits the text at line breaks and field markers, with the plain characters between them
// gathered in buffer. For example, "ab", U+2028, "c" gives a:r "ab", a:br, a:r "c". Empty text
// gives an empty list.
std::vector<XElementPtr> PptxPartWriter::runs(const model::TextRun& run)
{
    const QString& text = run.text;
    const model::RunProps& props = *run.props;
    const bool hasProps = runHasProps(props);
    // Each element gets an a:rPr of its own: an element has one parent.
    const auto withProps = [&](std::vector<XNodePtr> children) {
        if (hasProps)
            children.insert(children.begin(), m_write.runProps(u"rPr", props));
        return children;
    };
    std::vector<XElementPtr> out;
    QString buffer;
    const auto flush = [&] {
        if (buffer.isEmpty())
            return;
        std::vector<XNodePtr> children;
        // The exchange hands the text over and leaves buffer empty, so the next segment starts
        // afresh and a second flush in a row adds nothing.
        children.push_back(m_names.a(u"t", {}, {makeNode<XText>(std::exchange(buffer, QString()))}));
        out.push_back(m_names.a(u"r", {}, withProps(std::move(children))));
    };
    const auto field = [&](int id, const QString& type, QString shown) {
        std::vector<XNodePtr> children;
        std::vector<XNodePtr> textNodes;
        if (!shown.isEmpty())
            textNodes.push_back(makeNode<XText>(std::move(shown)));
        children.push_back(m_names.a(u"t", {}, std::move(textNodes)));
        // The a:t holds the text shown until an application refreshes the field from its type.
        out.push_back(m_names.a(u"fld", {{QStringLiteral("id"), PptxExtensionUris::own(id)}, {QStringLiteral("type"), type}},
                                withProps(std::move(children))));
    };
    for (const QChar c : text) {
        if (c == kLineBreak) {
            flush();
            out.push_back(m_names.a(u"br", {}, withProps({})));
        } else if (c == kFieldMarker) {
            // Flushing first keeps text order. A marker in a run of another field kind adds no
            // element, but the text around it is still split into two a:r.
            flush();
            if (props.field == model::FieldKind::slideNumber)
                field(kSlideNumberFieldId, QStringLiteral("slidenum"), QStringLiteral(u"\u2039#\u203A"));
            else if (props.field == model::FieldKind::dateTime)
                field(kDateFieldId, QStringLiteral("datetime1"), FieldDates::today(props.lang));
        } else {
            buffer.append(c);
        }
    }
    // Writes what follows the last break or marker, which is the whole text when there is neither.
    flush();
    return out;
}

} // namespace pellavo::formats
