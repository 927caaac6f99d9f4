// Writing trees back to text: copy what is untouched, generate what was edited.
#include "formats/xml/xml_write.h"

#include "formats/xml/xml_tree.h"

#include <algorithm>
#include <functional>

namespace pellavo::formats {

namespace {

// Judges one unit on its own. Surrogate halves pass as allowed here, since only a look at the
// neighbouring unit tells a pair from a lone half; callers test for them separately.
bool forbidden(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// The two noncharacters stand for something the text held: they become the
// replacement character, as unpaired surrogates do; forbidden controls go.
bool replaced(char16_t c)
{
    return c == 0xFFFE || c == 0xFFFF;
}

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Calls sink(c) for every safe code unit of text, in order.
template <class Sink>
void forSafeUnits(QStringView text, Sink&& sink)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (isHigh(c)) {
            if (i + 1 < n && isLow(p[i + 1])) {
                sink(c);
                // The second half goes out here and is stepped over, or the next round would take
                // it for a lone one. D83D DE00 passes unchanged, while D83D 0041 gives FFFD 0041.
                sink(p[++i]);
            } else {
                sink(char16_t(0xFFFD));
            }
        } else if (isLow(c) || replaced(c)) {
            // Asked before forbidden(), which is also true for U+FFFE and U+FFFF: the other way
            // round they would be dropped instead of replaced.
            sink(char16_t(0xFFFD));
        } else if (!forbidden(c)) {
            sink(c);
        }
    }
}

// Whether any unit needs dropping, replacing or (per needsEscape) escaping.
template <class NeedsEscape>
bool needsWork(QStringView text, NeedsEscape&& needsEscape)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        // The common range: no unit from 0x20 up to 0xD7FF is a surrogate or forbidden, so the
        // escape test alone decides.
        if (c >= 0x20 && c < 0xD800) {
            if (needsEscape(c))
                return true;
            continue;
        }
        if (isHigh(c) && i + 1 < n && isLow(p[i + 1])) {
            ++i;
            continue;
        }
        if (isHigh(c) || isLow(c) || forbidden(c) || needsEscape(c))
            return true;
    }
    return false;
}

bool textSpecial(char16_t c)
{
    // Escaping every ">" keeps "]]>" out of the generated character data, where XML does not allow
    // it.
    return c == u'&' || c == u'<' || c == u'>' || c == u'\r';
}

bool attributeSpecial(char16_t c, char16_t quote)
{
    // Only the quote that delimits the value counts: in a double-quoted value an apostrophe stays
    // as it is.
    return c == u'&' || c == u'<' || c == quote || c == u'\n' || c == u'\r' || c == u'\t';
}

// Appends source[from, to).
void copySpan(XmlTextOut& out, const XSource& source, int64_t from, int64_t to)
{
    // An empty stretch appends nothing, so callers may pass bounds that have met, as the attribute
    // loop of XElement::writeInto often does.
    if (to > from)
        out.append(source, from, to);
}

void writeNewAttribute(QString& out, const XAttribute& a)
{
    // The leading space separates the attribute from the name or the attribute before it, so
    // callers add none. The quote passed for escaping must be the one written around the value.
    out += u' ';
    out += a.name();
    out += u"=\"";
    detail::appendEscapedAttribute(out, a.currentValue(), u'"');
    out += u'"';
}

} // namespace

namespace detail {

void appendEscapedText(QString& out, QStringView text)
{
    if (!needsWork(text, textSpecial)) {
        out.append(text);
        return;
    }
    forSafeUnits(text, [&](char16_t c) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\r': out += u"&#13;"; break;
        default: out += QChar(c);
        }
    });
}

// Appends the value without its surrounding quotes. Callers write those, or copy them from the
// source when only the value changed.
void appendEscapedAttribute(QString& out, QStringView text, char16_t quote)
{
    const auto special = [quote](char16_t c) { return attributeSpecial(c, quote); };
    if (!needsWork(text, special)) {
        out.append(text);
        return;
    }
    forSafeUnits(text, [&](char16_t c) {
        // The quote is known only at run time and so cannot be a case label of the switch below.
        if (c == quote) {
            out += quote == u'"' ? u"&quot;" : u"&apos;";
            return;
        }
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\r': out += u"&#13;"; break;
        case u'\t': out += u"&#9;"; break;
        default: out += QChar(c);
        }
    });
}

} // namespace detail

