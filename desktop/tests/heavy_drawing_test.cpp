// A slide whose drawing is far past ordinary use must not hold the window.
#include "core/app/editor_parts.h"
#include "core/themes/slide_preview.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/features/export/export_preview.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/themed_window.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/tests/pptx_package_fixture.h"
#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/tests/heavy_freeforms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace heavy_drawing_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;

namespace {

// One slide with a freeform of `segments` lines between random points of its box,
// each crossing thousands of others, stroked red over a green fill.
QByteArray crossingDeck(int segments)
{
    namespace ft = formats::testing;
    QByteArray path;
    path.reserve(qsizetype(segments) * 40);
    path += "<a:path w=\"100000\" h=\"100000\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
    std::mt19937 random(107);
    std::uniform_int_distribution<int> at(0, 99999);
    for (int i = 0; i < segments; ++i) {
        path += "<a:lnTo><a:pt x=\"";
        path += QByteArray::number(at(random));
        path += "\" y=\"";
        path += QByteArray::number(at(random));
        path += "\"/></a:lnTo>";
    }
    path += "<a:close/></a:path>";
    ft::PptxPackageFixture deck(0);
    deck.addSlide(ft::pptxSlideXml(
        "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Freeform\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
        "<p:spPr><a:xfrm><a:off x=\"1828800\" y=\"914400\"/><a:ext cx=\"4572000\" cy=\"4572000\"/></a:xfrm>"
        "<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"0\" t=\"0\" r=\"r\" b=\"b\"/><a:pathLst>"
        + path
        + "</a:pathLst></a:custGeom><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
          "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></p:spPr></p:sp>"
          "</p:spTree></p:cSld>"));
    return deck.bytes();
}

int redPixels(const QImage& shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60;
    }
    return count;
}

// A view of the window that paints a heavy freeform from scratch at every
// paint, as the master list's pages and the export preview do: how often it
// painted, and whether its last paint had to leave the freeform out.
class FreeformView final : public QWidget {
public:
    explicit FreeformView(QWidget* parent) : QWidget(parent)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> at(0, 200);
        m_path.moveTo(0, 0);
        for (int i = 0; i < 200000; ++i)
            m_path.lineTo(at(random), at(random));
        m_path.closeSubpath();
    }
    int paints = 0;
    int leftOut = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        render::Canvas canvas(painter);
        canvas.strokePath(m_path, QPen(QColor(255, 0, 0), 1.0));
        ++paints;
        leftOut = canvas.heavyPathsLeftOut();
    }

private:
    QPainterPath m_path;
};

} // namespace

// A view that draws a heavy path leaves it out while a worker rasters it, and
// is painted again once the raster is there, though nothing else changed.
TEST(HeavyDrawing, AViewOfTheWindowPaintsAHeavyPathOnceItsRasterArrives)
{
    apptest::WorkspaceWindow w;
    auto* view = new FreeformView(w.window);
    view->setGeometry(20, 60, 220, 220);
    view->show();
    view->raise();
    spinUntil([&] { return view->paints > 0; }, 10000);
    ASSERT_GT(view->paints, 0);
    EXPECT_EQ(view->leftOut, 1) << "painted on the interface thread, the freeform waits for its worker";
    QElapsedTimer waited;
    waited.start();
    spinUntil([&] { return view->leftOut == 0 || waited.elapsed() > 30000; }, 60000);
    EXPECT_EQ(view->leftOut, 0) << "the view was not painted again once the raster came (" << view->paints
                                << " paints)";
    EXPECT_GT(redPixels(view->grab().toImage()), 500);
}

// A deck whose master and only slide each hold more heavy freeforms than the
// rasters kept for everyone: red on the master, blue on the slide.
model::Presentation heavyPagesDeck()
{
    namespace real = model::testing::real;
    std::vector<model::EntityRef> entities{real::root({"s1"}, {"m1"}), real::theme("t1"),
                                           real::master("m1", "t1", {"l1"}, heavy_freeforms::idsOn("m1")),
                                           real::layout("l1", "m1"), real::slide("s1", "l1", heavy_freeforms::idsOn("s1"))};
    heavy_freeforms::addOn("m1", entities, 0xFF0000);
    heavy_freeforms::addOn("s1", entities, 0x0000FF);
    return real::unchecked(entities);
}

