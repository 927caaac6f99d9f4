/*
 * Turns an XML entry's bytes into a tree and writes the tree back. Every parse overload fills the
 * name, the decoded text and the kept bytes, then ends in readTree, which builds the tree over
 * that text. On writing, an unedited part hands out its kept bytes, and an edited one is
 * generated, in UTF-8 directly or through a QString for other encodings. Large parts can drop
 * their decoded text first; KeptUtf8Text then supplies the unchanged stretches from the kept
 * bytes, and restoreText undoes the drop. The two fragment functions reuse parse for snippets and
 * turn its exceptions into null.
 */
#include "formats/xml/xml_part.h"

#include "formats/zip/package_problem.h"
#include "formats/xml/xml_tree_reader.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pellavo::formats {

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
} // namespace

XmlPart XmlPart::parse(const QString& entryName, const QByteArray& bytes, const FormatLimits& limits)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_sourceBytes = bytes;
    part.m_source = XmlSourceText::decode(bytes, entryName);
    part.readTree(limits);
    return part;
}

XmlPart XmlPart::parse(const QString& entryName, QByteArray bytes, const PackedBytes& stream,
                       const FormatLimits& limits)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_source = XmlSourceText::decode(bytes, entryName);
    // The bytes, their text and the tree would otherwise all be held at once.
    bytes = QByteArray();
    part.m_sourceBytes = stream;
    part.readTree(limits);
    return part;
}

// source must be the decoding of exactly what stream inflates to: an unchanged part is written
// from stream, and restoreText decodes stream again under the same tree.
XmlPart XmlPart::parse(const QString& entryName, XmlSourceText source, const PackedBytes& stream,
                       const FormatLimits& limits, int64_t deferLength)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_source = std::move(source);
    part.m_sourceBytes = stream;
    part.readTree(limits, deferLength);
    return part;
}

// Needs m_source and m_entryName set beforehand. A negative deferLength selects the reader's
// default.
void XmlPart::readTree(const FormatLimits& limits, int64_t deferLength)
{
    XmlReadReport report;
    m_document = XmlTreeReader::read(m_source.units(), m_entryName, limits, report, m_source.openings,
                                     deferLength < 0 ? XmlTreeReader::kDeferLength : deferLength);
    m_hasDoctype = report.doctypeSeen;
    m_textCut = report.textCut;
    // A part is written back in the encoding it was read in; a declaration
    // that names another would make a rewritten part ill-formed.
    m_declaration.clear();
    // A declaration counts only as the very first node. When it already fits the encoding,
    // trueDeclaration gives nothing and m_declaration stays empty.
    if (!m_document->childNodes().empty())
        if (const auto* declaration = m_document->childNodes().front()->tryAs<XDeclaration>())
            m_declaration = m_source.trueDeclaration(declaration->markup()).value_or(QString());
}

QString XmlPart::text() const
{
    return m_document->toXmlString(m_declaration);
}

QByteArray XmlPart::bytes() const
{
    if (!changed())
        return m_sourceBytes.bytes();
    // UTF-8 goes straight from tree to bytes, without the intermediate QString that the other
    // encodings need.
    if (m_source.encoding == XmlEncoding::utf8)
        return m_document->toXmlUtf8(m_source.hasBom ? QByteArrayView(kUtf8Bom, 3) : QByteArrayView(), nullptr,
                                     m_declaration);
    return m_source.encode(text());
}

QByteArray XmlPart::utf8Bytes(XWrittenPlaces& places) const
{
    if (!changed() || m_source.encoding != XmlEncoding::utf8)
        throw std::logic_error("XmlPart::utf8Bytes: not a changed UTF-8 part");
    return m_document->toXmlUtf8(m_source.hasBom ? QByteArrayView(kUtf8Bom, 3) : QByteArrayView(), &places,
                                 m_declaration);
}

