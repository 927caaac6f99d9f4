/*
 * Turns export options into concrete work: which slides, where they sit on which pages, and which
 * file names and pixel sizes images get. selectSlides and imageSlides return slide ids in
 * presentation order; pagePlan takes just their count and works with positions from 0 in that
 * list, which pageScaleOf looks up again. Page sizes are in points, and y grows down the page. No
 * state is kept between calls, and existingTargets alone looks at the file system.
 */
#include "desktop/features/export/export_plan.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

namespace {

// An inch is 72 points or 25.4 mm, so a 10 mm margin is about 28.35 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// The paper of notes and handout pages when the options name the slide's own.
constexpr std::pair<double, double> kDefaultPaper{595.2756, 841.8898};
constexpr int64_t kMaxImagePixels = 32'000'000;

// Must agree with the grid switch in pagePlan, whose default case is the 3 by 3 grid. A count of
// 12 added here alone would put its fourth row below the content box.
bool handoutCount(int n)
{
    return n == 2 || n == 3 || n == 4 || n == 6 || n == 9;
}

std::pair<double, double> paperOrDefault(const PdfExportOptions& options)
{
    return paperSize(options).value_or(kDefaultPaper);
}

} // namespace

PdfExportOptions pdfExportDefaults()
{
    return PdfExportOptions{};
}

PdfExportOptions printDefaults()
{
    PdfExportOptions o;
    o.pageSize = ExportPageSize::a4;
    return o;
}

QString extensionOf(SlideImageFormat format)
{
    return format == SlideImageFormat::jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
}

// Empty means that the width comes from customWidth, which requestedWidth fills in.
std::optional<int> widthOf(ImageExportSize size)
{
    switch (size) {
    case ImageExportSize::hd720: return 1280;
    case ImageExportSize::hd1080: return 1920;
    case ImageExportSize::uhd: return 3840;
    case ImageExportSize::custom: return std::nullopt;
    }
    return std::nullopt;
}

// The clamp matters for custom widths: 5 becomes 16 and 50000 becomes 20000. pixelSize may still
// reduce the result.
int requestedWidth(const ImageExportOptions& options)
{
    return std::clamp(widthOf(options.size).value_or(options.customWidth), 16, 20000);
}

QByteArray ExportSummary::toJson() const
{
    nlohmann::ordered_json j;
    // Fill the array before adding the next key: ordered_json keeps its entries in a vector, so an
    // insertion can move them and leave this reference dangling. The same holds for refusedFonts
    // below.
    auto& list = j["paths"] = nlohmann::ordered_json::array();
    for (const QString& p : paths)
        list.push_back(p.toStdString());
    j["bytes"] = bytes;
    j["pages"] = pages;
    j["slides"] = slides;
    j["ms"] = elapsedMs;
    j["imageRuns"] = imageRuns;
    j["missingImages"] = missingImages;
    auto& fonts = j["refusedFonts"] = nlohmann::ordered_json::array();
    for (const QString& f : refusedFonts)
        fonts.push_back(f.toStdString());
    j["clippedNotes"] = clippedNotes;
    j["flattenedGradients"] = flattenedGradients;
    return QByteArray::fromStdString(j.dump());
}

// includeHidden counts for the range all only; an interval or a selection also returns hidden
// slides.
std::vector<QString> selectSlides(const model::Presentation& presentation, ExportRange range, const SlideChoice& choice)
{
    const auto slides = presentation.slides();
    std::vector<QString> out;
    switch (range) {
    case ExportRange::interval: {
        const int first = std::max(choice.from, 1);
        // Slide numbers start at 1. With 10 slides, 0 to 99 becomes 1 to 10, while 8 to 3 runs no
        // loop and returns nothing.
        const int last = std::min(choice.to, int(slides.size()));
        for (int n = first; n <= last; ++n)
            out.push_back(slides[size_t(n - 1)]->id());
        break;
    }
    case ExportRange::all:
        for (const auto& slide : slides)
            if (choice.includeHidden || !slide->hidden())
                out.push_back(slide->id());
        break;
    case ExportRange::selected: {
        // A copy, so that the current slide can stand in for an empty selection. Walking the
        // presentation below gives slide order and drops ids that it no longer contains.
        std::set<QString> wanted = choice.selected;
        if (wanted.empty() && choice.current)
            wanted.insert(*choice.current);
        for (const auto& slide : slides)
            if (wanted.count(slide->id()))
                out.push_back(slide->id());
        break;
    }
    }
    return out;
}

