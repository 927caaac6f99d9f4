/*
 * Turns table markup that has to survive a round trip into flat, named text items and back, and
 * supplies the child orders used when such markup is put in place. On the way out, per-row and
 * per-column items are flattened into one list with the grid's size recorded first. On the way
 * back, that size is compared with the current grid before any item is handed to its line, so
 * items cannot land on a table of another shape. Kept elements travel as text that carries its own
 * namespace declarations. The functions keep no state beyond the constant order lists.
 */
#include "formats/pptx/pptx_table_xml.h"

#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "model/base/text_form.h"

#include <algorithm>
#include <charconv>

namespace pellavo::formats {

using model::ExtraItem;

namespace {

void appendGridItems(std::vector<ExtraItem>& out, QStringView kind,
                     const std::vector<std::vector<ExtraItem>>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString index = model::intText(int64_t(i));
        for (const ExtraItem& item : lines[i]) {
            const QString name = kind.toString() + u'|' + index + u'|' + item.key + u'|' + item.name;
            out.push_back(ExtraItem{QStringLiteral("grade"), name, item.xml});
        }
    }
}

// A plain decimal integer (an optional minus, digits, nothing else).
std::optional<int> gridDecimalOf(QStringView text)
{
    // The length test protects the 12-byte buffer below. The longest int, -2147483648, takes 11
    // characters, so no int in plain form is turned away.
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    char buffer[12];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Must come before the narrowing to char: U+0131 would otherwise be cut to 0x31 and read
        // as the digit 1.
        if (c > 0x7F)
            return std::nullopt;
        buffer[i] = char(c);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
    // Both tests are needed. from_chars reports a value beyond int as an error, but for 12x it
    // succeeds with 12 and stops at the x, which the end pointer reveals.
    if (error != std::errc() || end != buffer + text.size())
        return std::nullopt;
    return value;
}

} // namespace

XOrder PptxTableXml::tc()
{
    // Built on the first call and kept until the program ends, as in the three functions below, so
    // repeated calls share one list.
    static const auto names = PptxOrder::drawingOrder({u"txBody", u"tcPr", u"extLst"});
    return names;
}

XOrder PptxTableXml::tcPr()
{
    static const auto names =
        PptxOrder::drawingOrder({u"lnL", u"lnR", u"lnT", u"lnB", u"lnTlToBr", u"lnBlToTr", u"cell3D", u"noFill",
                                 u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill", u"headers",
                                 u"extLst"});
    return names;
}

XOrder PptxTableXml::tbl()
{
    static const auto names = PptxOrder::drawingOrder({u"tblPr", u"tblGrid", u"tr"});
    return names;
}

XOrder PptxTableXml::tblPr()
{
    static const auto names =
        PptxOrder::drawingOrder({u"noFill", u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill",
                                 u"effectLst", u"effectDag", u"tableStyle", u"tableStyleId", u"extLst"});
    return names;
}

std::vector<ExtraItem> PptxTableXml::gridExtras(const std::vector<std::vector<ExtraItem>>& rowItems,
                                                const std::vector<std::vector<ExtraItem>>& columnItems)
{
    const auto empty = [](const std::vector<ExtraItem>& items) { return items.empty(); };
    // all_of is true for an empty range, so a grid without rows or columns also yields no record.
    if (std::all_of(rowItems.begin(), rowItems.end(), empty)
        && std::all_of(columnItems.begin(), columnItems.end(), empty))
        return {};
    std::vector<ExtraItem> out;
    // Both counts are written even if just one side has items, since unpackGrid looks up the count
    // of the kind it is asked for. Two rows and three columns with a single item in row 1 give
    // three entries: linhas 2, colunas 3 and one named tr|1| plus key and name.
    out.push_back(ExtraItem{QStringLiteral("grade"), QStringLiteral("linhas"),
                            model::intText(int64_t(rowItems.size()))});
    out.push_back(ExtraItem{QStringLiteral("grade"), QStringLiteral("colunas"),
                            model::intText(int64_t(columnItems.size()))});
    appendGridItems(out, u"tr", rowItems);
    appendGridItems(out, u"gridCol", columnItems);
    return out;
}

