#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include <QHash>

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
        const QString id = QString::number(++next);
        if (const auto old = e->attr(u"id"); old && *old != u"0" && !renamed.contains(*old))
            renamed.insert(*old, id);
        e->putAttr(u"id", id);
    }
    // References are followed once every node has its number: a p:tn may
    // name a node that comes after it.
    for (XElement* tn : references)
        if (const auto value = tn->attr(u"val"); value && renamed.contains(*value))
            tn->putAttr(u"val", renamed.value(*value));
}

} // namespace pellavo::formats