QString xmlSafeCodeUnits(const QString& text)
{
    // With an escape test that is never true, only units to drop or replace count as work.
    if (!needsWork(text, [](char16_t) { return false; }))
        return text;
    QString out;
    out.reserve(text.size());
    forSafeUnits(text, [&](char16_t c) { out += QChar(c); });
    return out;
}

QString escapeXmlText(const QString& text)
{
    // Asked here as well as in appendEscapedText, because only here can the input itself be
    // returned, sharing its data.
    if (!needsWork(text, textSpecial))
        return text;
    QString out;
    // Room for a few escapes: "&amp;" adds four units to its "&", so 16 covers four of them.
    // Beyond that the string grows by itself.
    out.reserve(text.size() + 16);
    detail::appendEscapedText(out, text);
    return out;
}

QString escapeXmlAttribute(const QString& text, char16_t quote)
{
    if (!needsWork(text, [quote](char16_t c) { return attributeSpecial(c, quote); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    detail::appendEscapedAttribute(out, text, quote);
    return out;
}

QByteArray xmlTextToUtf8(QStringView text, QByteArrayView prefix)
{
    // Converted a piece at a time, never between the halves of a pair, into bytes
    // sized once, so the bytes are those of one conversion without its spare room.
    constexpr qsizetype kPiece = qsizetype(1) << 16;
    if (text.size() <= kPiece) {
        QByteArray out = text.toUtf8();
        if (!prefix.isEmpty())
            out.prepend(prefix);
        return out;
    }
    const char16_t* units = text.utf16();
    // Counts the exact UTF-8 length: "a" takes 1 byte, U+00E9 2, U+20AC 3. A surrogate pair takes
    // 4 for both halves, hence the extra step over the second.
    qsizetype length = prefix.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(units[i + 1])) {
            length += 4;
            ++i;
        } else {
            length += 3; // a lone surrogate converts to the replacement character
        }
    }
    QByteArray out;
    out.reserve(length);
    out.append(prefix);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype piece = std::min(kPiece, text.size() - at);
        // If unit 65535 is a first half, the piece ends after 65535 units and the pair opens the
        // next one. A piece shortened here was a full kPiece, so it never becomes empty. At the
        // end of the text nothing follows to wait for, and a lone half is converted as it is.
        if (at + piece < text.size() && QChar::isHighSurrogate(units[at + piece - 1]))
            --piece;
        out += text.sliced(at, piece).toUtf8();
        at += piece;
    }
    return out;
}

// ---------------------------------------------------------------- XmlTextOut

void XmlTextOut::append(const XSource& source, int64_t from, int64_t to)
{
    // Compared by address: only stretches of this one source take the direct way to bytes; others
    // go through m_text.
    if (&source == m_lostText) {
        if (from >= to)
            return;
        // What is waiting goes first; a stretch of the text never starts
        // with the second half of a pair.
        convert(true);
        m_lost->appendUtf8(from, to, *m_bytes);
        // Counts UTF-16 units, not bytes, as convert() does, so the count stays in step whichever
        // way the text went.
        m_converted += to - from;
        return;
    }
    // Without a byte target the text simply collects in m_text and nothing is converted.
    if (!m_bytes) {
        source.appendTo(m_text, from, to);
        return;
    }
    // Added in pieces with settle() after each, so that a long span does not land in m_text in one
    // go.
    while (from < to) {
        const int64_t piece = std::min<int64_t>(to - from, kPiece);
        source.appendTo(m_text, from, from + piece);
        from += piece;
        settle();
    }
}

void XmlTextOut::convert(bool all)
{
    // With "ab" and a first half waiting, convert(false) converts two units and keeps the third,
    // which then stands at the front for the next append to complete. With `all` a lone half is
    // converted too.
    qsizetype length = m_text.size();
    // The first half of a pair waits for its second.
    if (!all && length > 0 && m_text.at(length - 1).isHighSurrogate())
        --length;
    if (length == 0)
        return;
    *m_bytes += QStringView(m_text).first(length).toUtf8();
    m_text.remove(0, length);
    m_converted += length;
}

void XNode::writeTo(QString& out) const
{
    XmlTextOut text(out);
    writeInto(text);
}

