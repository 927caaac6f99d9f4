/*
 * Turns a text with its font, size, colour and pixel ratio into a picture kept under a key made of
 * those values. Both entry points look the key up first and draw on a miss; one of them may
 * refuse, judging by the time already spent in the current 16 ms window. A drawing made through
 * that path updates the window's total and the estimate the next refusal rests on, while the other
 * path leaves both alone.
 */
#include "desktop/features/fonts/font_preview_cache.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>

namespace pellavo::desktop {

namespace {

// A real clock even where the kit's stands still: a row waiting for a frame with
// room must get one.
qint64 steadyMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

FontPreviewCache::FontPreviewCache(std::function<qint64()> nowMs, int drawBudgetMs)
    : m_now(nowMs ? std::move(nowMs) : std::function<qint64()>(steadyMs)), m_budgetMs(drawBudgetMs)
{
}

FontPreviewCache& FontPreviewCache::shared()
{
    static FontPreviewCache cache;
    return cache;
}

// The separator keeps neighbouring fields apart, so a text ending in digits cannot run into the
// width. Whatever changes the pixels has to be part of the key, or a picture of another look would
// be handed out.
QString FontPreviewCache::keyOf(const Text& text)
{
    return text.font.key() + QLatin1Char('\x1f') + text.text + QLatin1Char('\x1f')
           + QString::number(text.size.width()) + QLatin1Char('x') + QString::number(text.size.height())
           + QLatin1Char('\x1f') + QString::number(text.colour.rgba(), 16) + QLatin1Char('\x1f')
           + QString::number(text.ratio) + QLatin1Char('\x1f') + QString::number(int(text.align))
           + (text.wrap ? QStringLiteral("\x1fw") : QString());
}

std::optional<QImage> FontPreviewCache::budgeted(const Text& text)
{
    const QString key = keyOf(text);
    if (const QImage* found = m_pictures.object(key))
        return *found;
    const qint64 now = m_now();
    if (m_windowStart < 0 || now - m_windowStart >= kFrameMs) {
        m_windowStart = now;
        m_spentNs = 0;
        m_drewThisWindow = false;
    }
    // One new picture per frame always, so every row gets its face eventually; beyond
    // it, only what is likely to end within the allowance (a new face costs about what
    // the last ones did: loading it dominates).
    if (m_drewThisWindow && m_spentNs + m_typicalNs > int64_t(m_budgetMs) * 1000000)
        return std::nullopt;
    QElapsedTimer spent;
    spent.start();
    QImage drawn = draw(text, key);
    const int64_t took = spent.nsecsElapsed();
    m_spentNs += took;
    // The latest drawing counts for a quarter: a mean of 2 ms and a new 6 ms give 3 ms. With 3 ms
    // of the 5 already spent, the next new picture then waits, as 3 + 3 is more than 5.
    m_typicalNs = m_typicalNs == 0 ? took : (3 * m_typicalNs + took) / 4;
    m_drewThisWindow = true;
    return drawn;
}

QImage FontPreviewCache::picture(const Text& text)
{
    const QString key = keyOf(text);
    if (const QImage* found = m_pictures.object(key))
        return *found;
    return draw(text, key);
}

QImage FontPreviewCache::draw(const Text& text, const QString& key)
{
    const QSize pixels = (QSizeF(text.size) * text.ratio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(text.ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(text.font);
        painter.setPen(text.colour);
        const QRect area(QPoint(0, 0), text.size);
        const QFontMetrics metrics(text.font);
        if (text.wrap)
            painter.drawText(area, int(text.align) | Qt::TextWordWrap,
                             metrics.elidedText(text.text, Qt::ElideRight, area.width() * 2));
        else
            painter.drawText(area, int(text.align) | Qt::TextSingleLine,
                             metrics.elidedText(text.text, Qt::ElideRight, area.width()));
    }
    ++m_draws;
    const qsizetype bytes = image.sizeInBytes();
    // The cache owns the copy it is given and may drop it at once or on a later insert, so callers
    // get the local image and not a pointer into the cache.
    m_pictures.insert(key, new QImage(image), bytes);
    return image;
}

} // namespace pellavo::desktop
