#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include <QHash>

#include <charconv>

namespace pellavo::formats {

void PptxTimingWriter::renumberTimeNodes(XElement& element)
{
    QHash<QString, QString> renamed;
    std::vector<XElement*> references;
    int next = 0;
    for (XElement* e : element.descendants()) {
        if (isP(e, u"tn")) {
            references.push_back(e);
            continue;
        }
        if (!isP(e, u"cTn"))
            continue;
        // A text is only made for a number that changes: a node written
        // anew carries "0", a node saved again mostly its number already.
        char digits[12];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, ++next);
        const QLatin1StringView number(digits, end - digits);
        const XAttribute* old = e->attributeNode({}, u"id");
        if (old && old->currentValue() != u"0") {
            const QString oldId = old->currentValue().toString();
            if (!renamed.contains(oldId))
                renamed.insert(oldId, number.toString());
        }
        if (!old || old->currentValue() != number)
            e->putAttr(u"id", number.toString());
    }
    // References are followed once every node has its number: a p:tn may
    // name a node that comes after it.
    for (XElement* tn : references)
        if (const auto value = tn->attr(u"val"); value && renamed.contains(*value))
            tn->putAttr(u"val", renamed.value(*value));
}

} // namespace pellavo::formats
