// One XML entry of a package: its bytes, its decoded text and its tree.
//
// Callers edit the document in place and ask for bytes() when saving: an
// untouched part gives back the very bytes it was read from, an edited one the
// tree written with only its edited pieces generated, re-encoded in the
// encoding (and with the byte-order mark) it came in.
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/zip/packed_bytes.h"
#include "formats/xml/xml_source.h"
#include "formats/xml/xml_tree.h"

#include <QByteArray>
#include <QString>

namespace pellavo::formats {

class XmlPart {
public:
    // Decodes and reads bytes. Throws PackageRejected (xmlEncoding,
    // xmlMalformed, xmlDoctype, xmlTooDeep, xmlTooManyElements) naming entryName.
    [[nodiscard]] static XmlPart parse(const QString& entryName, const QByteArray& bytes,
                                       const FormatLimits& limits = FormatLimits::defaults);
    // The same for the bytes a stored entry's raw deflate stream gave: the
    // part keeps the stream instead, and lets go of its hold on bytes once
    // they are decoded, before the tree is built (pass them moved in).
    [[nodiscard]] static XmlPart parse(const QString& entryName, QByteArray bytes, const PackedBytes& stream,
                                       const FormatLimits& limits = FormatLimits::defaults);

    // The same for text already decoded from the bytes the stream gives;
    // deferLength as XmlTreeReader::read takes it (-1: its default).
    [[nodiscard]] static XmlPart parse(const QString& entryName, XmlSourceText source, const PackedBytes& stream,
                                       const FormatLimits& limits = FormatLimits::defaults,
                                       int64_t deferLength = -1);

    XmlPart(XmlPart&&) = default;
    XmlPart& operator=(XmlPart&&) = default;
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    [[nodiscard]] const QString& entryName() const { return m_entryName; }
    // The bytes read, inflated anew from the stream when that is what is kept.
    [[nodiscard]] QByteArray sourceBytes() const { return m_sourceBytes.bytes(); }
    [[nodiscard]] const PackedBytes& keptBytes() const { return m_sourceBytes; }
    [[nodiscard]] const XmlSourceText& source() const { return m_source; }
    [[nodiscard]] XDocument& document() const { return *m_document; }
    [[nodiscard]] const XDocumentPtr& documentPtr() const { return m_document; }
    // A document type declaration (without internal subset) was met.
    [[nodiscard]] bool hasDoctype() const { return m_hasDoctype; }
    // A text or attribute value of the tree was cut to the limits' text
    // length (the source bytes keep it whole).
    [[nodiscard]] bool textCut() const { return m_textCut; }

    [[nodiscard]] XElement* root() const { return m_document->root(); }
    // The document holds an edit.
    [[nodiscard]] bool changed() const { return !m_document->unchanged(); }
    // sourceBytes() when unchanged (no copy of bytes held as they are), else
    // the written tree encoded, under an XML declaration true of the encoding.
    [[nodiscard]] QByteArray bytes() const;
    // The text bytes() encodes: the tree written, its declaration made true.
    [[nodiscard]] QString text() const;
    // bytes() of a changed UTF-8 part, recording where the elements written
    // went (offsets in the text without its byte-order mark).
    [[nodiscard]] QByteArray utf8Bytes(XWrittenPlaces& places) const;
    // Whether utf8BytesWithoutText can write the part: a changed UTF-8 part
    // read narrow, whose tree copied every value it keeps out of the text.
    [[nodiscard]] bool writesWithoutText() const;
    // utf8Bytes(places) with the decoded text let go of first: the stretches
    // written unchanged are copied from the kept bytes as they are inflated,
    // so that a large part's text and the bytes written in its place are not
    // held at once. The same bytes and places. The tree cannot be read
    // afterwards until restoreText(); a write that cannot go without the text
    // restores it and writes as utf8Bytes does.
    [[nodiscard]] QByteArray utf8BytesWithoutText(XWrittenPlaces& places);
    // Decodes the kept bytes again into the text the tree reads.
    void restoreText();

private:
    XmlPart() = default;
    void readTree(const FormatLimits& limits, int64_t deferLength = -1);

    QString m_entryName;
    PackedBytes m_sourceBytes;
    XmlSourceText m_source;
    XDocumentPtr m_document;
    QString m_declaration; // written in place of the one read, which names another encoding; or empty
    bool m_hasDoctype = false;
    bool m_textCut = false;
};

// A detached element made in memory from a snippet (no spans, attributes
// without namespace URIs, comments dropped); null when the text is not one
// well-formed element.
[[nodiscard]] XElementPtr parseXmlFragment(const QString& text);

// A detached element read from a snippet meant to go under context: the
// namespace declarations on context itself (not its ancestors) are in scope.
// The element keeps its spans into the snippet, so inserted unchanged it is
// written exactly as given. Null on any failure or without an element.
[[nodiscard]] XElementPtr parseFragmentIn(const QString& text, const XElement& context);

} // namespace pellavo::formats