namespace {

// The text of a part in code units, taken from its kept UTF-8 bytes as they
// are inflated: each stretch asked for comes as the bytes it was decoded
// from, which are the bytes it encodes to.
class KeptUtf8Text final : public XLostText {
public:
    KeptUtf8Text(const PackedBytes& bytes, bool hasBom) : m_bytes(bytes), m_first(hasBom ? 3 : 0) { restart(); }

    // Appends the bytes of code units from up to, but not including, to. Take a one-byte letter, a
    // two-byte letter, a four-byte character and another one-byte letter, at units 0, 1, 2 and 4.
    // Asking for 1 to 4 skips byte 0, starts copying at byte 1 and stops at byte 7, where m_unit
    // is 4. That last letter stays unread, so a next stretch from 4 goes on without a restart.
    void appendUtf8(int64_t from, int64_t to, QByteArray& out) override
    {
        if (from < m_unit) {
            // Stretches mostly come in order; one behind is read from the start.
            if (++m_restarts > kRestarts)
                throw std::runtime_error("KeptUtf8Text: stretches too far out of order");
            restart();
        }
        bool copying = false;
        while (true) {
            if (m_at == m_piece.size() && !fill()) {
                // Running out of bytes is fine when the stretch ends exactly with the text. It
                // fails if units are still owed, or if a non-empty stretch never began, as when
                // from is the second half of a final surrogate pair.
                if (m_unit < to || (!copying && from < to))
                    throw std::runtime_error("KeptUtf8Text: the text ends before the stretch");
                return;
            }
            const char* p = m_piece.constData();
            const qsizetype n = m_piece.size();
            qsizetype i = m_at;
            // A stretch running over from the previous piece resumes at the first byte of this
            // one, even if that byte is in the middle of a character.
            qsizetype copyFrom = copying ? i : -1;
            bool done = false;
            for (; i < n; ++i) {
                const auto c = static_cast<unsigned char>(p[i]);
                // Since these bytes are passed over before the end test, a stretch ends at the
                // next lead byte and takes its last character whole.
                if ((c & 0xC0) == 0x80)
                    continue; // inside the character begun before
                // A character starts here, at code unit m_unit.
                if (m_unit >= to) {
                    done = true;
                    break;
                }
                if (!copying && m_unit == from) {
                    copying = true;
                    copyFrom = i;
                } else if (!copying && m_unit > from) {
                    throw std::runtime_error("KeptUtf8Text: a stretch starts inside a character");
                }
                // Lead bytes from 0xF0 begin four-byte sequences, which are surrogate pairs in
                // UTF-16; shorter sequences are one unit.
                m_unit += c >= 0xF0 ? 2 : 1;
            }
            if (copying)
                out.append(p + copyFrom, i - copyFrom);
            m_at = i;
            if (done)
                return;
        }
    }

private:
    static constexpr int64_t kPiece = int64_t(256) << 10;
    // Counted over the object's whole life: the seventeenth step backwards throws, and
    // utf8BytesWithoutText then falls back to the full text.
    static constexpr int kRestarts = 16;

    void restart()
    {
        m_reader = std::make_unique<PackedBytes::Reader>(m_bytes);
        // Past any byte-order mark, so that unit 0 is the first character after it, as in the
        // decoded text.
        m_position = m_first;
        m_piece.clear();
        m_at = 0;
        m_unit = 0;
    }

    // The next piece of bytes; false at the end.
    bool fill()
    {
        const int64_t end = std::min<int64_t>(m_position + kPiece, m_bytes.size());
        if (m_position >= end)
            return false;
        m_piece.clear();
        m_reader->read(m_position, end, [this](QByteArrayView piece) { m_piece.append(piece); });
        m_position = end;
        m_at = 0;
        return true;
    }

    // Held by reference, so the PackedBytes must outlive this object.
    const PackedBytes& m_bytes;
    const int64_t m_first;
    std::unique_ptr<PackedBytes::Reader> m_reader;
    QByteArray m_piece;
    qsizetype m_at = 0;
    int64_t m_position = 0; // of the bytes, where m_piece ends
    int64_t m_unit = 0;     // code units before m_piece[m_at]
    int m_restarts = 0;
};

} // namespace

