// Pictures of the picker's texts, each drawn once and then only copied to the screen.
//
// The first text drawn in a newly registered face makes the engine open and match
// that face, several milliseconds each, and every face registration drops the
// engines of all faces, so a page of rows redrawn as previews arrive would open a
// dozen faces per frame. A row instead draws its text into a picture once; later
// paints copy it whatever the engine has dropped. New pictures are drawn for at most
// a few milliseconds per frame, at least one, so a page of new faces appears over a
// few frames instead of stalling one.
#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pellavo::desktop {

class FontPreviewCache {
public:
    static constexpr int kFrameMs = 16;
    static constexpr int kDrawBudgetMs = 5;
    static constexpr int kMaxBytes = 24 * 1024 * 1024;

    struct Text {
        QFont font;
        QString text;
        QSize size;     // logical pixels; the text is elided to its width
        QColor colour;
        qreal ratio = 1;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        // Broken into lines at word ends, elided at twice the width, instead of one line.
        bool wrap = false;
    };

    // `nowMs` tells the frame windows apart (a steady clock by default).
    explicit FontPreviewCache(std::function<qint64()> nowMs = {}, int drawBudgetMs = kDrawBudgetMs);

    // The picture of the text, drawn now when it is new and this frame's drawing
    // allowance is not spent; none when it must wait for a later frame.
    [[nodiscard]] std::optional<QImage> budgeted(const Text& text);
    // The picture of the text, drawn now when it is new whatever the allowance.
    [[nodiscard]] QImage picture(const Text& text);

    // Pictures drawn so far (not copies handed out again).
    [[nodiscard]] int draws() const { return m_draws; }

    // The cache the picker's rows share on the interface thread.
    [[nodiscard]] static FontPreviewCache& shared();

private:
    [[nodiscard]] static QString keyOf(const Text& text);
    [[nodiscard]] QImage draw(const Text& text, const QString& key);

    std::function<qint64()> m_now;
    int m_budgetMs;
    QCache<QString, QImage> m_pictures{kMaxBytes};
    qint64 m_windowStart = -1;
    int64_t m_spentNs = 0;
    int64_t m_typicalNs = 0;  // a running mean of what a new picture took
    bool m_drewThisWindow = false;
    int m_draws = 0;
};

} // namespace pellavo::desktop
