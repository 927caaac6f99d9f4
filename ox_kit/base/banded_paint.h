// Painting on the interface thread that keeps its fills on that thread.
//
// Qt's raster engine (Qt 6.4) cuts a fill of 96 spans or more at once (a
// translucent rectangle, shape or picture a few dozen rows tall) into pieces,
// hands them to QThreadPool::globalInstance() and sleeps until they are done,
// unless the painting thread is one of that pool's. On the interface thread
// that sleep is the window's: behind whatever the pool runs (the pieces of
// every worker that paints, an export's drawing threads among them) and for as
// long as a busy machine takes to give the pool's threads a core. Painted in
// bands of a few rows, every fill stays under that size and on the thread that
// paints it, with the same pixels.
#pragma once

#include <QGraphicsEffect>
#include <QRectF>

#include <functional>

class QBrush;
class QImage;
class QPainter;

namespace pellavo::ox {

// Device rows of one band: few enough that a band of an antialiased rounded
// shape stays under the engine's split.
inline constexpr int kPaintBandRows = 8;
// A rectangle or an untransformed picture is one span a row.
inline constexpr int kPaintBandRowsOfRects = 64;

// Calls `paint` once for each band of `area` (the painter's coordinates), with
// the band, clipped to it as well as to the painter's clip.
void paintInBands(QPainter& painter, const QRectF& area, const std::function<void(const QRectF& band)>& paint,
                  int deviceRows = kPaintBandRows);
// QPainter::drawImage of `image` (its `source` part) into `target`, band by band.
void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source);
// QPainter::fillRect, band by band.
void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush);

// QGraphicsOpacityEffect's drawing (the source's pixels at an opacity), band by
// band: for a route or popover fading in and out.
class BandedOpacityEffect : public QGraphicsEffect {
    Q_OBJECT
    // Under the name of QGraphicsOpacityEffect's, for whatever animates either.
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit BandedOpacityEffect(QObject* parent = nullptr);
    [[nodiscard]] double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1;
};

} // namespace pellavo::ox
