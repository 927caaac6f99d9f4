/*
 * Finds, rasterises, tints and paints the icon drawings. A paint first checks that the icon has a
 * drawing, then chooses the normal or 16-pixel path, renders it in black and recolours the result.
 * One process-wide cache object holds the root folder, the file presence memos, the parsed
 * drawings and the images, so a change of root has to reset them together. The widget keeps only
 * its icon, size, colour and last path; it looks up scope and palette again at each paint.
 */
#include "ox_kit/icons/ox_icon.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/licence_registry.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// The drawings live in a resource object of the kit's archive: naming its
// initialiser links it in.
static void registerKitIconResources()
{
#ifdef PELLAVO_HAVE_KIT_ICONS
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_kit_icons);
        return true;
    }();
    (void)registered;
#endif
}

namespace pellavo::ox {

namespace {

// Past this many tinted images the cache starts over: a theme animation tints
// every icon in each passing colour.
constexpr int kMaxTinted = 4096;

// The path keys leave out the root, so entries are valid only for the root they were read under.
struct IconCaches {
    QString root = QStringLiteral(":/") + OxIconAssets::kPackage;
    // Per icon: 0 not looked at yet, 1 present, 2 absent.
    std::array<uint8_t, kOxIconCount> drawing{};
    std::array<uint8_t, kOxIconCount> small{};
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    QHash<QString, QImage> coverage;  // path, pixels and ratio
    QHash<QString, QImage> tinted;    // the same and the colour
};

IconCaches& caches()
{
    static IconCaches c;
    return c;
}

// The memo and the folder must belong together: `drawing` with kIcons, `small` with kIcons16. The
// icon's value is the index and must lie below kOxIconCount.
bool fileThere(std::array<uint8_t, kOxIconCount>& memo, OxIcons icon, const QString& folder)
{
    auto& slot = memo[static_cast<int>(icon)];
    if (slot == 0) {
        registerKitIconResources();
        // Absence is remembered as well, so a file added later goes unnoticed until setRoot zeroes
        // the memos.
        slot = QFile::exists(caches().root + folder + assetFileOf(icon)) ? 1 : 2;
    }
    return slot == 1;
}

// The cache owns the answered renderer, so the pointer must not be kept across clearCaches or
// setRoot. A drawing that does not parse is stored as null and is not parsed again.
QSvgRenderer* rendererFor(const QString& assetPath)
{
    auto& c = caches();
    auto it = c.renderers.find(assetPath);
    if (it == c.renderers.end()) {
        registerKitIconResources();
        auto renderer = std::make_shared<QSvgRenderer>(c.root + assetPath);
        it = c.renderers.insert(assetPath, renderer->isValid() ? renderer : nullptr);
    }
    return it->get();
}

// The drawing in black on transparent, fitted into a px-by-px square.
QImage rasterise(QSvgRenderer& renderer, int px)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QSizeF box = renderer.viewBoxF().size();
    if (box.isEmpty()) {
        box = QSizeF(renderer.defaultSize());
    }
    // The smaller ratio keeps the proportions: a 24 by 12 view box in 48 pixels has ratios 2 and
    // 4, takes 2, becomes 48 by 24 and sits 12 pixels from the top.
    const double scale = box.isEmpty() ? 1.0 : std::min(px / box.width(), px / box.height());
    const QSizeF fitted = box * scale;
    const QRectF target((px - fitted.width()) / 2, (px - fitted.height()) / 2, fitted.width(), fitted.height());
    p.setClipRect(target);
    renderer.render(&p, target);
    return image;
}

// Source-in keeps the image's alpha and replaces its colour, so antialiased edges survive: under
// an opaque colour, a pixel of alpha 128 gets that colour at alpha 128.
void tint(QImage& image, const OxColor& color)
{
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color.toQColor());
}

// A 16-unit icon at pixel ratio 2 gives "assets/icons/close.svg@32x2".
QString cacheKey(const QString& path, int px, double dpr)
{
    return path + QLatin1Char('@') + QString::number(px) + QLatin1Char('x') + QString::number(dpr, 'g', 6);
}

