// A TrueType face embedded as a subset: a Type 0 font with Identity-H encoding over a
// CIDFontType2 whose CIDs are the face's own glyph ids, with widths and a ToUnicode
// map for the glyphs that were written. The subset is cut when the document is
// finished, so that every page and form shares one font object per face.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo::render {

class PdfDocument;

class PdfTrueTypeFont {
public:
    // Throws std::invalid_argument when the bytes hold no TrueType face.
    PdfTrueTypeFont(PdfDocument& document, QByteArray bytes);
    ~PdfTrueTypeFont();
    PdfTrueTypeFont(const PdfTrueTypeFont&) = delete;
    PdfTrueTypeFont& operator=(const PdfTrueTypeFont&) = delete;

    [[nodiscard]] int objectNumber() const { return m_objectNumber; }
    // "/F" and the object number.
    [[nodiscard]] QByteArray resourceName() const;
    // The glyph's advance width in em.
    [[nodiscard]] double advance(uint32_t glyph) const;
    // The glyph as a two-byte hex string code; remembers it for the subset, the
    // widths and the Unicode map (as the first text not empty it was given).
    [[nodiscard]] QByteArray encode(uint32_t glyph, const QString& text);
    // Cuts the subset and deflates it: the costly half of finish, which touches
    // nothing but this font, so fonts can be cut on several threads at once. Once,
    // after all drawing; finish cuts it itself when this was not called.
    void cut();
    // Cuts the subset (unless cut) and writes the font's objects. Once, after all drawing.
    void finish();

    // A subset cut from the face's bytes alone, before the drawing is over, for the
    // glyphs to be written. Needs no font object, so any thread.
    struct Cut {
        std::set<uint32_t> glyphs;
        qsizetype size = 0;
        QByteArray deflated;
        QByteArray tag; // the subset's name prefix
    };
    [[nodiscard]] static Cut cutAhead(const QByteArray& face, const std::set<uint32_t>& glyphs);
    // Takes a cut made ahead when its glyphs are exactly those written, and answers
    // whether it did; otherwise the subset is cut as it would have been.
    bool take(Cut cut);
    [[nodiscard]] bool isCut() const { return m_cut.has_value() || m_finished; }

    // The subset as it would be embedded: only the glyphs in `glyphs` (and glyph 0)
    // keep outlines, every glyph keeps its id. Throws std::runtime_error on failure.
    [[nodiscard]] static QByteArray subset(const QByteArray& face, const std::set<uint32_t>& glyphs);

private:
    [[nodiscard]] std::vector<uint32_t> usedGlyphs() const;
    // The subset tag of the face's subset of these glyphs, in order.
    [[nodiscard]] static QByteArray subsetTag(const QByteArray& face, const std::vector<uint32_t>& glyphs);

    struct Face;
    PdfDocument& m_document;
    QByteArray m_bytes;
    std::unique_ptr<Face> m_face;
    int m_objectNumber;
    std::map<uint32_t, QString> m_used; // glyph to the text it stands for
    std::optional<std::pair<qsizetype, QByteArray>> m_cut; // the subset's size and its deflated bytes
    QByteArray m_tag; // of a cut made ahead
    bool m_finished = false;
};

} // namespace pellavo::render
