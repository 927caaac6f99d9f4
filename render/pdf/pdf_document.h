// A small PDF object library: numbered objects, pages and form objects with
// their own compressed content streams and resources, link annotations, a flat
// outline, named destinations and a document information dictionary, written
// out with a classic cross-reference table.
//
// The file is written as it is made: an object goes out as soon as its body is
// known, a page or form when it is declared finished, so that a long document never
// holds more than the pages and forms still being drawn. Objects may come in any
// order; the cross-reference table at the end finds them.
#pragma once

#include "render/pdf/pdf_predicted_rows.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace pellavo::render {

// Content stream operators; operands are written with pdfNumber.
class PdfContent {
public:
    void save() { m_bytes += "q\n"; }
    void restore() { m_bytes += "Q\n"; }
    void transform(double a, double b, double c, double d, double e, double f);
    void rect(double x, double y, double w, double h);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void closePath() { m_bytes += "h\n"; }
    void fill(bool evenOdd = false) { m_bytes += evenOdd ? "f*\n" : "f\n"; }
    void stroke() { m_bytes += "S\n"; }
    // Intersects the clip with the current path and ends the path without painting.
    void clip(bool evenOdd = false) { m_bytes += evenOdd ? "W* n\n" : "W n\n"; }
    void lineWidth(double w);
    void miterLimit(double limit);
    void lineJoin(int join);
    void lineCap(int cap);
    void dash(const std::vector<double>& lengths, double phase);
    // Selects a graphics state by its resource name.
    void state(const QByteArray& resourceName) { m_bytes += resourceName + " gs\n"; }
    void paintShading(const QByteArray& resourceName) { m_bytes += resourceName + " sh\n"; }
    // Channels from 0 to 1.
    void fillRgb(double r, double g, double b);
    void strokeRgb(double r, double g, double b);
    // Paints the named XObject of the target's resources.
    void drawXObject(const QByteArray& resourceName);
    // Operators this class does not spell out (text, shadings, ...), written as given.
    void raw(const QByteArray& bytes) { m_bytes += bytes; }

    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

private:
    void operands(std::initializer_list<double> values);
    QByteArray m_bytes;
};

// The named resources of one page or form, by category ("XObject", "Font",
// "ExtGState", "Shading", "Pattern").
class PdfResources {
public:
    void add(const QByteArray& category, const QByteArray& name, int objectNumber);
    [[nodiscard]] QByteArray dictionary() const;

private:
    std::map<QByteArray, std::map<QByteArray, int>> m_entries;
};

// Whatever content is drawn into: a page or a form, each with its own stream and
// resources.
class PdfTarget {
public:
    virtual ~PdfTarget() = default;
    [[nodiscard]] virtual PdfContent& graphics() = 0;
    [[nodiscard]] virtual PdfResources& resources() = 0;
};

// How a form composites: inline, as one transparency group (so an opacity applies to
// the whole), or as a grey group whose luminosity is a soft mask.
enum class PdfFormGroup : uint8_t { none, transparency, luminosity };

// A reusable form XObject with its bounding box; drawn by name in the resources of
// whatever places it.
class PdfFormObject final : public PdfTarget {
public:
    PdfFormObject(int objectNumber, double x0, double y0, double x1, double y1,
                  PdfFormGroup group = PdfFormGroup::none)
        : m_objectNumber(objectNumber), m_bbox{x0, y0, x1, y1}, m_group(group)
    {
    }
    [[nodiscard]] int objectNumber() const { return m_objectNumber; }
    // "/X" and the object number: the name every target registers the form under.
    [[nodiscard]] QByteArray resourceName() const;
    [[nodiscard]] PdfContent& graphics() override { return m_content; }
    [[nodiscard]] PdfResources& resources() override { return m_resources; }
    [[nodiscard]] const double* bbox() const { return m_bbox; }
    [[nodiscard]] PdfFormGroup group() const { return m_group; }
    [[nodiscard]] const PdfContent& content() const { return m_content; }
    [[nodiscard]] const PdfResources& resources() const { return m_resources; }

private:
    friend class PdfDocument;
    int m_objectNumber;
    double m_bbox[4];
    PdfFormGroup m_group;
    PdfContent m_content;
    PdfResources m_resources;
    bool m_written = false;
};

