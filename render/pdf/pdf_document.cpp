/*
 * Builds a PDF file front to back: as each object's header goes out its offset is noted in
 * m_offsets, and finish turns the offsets into the cross-reference table. Numbers are reserved
 * apart from bodies, so a dictionary can point at an object that is written later. Pages and forms
 * gather operators and resources in memory until finishPage or finishForm writes them, while
 * images, graphics states and shadings go out at once and leave the caller a number or a resource
 * name. Objects do not nest: whatever a body refers to by a new number is written, or at least
 * reserved, before that body is opened.
 */
#include "render/pdf/pdf_document.h"

#include "render/pdf/pdf_syntax.h"

#include <QIODevice>
#include <QUrl>

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pellavo::render {

namespace {

// The producer names the writer and where it comes from.
constexpr auto kPdfLibraryAddress = "pellavo/render/pdf";

QByteArray pdfArray(std::initializer_list<double> values)
{
    QByteArray out("[");
    bool first = true;
    for (const double v : values) {
        if (!first)
            out += ' ';
        out += pdfNumber(v);
        first = false;
    }
    return out + ']';
}

QByteArray topLeftDestination(int pageObject)
{
    return '[' + pdfRef(pageObject) + " /XYZ null null null]";
}

// /Rect takes two opposite corners, not a size: x 10 and width 50 give a right edge of 60. The
// action is a complete dictionary, pasted in as it comes.
QByteArray linkAnnotation(const PdfRect& r, const QByteArray& action)
{
    return "<< /Type /Annot /Subtype /Link /Rect "
           + pdfArray({r.x, r.y, r.x + r.width, r.y + r.height})
           + " /Border [0 0 0] /F 4 /A " + action + " >>";
}

// Converted to UTC first, so that the closing Z is true: 14:30 at two hours ahead of UTC is
// written as 123000Z.
QByteArray pdfDate(const QDateTime& when)
{
    return pdfByteString("D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + 'Z');
}

// The text starts with a space so that finishForm can append it straight after the bounding box. A
// soft mask reads the group's luminosity, hence the grey colour space for that case.
QByteArray formGroup(PdfFormGroup group)
{
    switch (group) {
    case PdfFormGroup::none: return {};
    case PdfFormGroup::transparency: return " /Group << /Type /Group /S /Transparency >>";
    case PdfFormGroup::luminosity: return " /Group << /Type /Group /S /Transparency /CS /DeviceGray >>";
    }
    return {};
}

// Left-pads to the ten digits a cross-reference entry has for its offset: 1234 becomes 0000001234.
QByteArray paddedOffset(qint64 offset)
{
    QByteArray digits = pdfInteger(offset);
    return QByteArray(10 - digits.size(), '0') + digits;
}

} // namespace

// Makes a zlib stream, header and checksum included, because that is what /FlateDecode reads; raw
// deflate data would not decode.
QByteArray pdfDeflate(const QByteArray& data)
{
    // One compressor per thread: it is costly to make and not to be shared.
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(6), &libdeflate_free_compressor);
    if (!compressor)
        throw std::runtime_error("compressor deflate indisponível");
    // The bound is the worst case for this input, so the output fits whatever the data; the buffer
    // is then cut to the size really used.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size_t(data.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    const size_t size
        = libdeflate_zlib_compress(compressor.get(), data.constData(), size_t(data.size()), out.data(), bound);
    if (size == 0)
        throw std::runtime_error("compressão deflate falhou");
    out.truncate(qsizetype(size));
    return out;
}

// Every operand is followed by a space, so a caller appends its operator directly: moveTo(10, 20)
// gives "10 20 m".
void PdfContent::operands(std::initializer_list<double> values)
{
    for (const double v : values) {
        m_bytes += pdfNumber(v);
        m_bytes += ' ';
    }
}

// The operator multiplies into the current matrix instead of replacing it, so successive calls
// accumulate until restore brings back the matrix of the matching save.
void PdfContent::transform(double a, double b, double c, double d, double e, double f)
{
    operands({a, b, c, d, e, f});
    m_bytes += "cm\n";
}

void PdfContent::rect(double x, double y, double w, double h)
{
    operands({x, y, w, h});
    m_bytes += "re\n";
}

void PdfContent::moveTo(double x, double y)
{
    operands({x, y});
    m_bytes += "m\n";
}

void PdfContent::lineTo(double x, double y)
{
    operands({x, y});
    m_bytes += "l\n";
}

void PdfContent::curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    operands({x1, y1, x2, y2, x3, y3});
    m_bytes += "c\n";
}

