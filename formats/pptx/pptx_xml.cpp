/*
 * Supplies the shared ground for handling PPTX XML: namespace and relationship tests, child
 * lookups, tree walks and lenient number reading. The lookups accept a null element, so a chain
 * over missing elements ends in null or an empty range. Both public walks run through visitBelow
 * and differ only in which elements they refuse to enter. parseLooseInt tries exact integers first
 * and falls back on readDecimalReal, which checks the whole shape of a text before converting it.
 */
#include "formats/pptx/pptx_xml.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace pellavo::formats {

std::span<const XPrefixBinding> PptxNamespaces::writtenPrefixes()
{
    // Built once and kept for the life of the program, so the returned span stays valid. The array
    // size has to follow the number of rows: a larger size would leave empty bindings at the end.
    static const std::array<XPrefixBinding, 15> table{{
        {QStringLiteral("p"), p},
        {QStringLiteral("a"), a},
        {QStringLiteral("r"), r},
        {QStringLiteral("mc"), mc},
        {QStringLiteral("c"), c},
        {QStringLiteral("p14"), p14},
        {QStringLiteral("p15"), p15},
        {QStringLiteral("p159"), p159},
        {QStringLiteral("a16"), a16},
        {QStringLiteral("asvg"), asvg},
        {QStringLiteral("adec"), adec},
        {QStringLiteral("dc"), dc},
        {QStringLiteral("dcterms"), dcterms},
        {QStringLiteral("cp"), cp},
        {QStringLiteral("pellavo"), pellavo},
    }};
    return table;
}

bool PptxRelationshipTypes::isComments(QStringView type)
{
    return type == comments || type.endsWith(u"/comments");
}

bool PptxRelationshipTypes::isVmlDrawing(QStringView type)
{
    return type.endsWith(u"/vmlDrawing");
}

namespace {

// Shared by own() and ownNumber(), which must agree on it; two digits and the closing brace
// follow.
constexpr QStringView kOwnUriHead = u"{5E1D4C5A-0F15-4A7B-9C3E-4B7E200000";

bool allDigits(QStringView s)
{
    // An empty text counts as no number, so a lone sign is refused in parseLooseInt.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// The text is already known to be plain ASCII of the expected shape.
std::optional<int64_t> fromChars(QStringView s, int base)
{
    const QByteArray latin = s.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    // std::from_chars accepts a minus sign but not a plus, so the plus is skipped here.
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    const auto res = std::from_chars(first, last, value, base);
    // Overflow of 64 bits ends here too, and gives none rather than a clipped value.
    if (res.ec != std::errc() || res.ptr != last)
        return std::nullopt;
    return value;
}

} // namespace

// For a well-formed real that does not fit a double: whether it is out of range
// because it is tiny (its decimal magnitude is below 1) rather than huge.
bool tooSmallForDouble(QStringView s)
{
    const qsizetype signLength = (s.startsWith(u'+') || s.startsWith(u'-')) ? 1 : 0;
    qsizetype e = s.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e < 0)
        e = s.size();
    // The caller has checked the shape, so what lies between the sign and the exponent is digits
    // with at most one point.
    const QStringView mantissa = s.mid(signLength, e - signLength);
    const qsizetype point = mantissa.indexOf(u'.');
    const QStringView integer = point < 0 ? mantissa : mantissa.left(point);
    const QStringView fraction = point < 0 ? QStringView() : mantissa.mid(point + 1);

    // Decimal exponent of the leading significant digit, before the written exponent.
    int64_t lead = 0;
    qsizetype firstNonZero = 0;
    while (firstNonZero < integer.size() && integer[firstNonZero] == u'0')
        ++firstNonZero;
    if (firstNonZero < integer.size()) {
        // "123.4" gives 2, as its first digit stands for hundreds.
        lead = integer.size() - firstNonZero - 1;
    } else {
        qsizetype k = 0;
        while (k < fraction.size() && fraction[k] == u'0')
            ++k;
        if (k == fraction.size())
            return true; // zero
        // "0.00012" has three zeros after the point and gives -4.
        lead = -(k + 1);
    }

    int64_t exponent = 0;
    bool negative = false;
    qsizetype i = e + 1;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    // The cap stops an absurdly long exponent from overflowing, and is still far larger than any
    // exponent a double can hold.
    for (; i < s.size(); ++i)
        exponent = std::min<int64_t>(exponent * 10 + (s[i].unicode() - u'0'), int64_t(1) << 40);
    // "1000e-400" gives 3 - 400 = -397, so it is tiny; "1e400" gives 400, so it is huge.
    return lead + (negative ? -exponent : exponent) < 0;
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?: the shape is
// checked first because from_chars would also take "nan", "inf" and the like.
std::optional<double> readDecimalReal(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype mantissaDigits = 0;
    while (digit(i))
        ++i, ++mantissaDigits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (digit(i))
            ++i, ++mantissaDigits;
    }
    // Refuses "", "+" and "."; it also ensures there is a first character to look at further down.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        if (!digit(i))
            return std::nullopt;
        while (digit(i))
            ++i;
    }
    // Anything left over, a trailing blank included, makes the text invalid, so callers trim
    // first.
    if (i != n)
        return std::nullopt;

    // Only ASCII characters have passed the checks, so the conversion loses nothing.
    const QByteArray latin = s.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto res = std::from_chars(first, last, value);
    // On a range error the pointer still stands at the end of the number, so this test comes
    // before the one for the range.
    if (res.ptr != last)
        return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no finite number.
        if (!tooSmallForDouble(s))
            return std::nullopt;
        return s.startsWith(u'-') ? -0.0 : 0.0;
    }
    if (res.ec != std::errc())
        return std::nullopt;
    return value;
}

