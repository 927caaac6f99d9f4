/*
 * Turns a font file's bytes into the PDF objects of one embedded font, with HarfBuzz reading the
 * face and cutting the subset. While pages are drawn, encode gathers the used glyphs in an ordered
 * map, which then decides the subset, its tag, the widths and the Unicode map. The subset comes
 * either from cut, at the latest inside finish, or from cutAhead through take, which must agree
 * with that map. The object number is reserved at construction, so content can refer to the font
 * long before finish fills the object in.
 */
#include "render/pdf/pdf_font.h"

#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_syntax.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QCryptographicHash>

#include <cmath>
#include <stdexcept>

namespace pellavo::render {

// The blob reads the owner's m_bytes in place rather than a copy. m_bytes is declared before
// m_face there, so it is destroyed after it and the pointers stay valid to the end.
struct PdfTrueTypeFont::Face {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    int unitsPerEm = 1000;

    // Also runs when the constructor throws before the font is made; HarfBuzz's destroy functions
    // accept null.
    ~Face()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

namespace {

// Four digits, highest first, from the low sixteen bits: 0x1A2 shifts by 12, 8, 4 and 0 and gives
// 01A2. The fixed width matches the two-byte codes of Identity-H.
QByteArray hexGlyph(uint32_t glyph)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out(4, '0');
    for (int i = 0; i < 4; ++i)
        out[i] = hex[(glyph >> (12 - 4 * i)) & 15];
    return out;
}

// Goes by UTF-16 unit, so a character beyond the basic plane comes out as its surrogate pair,
// eight digits, as a ToUnicode map expects.
QByteArray utf16Hex(const QString& text)
{
    QByteArray out;
    for (const QChar unit : text)
        out += hexGlyph(unit.unicode());
    return out;
}

// A PostScript name of plain letters, digits and hyphens; other characters are
// dropped so that the name stays a valid, unescaped PDF name.
QByteArray postScriptName(hb_face_t* face)
{
    char buf[128];
    // In: the room in buf; out: the length written, which bounds the loop below.
    unsigned size = sizeof buf;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf);
    QByteArray out;
    for (unsigned i = 0; i < size && buf[i]; ++i) {
        const char c = buf[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            out += c;
    }
    // A face without a usable name still needs one for BaseFont.
    return out.isEmpty() ? QByteArrayLiteral("Font") : out.left(100);
}

// Reads a big-endian signed 16-bit field of the head table: bytes FF 38 give -200. A missing
// table, or one too short for the field, gives 0.
int16_t headValue(hb_face_t* face, unsigned offset)
{
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(head, &length);
    int16_t v = 0;
    if (data && length >= offset + 2)
        v = int16_t((uint8_t(data[offset]) << 8) | uint8_t(data[offset + 1]));
    hb_blob_destroy(head);
    return v;
}

} // namespace

PdfTrueTypeFont::PdfTrueTypeFont(PdfDocument& document, QByteArray bytes)
    : m_document(document), m_bytes(std::move(bytes)), m_face(std::make_unique<Face>())
{
    m_face->blob = hb_blob_create(m_bytes.constData(), unsigned(m_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                  nullptr);
    m_face->face = hb_face_create(m_face->blob, 0);
    // HarfBuzz answers bytes it cannot read with an empty face instead of null, hence the glyph
    // count test below. The glyf test turns away faces with other outlines, such as CFF, which
    // FontFile2 cannot carry.
    hb_blob_t* glyf = hb_face_reference_table(m_face->face, HB_TAG('g', 'l', 'y', 'f'));
    const bool outlines = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    if (hb_face_get_glyph_count(m_face->face) == 0 || !outlines)
        throw std::invalid_argument("não é uma fonte TrueType");
    m_face->unitsPerEm = int(std::max(1u, hb_face_get_upem(m_face->face)));
    m_face->font = hb_font_create(m_face->face);
    // With the scale equal to the units per em, HarfBuzz answers in font units, which advance and
    // finish rely on when they divide.
    hb_font_set_scale(m_face->font, m_face->unitsPerEm, m_face->unitsPerEm);
    // Comes last, so that a refused face leaves no reserved number behind.
    m_objectNumber = m_document.reserve();
}

PdfTrueTypeFont::~PdfTrueTypeFont() = default;

QByteArray PdfTrueTypeFont::resourceName() const
{
    return "/F" + pdfInteger(m_objectNumber);
}

double PdfTrueTypeFont::advance(uint32_t glyph) const
{
    return double(hb_font_get_glyph_h_advance(m_face->font, glyph)) / m_face->unitsPerEm;
}

QByteArray PdfTrueTypeFont::encode(uint32_t glyph, const QString& text)
{
    // A glyph already present keeps its entry; its text is replaced only while still empty. A
    // glyph drawn first without text can thus gain one later, but never change it.
    const auto [it, fresh] = m_used.emplace(glyph, text);
    if (!fresh && it->second.isEmpty())
        it->second = text;
    return '<' + hexGlyph(glyph) + '>';
}

QByteArray PdfTrueTypeFont::subset(const QByteArray& bytes, const std::set<uint32_t>& glyphs)
{
    // A blob and face of its own, sharing no HarfBuzz object with a font instance.
    hb_blob_t* blob = hb_blob_create(bytes.constData(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        throw std::runtime_error("hb-subset sem memória");
    }
    // The set belongs to the input and goes with it. Glyph 0 is added here only, so it appears
    // neither in a Cut's glyphs nor in the tag unless it was drawn.
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    hb_set_add(keep, 0);
    for (const uint32_t glyph : glyphs)
        hb_set_add(keep, glyph);
    // The PDF addresses glyphs by their ids and shapes nothing: ids stay, layout
    // tables and hinting go.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('k', 'e', 'r', 'n'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('B', 'A', 'S', 'E'),
                               HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'), HB_TAG('m', 'o', 'r', 'x'),
                               HB_TAG('V', 'O', 'R', 'G')})
        hb_set_add(drop, tag);
    hb_face_t* result = hb_subset_or_fail(face, input);
    hb_subset_input_destroy(input);
    QByteArray out;
    if (result) {
        hb_blob_t* data = hb_face_reference_blob(result);
        unsigned length = 0;
        const char* p = hb_blob_get_data(data, &length);
        // Copies the bytes, since p points into the blob released next.
        out = QByteArray(p, qsizetype(length));
        hb_blob_destroy(data);
        hb_face_destroy(result);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    // Covers both a refused subset and one without data, after everything has been released.
    if (out.isEmpty())
        throw std::runtime_error("hb-subset falhou");
    return out;
}

void PdfTrueTypeFont::cut()
{
    if (m_cut || m_finished)
        return;
    const std::vector<uint32_t> used = usedGlyphs();
    const QByteArray file = subset(m_bytes, std::set<uint32_t>(used.begin(), used.end()));
    // The size before deflating is kept because finish writes it as Length1.
    m_cut.emplace(file.size(), pdfDeflate(file));
}

PdfTrueTypeFont::Cut PdfTrueTypeFont::cutAhead(const QByteArray& bytes, const std::set<uint32_t>& glyphs)
{
    std::set<uint32_t> kept = glyphs;
    const QByteArray file = subset(bytes, kept);
    // The set runs in ascending order, as m_used does, so this is the same tag finish would work
    // out for these glyphs.
    QByteArray tag = subsetTag(bytes, std::vector<uint32_t>(kept.begin(), kept.end()));
    return Cut{std::move(kept), file.size(), pdfDeflate(file), std::move(tag)};
}

bool PdfTrueTypeFont::take(Cut cut)
{
    // Equal sizes also keep the walk below from running past the end of m_used; both sides are
    // ascending, so comparing in step suffices.
    if (isCut() || cut.glyphs.size() != m_used.size())
        return false;
    auto used = m_used.begin();
    for (const uint32_t glyph : cut.glyphs)
        if (glyph != (used++)->first)
            return false;
    m_cut.emplace(cut.size, std::move(cut.deflated));
    m_tag = std::move(cut.tag);
    return true;
}

std::vector<uint32_t> PdfTrueTypeFont::usedGlyphs() const
{
    std::vector<uint32_t> out;
    out.reserve(m_used.size());
    for (const auto& entry : m_used)
        out.push_back(entry.first);
    return out;
}

QByteArray PdfTrueTypeFont::subsetTag(const QByteArray& face, const std::vector<uint32_t>& glyphs)
{
    // Six capitals that follow from the glyphs kept.
    QByteArray usedKey;
    for (const uint32_t glyph : glyphs)
        usedKey += hexGlyph(glyph);
    // The same face and glyphs give the same tag in every run. A digest byte of 27 leaves 1 modulo
    // 26 and becomes B.
    const QByteArray digest = QCryptographicHash::hash(face.left(4096) + usedKey, QCryptographicHash::Sha256);
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + uint8_t(digest[i]) % 26);
    return tag;
}

void PdfTrueTypeFont::finish()
{
    if (m_finished)
        return;
    cut();
    m_finished = true;

    const QByteArray tag = m_tag.isEmpty() ? subsetTag(m_bytes, usedGlyphs()) : m_tag;
    const QByteArray baseFont = '/' + tag + '+' + postScriptName(m_face->face);

    const double toThousand = 1000.0 / m_face->unitsPerEm;
    // From font units to thousandths of an em: at 2048 units per em, 1900 becomes 927.7 and is
    // written as 928.
    const auto scaled = [&](double v) { return pdfNumber(std::round(v * toThousand)); };
    hb_font_extents_t extents{};
    hb_font_get_h_extents(m_face->font, &extents);
    hb_position_t capHeight = 0;
    // Fonts without a cap height of their own get the ascender.
    if (!hb_ot_metrics_get_position(m_face->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight))
        capHeight = extents.ascender;
    const float slant = hb_style_get_value(m_face->font, HB_STYLE_TAG_SLANT_ANGLE);

    const int fontFile = m_document.addDeflatedStream("/Length1 " + pdfInteger(m_cut->first), m_cut->second);
    // Lets the deflated bytes go once they are handed over; isCut stays true through m_finished.
    m_cut.reset();
    // The head offsets 36 to 42 hold xMin, yMin, xMax and yMax, the order FontBBox wants.
    const int descriptor = m_document.addObject(
        "<< /Type /FontDescriptor /FontName " + baseFont + " /Flags 4 /FontBBox [" + scaled(headValue(m_face->face, 36))
        + ' ' + scaled(headValue(m_face->face, 38)) + ' ' + scaled(headValue(m_face->face, 40)) + ' '
        + scaled(headValue(m_face->face, 42)) + "] /ItalicAngle " + pdfNumber(slant) + " /Ascent "
        + scaled(extents.ascender) + " /Descent " + scaled(extents.descender) + " /CapHeight " + scaled(capHeight)
        + " /StemV 80 /FontFile2 " + pdfRef(fontFile) + " >>");

    // Widths as the text writer advances: whole thousandths of an em, truncated.
    QByteArray widths("[");
    // An advance of 1366 at 2048 units per em is 666.99 thousandths and is written as 666, not
    // 667. Rounding here would part the widths from the text writer's positions.
    for (const auto& entry : m_used)
        widths += ' ' + pdfInteger(entry.first) + " [" + pdfInteger(qint64(std::trunc(advance(entry.first) * 1000)))
                  + ']';
    widths += " ]";
    // The identity map from CID to glyph holds only because subset retains the glyph ids.
    const int cidFont = m_document.addObject(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + baseFont
        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
        + pdfRef(descriptor) + " /W " + widths + " /CIDToGIDMap /Identity >>");

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = m_used.begin();
    while (it != m_used.end()) {
        QByteArray block;
        int count = 0;
        // A bfchar block may hold at most 100 entries: 250 glyphs with text make blocks of 100,
        // 100 and 50. Glyphs without text are skipped uncounted, so the number before beginbfchar
        // matches its lines.
        for (; it != m_used.end() && count < 100; ++it) {
            if (it->second.isEmpty())
                continue;
            block += '<' + hexGlyph(it->first) + "> <" + utf16Hex(it->second) + ">\n";
            ++count;
        }
        if (count > 0)
            cmap += pdfInteger(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int toUnicode = m_document.addStream({}, cmap);

    // Written last, as it needs the numbers of the objects above.
    m_document.setObject(m_objectNumber, "<< /Type /Font /Subtype /Type0 /BaseFont " + baseFont
                                             + " /Encoding /Identity-H /DescendantFonts [" + pdfRef(cidFont)
                                             + "] /ToUnicode " + pdfRef(toUnicode) + " >>");
}

} // namespace pellavo::render
