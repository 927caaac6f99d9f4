// The drawing device both metafile players share: the drawing state with its pen,
// brush and font, saved states, the mapping to output coordinates, the path texts
// of the basic shapes and their output as SVG elements.
#pragma once

#include "render/vector/metafile_document.h"

#include <QByteArrayView>
#include <QHash>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::render::metafile {

// A read outside the record or the file: the record is skipped.
struct RecordFault {};

// Little-endian reads within [begin, end) of the bytes; offsets count from begin.
class LeReader {
public:
    LeReader(QByteArrayView bytes, qsizetype begin, qsizetype end) : m_bytes(bytes), m_begin(begin), m_end(end) {}

    [[nodiscard]] qsizetype size() const { return m_end - m_begin; }
    [[nodiscard]] bool holds(qsizetype offset, qsizetype length) const
    {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    [[nodiscard]] uint8_t u8(qsizetype offset) const { return uint8_t(at(offset, 1)[0]); }
    // Inline: a drawing is read four bytes at a time.
    [[nodiscard]] uint16_t u16(qsizetype offset) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(at(offset, 2));
        return uint16_t(p[0] | (p[1] << 8));
    }
    [[nodiscard]] int16_t s16(qsizetype offset) const { return int16_t(u16(offset)); }
    [[nodiscard]] uint32_t u32(qsizetype offset) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(at(offset, 4));
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    [[nodiscard]] int32_t s32(qsizetype offset) const { return int32_t(u32(offset)); }
    [[nodiscard]] float f32(qsizetype offset) const;
    [[nodiscard]] QByteArrayView slice(qsizetype offset, qsizetype length) const
    {
        return QByteArrayView(at(offset, length), length);
    }

private:
    [[nodiscard]] const char* at(qsizetype offset, qsizetype length) const
    {
        if (!holds(offset, length))
            throw RecordFault{};
        return m_bytes.data() + m_begin + offset;
    }

    QByteArrayView m_bytes;
    qsizetype m_begin;
    qsizetype m_end;
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // this * other: other applies first.
    [[nodiscard]] Affine operator*(const Affine& o) const
    {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    [[nodiscard]] QPointF map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    bool operator==(const Affine&) const = default;
};

struct Pen {
    static constexpr int nullStyle = 5;
    int style = 0; // bits 0-3 line style, 8-11 end cap, 12-15 join
    double width = 0;
    uint32_t colour = 0;
};

struct Brush {
    static constexpr int solid = 0;
    static constexpr int null = 1;
    static constexpr int hatched = 2;
    static constexpr int pattern = 3;
    int style = solid;
    uint32_t colour = 0xFFFFFF;
};

struct Font {
    int charSet = 0;
    double height = -12;
    double escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face = QStringLiteral("Arial");
};

struct Dc {
    int mapMode = 1;
    double windowOrgX = 0, windowOrgY = 0;
    double windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0;
    double viewportExtX = 1, viewportExtY = 1;
    bool windowExtSet = false;
    Affine world;
    Pen pen;
    Brush brush;
    Font font;
    uint32_t textColour = 0;
    uint32_t backgroundColour = 0xFFFFFF;
    int polyFillMode = 1;
    int textAlign = 0;
    double currentX = 0, currentY = 0;
    ClipList clips;
};

struct RectF {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// How the records of one playback went; every record lands in exactly one count.
struct RecordCounts {
    int64_t played = 0;  // handled
    int64_t ignored = 0; // read past: not drawn by this converter
    int64_t faulty = 0;  // skipped because a field lay outside the record or made no sense
};

// What a metafile's object table holds: the pens, brushes and fonts its records
// make; an empty place where one was deleted or never made.
using MetafileObject = std::variant<std::monostate, Pen, Brush, Font>;

class Player {
public:
    static constexpr int maxSavedStates = 256;
    static constexpr int maxClipPaths = 32;
    static constexpr int64_t maxRecords = 500000;

    Player(QByteArrayView bytes, SvgDocument& document) : m_bytes(bytes), m_doc(document) {}
    virtual ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    [[nodiscard]] virtual Affine pageTransform() const = 0;
    // The world transform applies first; computed at every use.
    [[nodiscard]] Affine deviceTransform() const { return pageTransform() * m_state.world; }
    [[nodiscard]] QPointF mapPoint(double x, double y) const { return deviceTransform().map(x, y); }
    [[nodiscard]] static double scaledLength(const Affine& t, double length, bool vertical = false);

    void saveState();
    void restoreState(int n);
    void moveTo(double x, double y);
    void lineTo(double x, double y);

    [[nodiscard]] QString polylinePath(const std::vector<QPointF>& points, bool closed) const;
    [[nodiscard]] QString bezierPath(const std::vector<QPointF>& points, bool continuing = false) const;
    [[nodiscard]] QString rectanglePath(double left, double top, double right, double bottom) const;
    [[nodiscard]] QString ellipsePath(const RectF& box) const;
    [[nodiscard]] QString roundRectPath(const RectF& box, double cornerWidth, double cornerHeight) const;
    [[nodiscard]] QString arcPath(QPointF start, QPointF end, bool move, const RectF& box, bool full) const;

    void drawPath(const QString& path, bool filled);
    enum class ArcFigure { arc, chord, pie };
    // The arc of the ellipse in `box` from `start` to `end` (on the rays through
    // them): open, closed by its chord, or as a slice to the centre.
    void drawArcFigure(ArcFigure figure, const RectF& box, QPointF start, QPointF end);
    void appendFillAttributes(TextChunk& out) const;
    void appendStrokeAttributes(TextChunk& out, const QString& path) const;
    void intersectClipRect(double left, double top, double right, double bottom);
    // A rectangle filled by a raster operation that needs no source bitmap.
    void ropFill(uint32_t rop, double x, double y, double width, double height);

    // Text output (metafile_text.cpp).
    void textOut(QString text, double x, double y, std::optional<double> advance, std::optional<RectF> opaque);
    // Bitmap output (metafile_bitmaps.cpp).
    void drawBitmap(QByteArrayView header, QByteArrayView bits, int srcX, int srcY, int srcWidth, int srcHeight,
                    double dstX, double dstY, double dstWidth, double dstHeight);

    [[nodiscard]] const Dc& state() const { return m_state; }
    [[nodiscard]] const RecordCounts& counts() const { return m_counts; }

protected:
    // Plays one record through `play` (true when it was one the player draws or
    // keeps) and counts it as played, read past or faulty.
    template <class Play>
    void countRecord(Play&& play)
    {
        try {
            if (play())
                ++m_counts.played;
            else
                ++m_counts.ignored;
        } catch (const RecordFault&) {
            ++m_counts.faulty;
        }
    }
    // The pen, brush or font of the object table into the device context; nothing for an empty place.
    void select(const MetafileObject& object);
    void appendPoint(QString& out, double x, double y) const;
    // appendPoint with the device transform worked out once for a whole path.
    static void appendMapped(QString& out, const Affine& t, double x, double y);
    static void appendMapped(TextChunk& out, const Affine& t, double x, double y);
    void setClips(std::vector<QString> clips);

    QByteArrayView m_bytes;
    SvgDocument& m_doc;
    Dc m_state;
    std::vector<Dc> m_saved;
    std::optional<QString> m_recording;
    std::optional<QString> m_ended;
    QHash<QString, RectF> m_rectClips;
    RecordCounts m_counts;
};

// The drawn length of a path text of M, L, C and Z commands with absolute
// coordinates, estimated from above (control polygons for curves).
[[nodiscard]] double metafilePathLength(const QString& path);

} // namespace pellavo::render::metafile