void paintPlaceholder(QPainter& painter, const QRectF& square, const OxColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame is inset by a full pen width so its stroke stays inside the square: a side of 24
    // gives a pen of 2 and a frame of 20.
    const double w = std::max(1.0, square.width() / 12);
    QPen pen(color.toQColor(), w);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = square.adjusted(w, w, -w, -w);
    painter.drawRoundedRect(r, r.width() / 6, r.width() / 6);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    painter.restore();
}

} // namespace

QString OxIconAssets::root()
{
    return caches().root;
}

// The memos and parsed drawings describe the old folder and must go with it. The map in
// byAssetPath needs no reset here, as it compares the root it was built for.
void OxIconAssets::setRoot(const QString& root)
{
    auto& c = caches();
    c.root = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    c.drawing.fill(0);
    c.small.fill(0);
    clearCaches();
}

std::optional<OxIcons> OxIconAssets::byAssetPath(const QString& assetPath)
{
    // Built once: the 16-pixel keys of the icons that have a drawing there, whose
    // presence is known only once the folder is read.
    static QHash<QString, OxIcons> map;
    static QString builtFor;
    if (builtFor != caches().root || map.isEmpty()) {
        map.clear();
        for (int i = 0; i < kOxIconCount; ++i) {
            const auto icon = static_cast<OxIcons>(i);
            // The normal key is entered whether or not its file exists, so finding an icon here
            // does not prove that it has a drawing.
            map.insert(kIcons + assetFileOf(icon), icon);
            if (hasSmallDrawing(icon)) {
                map.insert(kIcons16 + assetFileOf(icon), icon);
            }
        }
        builtFor = caches().root;
    }
    const auto it = map.constFind(assetPath);
    return it == map.constEnd() ? std::nullopt : std::optional<OxIcons>(*it);
}

bool OxIconAssets::hasSmallDrawing(OxIcons icon)
{
    return fileThere(caches().small, icon, kIcons16);
}

bool OxIconAssets::hasDrawing(OxIcons icon)
{
    return fileThere(caches().drawing, icon, kIcons);
}

QString OxIconAssets::chooseAsset(OxIcons icon, double width, double height, const ComponentOxScope& scope)
{
    const QString normal = kIcons + assetFileOf(icon);
    if (!scope.smallIconVariants) {
        return normal;
    }
    const auto named = byAssetPath(normal);
    if (!named || !hasSmallDrawing(*named)) {
        return normal;
    }
    const double side = std::max(width, height);
    // std::max(10, NaN) answers 10, so a NaN height would slip past the test of the side alone;
    // both values are tested for that reason. A 16 by 16 box passes, 16 by 17 does not.
    if (std::isnan(width) || std::isnan(height) || !(side <= 16)) {
        return normal;
    }
    return kIcons16 + assetFileOf(*named);
}

// The presence memos stay, since they depend on the root and not on what was drawn.
void OxIconAssets::clearCaches()
{
    auto& c = caches();
    c.renderers.clear();
    c.coverage.clear();
    c.tinted.clear();
}

// Counts the untinted raster images only; tinted copies and vector painting do not change it.
int OxIconAssets::cachedImages()
{
    return static_cast<int>(caches().coverage.size());
}

void registerOxIconLicence(LicenceRegistry& registry)
{
    registry.addSource([](const LicenceSink& sink) {
        registerKitIconResources();
        // The path is built when the source runs, so it follows the root set at that time.
        const QString path = OxIconAssets::root() + OxIconAssets::kIcons + QStringLiteral("LICENSE");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            sink.fail(QStringLiteral("lucide-static: cannot read ") + path);
            return;
        }
        LicenceEntry entry;
        entry.packages = QStringList{QStringLiteral("lucide-static")};
        entry.paragraphs = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        sink.add(std::move(entry));
    });
}