std::vector<QString> selectSlides(const model::Presentation& presentation, const PdfExportOptions& options,
                                  const std::optional<QString>& current, const std::set<QString>& selected)
{
    // SlideChoice is filled by position; from and to are both integers, so swapping them would
    // still compile.
    return selectSlides(presentation, options.range,
                        SlideChoice{current, options.from, options.to, options.includeHidden, selected});
}

std::vector<QString> imageSlides(const ImageExportOptions& options, const model::Presentation& presentation,
                                 const std::optional<QString>& current, const std::set<QString>& selected)
{
    switch (options.scope) {
    case ImageExportScope::all:
        // The two 1s are fillers, since the range all does not read from and to.
        return selectSlides(presentation, ExportRange::all, SlideChoice{current, 1, 1, options.includeHidden, {}});
    case ImageExportScope::selected:
        return selectSlides(presentation, ExportRange::selected, SlideChoice{current, 1, 1, false, selected});
    case ImageExportScope::current:
        // The id is looked up first, so a current slide that has left the presentation gives an
        // empty list instead of a stale id.
        if (current)
            for (const auto& slide : presentation.slides())
                if (slide->id() == *current)
                    return {*current};
        return {};
    }
    return {};
}

// Empty means the slide's own size, so callers must handle it before reading the value. Custom
// sides are held to 20 to 2000 mm before conversion.
std::optional<std::pair<double, double>> paperSize(const PdfExportOptions& options)
{
    switch (options.pageSize) {
    case ExportPageSize::slide: return std::nullopt;
    case ExportPageSize::a4: return std::pair{595.2755905511812, 841.8897637795276};
    case ExportPageSize::letter: return std::pair{612.0, 792.0};
    case ExportPageSize::custom:
        return std::pair{std::clamp(options.customWidthMm, 20.0, 2000.0) * kPointsPerMm,
                         std::clamp(options.customHeightMm, 20.0, 2000.0) * kPointsPerMm};
    }
    return std::nullopt;
}

// The order of the two sides given does not matter: letter paper, 612 by 792, becomes 792 by 612
// in landscape. autoLandscape counts only for the automatic orientation.
std::pair<double, double> orient(std::pair<double, double> size, ExportOrientation orientation, bool autoLandscape)
{
    const double shortSide = std::min(size.first, size.second);
    const double longSide = std::max(size.first, size.second);
    const bool landscape = orientation == ExportOrientation::landscape ||
                           (orientation == ExportOrientation::automatic && autoLandscape);
    return landscape ? std::pair{longSide, shortSide} : std::pair{shortSide, longSide};
}

// Sides stop at 1 point, so large margins cannot make the later scales zero or negative. A4 with
// 10 mm margins leaves about 538.58 by 785.20.
model::Box contentBox(const PdfExportOptions& options, double width, double height)
{
    const double m = std::max(0.0, options.marginMm * kPointsPerMm);
    return model::Box{m, m, std::max(1.0, width - 2 * m), std::max(1.0, height - 2 * m)};
}

model::Box fitBox(const model::Box& box, double width, double height, bool alignLeft)
{
    const double w = std::max(width, 1e-9);
    const double h = std::max(height, 1e-9);
    const double s = std::min(box.width / w, box.height / h);
    const double x = alignLeft ? box.x : box.x + (box.width - width * s) / 2;
    return model::Box{x, box.y + (box.height - height * s) / 2, width * s, height * s};
}

