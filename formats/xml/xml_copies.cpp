#include "formats/xml/xml_copies.h"

#include "model/base/text_form.h"

#include <algorithm>

namespace pellavo::formats {

namespace {

void writeCanonical(QString& out, const XElement& element)
{
    out += u'<';
    out += element.name();
    std::vector<const XAttribute*> attrs;
    for (const auto& a : element.attributes())
        if (!a.isNamespaceDeclaration())
            attrs.push_back(&a);
    std::stable_sort(attrs.begin(), attrs.end(),
                     [](const XAttribute* x, const XAttribute* y) { return x->name() < y->name(); });
    for (const auto* a : attrs) {
        const QStringView value = a->currentValue();
        out += u' ';
        out += a->name();
        out += u'=';
        out += model::intText(value.size());
        out += u':';
        out += value;
    }
    out += u'>';
    for (const auto& child : element.childNodes()) {
        if (auto* e = child->tryAs<XElement>()) {
            writeCanonical(out, *e);
        } else if (auto* t = child->tryAs<XText>()) {
            if (!t->value().trimmed().isEmpty())
                out += t->value();
        }
    }
    out += u"</>";
}

} // namespace

XElementPtr XmlCopies::clone(const XElement& element)
{
    return element.copy();
}

QString XmlCopies::canonical(const XElement& element)
{
    QString out;
    writeCanonical(out, element);
    return out;
}

} // namespace pellavo::formats
