#include "render/pdf/pdf_document.h"

#include "render/pdf/pdf_syntax.h"

#include <QUrl>

#include <zlib.h>

#include <algorithm>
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

QByteArray linkAnnotation(const PdfRect& r, const QByteArray& action)
{
    return "<< /Type /Annot /Subtype /Link /Rect "
           + pdfArray({r.x, r.y, r.x + r.width, r.y + r.height})
           + " /Border [0 0 0] /F 4 /A " + action + " >>";
}

QByteArray pdfDate(const QDateTime& when)
{
    return pdfByteString("D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + 'Z');
}

QByteArray paddedOffset(qint64 offset)
{
    QByteArray digits = pdfInteger(offset);
    return QByteArray(10 - digits.size(), '0') + digits;
}

} // namespace

QByteArray pdfDeflate(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), 6)
        != Z_OK)
        throw std::runtime_error("zlib falhou");
    out.truncate(qsizetype(size));
    return out;
}

void PdfContent::operands(std::initializer_list<double> values)
{
    for (const double v : values) {
        m_bytes += pdfNumber(v);
        m_bytes += ' ';
    }
}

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

void PdfResources::add(const QByteArray& category, const QByteArray& name, int objectNumber)
{
    m_entries[category][name] = objectNumber;
}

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

QByteArray PdfFormObject::resourceName() const
{
    return "/X" + pdfInteger(m_objectNumber);
}

void PdfPage::addForm(const PdfFormObject& form)
{
    m_resources.add("XObject", form.resourceName(), form.objectNumber());
}

void PdfPage::addUriLink(const PdfRect& rect, const QString& uri)
{
    // An address already in ASCII goes in as written; others are percent-encoded.
    const QByteArray utf8 = uri.toUtf8();
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    const QByteArray encoded = ascii ? utf8 : QUrl(uri).toEncoded();
    m_annotations.push_back(linkAnnotation(rect, "<< /S /URI /URI " + pdfByteString(encoded) + " >>"));
}

void PdfPage::addNamedLink(const PdfRect& rect, const QString& destination)
{
    m_annotations.push_back(linkAnnotation(rect, "<< /S /GoTo /D " + pdfByteString(destination.toUtf8()) + " >>"));
}

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;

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

int PdfDocument::reserve()
{
    m_objects.emplace_back();
    return int(m_objects.size());
}

void PdfDocument::setObject(int objectNumber, QByteArray body)
{
    if (objectNumber < 1 || objectNumber > int(m_objects.size()))
        throw std::out_of_range("objeto PDF desconhecido");
    m_objects[size_t(objectNumber - 1)] = std::move(body);
}

int PdfDocument::addObject(QByteArray body)
{
    const int number = reserve();
    setObject(number, std::move(body));
    return number;
}

namespace {

QByteArray streamObject(const QByteArray& dictionary, const QByteArray& data, bool compress)
{
    const QByteArray payload = compress ? pdfDeflate(data) : data;
    QByteArray body("<<");
    if (!dictionary.isEmpty())
        body += ' ' + dictionary;
    body += " /Length " + pdfInteger(payload.size());
    if (compress)
        body += " /Filter /FlateDecode";
    body += " >>\nstream\n";
    body += payload;
    body += "\nendstream";
    return body;
}

} // namespace

int PdfDocument::addStream(const QByteArray& dictionary, const QByteArray& data, bool compress)
{
    return addObject(streamObject(dictionary, data, compress));
}

PdfPage& PdfDocument::addPage(double width, double height)
{
    m_pages.push_back(std::make_unique<PdfPage>(reserve(), width, height));
    return *m_pages.back();
}

std::shared_ptr<PdfFormObject> PdfDocument::createForm(double x0, double y0, double x1, double y1)
{
    m_forms.push_back(std::make_shared<PdfFormObject>(reserve(), x0, y0, x1, y1));
    return m_forms.back();
}

void PdfDocument::addOutlineItem(const QString& title, const PdfPage& page)
{
    m_outline.push_back({title, page.objectNumber()});
}

bool PdfDocument::addNamedDestination(const QString& name, const PdfPage& page)
{
    return m_destinations.emplace(name.toUtf8(), page.objectNumber()).second;
}