std::vector<ExportPagePlan> pagePlan(int count, const PdfExportOptions& options, const model::Box& slideBox)
{
    std::vector<ExportPagePlan> pages;
    if (count <= 0)
        return pages;
    const double sw = slideBox.width;
    const double sh = slideBox.height;
    switch (options.layout) {
    case ExportLayout::slides: {
        // The page is the slide itself, so margins and orientation play no part. Returning here
        // also keeps the paperSize dereference below away from its empty case.
        if (options.pageSize == ExportPageSize::slide) {
            for (int i = 0; i < count; ++i)
                pages.push_back(ExportPagePlan{sw, sh, {{i, model::Box{0, 0, sw, sh}}}, std::nullopt, {}, i});
            return pages;
        }
        // A square slide counts as landscape for the automatic orientation.
        const auto [w, h] = orient(*paperSize(options), options.orientation, sw >= sh);
        const model::Box box = fitBox(contentBox(options, w, h), sw, sh);
        for (int i = 0; i < count; ++i)
            pages.push_back(ExportPagePlan{w, h, {{i, box}}, std::nullopt, {}, i});
        return pages;
    }
    case ExportLayout::notes: {
        const auto [w, h] = orient(paperOrDefault(options), options.orientation, false);
        const model::Box c = contentBox(options, w, h);
        const model::Box box = fitBox(model::Box{c.x, c.y, c.width, 0.46 * c.height}, sw, sh);
        const double gap = std::min(0.04 * c.height, 24.0);
        // Notes start below the placed slide, not below the 46% band it is centred in. On default
        // paper without margins, a 960 by 540 slide ends at 361.06, and with the 24 point gap the
        // notes start at 385.06.
        const double bottom = box.y + box.height;
        const model::Box notes{c.x, bottom + gap, c.width, std::max(0.0, c.y + c.height - bottom - gap)};
        for (int i = 0; i < count; ++i)
            pages.push_back(ExportPagePlan{w, h, {{i, box}}, notes, {}, i});
        return pages;
    }
    case ExportLayout::handout: {
        // optionsValid refuses other counts, but a plan for them still works, with 6 per page.
        const int n = handoutCount(options.perPage) ? options.perPage : 6;
        const auto [w, h] = orient(paperOrDefault(options), options.orientation, false);
        const model::Box c = contentBox(options, w, h);
        const bool landscape = h < w;
        int columns = 1;
        int rows = 1;
        switch (n) {
        case 2: columns = landscape ? 2 : 1; rows = landscape ? 1 : 2; break;
        case 3: columns = 1; rows = 3; break;
        case 4: columns = 2; rows = 2; break;
        case 6: columns = landscape ? 3 : 2; rows = landscape ? 2 : 3; break;
        default: columns = 3; rows = 3; break;
        }
        // Taken from the width for both directions, so columns and rows are equally far apart.
        const double gap = std::min(0.03 * c.width, 18.0);
        const double cw = (c.width - (columns - 1) * gap) / columns;
        const double ch = (c.height - (rows - 1) * gap) / rows;
        const double swp = std::max(sw, 1e-9);
        const double shp = std::max(sh, 1e-9);
        for (int first = 0; first < count; first += n) {
            ExportPagePlan page{w, h, {}, std::nullopt, {}, std::nullopt};
            for (int k = 0; k < n && first + k < count; ++k) {
                // Cells fill row by row: with two columns, k = 4 lands in the first column of the
                // third row.
                const double cellX = c.x + (k % columns) * (cw + gap);
                const double cellY = c.y + (k / columns) * (ch + gap);
                if (n == 3) {
                    // The slide gets the left half of the cell and the writing lines the right
                    // half, with half the gap taken from each.
                    const double s = std::min((0.5 * cw - gap / 2) / swp, ch / shp);
                    const model::Box box{cellX, cellY + (ch - sh * s) / 2, sw * s, sh * s};
                    page.slides.emplace_back(first + k, box);
                    // Seven lines at eighths of the slide's height leave its top and bottom edges
                    // free; an 80 point slide gets them 10 points apart.
                    for (int j = 1; j <= 7; ++j) {
                        const double y = box.y + (sh * s / 8) * j;
                        page.lines.emplace_back(model::Vec2{cellX + 0.5 * cw + gap / 2, y},
                                                model::Vec2{cellX + cw, y});
                    }
                } else {
                    const double s = std::min(cw / swp, ch / shp);
                    page.slides.emplace_back(
                        first + k, model::Box{cellX + (cw - sw * s) / 2, cellY + (ch - sh * s) / 2, sw * s, sh * s});
                }
            }
            pages.push_back(std::move(page));
        }
        return pages;
    }
    }
    return pages;
}

