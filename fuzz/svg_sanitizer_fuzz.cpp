// Fuzzes the SVG sanitiser. Beyond "no crash, no sanitizer report", every picture
// it lets through must be well-formed, namespace-well-formed XML to an independent
// reader (libxml2, the one SVG renderers commonly sit on) and within the limits it
// promises: the element count and depth, the allow-list, no event attribute, no
// reference that leaves the document, no @import, no comment or instruction, the
// pixel budget of embedded pictures and the dash budget.
#include "render/vector/svg_dash_budget.h"
#include "render/vector/svg_sanitizer.h"
#include "render/vector/svg_text_scan.h"
#include "render/vector/svg_xml.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pellavo::render;

namespace {

void checkAt(bool ok, int line)
{
    if (!ok) {
        std::fprintf(stderr, "svg_sanitizer_fuzz: check on line %d failed\n", line);
        std::abort();
    }
}
#define check(ok) checkAt((ok), __LINE__)

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

const QSet<QString>& allowed()
{
    static const QSet<QString> names{
        "svg",     "g",      "defs",     "symbol",         "use",           "title",          "desc",
        "metadata", "path",  "rect",     "circle",         "ellipse",       "line",           "polyline",
        "polygon", "text",   "tspan",    "textPath",       "linearGradient", "radialGradient", "stop",
        "pattern", "clipPath", "mask",   "marker",         "image",         "style",          "switch"};
    return names;
}

// Every url( leads to a fragment or an embedded picture. (Stripping dash
// declarations may take a url()'s closing parenthesis with it, so what follows
// "url(" is checked rather than whether the whole reference still reads.) A
// "url(" inside the body of another, before its first parenthesis or quote, is
// part of that reference's text.
bool urlsStayInside(const QString& text)
{
    if (SvgTextScan::withoutEscapedUrlLetters(text) != text)
        return false; // an escape could spell "url(" where the scan cannot see it
    qsizetype at = 0;
    while ((at = text.indexOf(u"url(", at, Qt::CaseInsensitive)) >= 0) {
        qsizetype p = SvgTextScan::skipSpace(text, at + 4);
        if (p < text.size() && (text[p] == u'\'' || text[p] == u'"'))
            ++p;
        if (!SvgTextScan::keepReference(QStringView(text).mid(p)))
            return false;
        while (p < text.size() && text[p] != u')' && text[p] != u'\'' && text[p] != u'"')
            ++p;
        at = p;
    }
    return true;
}

struct Totals {
    int64_t elements = 0;
    int64_t pixels = 0;
};

void checkElement(xmlNode* element, int depth, bool isRoot, Totals& totals)
{
    check(depth <= SvgSanitizer::kMaxDepth);
    check(++totals.elements <= SvgSanitizer::kMaxElements);
    const QString name = fromXml(element->name);
    const QString ns = element->ns ? fromXml(element->ns->href) : QString();
    if (isRoot) {
        check(name == u"svg");
    } else {
        check(ns.isEmpty() || ns == u"http://www.w3.org/2000/svg");
        check(allowed().contains(name));
    }
    QString imageHref;
    bool hasImageHref = false;
    for (xmlAttr* a = element->properties; a; a = a->next) {
        const QString local = fromXml(a->name);
        xmlChar* raw = xmlNodeListGetString(element->doc, a->children, 1);
        const QString value = fromXml(raw);
        xmlFree(raw);
        check(!local.toLower().startsWith(u"on"));
        if (!isRoot && local.toLower() == u"href") {
            check(SvgTextScan::keepReference(value));
            if (local == u"href" && !hasImageHref) {
                hasImageHref = true;
                imageHref = value;
            }
        } else {
            check(urlsStayInside(value));
        }
    }
    if (name == u"image") {
        check(hasImageHref);
        const auto pixels = SvgSanitizer::embeddedImagePixels(imageHref, SvgSanitizer::kMaxImagePixels);
        check(pixels && *pixels <= SvgSanitizer::kMaxImagePixels);
        totals.pixels += *pixels;
        check(totals.pixels <= SvgSanitizer::kMaxTotalImagePixels);
    }
    if (name == u"style") {
        QString text;
        for (xmlNode* c = element->children; c; c = c->next) {
            check(c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE);
            text += fromXml(c->content);
        }
        check(!text.contains(u"@import", Qt::CaseInsensitive));
        check(urlsStayInside(text));
        return;
    }
    for (xmlNode* c = element->children; c; c = c->next) {
        switch (c->type) {
        case XML_ELEMENT_NODE: checkElement(c, depth + 1, false, totals); break;
        case XML_TEXT_NODE: break;
        default: check(false); // comments, instructions, CDATA outside style sheets
        }
    }
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// libxml2's complaints about the last parse, other than the namespace names it
// would like to be absolute URIs: the Namespaces recommendation allows any text
// there, so these are warnings that do not stop a reader.
int xmlProblems = 0;

void collect(void*, xmlErrorPtr error)
{
    if (error->code != XML_WAR_NS_URI && error->code != XML_WAR_NS_URI_RELATIVE)
        ++xmlProblems;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet); // image decoders warn about every broken picture
    xmlInitParser();
    xmlSetStructuredErrorFunc(nullptr, collect);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString svg;
    try {
        svg = SvgSanitizer::sanitize(bytes).svg;
    } catch (const SvgRefused&) {
        return 0;
    }
    const QByteArray out = svg.toUtf8();

    xmlParserCtxtPtr context = xmlNewParserCtxt();
    check(context != nullptr);
    xmlProblems = 0;
    xmlDocPtr doc = xmlCtxtReadMemory(context, out.constData(), int(out.size()), "sanitized.svg", "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_HUGE);
    check(doc != nullptr && context->wellFormed && xmlProblems == 0);
    xmlNode* root = xmlDocGetRootElement(doc);
    check(root != nullptr);
    Totals totals;
    checkElement(root, 0, true, totals);
    for (xmlNode* n = doc->children; n; n = n->next)
        check(n == root); // the text is the root element alone
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);

    // Whatever dashing is left fits the budget.
    const SvgXmlRead again = SvgXml::read(svg, SvgSanitizer::kMaxElements, SvgSanitizer::kMaxDepth);
    check(again.document != nullptr && again.limit == SvgXmlRead::Limit::none);
    check(SvgDashBudget::measure(*again.document) <= SvgDashBudget::kBudget);
    return 0;
}
