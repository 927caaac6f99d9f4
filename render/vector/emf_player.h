// Plays an Enhanced Metafile into an SVG document. EMF+ records inside comments
// are not read.
#pragma once

#include "render/vector/metafile_state.h"
#include "render/vector/metafile_text.h"

#include <unordered_map>
#include <vector>

namespace pellavo::render::metafile {

class EmfPlayer : public Player {
public:
    EmfPlayer(QByteArrayView bytes, SvgDocument& document) : Player(bytes, document) {}

    // Throws MetafileRefused (badHeader).
    void play();
    [[nodiscard]] Affine pageTransform() const override;

private:
    // True when the record was handled, false when it is one this player reads past.
    bool handle(uint32_t type, const LeReader& record, const LeReader& toEnd);
    // The groups of records handle plays, each true for a record of its own:
    // lines, shapes, bitmaps and text; the device context's settings; the
    // objects (pens, brushes, fonts) made, chosen and deleted; the path bracket
    // and the clips made from it.
    bool drawRecord(uint32_t type, const LeReader& record, const LeReader& toEnd);
    bool stateRecord(uint32_t type, const LeReader& record);
    bool objectRecord(uint32_t type, const LeReader& record, const LeReader& toEnd);
    bool pathRecord(uint32_t type, const LeReader& record);
    // A polyline, polygon or Bézier record: its own figure, apart from the current position.
    void polyRecord(uint32_t type, const LeReader& record, const LeReader& toEnd);
    // Béziers on from the current position, into the path bracket while one is open.
    void polyBezierTo(const std::vector<QPointF>& points);
    void selectObject(uint32_t index);
    std::vector<QPointF> readPoints(const LeReader& toEnd, qsizetype offset, int64_t count, bool small) const;
    void polyPoly(const LeReader& record, const LeReader& toEnd, bool small, bool polygon);
    void arcTo(const RectF& box, QPointF start, QPointF end);
    void pathBracketDraw(bool fill, bool stroke);
    void selectClipPath();
    void regionClip(const LeReader& record);
    void bitmapRecord(uint32_t type, const LeReader& record);
    void textRecord(const LeReader& record, bool wide);

    std::unordered_map<uint32_t, MetafileObject> m_objects;
    double m_pixelsPerMmX = 1.0;
    double m_pixelsPerMmY = 1.0;
};

} // namespace pellavo::render::metafile