// An embedded picture: drawn into the unit square of the current space, top row at
// y = 1 (PDF's image space), by the name "/Im" and its object number.
struct PdfImage {
    int objectNumber = 0;
    int width = 0;
    int height = 0;
    [[nodiscard]] QByteArray resourceName() const;
};

// A colour ramp: positions strictly ascending from 0 to 1, RGB channels 0 to 1.
struct PdfRampStop {
    double position = 0;
    double r = 0;
    double g = 0;
    double b = 0;
};

// A link rectangle in default (y-up) page space.
struct PdfRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class PdfPage final : public PdfTarget {
public:
    PdfPage(int objectNumber, double width, double height)
        : m_objectNumber(objectNumber), m_width(width), m_height(height)
    {
    }
    [[nodiscard]] int objectNumber() const { return m_objectNumber; }
    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] PdfContent& graphics() override { return m_content; }
    [[nodiscard]] PdfResources& resources() override { return m_resources; }
    [[nodiscard]] const PdfContent& content() const { return m_content; }
    [[nodiscard]] const PdfResources& resources() const { return m_resources; }

    void addForm(const PdfFormObject& form);
    // The URI is written as ASCII; other characters are percent-encoded.
    void addUriLink(const PdfRect& rect, const QString& uri);
    void addNamedLink(const PdfRect& rect, const QString& destination);
    [[nodiscard]] const std::vector<QByteArray>& annotations() const { return m_annotations; }

private:
    friend class PdfDocument;
    int m_objectNumber;
    double m_width;
    double m_height;
    PdfContent m_content;
    PdfResources m_resources;
    std::vector<QByteArray> m_annotations;
    bool m_written = false;
};

class PdfDocument {
public:
    // Writes to `out` (opened for writing, owned and closed by the caller) or, without
    // one, into memory for finish to answer. Throws std::runtime_error when the device
    // refuses bytes.
    explicit PdfDocument(QIODevice* out = nullptr);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // The document information; empty title or author is left out. The producer is
    // "Pellavo" and the library's address; the creation date is now unless given.
    void setInfo(const QString& title, const QString& author,
                 std::optional<QDateTime> creationDate = std::nullopt);

    // Numbers an object whose body comes later (setObject); a number never given a
    // body is written as null.
    [[nodiscard]] int reserve();
    // Writes the body at once; throws std::logic_error for an object already written.
    void setObject(int objectNumber, const QByteArray& body);
    [[nodiscard]] int addObject(const QByteArray& body);
    // A stream object; dictionary holds the entries other than /Length and /Filter.
    [[nodiscard]] int addStream(const QByteArray& dictionary, const QByteArray& data, bool compress = true);
    // The same compressed stream from its data deflated already (pdfDeflate), on
    // any thread beforehand.
    [[nodiscard]] int addDeflatedStream(const QByteArray& dictionary, const QByteArray& deflated);

