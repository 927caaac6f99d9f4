// A plain view of a document's first slide, drawn from the slide renderer and
// redrawn when the document changes, a band of rows per turn of the event loop.
// A ready tab shows it until the slide editor takes its place.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace pellavo::core {
class DocumentSession;
}

namespace pellavo::desktop {

class SlidePreview : public QWidget {
    Q_OBJECT
public:
    explicit SlidePreview(std::shared_ptr<core::DocumentSession> session, QWidget* parent = nullptr);
    ~SlidePreview() override;

    // The slide as last drawn (null before the first paint or without a slide).
    [[nodiscard]] const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawing;
    void startDrawing();
    void drawBand(const std::shared_ptr<Drawing>& drawing);

    std::weak_ptr<core::DocumentSession> m_session;
    std::shared_ptr<Drawing> m_drawing;
    int m_listener = 0;
    QImage m_image;
    QSize m_drawnFor;
    int64_t m_drawnRevision = -1;
};

} // namespace pellavo::desktop