void PdfContent::lineWidth(double w)
{
    operands({w});
    m_bytes += "w\n";
}

void PdfContent::miterLimit(double limit)
{
    operands({limit});
    m_bytes += "M\n";
}

void PdfContent::lineJoin(int join)
{
    m_bytes += pdfInteger(join) + " j\n";
}

void PdfContent::lineCap(int cap)
{
    m_bytes += pdfInteger(cap) + " J\n";
}

// Lengths {3, 2} with phase 0 give "[3 2] 0 d". An empty list gives "[] 0 d", which is how PDF
// returns to a solid line.
void PdfContent::dash(const std::vector<double>& lengths, double phase)
{
    m_bytes += '[';
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0)
            m_bytes += ' ';
        m_bytes += pdfNumber(lengths[i]);
    }
    m_bytes += "] " + pdfNumber(phase) + " d\n";
}

void PdfContent::fillRgb(double r, double g, double b)
{
    operands({r, g, b});
    m_bytes += "rg\n";
}

void PdfContent::strokeRgb(double r, double g, double b)
{
    operands({r, g, b});
    m_bytes += "RG\n";
}

void PdfContent::drawXObject(const QByteArray& resourceName)
{
    m_bytes += resourceName + " Do\n";
}

// Adding a name again replaces its number, so registering the same object twice leaves one entry.
void PdfResources::add(const QByteArray& category, const QByteArray& name, int objectNumber)
{
    m_entries[category][name] = objectNumber;
}

// Categories are held without their slash and get it here; names such as "/X5" already carry
// theirs. The maps keep the output in sorted order, whatever the order of the add calls.
QByteArray PdfResources::dictionary() const
{
    QByteArray out("<< /ProcSet [/PDF /Text /ImageB /ImageC /ImageI]");
    for (const auto& [category, names] : m_entries) {
        out += " /" + category + " <<";
        for (const auto& [name, object] : names)
            out += ' ' + name + ' ' + pdfRef(object);
        out += " >>";
    }
    return out + " >>";
}

// Object numbers are unique within a document, so the name cannot clash with another form's in the
// same resources.
QByteArray PdfFormObject::resourceName() const
{
    return "/X" + pdfInteger(m_objectNumber);
}

QByteArray PdfImage::resourceName() const
{
    return "/Im" + pdfInteger(objectNumber);
}

// Makes the form's name known to the page but paints nothing; the content still has to call
// drawXObject with that name.
void PdfPage::addForm(const PdfFormObject& form)
{
    m_resources.add("XObject", form.resourceName(), form.objectNumber());
}

void PdfPage::addUriLink(const PdfRect& rect, const QString& uri)
{
    // An address already in ASCII goes in as written; others are percent-encoded.
    const QByteArray utf8 = uri.toUtf8();
    // Spaces, control characters and bytes of multi-byte characters fail the test. An address that
    // already holds "%20" passes and is left alone, so it is not encoded a second time.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    const QByteArray encoded = ascii ? utf8 : QUrl(uri).toEncoded();
    m_annotations.push_back(linkAnnotation(rect, "<< /S /URI /URI " + pdfByteString(encoded) + " >>"));
}

// The name is written as UTF-8, the same bytes addNamedDestination uses as its key, so that link
// and destination match. The destination may be added after the link.
void PdfPage::addNamedLink(const PdfRect& rect, const QString& destination)
{
    m_annotations.push_back(linkAnnotation(rect, "<< /S /GoTo /D " + pdfByteString(destination.toUtf8()) + " >>"));
}