std::optional<std::vector<std::vector<ExtraItem>>> PptxTableXml::unpackGrid(const model::Extras& extras,
                                                                            QStringView kind, int count)
{
    if (extras.format() != model::SourceFormat::pptx)
        return std::nullopt;
    const QStringView countName = kind == u"tr" ? QStringView(u"linhas") : QStringView(u"colunas");
    const auto& items = extras.items();
    const auto recorded = std::find_if(items.begin(), items.end(), [&](const ExtraItem& item) {
        return item.key == u"grade" && item.name == countName;
    });
    if (recorded == items.end())
        return std::nullopt;
    // An unreadable count gives an empty optional, which differs from any int, so this one
    // comparison rejects both a bad and a changed count. A record made for 3 rows is refused once
    // the table has 4.
    if (gridDecimalOf(recorded->xml) != count)
        return std::nullopt;

    // A recorded -1 would match a count of -1; the max keeps that from becoming a huge size_t.
    std::vector<std::vector<ExtraItem>> lines(size_t(std::max(count, 0)));
    for (const ExtraItem& item : items) {
        if (item.key != u"grade")
            continue;
        const QList<QStringView> parts = QStringView(item.name).split(u'|');
        // Also passes over the two count entries, whose names have one part, and the items of the
        // other kind.
        if (parts.size() != 4 || parts[0] != kind)
            continue;
        const std::optional<int> index = gridDecimalOf(parts[1]);
        if (!index || *index < 0 || *index >= count)
            continue;
        // Items keep their recorded order within a line, and key and name return to what they were
        // before packing.
        lines[size_t(*index)].push_back(ExtraItem{parts[2].toString(), parts[3].toString(), item.xml});
    }
    return lines;
}

model::Extras PptxTableXml::extrasOf(std::vector<model::ExtraItem> items)
{
    if (items.empty())
        return {};
    return model::Extras(model::SourceFormat::pptx, std::move(items));
}

QString PptxTableXml::outerXml(const XElement& element)
{
    // The declarations are added to a copy, so the source tree stays as it was.
    const XElementPtr copy = element.copy();

    // Prefixes in first-use order: each element's own, then its attributes'.
    std::vector<QString> prefixes;
    const auto use = [&prefixes](QStringView prefix) {
        if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
            prefixes.push_back(prefix.toString());
    };
    const auto collect = [&use](const XElement& e) {
        use(e.prefix());
        // An attribute without a colon belongs to no namespace, so it does not count as a use of
        // the default one. An attribute such as r:embed adds r to the list.
        for (const XAttribute& attribute : e.attributes())
            if (!attribute.isNamespaceDeclaration() && detail::colonIndex(attribute.name()) > 0)
                use(attribute.prefix());
    };
    collect(*copy);
    for (const XElement* descendant : copy->descendants())
        collect(*descendant);

    for (const QString& prefix : prefixes) {
        // XML itself binds this prefix, so it needs no declaration.
        if (prefix == u"xml")
            continue;
        const QString declaration = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
        bool declared = false;
        for (const XAttribute& attribute : copy->attributes())
            declared = declared || attribute.name() == declaration;
        // A declaration already on the root is kept; adding it again would overwrite or repeat it.
        if (declared)
            continue;
        // Asked of the original, not the copy, because bindings made by ancestors can be seen just
        // from its place in the document. A prefix with no binding there, such as an absent
        // default namespace, is left undeclared.
        const QString uri = element.namespaceOf(prefix);
        if (!uri.isEmpty())
            copy->putAttr(declaration, uri);
    }
    return copy->toXmlString();
}

std::vector<const XElement*> PptxTableXml::elementChildren(const XElement* element)
{
    std::vector<const XElement*> out;
    if (!element)
        return out;
    for (const auto& node : element->childNodes())
        if (const XElement* child = node->tryAs<XElement>())
            out.push_back(child);
    return out;
}

bool PptxTableXml::isVisibleFill(const XElement& element)
{
    // The local name alone is not enough: a solidFill from another namespace must not count as a
    // fill.
    if (element.namespaceUri() != PptxNamespaces::a)
        return false;
    const QStringView name = element.localName();
    return name == u"solidFill" || name == u"gradFill" || name == u"blipFill" || name == u"pattFill"
        || name == u"grpFill";
}

} // namespace pellavo::formats