namespace {

// The UTF-8 text of a node, written into bytes sized ahead: `units` is the
// length of the text it was read from (0 when none). `lost` copies the
// stretches of its text when that went.
QByteArray writeUtf8(const XNode& node, QByteArrayView prefix, XWrittenPlaces* places, int64_t units,
                     const QString& declaration, const std::function<void(XmlTextOut&)>& lost = {})
{
    QByteArray bytes;
    // About the size of the text it was read from: the bytes of a large part
    // wait in memory until the package is written.
    qsizetype reserved = 0;
    // One byte a unit, which fits ASCII text exactly; other text makes the array grow. An edited
    // document gets a sixteenth more for additions: 1,600,000 units reserve 1,700,000 bytes. Any
    // other edited node reserves nothing.
    if (node.unchanged())
        reserved = qsizetype(node.end() - node.start());
    else if (node.kind() == XNode::Kind::document && units > 0)
        reserved = qsizetype(units + units / 16);
    bytes.reserve(prefix.size() + reserved);
    bytes.append(prefix);
    QString buffer;
    buffer.reserve(XmlTextOut::kPiece + XmlTextOut::kPiece / 4);
    XmlTextOut out(buffer, bytes);
    // The places, the declaration and the lost text must be set before writeInto, whose overrides
    // ask `out` for them while writing.
    out.recordInto(places);
    out.replaceDeclaration(declaration);
    if (lost)
        lost(out);
    node.writeInto(out);
    out.finish();
    // Shrinking may copy the whole array, so up to a sixteenth of spare room is tolerated: 1600
    // bytes may keep 100 unused.
    if (bytes.capacity() - bytes.size() > bytes.size() / 16)
        bytes.squeeze();
    return bytes;
}

} // namespace

QByteArray XNode::toXmlUtf8(QByteArrayView prefix, XWrittenPlaces* places, const QString& declaration) const
{
    return writeUtf8(*this, prefix, places, source().size(), declaration);
}

QByteArray XNode::toXmlUtf8WithoutText(QByteArrayView prefix, XWrittenPlaces* places, XLostText& lost,
                                       const XRebuiltMarks& marks, int64_t units, const QString& declaration) const
{
    // The length comes from the caller here, instead of from source().size() as in toXmlUtf8.
    return writeUtf8(*this, prefix, places, units, declaration,
                     [&](XmlTextOut& out) { out.copyLostText(source(), lost, marks); });
}

// Collects what toXmlUtf8WithoutText needs, and must run while the source can still be read, since
// rebuiltMark() searches it. Unchanged subtrees are skipped because they are copied whole and need
// no marks.
void XNode::noteRebuiltMarks(XRebuiltMarks& marks) const
{
    if (unchanged())
        return;
    const auto* parent = tryAs<XParent>();
    if (!parent)
        return;
    // An element made in memory has no tags in the source to mark, but its children are still
    // visited.
    if (const auto* element = tryAs<XElement>(); element && element->start() >= 0)
        marks.emplace(element, element->rebuiltMark());
    for (const auto& child : parent->childNodes())
        child->noteRebuiltMarks(marks);
}

// ---------------------------------------------------------------- writeTo

void XText::writeInto(XmlTextOut& out) const
{
    // A start below zero means the node has no place in the source. Otherwise the raw span is
    // copied, so references stay spelled as they were.
    if (start() >= 0)
        copySpan(out, source(), start(), end());
    else
        detail::appendEscapedText(out.text(), m_value);
}

void XVerbatim::writeInto(XmlTextOut& out) const
{
    copySpan(out, source(), start(), end());
}

void XDeclaration::writeInto(XmlTextOut& out) const
{
    // A missing or empty replacement keeps the declaration as it was read.
    if (const QString* declaration = out.declaration(); declaration && !declaration->isEmpty())
        out.text() += *declaration;
    else
        XVerbatim::writeInto(out);
}

void XDocument::writeInto(XmlTextOut& out) const
{
    if (unchanged()) {
        out.append(source(), 0, source().size());
        return;
    }
    // Each child decides for itself whether it is copied or rebuilt, so one edit leaves the other
    // top-level nodes as they were written.
    for (const auto& child : kids()) {
        child->writeInto(out);
        out.settle();
    }
}