// The comment line with bytes above 127 marks the file as binary for tools that would otherwise
// treat it as text. These 15 bytes pass through write like the rest, so the first object starts at
// offset 15.
PdfDocument::PdfDocument(QIODevice* out) : m_out(out)
{
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

PdfDocument::~PdfDocument() = default;

// Every byte of the file passes through here, which keeps m_size equal to the position in the PDF.
// Offsets therefore count from the header, not from where the device stood. The size grows only
// once the bytes are accepted.
void PdfDocument::write(const QByteArray& bytes)
{
    if (m_out) {
        if (m_out->write(bytes) != bytes.size())
            throw std::runtime_error("escrita do PDF falhou: " + m_out->errorString().toStdString());
    } else {
        m_memory += bytes;
    }
    m_size += bytes.size();
}

void PdfDocument::openObject(int objectNumber)
{
    if (objectNumber < 1 || objectNumber > int(m_offsets.size()))
        throw std::out_of_range("objeto PDF desconhecido");
    // A number has one offset in the table, so a second body is refused before anything of it is
    // written.
    if (m_offsets[size_t(objectNumber - 1)] >= 0)
        throw std::logic_error("objeto PDF escrito duas vezes");
    // Taken before the header is written, because the table must point at the object number that
    // opens the header.
    m_offsets[size_t(objectNumber - 1)] = m_size;
    write(pdfInteger(objectNumber) + " 0 obj\n");
}

void PdfDocument::closeObject()
{
    write("\nendobj\n");
}

// Only builds the text; finish writes it as an object. A later call replaces the whole dictionary,
// and without a call the trailer has no /Info.
void PdfDocument::setInfo(const QString& title, const QString& author, std::optional<QDateTime> creationDate)
{
    QByteArray info("<<");
    if (!author.isEmpty())
        info += " /Author " + pdfTextString(author);
    info += " /Creator " + pdfTextString(QStringLiteral("Pellavo"));
    if (!title.isEmpty())
        info += " /Title " + pdfTextString(title);
    info += " /Producer " + pdfTextString(QStringLiteral("Pellavo (") + QLatin1String(kPdfLibraryAddress) + ')');
    info += " /CreationDate " + pdfDate(creationDate.value_or(QDateTime::currentDateTimeUtc()));
    m_info = info + " >>";
}

// The size after the push is the number, so the first one is 1 and object n lives at index n - 1.
// Number 0 stays free for the head of the table's free list. The -1 marks a body still to come.
int PdfDocument::reserve()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void PdfDocument::setObject(int objectNumber, const QByteArray& body)
{
    openObject(objectNumber);
    write(body);
    closeObject();
}

int PdfDocument::addObject(const QByteArray& body)
{
    const int number = reserve();
    setObject(number, body);
    return number;
}

void PdfDocument::writeStream(int objectNumber, const QByteArray& dictionary, const QByteArray& data, bool compress)
{
    // The one flag both deflates the data and announces the filter, so the dictionary cannot
    // disagree with the bytes.
    writePayload(objectNumber, dictionary, compress ? pdfDeflate(data) : data, compress);
}

// The payload is complete before the object is opened, so /Length can be written directly in the
// dictionary. It counts the stored bytes, after compression, and not the line break before
// endstream.
void PdfDocument::writePayload(int objectNumber, const QByteArray& dictionary, const QByteArray& payload,
                               bool deflated)
{
    QByteArray head("<<");
    if (!dictionary.isEmpty())
        head += ' ' + dictionary;
    head += " /Length " + pdfInteger(payload.size());
    if (deflated)
        head += " /Filter /FlateDecode";
    head += " >>\nstream\n";
    openObject(objectNumber);
    write(head);
    write(payload);
    write("\nendstream");
    closeObject();
}

int PdfDocument::addStream(const QByteArray& dictionary, const QByteArray& data, bool compress)
{
    const int number = reserve();
    writeStream(number, dictionary, data, compress);
    return number;
}

// The bytes are taken as given and labelled /FlateDecode, so they must come from pdfDeflate or an
// equal zlib stream.
int PdfDocument::addDeflatedStream(const QByteArray& dictionary, const QByteArray& deflated)
{
    const int number = reserve();
    writePayload(number, dictionary, deflated, true);
    return number;
}

// Reserved on first use, since every page names it as /Parent long before finish writes its body.
// Zero can mean "not yet" because object numbers start at 1.
int PdfDocument::pagesNode()
{
    if (m_pagesNode == 0)
        m_pagesNode = reserve();
    return m_pagesNode;
}

PdfPage& PdfDocument::addPage(double width, double height)
{
    (void)pagesNode();
    // Each page sits behind its own pointer, so the reference handed out stays valid when the
    // vector grows.
    m_pages.push_back(std::make_unique<PdfPage>(reserve(), width, height));
    return *m_pages.back();
}

// Writes the content stream, then each annotation, and last the page dictionary that refers to
// them.
void PdfDocument::finishPage(PdfPage& page)
{
    if (page.m_written)
        throw std::logic_error("página PDF escrita duas vezes");
    page.m_written = true;
    const int contents = reserve();
    writeStream(contents, {}, page.m_content.bytes(), true);
    QByteArray body = "<< /Type /Page /Parent " + pdfRef(pagesNode()) + " /MediaBox "
                      + pdfArray({0, 0, page.width(), page.height()}) + " /Resources "
                      + page.m_resources.dictionary() + " /Contents " + pdfRef(contents);
    if (!page.m_annotations.empty()) {
        body += " /Annots [";
        // Each annotation goes out as an object of its own while the page's body is still only
        // text in memory; the page object is opened after the loop.
        for (const auto& annotation : page.m_annotations)
            body += ' ' + pdfRef(addObject(annotation));
        body += " ]";
    }
    setObject(page.objectNumber(), body + " >>");
    // Frees what was drawn but keeps the page itself, whose number finish still needs for the page
    // tree, as do outline items and destinations made later.
    page.m_content = PdfContent();
    page.m_resources = PdfResources();
    page.m_annotations = {};
}

void PdfDocument::finishForm(PdfFormObject& form)
{
    if (form.m_written)
        throw std::logic_error("formulário PDF escrito duas vezes");
    form.m_written = true;
    const double* b = form.bbox();
    writeStream(form.objectNumber(),
                "/Type /XObject /Subtype /Form /BBox " + pdfArray({b[0], b[1], b[2], b[3]}) + formGroup(form.group())
                    + " /Resources " + form.m_resources.dictionary(),
                form.m_content.bytes(), true);
    // Has to come before the erase: if the document holds the last pointer, the form is destroyed
    // there and must not be touched again.
    form.m_content = PdfContent();
    form.m_resources = PdfResources();
    // The document lets go of it; whoever places it keeps what they need.
    std::erase_if(m_forms, [&form](const auto& held) { return held.get() == &form; });
}

// The number is reserved at once, so a page can name and draw the form before finishForm has
// written it. Ownership is shared, which lets a caller keep using the form's number and name after
// the document drops it.
std::shared_ptr<PdfFormObject> PdfDocument::createForm(double x0, double y0, double x1, double y1,
                                                       PdfFormGroup group)
{
    m_forms.push_back(std::make_shared<PdfFormObject>(reserve(), x0, y0, x1, y1, group));
    return m_forms.back();
}

QByteArray PdfDocument::opacityState(PdfResources& resources, std::optional<double> fill,
                                     std::optional<double> stroke)
{
    // Infinite and NaN values become 1. This also keeps NaN out of the map key, where it would
    // break the ordering.
    const auto clamp01 = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; };
    // A missing opacity is -1, which no clamped value can equal. Fill 1.5 without stroke gives the
    // key (1, -1) and a state with /ca alone.
    const std::pair<double, double> key{fill ? clamp01(*fill) : -1.0, stroke ? clamp01(*stroke) : -1.0};
    auto it = m_opacityStates.find(key);
    if (it == m_opacityStates.end()) {
        QByteArray body("<< /Type /ExtGState");
        if (key.first >= 0)
            body += " /ca " + pdfNumber(key.first);
        if (key.second >= 0)
            body += " /CA " + pdfNumber(key.second);
        it = m_opacityStates.emplace(key, addObject(body + " >>")).first;
    }
    // The object is shared between equal pairs, but the name is registered on each call, because
    // every page or form needs it in its own resources.
    const QByteArray name = "/GS" + pdfInteger(it->second);
    resources.add("ExtGState", name, it->second);
    return name;
}