bool XmlPart::writesWithoutText() const
{
    return changed() && m_source.encoding == XmlEncoding::utf8 && m_source.narrow
        && m_document->source().isNarrow && m_sourceBytes.size() > 0;
}

QByteArray XmlPart::utf8BytesWithoutText(XWrittenPlaces& places)
{
    if (!writesWithoutText())
        return utf8Bytes(places);
    // What writing reads of the text besides the stretches it copies.
    XRebuiltMarks marks;
    // Marks and length have to be taken while the tree still has its text; the swap below leaves
    // it an empty source.
    m_document->noteRebuiltMarks(marks);
    const int64_t units = m_document->source().size();
    {
        // Takes over the tree's source and is destroyed at the closing brace, before writing
        // starts.
        XSource away;
        m_document->swapText(away);
        // latin1 is a raw view into latin1Memory, so the view goes before its memory. Encoding,
        // hasBom and narrow stay, as writing still needs the first two.
        m_source.latin1 = QByteArray();
        m_source.latin1Memory = QString();
        m_source.wider.reset();
        m_source.text = QString();
    }
    try {
        KeptUtf8Text kept(m_sourceBytes, m_source.hasBom);
        return m_document->toXmlUtf8WithoutText(m_source.hasBom ? QByteArrayView(kUtf8Bom, 3) : QByteArrayView(),
                                                &places, kept, marks, units, m_declaration);
    } catch (const std::exception&) {
        restoreText();
        // The failed attempt may have recorded places already; the second write starts from an
        // empty list.
        places.places.clear();
        return utf8Bytes(places);
    }
}

// Always decodes as UTF-8, so it suits parts of that encoding only. Reading starts at byte 0
// because the decoder recognises the mark itself.
void XmlPart::restoreText()
{
    Utf8TextDecoder decoder(m_sourceBytes.size(), m_entryName);
    PackedBytes::Reader reader(m_sourceBytes);
    reader.read(0, m_sourceBytes.size(), [&decoder](QByteArrayView piece) { decoder.feed(piece); });
    m_source = decoder.finish();
    // Taken from the newly assigned m_source, so the tree reads the text the part now holds.
    XSource units = m_source.units();
    m_document->swapText(units);
}

XElementPtr parseXmlFragment(const QString& text)
{
    try {
        const XmlPart part = XmlPart::parse(QStringLiteral("trecho.xml"), text.toUtf8());
        // Snippets come from kept file content: a document type (and with it any
        // entity declaration) has no place in one.
        if (part.hasDoctype())
            return nullptr;
        // A copy, because the part and its document end with this scope.
        return part.root()->copy();
    } catch (const std::exception&) {
        return nullptr;
    }
}

XElementPtr parseFragmentIn(const QString& text, const XElement& context)
{
    QString wrapped = QStringLiteral("<x");
    for (const auto& a : context.attributes()) {
        if (!a.isNamespaceDeclaration())
            continue;
        QString value = a.currentValue().toString();
        // The ampersand goes first; otherwise those brought in by the two later replacements would
        // be escaped again.
        value.replace(u'&', QStringLiteral("&amp;"));
        value.replace(u'"', QStringLiteral("&quot;"));
        value.replace(u'<', QStringLiteral("&lt;"));
        wrapped += u' ';
        wrapped += a.name();
        wrapped += u"=\"";
        wrapped += value;
        wrapped += u'"';
    }
    wrapped += u'>';
    wrapped += text;
    wrapped += u"</x>";
    try {
        const XmlPart part = XmlPart::parse(QStringLiteral("fragment"), wrapped.toUtf8());
        if (part.hasDoctype())
            return nullptr;
        // Text before the first element and anything after it are left behind with the wrapper.
        XElement* first = part.root()->firstElement();
        if (!first)
            return nullptr;
        // Detaching hands the element to the caller before the part is destroyed.
        return staticNodeCast<XElement>(part.root()->remove(*first));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace pellavo::formats