// Each view of the window that paints pages on its own, painted as the window
// goes (again at every turn, as the rasters arrive), comes to rest with all of
// the page's freeforms drawn instead of asking round after round for one that
// another pushed out.
TEST(HeavyDrawing, EveryViewPaintingAPageOfMoreHeavyFreeformsThanTheRastersKeptComesToRestWithEachDrawn)
{
    apptest::ensureGuiApp();
    const model::Presentation deck = heavyPagesDeck();
    const std::shared_ptr<render::SlideRenderer> renderer = core::EditorParts::renderer();
    // The view, and where a point of its page lands in it.
    struct Shown {
        QWidget* view;
        std::function<QPointF(QPointF)> place;
    };
    const auto scaled = [](double by) { return [by](QPointF p) { return p * by; }; };
    const struct {
        const char* what;
        uint32_t colour;
        std::function<Shown(QWidget& host)> make;
    } views[] = {
        {"the master view's page", 0xFFFF0000u,
         [&](QWidget& host) {
             return Shown{new PagePreview(deck, QStringLiteral("m1"), *renderer, nullptr, 480, &host), scaled(0.5)};
         }},
        {"a dialog's slide preview", 0xFF0000FFu,
         [&](QWidget& host) {
             auto* preview = new core::SlidePreview(deck, QStringLiteral("s1"), *renderer, {}, &host);
             preview->resize(480, 270);
             return Shown{preview, scaled(0.5)};
         }},
        {"the export dialog's page", 0xFF0000FFu,
         [&](QWidget& host) {
             auto model = std::make_shared<ExportPreviewModel>(deck, renderer, std::vector<QString>{"s1"},
                                                               pdfExportDefaults());
             auto* preview = new ExportPagePreview(&host);
             preview->resize(600, 400);
             preview->show(model, 0, QStringLiteral("Page"));
             const ExportPagePlan& plan = model->pages().front();
             const model::Box slot = plan.slides.front().second;
             const double h = render::ExportPagePainter::pageScale(plan.width, plan.height, QSizeF(600, 400));
             const QPointF page((600 - plan.width * h) / 2, (400 - plan.height * h) / 2);
             const double k = slot.width / model->drawListOf(0)->box.width;
             return Shown{preview, [=](QPointF p) {
                              return page + QPointF(slot.x + p.x() * k, slot.y + p.y() * k) * h;
                          }};
         }},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        QWidget host;
        host.resize(640, 480);
        const Shown shown = view.make(host);
        host.show();
        QImage shot;
        if (!heavy_freeforms::comesToRest([&] { shot = shown.view->grab().toImage(); })) {
            ADD_FAILURE() << "still painted without some freeforms";
            continue;
        }
        for (int i = 0; i < heavy_freeforms::kCount; ++i) {
            const QPointF at = shown.place(heavy_freeforms::middleOf(i));
            EXPECT_EQ(shot.pixel(int(at.x()), int(at.y())), view.colour) << "freeform " << i << " is not drawn";
        }
    }
}

// The deck opens as a tab while a 5 ms timer keeps firing: no turn of the event
// loop is held by the drawing, which arrives in the editor once it is rastered.
// A turn is judged by the program's own part of it (the interface thread's
// processor time, and any wait there on a lock or a worker), which a busy machine
// does not stretch as it stretches the time on the clock.
TEST(HeavyDrawing, ADeckOfAMillionCrossingSegmentsOpensWhileTheWindowKeepsAnswering)
{
    apptest::WorkspaceWindow w;
    (void)render::FontRegistry::shared().loadBundled();
    const QString file = w.path(QStringLiteral("crossing.pptx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(crossingDeck(1000000));
    }
    // The first turn is the one that asks for the opening, as a click would.
    const auto active = [&] { return w.window->workspace()->activeEditor(); };
    const apptest::LoopAnswer opening = apptest::latenessWhile(
        [&] {
            (void)w.window->commands()->openFiles({file});
            spinUntil([&] { return active() && active()->session().path() == file && active()->isVisible(); }, 60000);
            // The coverages are rastered by workers; the window paints them as they come.
            QElapsedTimer settle;
            settle.start();
            spinUntil([&] { return render::HeavyPathJobs::shared().running() == 0 && settle.elapsed() > 1500; },
                      60000);
        },
        0, 5);
    ASSERT_TRUE(opening.measured) << "the interface thread's scheduler times cannot be read";
    ASSERT_TRUE(active());
    // Shown: the red line covers the freeform's box.
    QWidget& canvas = active()->area()->canvas();
    int red = 0;
    spinUntil([&] { return (red = redPixels(canvas.grab().toImage())) > 2000; }, 30000);
    EXPECT_GT(red, 2000);
    RecordProperty("longest_gap_ms", int(opening.lateMs));
    RecordProperty("longest_turn_own_ms", int(opening.ownMs));
    RecordProperty("longest_turn", opening.told());
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Instrumented, the opening's own work on the interface thread is several
    // times as long: the turn no longer tells a drawing there from it.
    GTEST_SKIP() << "the longest turn (" << opening.told() << ") is judged in builds without a sanitizer";
#endif
#endif
    // Drawing it on the interface thread takes that thread seconds (over 2 s here),
    // reading the file there over 1.5 s, and building the freeform's path there
    // while the slide's drawing is made some 100 ms. The opening's own work, in the
    // turn the editor arrives, is some 25 ms, up to 45 ms with every core busy
    // (the processor's caches shared). Waiting there for a worker's drawing is
    // the program's own time too.
    EXPECT_LT(opening.ownMs, 70) << "the interface thread held its event loop " << opening.told();
}

} // namespace heavy_drawing_test