// Refers to the mask by number alone, so the form may still be unfinished. Each call writes a new
// state object.
QByteArray PdfDocument::softMaskState(PdfResources& resources, const PdfFormObject& mask)
{
    const int object = addObject("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G "
                                 + pdfRef(mask.objectNumber()) + " >> >>");
    const QByteArray name = "/GS" + pdfInteger(object);
    resources.add("ExtGState", name, object);
    return name;
}

// Each neighbouring pair of stops becomes a linear blend (exponent 1); more than two stops are
// joined by a stitching function that picks the blend for a position.
QByteArray PdfDocument::shading(PdfResources& resources, bool radial, const std::vector<double>& coords,
                                const std::vector<PdfRampStop>& ramp)
{
    if (ramp.size() < 2)
        throw std::invalid_argument("rampa PDF com menos de duas cores");
    const auto rgb = [](const PdfRampStop& s) {
        return '[' + pdfNumber(s.r) + ' ' + pdfNumber(s.g) + ' ' + pdfNumber(s.b) + ']';
    };
    const auto segment = [&](const PdfRampStop& a, const PdfRampStop& b) {
        return "<< /FunctionType 2 /Domain [0 1] /C0 " + rgb(a) + " /C1 " + rgb(b) + " /N 1 >>";
    };
    QByteArray function;
    if (ramp.size() == 2) {
        function = segment(ramp[0], ramp[1]);
    } else {
        QByteArray functions, bounds, encode;
        // Only inner stops become bounds, one fewer than the blends. Stops at 0, 0.25 and 1 give
        // two functions, /Bounds [0.25] and /Encode [0 1 0 1], which stretches each part over its
        // blend's full range. The end positions are not written: the domain fixes them at 0 and 1.
        for (size_t i = 0; i + 1 < ramp.size(); ++i) {
            functions += ' ' + segment(ramp[i], ramp[i + 1]);
            encode += " 0 1";
            if (i > 0)
                bounds += ' ' + pdfFineNumber(ramp[i].position);
        }
        function = "<< /FunctionType 3 /Domain [0 1] /Functions [" + functions + " ] /Bounds [" + bounds
                   + " ] /Encode [" + encode + " ] >>";
    }
    QByteArray coordText;
    for (const double c : coords)
        coordText += ' ' + pdfNumber(c);
    const int object = addObject("<< /ShadingType " + QByteArray(radial ? "3" : "2")
                                 + " /ColorSpace /DeviceRGB /Coords [" + coordText + " ] /Function " + function
                                 + " /Extend [true true] >>");
    const QByteArray name = "/Sh" + pdfInteger(object);
    resources.add("Shading", name, object);
    return name;
}