void paintOxIcon(QPainter& painter, const QRectF& box, OxIcons icon, const OxColor& color,
                 const ComponentOxScope& scope, double dpr)
{
    const double side = std::min(box.width(), box.height());
    // Written as a negation so that a NaN side returns too.
    if (!(side > 0)) {
        return;
    }
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    if (!OxIconAssets::hasDrawing(icon)) {
        paintPlaceholder(painter, square, color);
        return;
    }
    // The choice goes by logical size, not device pixels: a 16-unit icon at ratio 2 may still use
    // the 16-pixel drawing, rendered at 32 pixels.
    const QString path = OxIconAssets::chooseAsset(icon, box.width(), box.height(), scope);
    const int px = std::max(1, static_cast<int>(std::ceil(side * dpr)));
    auto& c = caches();
    if (scope.iconRendering == OxIconRendering::vector) {
        QSvgRenderer* renderer = rendererFor(path);
        if (!renderer) {
            paintPlaceholder(painter, square, color);
            return;
        }
        // The tint needs a layer of its own: source-in on the caller's painter would recolour what
        // is already painted beneath the icon.
        QImage layer = rasterise(*renderer, px);
        tint(layer, color);
        painter.drawImage(square, layer);
        return;
    }
    const QString key = cacheKey(path, px, dpr);
    const QString tintKey = key + QLatin1Char('#') + QString::number(color.toArgb(), 16);
    // Two levels: a new colour at a known size only copies and tints the stored coverage, without
    // rendering the SVG again.
    auto hit = c.tinted.constFind(tintKey);
    if (hit == c.tinted.constEnd()) {
        auto cov = c.coverage.constFind(key);
        if (cov == c.coverage.constEnd()) {
            QSvgRenderer* renderer = rendererFor(path);
            if (!renderer) {
                paintPlaceholder(painter, square, color);
                return;
            }
            cov = c.coverage.insert(key, rasterise(*renderer, px));
        }
        // The copy shares its pixels until tint paints on it and detaches it, so the cached
        // coverage stays black for other colours.
        QImage image = *cov;
        tint(image, color);
        // Emptied before the insert, because clearing afterwards would invalidate `hit`.
        if (c.tinted.size() >= kMaxTinted) {
            c.tinted.clear();
        }
        hit = c.tinted.insert(tintKey, image);
    }
    painter.drawImage(square, *hit);
}

OxIcon::OxIcon(OxIcons icon, double size, std::optional<OxColor> color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color)
{
    // Mouse events pass through to what lies beneath, so an icon on a button does not swallow its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OxIcon::setIcon(OxIcons icon)
{
    if (icon != m_icon) {
        m_icon = icon;
        update();
    }
}

void OxIcon::setIconSize(double size)
{
    if (size != m_size) {
        m_size = size;
        // sizeHint depends on the size, so the layout has to ask again; icon and colour changes
        // need only a repaint.
        updateGeometry();
        update();
    }
}

void OxIcon::setColor(std::optional<OxColor> color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

QString OxIcon::assetPath() const
{
    const QString chosen = OxIconAssets::chooseAsset(m_icon, m_size, m_size, ComponentOxScope::of(this));
    if (chosen != m_asset) {
        m_asset = chosen;
    }
    return m_asset;
}

OxColor OxIcon::effectiveColor() const
{
    return m_color ? *m_color : OxThemePalette::of(this).icon;
}

QSize OxIcon::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void OxIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double side = std::min<double>(m_size, std::min(width(), height()));
    // The centre is taken in floating point: for a width of 16, QRect's integer centre is 7, while
    // QRectF gives 8.
    const QRectF box(QRectF(rect()).center().x() - side / 2, QRectF(rect()).center().y() - side / 2, side, side);
    (void)assetPath();
    paintOxIcon(p, box, m_icon, effectiveColor(), ComponentOxScope::of(this), devicePixelRatioF());
}

bool OxIcon::event(QEvent* event)
{
    // A repaint is enough, as scope and palette are read while painting and the size hint depends
    // on neither.
    if (event->type() == ContextChangedEvent::eventType()) {
        update();
        return true;
    }
    return QWidget::event(event);
}

} // namespace pellavo::ox