void XElement::writeInto(XmlTextOut& out) const
{
    // Comes before any output of the element, on all three paths below.
    out.record(*this);
    if (unchanged()) {
        copySpan(out, source(), start(), end());
        return;
    }
    if (start() < 0) {
        out.text() += u'<';
        out.text() += *m_name;
        for (const auto& a : attributes())
            writeNewAttribute(out.text(), a);
        if (kids().empty()) {
            out.text() += u"/>";
            return;
        }
        out.text() += u'>';
        for (const auto& child : kids()) {
            child->writeInto(out);
            out.settle();
        }
        out.text() += u"</";
        out.text() += *m_name;
        out.text() += u'>';
        return;
    }

    // Read from a part and edited: rebuild from the untouched pieces.
    const XSource& src = source();
    int64_t g = start();  // copied up to here
    int64_t e = nameEnd(); // end of the attribute area seen so far
    // Relies on source order, as g and e only move forward. Setting y to 5 in <a x="1" y="2">
    // copies units 0 to 11, up to the opening quote of y, appends 5 and sets g to 13, the closing
    // quote. The copy after the loop adds that quote, up to e = 14.
    for (const auto& a : attrs()) {
        if (!a.readFromSource())
            continue;
        e = a.valueEnd() + 1;
        if (a.removed()) {
            copySpan(out, src, g, a.start());
            g = e;
        } else if (const auto fresh = a.newValue()) {
            copySpan(out, src, g, a.valueStart());
            detail::appendEscapedAttribute(out.text(), *fresh, a.quote());
            g = a.valueEnd();
        }
    }
    copySpan(out, src, g, e);
    // New attributes follow the last one read, ahead of any space or "/" that ends the tag.
    for (const auto& a : attributes())
        if (!a.readFromSource())
            writeNewAttribute(out.text(), a);

    const int64_t tagEnd = startTagEnd();
    // Null when the source can be read here; otherwise it holds the positions that the two
    // searches below would have found.
    const XRebuiltMark* lost = out.lostMarks(*this, src);
    // Where copying of the start tag stops: at its ">", or at the "/" of a self-closing tag. The
    // search back ends at e, so a "/" inside an attribute value is never taken.
    int64_t h = tagEnd - 1;
    if (m_selfClosing) {
        if (lost)
            h = lost->slash;
        else
            while (h > e && src.at(qsizetype(h)) != u'/')
                --h;
        // Still childless: the rest of the tag is copied with its own "/>".
        if (kids().empty()) {
            copySpan(out, src, e, tagEnd);
            return;
        }
    }
    // Leaves out the "/" of a self-closing tag that now has children: <a /> has e = 2 and h = 3,
    // so the space is kept and the tag becomes <a >, closed by a generated </a>.
    copySpan(out, src, e, h);
    out.text() += u'>';
    for (const auto& child : kids()) {
        child->writeInto(out);
        out.settle();
    }
    if (m_selfClosing) {
        out.text() += u"</";
        out.text() += *m_name;
        out.text() += u'>';
    } else {
        // The end tag is copied in its own spelling, also when every child was removed, so such an
        // element does not turn self-closing.
        const int64_t endTag = lost ? lost->endTag : int64_t(src.lastEndTag(qsizetype(end()) - 1));
        copySpan(out, src, endTag, end());
    }
}

// Finds ahead of time the positions for which writeInto would read the source. Both must search
// alike, or an element would be written differently once the marks stand in for the text.
XRebuiltMark XElement::rebuiltMark() const
{
    XRebuiltMark mark;
    if (start() < 0)
        return mark;
    const XSource& src = source();
    int64_t e = nameEnd();
    // Removed attributes count too, as in writeInto. In <a b="/" /> e is 8, so the search from 10
    // stops at the "/" at 9 and never reaches the one in the value.
    for (const auto& a : attrs())
        if (a.readFromSource())
            e = a.valueEnd() + 1;
    if (m_selfClosing) {
        int64_t h = startTagEnd() - 1;
        while (h > e && src.at(qsizetype(h)) != u'/')
            --h;
        mark.slash = h;
    } else {
        mark.endTag = src.lastEndTag(qsizetype(end()) - 1);
    }
    return mark;
}

} // namespace pellavo::formats
