// Plays a Windows Metafile (with or without the placeable header) into an SVG document.
#pragma once

#include "render/vector/metafile_state.h"
#include "render/vector/metafile_text.h"

#include <optional>
#include <vector>

namespace pellavo::render::metafile {

class WmfPlayer : public Player {
public:
    WmfPlayer(QByteArrayView bytes, SvgDocument& document) : Player(bytes, document) {}

    // Throws MetafileRefused (badHeader).
    void play();
    [[nodiscard]] Affine pageTransform() const override;

private:
    // True when the record was handled, false when it is one this player reads past.
    bool handle(uint16_t function, const LeReader& record);
    // The groups of records handle plays, each true for a record of its own:
    // lines, shapes and text; bitmaps and raster operations; the device
    // context's settings and clips; the objects (pens, brushes, fonts) made,
    // chosen and deleted.
    bool drawRecord(uint16_t function, const LeReader& record);
    bool bitmapRecord(uint16_t function, const LeReader& record);
    bool stateRecord(uint16_t function, const LeReader& record);
    bool objectRecord(uint16_t function, const LeReader& record);
    void polyPolygon(const LeReader& record);
    void addObject(MetafileObject object);
    void selectObject(uint32_t index);
    std::vector<QPointF> readPoints(const LeReader& record, qsizetype offset, int count) const;
    void drawDib(const LeReader& record, qsizetype dibOffset, int srcX, int srcY, int srcWidth, int srcHeight, double dstX,
                 double dstY, double dstWidth, double dstHeight);
    void textRecord(const LeReader& record);
    void extTextRecord(const LeReader& record);

    std::vector<MetafileObject> m_objects;
    std::optional<RectF> m_placeable;
    QPointF m_latestOrigin;
    std::optional<RectF> m_windowBox; // origin and extent of the first window extent record
};

} // namespace pellavo::render::metafile