QString PptxExtensionUris::own(int number)
{
    QString uri = kOwnUriHead.toString();
    // 18 gives '1' then '8', and 2 gives '0' then '2', so the identifier has a fixed length.
    uri += QChar(u'0' + (number / 10) % 10);
    uri += QChar(u'0' + number % 10);
    uri += u'}';
    return uri;
}

std::optional<int> PptxExtensionUris::ownNumber(QStringView uri)
{
    // The 3 stands for the two digits and the brace. The exact length makes the digit accesses
    // below valid.
    if (uri.size() != kOwnUriHead.size() + 3 || !uri.startsWith(kOwnUriHead) || !uri.endsWith(u'}'))
        return std::nullopt;
    const QStringView digits = uri.mid(kOwnUriHead.size(), 2);
    if (!allDigits(digits))
        return std::nullopt;
    return (digits[0].unicode() - u'0') * 10 + (digits[1].unicode() - u'0');
}

GraphicDataKind graphicDataKindOf(QStringView uri)
{
    if (uri == PptxNamespaces::table)
        return GraphicDataKind::table;
    if (uri == PptxNamespaces::c)
        return GraphicDataKind::chart;
    if (uri == PptxNamespaces::dgm)
        return GraphicDataKind::diagram;
    if (uri == PptxNamespaces::ole)
        return GraphicDataKind::oleObject;
    return GraphicDataKind::other;
}

XElement* pChild(const XParent* element, QStringView localName)
{
    return element ? element->element(PptxNamespaces::p, localName) : nullptr;
}

XElement* aChild(const XParent* element, QStringView localName)
{
    return element ? element->element(PptxNamespaces::a, localName) : nullptr;
}

XElementRange aChildren(const XParent* element, QStringView localName)
{
    // A childless stand-in keeps the range valid (and empty) for a missing parent.
    static const XElement nothing{QString()};
    return (element ? element : &nothing)->elements(PptxNamespaces::a, localName);
}

bool isP(const XElement* element, QStringView localName)
{
    return element && element->isNamed(PptxNamespaces::p, localName);
}

bool isA(const XElement* element, QStringView localName)
{
    return element && element->isNamed(PptxNamespaces::a, localName);
}

namespace {

// Visits the elements below `element` in document order, not entering those
// `enters` refuses; false from visit ends the walk.
void visitBelow(const XElement& element, const std::function<bool(const XElement&)>& visit,
                const std::function<bool(const XElement&)>& enters)
{
    // Each entry holds an element and the index of its next child. An explicit stack keeps deeply
    // nested XML from using up the call stack.
    std::vector<std::pair<const XElement*, size_t>> stack{{&element, 0}};
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next >= parent->childCount()) {
            stack.pop_back();
            continue;
        }
        // The index advances before the child is pushed, so the parent later resumes at the
        // following sibling. Nodes that are not elements are skipped.
        const XElement* child = parent->childNodes()[next++]->tryAs<XElement>();
        if (!child)
            continue;
        // The visit comes before the question of entering, so a refused element is itself still
        // seen; only its content is left out.
        if (!visit(*child))
            return;
        // Pushing may move the stack's storage and invalidate parent and next, so neither may be
        // used after this.
        if (enters(*child))
            stack.emplace_back(child, 0);
    }
}

} // namespace

void visitOutsideShapeTree(const XElement& root, const std::function<bool(const XElement&)>& visit)
{
    visitBelow(root, visit, [&root](const XElement& e) {
        // Only a p:cSld directly below the root is refused; one nested deeper is entered.
        return e.parent() != &root || !e.isNamed(PptxNamespaces::p, u"cSld");
    });
}

void visitOutsideText(const XElement& element, const std::function<bool(const XElement&)>& visit)
{
    visitBelow(element, visit, [](const XElement& e) {
        // Compared by local name alone, so a text body is left out whichever namespace it is in.
        return e.localName() != u"txBody" && e.localName() != u"tbl";
    });
}

XElement* nonVisualOf(const XElement* element)
{
    if (!element)
        return nullptr;
    for (const auto& child : element->childNodes()) {
        auto* e = child->tryAs<XElement>();
        if (e && e->namespaceUri() == PptxNamespaces::p && e->localName().startsWith(u"nv"))
            return e;
    }
    return nullptr;
}

std::optional<int64_t> parseLooseInt(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = text->trimmed();
    if (s.isEmpty())
        return std::nullopt;

    // The sign is set aside only for the digit test; fromChars gets the text with its sign.
    const QStringView unsignedPart = (s[0] == u'+' || s[0] == u'-') ? s.mid(1) : s;
    if (allDigits(unsignedPart)) {
        // Too many digits for 64 bits falls through to the real reading below.
        if (auto v = fromChars(s, 10))
            return v;
    } else if (s.size() > 2 && s.startsWith(u"0x")) {
        const QStringView hex = s.mid(2);
        bool hexOnly = true;
        for (QChar c : hex)
            hexOnly = hexOnly && isHexDigit(c);
        // Hexadecimal digits that overflow 64 bits give none at once, without trying the real
        // reading.
        if (hexOnly)
            return fromChars(hex, 16);
    }

    const auto value = readDecimalReal(s);
    // Up to 9e15 a double holds every whole number exactly, so the cast below is exact. "12.5"
    // gives 13, while twenty nines exceed the limit and give none.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 9e15)
        return std::nullopt;
    return int64_t(std::round(*value));
}

QString notesKey(QStringView slideId)
{
    return kNotesKeyPrefix.toString() + slideId.toString();
}

} // namespace pellavo::formats