PdfImage PdfDocument::addRgbaImage(int width, int height, const QByteArray& rgba)
{
    return addRgbaImage(rgbaStreams(width, height, rgba));
}

namespace {

void checkRgba(int width, int height, const QByteArray& rgba)
{
    // Widened before multiplying, since the byte count of a large picture exceeds an int: 30000 by
    // 30000 pixels take 3.6 billion bytes. The size must match exactly; a 2 by 3 picture needs 24
    // bytes.
    if (width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 4)
        throw std::invalid_argument("pixels RGBA com tamanho errado");
}

} // namespace

// Touches no document state, so it can run away from the thread that writes the file; addRgbaImage
// then takes the result.
PdfDocument::RgbaStreams PdfDocument::rgbaStreams(int width, int height, const QByteArray& rgba)
{
    RgbaStreams streams{width, height, {}, maskStream(width, height, rgba)};
    streams.rgb = rgbStream(width, height, rgba, {}, &streams.rgbPredicted);
    return streams;
}

// Chooses between predicted rows and plain RGB by looking at the samples. The choice has to travel
// with the stream, as a reader without the predictor entry would take the row data for colours.
QByteArray PdfDocument::rgbStream(int width, int height, const QByteArray& rgba, const BandThreads& threads,
                                  bool* predicted)
{
    checkRgba(width, height, rgba);
    const auto* samples = reinterpret_cast<const uint8_t*>(rgba.constData());
    const bool rows = predictsColour(samples, width, height, qsizetype(width) * 4, 4);
    if (predicted)
        *predicted = rows;
    if (rows)
        return deflatePredictedRows(samples, width, height, qsizetype(width) * 4, 4, 0, 3, threads);
    const qsizetype pixels = qsizetype(width) * height;
    QByteArray rgb(pixels * 3, Qt::Uninitialized);
    // Through plain pointers: the array's own indexing asks at every byte whether
    // it is shared, which cost more than the copy.
    const char* in = rgba.constData();
    char* out = rgb.data();
    // Drops every fourth byte: the third pixel is read from bytes 8 to 10 and written to bytes 6
    // to 8.
    for (qsizetype i = 0; i < pixels; ++i, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
    return pdfDeflate(rgb);
}

std::optional<QByteArray> PdfDocument::maskStream(int width, int height, const QByteArray& rgba)
{
    checkRgba(width, height, rgba);
    const qsizetype pixels = qsizetype(width) * height;
    QByteArray alpha(pixels, Qt::Uninitialized);
    const char* in = rgba.constData();
    char* out = alpha.data();
    // The AND of all alphas stays 0xFF only if each one is 0xFF; a single 0xFE clears a bit for
    // good. Copy and test thus share one pass, and the copy is thrown away for an opaque picture.
    uint8_t all = 0xFF;
    for (qsizetype i = 0; i < pixels; ++i) {
        out[i] = in[i * 4 + 3];
        all &= uint8_t(in[i * 4 + 3]);
    }
    const bool opaque = all == 0xFF;
    if (opaque)
        return std::nullopt;
    return pdfDeflate(alpha);
}

namespace {

QByteArray imageDictionary(int width, int height, const char* colorSpace)
{
    return "/Type /XObject /Subtype /Image /Width " + pdfInteger(width) + " /Height " + pdfInteger(height)
           + " /ColorSpace /" + colorSpace + " /BitsPerComponent 8";
}

} // namespace

// The mask is written first because the image's dictionary needs its object number. Only the
// colour stream can carry predictor parameters: maskStream deflates its samples plain.
PdfImage PdfDocument::addRgbaImage(const RgbaStreams& streams)
{
    QByteArray dictionary = imageDictionary(streams.width, streams.height, "DeviceRGB");
    if (streams.rgbPredicted)
        dictionary += ' ' + predictorParameters(streams.width, 3);
    if (streams.mask)
        dictionary += " /SMask " + pdfRef(addDeflatedStream(imageDictionary(streams.width, streams.height, "DeviceGray"),
                                                            *streams.mask));
    return PdfImage{addDeflatedStream(dictionary, streams.rgb), streams.width, streams.height};
}

PdfImage PdfDocument::addColourUnderMask(const QByteArray& rgb, int width, int height, const QByteArray& deflatedMask)
{
    if (width <= 0 || height <= 0 || rgb.size() != 3)
        throw std::invalid_argument("cor sob máscara sem tamanho");
    const int mask = addDeflatedStream(imageDictionary(width, height, "DeviceGray"), deflatedMask);
    // A soft mask's size need not be its image's: the one pixel stretches over it.
    const int image = addDeflatedStream(imageDictionary(1, 1, "DeviceRGB") + " /SMask " + pdfRef(mask), pdfDeflate(rgb));
    // Answers the mask's size and not the single pixel's, so a caller sees the dimensions of the
    // visible shape.
    return PdfImage{image, width, height};
}

namespace {

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false; // an Adobe marker: CMYK data is stored inverted
};

// Walks the marker segments from the start of the file to the first frame header, without touching
// image data. Anything that breaks the segment structure, or a file that ends before a frame
// header, gives no result.
std::optional<JpegFrame> jpegFrame(const QByteArray& jpeg)
{
    const auto byte = [&jpeg](qsizetype i) { return uint8_t(jpeg[i]); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    JpegFrame frame;
    qsizetype pos = 2;
    // Marker and length take four bytes; requiring them here keeps the reads below within the
    // array.
    while (pos + 4 <= jpeg.size()) {
        if (byte(pos) != 0xFF)
            return std::nullopt;
        const uint8_t marker = byte(pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        const int length = (byte(pos + 2) << 8) | byte(pos + 3);
        // The length counts its own two bytes, so a smaller value cannot belong to a segment.
        if (length < 2)
            return std::nullopt;
        if (marker == 0xEE && pos + 9 <= jpeg.size() && jpeg.mid(pos + 4, 5) == "Adobe")
            frame.adobe = true;
        // These three codes lie inside the range of frame headers but mark Huffman tables, a
        // reserved extension and arithmetic coding conditions.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // The fields read below end at pos + 9. They are big-endian with the height before the
            // width: bytes 04 B0 mean 1200.
            if (pos + 10 > jpeg.size())
                return std::nullopt;
            frame.height = (byte(pos + 5) << 8) | byte(pos + 6);
            frame.width = (byte(pos + 7) << 8) | byte(pos + 8);
            frame.components = byte(pos + 9);
            // PDF viewers decode 8-bit samples in 1, 3 or 4 components only.
            if (byte(pos + 4) != 8 || frame.width <= 0 || frame.height <= 0
                || (frame.components != 1 && frame.components != 3 && frame.components != 4))
                return std::nullopt;
            return frame;
        }
        // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by
        // the next at 20.
        pos += 2 + length;
    }
    return std::nullopt;
}

} // namespace

// Uses the same parse as addJpegImage, so a file accepted here is not refused there for its
// header.
bool PdfDocument::canEmbedJpeg(const QByteArray& jpeg)
{
    return jpegFrame(jpeg).has_value();
}

PdfImage PdfDocument::addJpegImage(const QByteArray& jpeg)
{
    const auto frame = jpegFrame(jpeg);
    if (!frame)
        throw std::invalid_argument("JPEG sem cabeçalho de quadro");
    QByteArray dictionary = "/Type /XObject /Subtype /Image /Width " + pdfInteger(frame->width) + " /Height "
                            + pdfInteger(frame->height) + " /BitsPerComponent 8 /ColorSpace ";
    dictionary += frame->components == 1 ? "/DeviceGray" : frame->components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    // Maps each of the four inks from 1 down to 0, which undoes the inverted storage.
    if (frame->components == 4 && frame->adobe)
        dictionary += " /Decode [1 0 1 0 1 0 1 0]";
    dictionary += " /Filter /DCTDecode";
    // Stored without deflating: the dictionary already names its filter, and compressing would add
    // a second /Filter entry.
    return PdfImage{addStream(dictionary, jpeg, false), frame->width, frame->height};
}

void PdfDocument::addOutlineItem(const QString& title, const PdfPage& page)
{
    // Keeps the page's number, not the page, so the item may be added before or after the page is
    // finished.
    m_outline.push_back({title, page.objectNumber()});
}

bool PdfDocument::addNamedDestination(const QString& name, const PdfPage& page)
{
    // The first page to claim a name keeps it; a repeated name changes nothing and answers false.
    return m_destinations.emplace(name.toUtf8(), page.objectNumber()).second;
}

QByteArray PdfDocument::finish()
{
    if (m_finished)
        return m_memory;
    // Pages come in the order they were made, which is also the order of /Kids below, whatever
    // order they were finished in.
    for (const auto& page : m_pages)
        if (!page->m_written)
            finishPage(*page);
    // finishForm removes the form from the list, which is what moves this loop on and ends it.
    while (!m_forms.empty())
        finishForm(*m_forms.front());

    QByteArray kids;
    for (const auto& page : m_pages)
        kids += ' ' + pdfRef(page->objectNumber());
    setObject(pagesNode(), "<< /Type /Pages /Kids [" + kids + " ] /Count " + pdfInteger(qint64(m_pages.size()))
                               + " >>");

    QByteArray catalog = "<< /Type /Catalog /Pages " + pdfRef(pagesNode());
    if (!m_outline.empty()) {
        const int root = reserve();
        const int count = int(m_outline.size());
        // All item numbers are reserved before any item is written, because each one names its
        // successor. Of three items the middle one gets both /Prev and /Next, the outer ones just
        // one of them.
        std::vector<int> items(static_cast<size_t>(count));
        for (auto& item : items)
            item = reserve();
        for (int i = 0; i < count; ++i) {
            QByteArray item = "<< /Title " + pdfTextString(m_outline[size_t(i)].title) + " /Parent " + pdfRef(root);
            if (i > 0)
                item += " /Prev " + pdfRef(items[size_t(i - 1)]);
            if (i + 1 < count)
                item += " /Next " + pdfRef(items[size_t(i + 1)]);
            setObject(items[size_t(i)], item + " /Dest " + topLeftDestination(m_outline[size_t(i)].page) + " >>");
        }
        setObject(root, "<< /Type /Outlines /First " + pdfRef(items.front()) + " /Last " + pdfRef(items.back())
                            + " /Count " + pdfInteger(count) + " >>");
        catalog += " /Outlines " + pdfRef(root);
    }
    if (!m_destinations.empty()) {
        // A name tree's keys are sorted by their bytes, as std::map keeps them.
        QByteArray names = "<< /Names [";
        for (const auto& [name, page] : m_destinations)
            names += ' ' + pdfByteString(name) + ' ' + topLeftDestination(page);
        catalog += " /Names << /Dests " + pdfRef(addObject(names + " ] >>")) + " >>";
    }
    // Written once the outline and the name tree have their numbers, since the catalogue refers to
    // both.
    const int root = addObject(catalog + " >>");
    const int info = m_info ? addObject(*m_info) : 0; // 0: no information dictionary
    // Gives each number still without a body a null object, so that no -1 is left to reach the
    // table. No number may be reserved from here on.
    for (size_t i = 0; i < m_offsets.size(); ++i)
        if (m_offsets[i] < 0)
            setObject(int(i + 1), "null");

    // Remembered before the table is written: startxref must give the position of the word xref.
    const qint64 xref = m_size;
    // The count includes entry 0, the head of the free list, so five objects give "0 6".
    QByteArray table = "xref\n0 " + pdfInteger(qint64(m_offsets.size() + 1)) + "\n0000000000 65535 f\r\n";
    table.reserve(table.size() + qsizetype(m_offsets.size()) * 20 + 128);
    // The format fixes each entry at 20 bytes: ten digits, then ten more characters with the
    // two-byte line end. Readers find an entry by multiplying, so the padding and the CR LF both
    // matter.
    for (const qint64 offset : m_offsets)
        table += paddedOffset(offset) + " 00000 n\r\n";
    table += "trailer\n<< /Size " + pdfInteger(qint64(m_offsets.size() + 1)) + " /Root " + pdfRef(root);
    if (info > 0)
        table += " /Info " + pdfRef(info);
    table += " >>\nstartxref\n" + pdfInteger(xref) + "\n%%EOF\n";
    write(table);
    // Set after the last write, so a failed write does not leave the document marked as finished.
    m_finished = true;
    return m_memory;
}

} // namespace pellavo::render