QByteArray PdfDocument::save() const
{
    // Everything that depends on the finished pages is numbered after the objects
    // made so far, on a copy, so that saving twice gives the same file.
    std::vector<std::optional<QByteArray>> objects = m_objects;
    auto add = [&objects](QByteArray body) {
        objects.emplace_back(std::move(body));
        return int(objects.size());
    };
    auto reserveHere = [&objects] {
        objects.emplace_back();
        return int(objects.size());
    };

    const int pagesNode = reserveHere();
    QByteArray kids;
    for (const auto& page : m_pages) {
        const int contents = add(streamObject({}, page->content().bytes(), true));
        QByteArray body = "<< /Type /Page /Parent " + pdfRef(pagesNode) + " /MediaBox "
                          + pdfArray({0, 0, page->width(), page->height()}) + " /Resources "
                          + page->resources().dictionary() + " /Contents " + pdfRef(contents);
        if (!page->annotations().empty()) {
            body += " /Annots [";
            for (const auto& annotation : page->annotations())
                body += ' ' + pdfRef(add(annotation));
            body += " ]";
        }
        objects[size_t(page->objectNumber() - 1)] = body + " >>";
        kids += ' ' + pdfRef(page->objectNumber());
    }
    objects[size_t(pagesNode - 1)] = "<< /Type /Pages /Kids [" + kids + " ] /Count "
                                     + pdfInteger(qint64(m_pages.size())) + " >>";

    for (const auto& form : m_forms) {
        const double* b = form->bbox();
        objects[size_t(form->objectNumber() - 1)]
            = streamObject("/Type /XObject /Subtype /Form /BBox " + pdfArray({b[0], b[1], b[2], b[3]})
                               + " /Resources " + form->resources().dictionary(),
                           form->content().bytes(), true);
    }

    QByteArray catalog = "<< /Type /Catalog /Pages " + pdfRef(pagesNode);
    if (!m_outline.empty()) {
        const int root = reserveHere();
        const int first = int(objects.size()) + 1;
        const int count = int(m_outline.size());
        for (int i = 0; i < count; ++i) {
            QByteArray item = "<< /Title " + pdfTextString(m_outline[size_t(i)].title) + " /Parent " + pdfRef(root);
            if (i > 0)
                item += " /Prev " + pdfRef(first + i - 1);
            if (i + 1 < count)
                item += " /Next " + pdfRef(first + i + 1);
            add(item + " /Dest " + topLeftDestination(m_outline[size_t(i)].page) + " >>");
        }
        objects[size_t(root - 1)] = "<< /Type /Outlines /First " + pdfRef(first) + " /Last "
                                    + pdfRef(first + count - 1) + " /Count " + pdfInteger(count) + " >>";
        catalog += " /Outlines " + pdfRef(root);
    }
    if (!m_destinations.empty()) {
        // A name tree's keys are sorted by their bytes, as std::map keeps them.
        QByteArray names = "<< /Names [";
        for (const auto& [name, page] : m_destinations)
            names += ' ' + pdfByteString(name) + ' ' + topLeftDestination(page);
        catalog += " /Names << /Dests " + pdfRef(add(names + " ] >>")) + " >>";
    }
    const int root = add(catalog + " >>");
    const int info = m_info ? add(*m_info) : 0; // 0: no information dictionary

    QByteArray out;
    out.reserve(65536);
    out += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qint64> offsets(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets[i] = out.size();
        out += pdfInteger(qint64(i + 1)) + " 0 obj\n";
        out += objects[i] ? *objects[i] : QByteArrayLiteral("null");
        out += "\nendobj\n";
    }
    const qint64 xref = out.size();
    out += "xref\n0 " + pdfInteger(qint64(objects.size() + 1)) + "\n0000000000 65535 f\r\n";
    for (const qint64 offset : offsets)
        out += paddedOffset(offset) + " 00000 n\r\n";
    out += "trailer\n<< /Size " + pdfInteger(qint64(objects.size() + 1)) + " /Root " + pdfRef(root);
    if (info > 0)
        out += " /Info " + pdfRef(info);
    out += " >>\nstartxref\n" + pdfInteger(xref) + "\n%%EOF\n";
    return out;
}

} // namespace pellavo::render
