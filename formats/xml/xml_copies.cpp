/*
 * Builds comparison keys from element trees and reads stored markup back into trees. Keys come
 * from one recursive walk that appends to a caller's string, so several elements can be gathered
 * into one key. Markup is wrapped in a synthetic root that repeats the namespace declarations of a
 * given element and then goes through the ordinary part parser, under the caller's limits.
 */
#include "formats/xml/xml_copies.h"

#include "formats/xml/xml_part.h"

#include "model/base/text_form.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>

namespace pellavo::formats {

namespace {

// For an element a with y="ab" and x="1" this writes "<a x=1:1 y=2:ab>", then the content and
// "</>". The length tells where a value ends, so a value containing a space or "=" cannot pass for
// a further attribute.
void writeCanonical(QString& out, const XElement& element)
{
    out += u'<';
    out += element.name();
    QVarLengthArray<const XAttribute*, 16> attrs;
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
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value.size());
        out += QLatin1StringView(digits, written.ptr - digits);
        out += u':';
        out += value;
    }
    out += u'>';
    for (const auto& child : element.childNodes()) {
        if (auto* e = child->tryAs<XElement>()) {
            writeCanonical(out, *e);
        } else if (auto* t = child->tryAs<XText>()) {
            // Blank text is dropped, but other text goes in untrimmed, so its outer spaces still
            // count in the key.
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
    appendCanonical(out, element);
    return out;
}

void XmlCopies::appendCanonical(QString& out, const XElement& element)
{
    out.reserve(out.size() + 512);
    writeCanonical(out, element);
}

XElementPtr XmlCopies::parseIn(const XElement& root, const QString& markup, const FormatLimits& limits)
{
    const XmlPart parsed = readIn(root, markup, limits);
    // Elements after the first are ignored. The copy is needed because the parsed part ends with
    // this function.
    const XElement* first = parsed.root() ? parsed.root()->firstElement() : nullptr;
    return first ? first->copy() : XElementPtr{};
}

XmlPart XmlCopies::readIn(const XElement& root, const QString& markup, const FormatLimits& limits)
{
    QString text = QStringLiteral("<w");
    for (const XAttribute& attribute : root.attributes()) {
        if (!attribute.isNamespaceDeclaration())
            continue;
        QString value = attribute.value().toString();
        // The ampersand has to go first: done later, it would turn the &quot; made from a quote
        // into &amp;quot;.
        value.replace(u'&', QStringLiteral("&amp;"));
        value.replace(u'"', QStringLiteral("&quot;"));
        value.replace(u'<', QStringLiteral("&lt;"));
        text += u' ' + attribute.name() + QStringLiteral("=\"") + value + u'"';
    }
    // The markup goes in unescaped, so it has to be well formed by itself. Prefixes declared only
    // below the given root are not carried over.
    text += u'>' + markup + QStringLiteral("</w>");
    return XmlPart::parse(QStringLiteral("fragment.xml"), text.toUtf8(), limits);
}

} // namespace pellavo::formats