// If a position is placed more than once, the largest scale wins. A position on no page gives 1.0,
// so callers never get a zero scale.
double pageScaleOf(const std::vector<ExportPagePlan>& plans, const model::Box& slideBox, int position)
{
    double largest = 0;
    for (const auto& page : plans)
        for (const auto& placed : page.slides)
            if (placed.first == position)
                largest = std::max(largest, placed.second.width / std::max(slideBox.width, 1e-9));
    return largest > 0 ? largest : 1.0;
}

bool optionsValid(const PdfExportOptions& options, int slideCount)
{
    // An end past the last slide is allowed because selectSlides cuts it off; a start past it
    // would leave nothing to export.
    if (options.range == ExportRange::interval &&
        (options.from < 1 || options.to < options.from || options.from > slideCount))
        return false;
    if (options.layout == ExportLayout::handout && !handoutCount(options.perPage))
        return false;
    if (const auto paper = paperSize(options)) {
        const double shorter = std::min(paper->first, paper->second);
        // Both margins together must stay under 80% of the shorter side, which on A4 means under
        // 84 mm each. The negated comparison also refuses NaN.
        if (!(2 * options.marginMm * kPointsPerMm < 0.8 * shorter))
            return false;
    }
    return options.marginMm >= 0;
}

QStringList acceptedExtensions(SlideImageFormat format)
{
    if (format == SlideImageFormat::jpeg)
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")};
    return {QStringLiteral("png")};
}

QStringList imageTargets(const QString& path, int count, SlideImageFormat format)
{
    // Accepts either separator. Without one, slash is -1, so the folder is empty and the whole
    // path is the name.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place starts a name, not an extension, so ".png" keeps a stem.
    const QString extension = dot >= 1 ? name.mid(dot + 1).toLower() : QString();
    const QString stem = dot >= 1 ? name.left(dot) : name;
    const QString own = extensionOf(format);
    // For JPEG, "deck.JPG" stays as typed, while "deck.png" becomes "deck.jpg".
    if (count == 1)
        return {acceptedExtensions(format).contains(extension) ? path : folder + stem + u'.' + own};
    QStringList out;
    // Padding makes names sort in slide order: "deck 01.png" for 12 images, "deck 001.png" for
    // 120.
    const int digits = std::max(2, int(QString::number(count).size()));
    for (int i = 1; i <= count; ++i)
        out << folder + stem + u' ' + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0')) + u'.' + own;
    return out;
}

// Leaves out a target equal to path itself, so an overwrite of that exact name is not reported
// here.
QStringList existingTargets(const QString& path, int count, SlideImageFormat format)
{
    QStringList out;
    for (const QString& target : imageTargets(path, count, format))
        if (target != path && QFileInfo::exists(target))
            out << target;
    return out;
}

std::pair<int, int> pixelSize(const model::Box& pageBox, int width)
{
    // 64-bit, because a tall page at 20000 pixels wide can exceed the int range when multiplied
    // out.
    int64_t w = std::max(width, 1);
    int64_t h = std::max<int64_t>(std::llround(pageBox.height / std::max(pageBox.width, 1e-9) * double(w)), 1);
    if (w * h > kMaxImagePixels) {
        // The square root spreads the cut over both sides: 20000 by 11250 becomes 7542 by 4242.
        // Rounding down keeps the product within the limit.
        const double f = std::sqrt(double(kMaxImagePixels) / double(w * h));
        w = std::max<int64_t>(int64_t(std::floor(double(w) * f)), 1);
        h = std::max<int64_t>(int64_t(std::floor(double(h) * f)), 1);
    }
    return {int(w), int(h)};
}

} // namespace pellavo::desktop