    // Pages are kept in the order made.
    [[nodiscard]] PdfPage& addPage(double width, double height);
    [[nodiscard]] std::shared_ptr<PdfFormObject> createForm(double x0, double y0, double x1, double y1,
                                                            PdfFormGroup group = PdfFormGroup::none);
    // Writes the page (content, annotations, dictionary) or the form and releases its
    // content: nothing is drawn on it afterwards. Once each; finish writes whatever
    // was not finished.
    void finishPage(PdfPage& page);
    void finishForm(PdfFormObject& form);
    // A graphics state with the given opacities (one object per pair), registered in
    // the resources; answers its resource name.
    [[nodiscard]] QByteArray opacityState(PdfResources& resources, std::optional<double> fill,
                                          std::optional<double> stroke);
    // A graphics state whose soft mask is the luminosity of the form, registered in
    // the resources; answers its resource name.
    [[nodiscard]] QByteArray softMaskState(PdfResources& resources, const PdfFormObject& mask);
    // An axial (coords x0 y0 x1 y1) or radial (cx cy r0 cx cy r1) shading over the
    // ramp, extended at both ends, registered in the resources; answers its name.
    [[nodiscard]] QByteArray shading(PdfResources& resources, bool radial, const std::vector<double>& coords,
                                     const std::vector<PdfRampStop>& ramp);
    // 8-bit RGB from straight RGBA pixels, with the alpha as a grey soft mask when any
    // pixel is not opaque. Throws std::invalid_argument when the bytes do not hold
    // width × height pixels.
    [[nodiscard]] PdfImage addRgbaImage(int width, int height, const QByteArray& rgba);
    // The streams addRgbaImage writes, split and deflated: work for any thread, which
    // the image of them then only writes. Throws as addRgbaImage does.
    struct RgbaStreams {
        int width = 0;
        int height = 0;
        QByteArray rgb;                 // deflated
        std::optional<QByteArray> mask; // deflated alpha; none when every pixel is opaque
        bool rgbPredicted = false;      // rgb holds PNG-predicted rows (deflatePredictedRows)
    };
    [[nodiscard]] static RgbaStreams rgbaStreams(int width, int height, const QByteArray& rgba);
    // Its two halves, for two threads: the colour, and the mask (none when opaque).
    // A large photograph's colour is deflated as predicted rows (telling so in
    // `predicted`) in bands, lent to `threads` when given.
    [[nodiscard]] static QByteArray rgbStream(int width, int height, const QByteArray& rgba,
                                              const BandThreads& threads = {}, bool* predicted = nullptr);
    [[nodiscard]] static std::optional<QByteArray> maskStream(int width, int height, const QByteArray& rgba);
    [[nodiscard]] PdfImage addRgbaImage(const RgbaStreams& streams);
    // One RGB pixel (3 bytes) seen through a grey soft mask of 8-bit samples, deflated
    // (pdfDeflate); the image is the mask's size. Throws std::invalid_argument for an
    // empty size or a pixel that is not 3 bytes.
    [[nodiscard]] PdfImage addColourUnderMask(const QByteArray& rgb, int width, int height,
                                              const QByteArray& deflatedMask);
    // A JPEG file as it is; size and components from its frame header. Throws
    // std::invalid_argument when it has none.
    [[nodiscard]] PdfImage addJpegImage(const QByteArray& jpeg);
    // Whether addJpegImage takes the file: a frame header of 8-bit samples in 1, 3 or
    // 4 components.
    [[nodiscard]] static bool canEmbedJpeg(const QByteArray& jpeg);
    // A top-level outline item that shows the page at its top left.
    void addOutlineItem(const QString& title, const PdfPage& page);
    // A named destination to the page's top left; false when the name is taken.
    bool addNamedDestination(const QString& name, const PdfPage& page);

    [[nodiscard]] int pageCount() const { return int(m_pages.size()); }
    // Bytes of the file written so far.
    [[nodiscard]] qint64 size() const { return m_size; }
    // Writes what remains (unfinished pages and forms, page tree, outline, names,
    // catalogue, information, cross-reference table) and answers the whole file when
    // written into memory, nothing when written to a device. Later calls answer the
    // same without writing.
    QByteArray finish();

private:
    struct Outline {
        QString title;
        int page;
    };

    void write(const QByteArray& bytes);
    // The object's header and trailer around bytes written piecewise.
    void openObject(int objectNumber);
    void closeObject();
    void writeStream(int objectNumber, const QByteArray& dictionary, const QByteArray& data, bool compress);
    void writePayload(int objectNumber, const QByteArray& dictionary, const QByteArray& payload, bool deflated);
    [[nodiscard]] int pagesNode();

    QIODevice* m_out;
    QByteArray m_memory;
    qint64 m_size = 0;
    bool m_finished = false;
    std::vector<qint64> m_offsets; // index: object number - 1; -1 until written
    int m_pagesNode = 0;
    std::vector<std::unique_ptr<PdfPage>> m_pages;
    std::vector<std::shared_ptr<PdfFormObject>> m_forms;
    std::vector<Outline> m_outline;
    std::map<QByteArray, int> m_destinations; // name bytes to page object
    std::map<std::pair<double, double>, int> m_opacityStates; // (fill, stroke), -1 for none
    std::optional<QByteArray> m_info;
};

// The stream data compressed as one zlib stream.
[[nodiscard]] QByteArray pdfDeflate(const QByteArray& data);

} // namespace pellavo::render
