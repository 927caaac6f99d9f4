// A deck made from a PDF through File › Open PDF as Presentation: its tab goes
// by the PDF's name, Save As suggests it, and the date and slide number switched
// on in the Header and footer dialog show over each slide's full-page picture.
#include "desktop/features/master/master_dialogs.h"
#include "desktop/tests/menu_clicks.h"
#include "desktop/tests/themed_window.h"

#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/objects/placeholder.h"
#include "model/resolve/resolver.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/tabs/ux_tab_strip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace pdf_decks_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;

// A PDF of one page of `width` x `height` points painted all red.
QByteArray redPagePdf(int width, int height)
{
    // The same "width height" text feeds the rectangle and the MediaBox, so the red always covers
    // the page to its edges: 960 and 540 give "0 0 960 540" in both.
    const QByteArray size = QByteArray::number(width) + ' ' + QByteArray::number(height);
    const QByteArray paint = "1 0 0 rg 0 0 " + size + " re f";
    // The order is fixed: the object at index i is written as number i + 1, and the references 2 0
    // R, 3 0 R and 4 0 R rely on it. An object put in between would need them renumbered. The
    // stream's length counts the paint commands only, not the line breaks around them.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(paint.size()) + " >>\nstream\n" + paint + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object's header is appended, because the cross-reference table must
        // point at the first byte of "1 0 obj" and so on.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, for the free entry 0 that heads it:
    // four objects give "0 5".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // PDF wants entries of exactly 20 bytes: ten digits of offset, then ten more characters with
    // the space before the line break. Dropping that space would shift every entry after the
    // first.
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    // startxref takes the position measured before the word "xref" was appended, so it points at
    // the start of the table.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A themed window whose Open panel finds one red PDF, with helpers to type into it, reach its
// dialogs and read pixels back from the canvas. The red fill is what makes the pixel checks work:
// whatever else is drawn over the page stands out from it.
struct PdfDeck : apptest::ThemedWindow {
    PdfDeck()
    {
        // Both folders come first, since QFile creates a file but not the folder it lies in.
        QDir().mkpath(path(QStringLiteral("open")));
        QDir().mkpath(path(QStringLiteral("save")));
        QFile pdf(path(QStringLiteral("open/plan.pdf")));
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which googletest
        // does not allow in a constructor.
        EXPECT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write(redPagePdf(960, 540));
        // Closing flushes the bytes, so the import reads a whole file.
        pdf.close();
        // The open panel offers the folder's PDF; the save panel answers in a folder of its own.
        dialogs = ProofFileDialogs(path(QStringLiteral("open")), path(QStringLiteral("save")));
    }
    // A key typed where the window's focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The focus widget is used only if it lies inside this window. With no focus, or focus in
        // another window, the key goes to the window itself.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
        QCoreApplication::processEvents();
    }
    // The newest dialog over the window.
    ux::UxDialog* dialog() const
    {
        // Null when no dialog turns up within five seconds, so callers assert the result before
        // using it. Each poll looks the children up afresh and takes the last one found.
        ux::UxDialog* found = nullptr;
        spinUntil([&] {
            const auto shown = host.findChildren<ux::UxDialog*>();
            found = shown.isEmpty() ? nullptr : shown.back();
            return found != nullptr;
        }, 5000);
        return found;
    }
    // The canvas's pixels in the frame of the slide number, as the layout (else
    // its master) places it.
    QImage numberArea(TabEditor& tab) const
    {
        // Reads the first slide of the deck, follows it to its layout and master, and grabs the
        // canvas where the slide number placeholder lies. A null image means that neither of the
        // two has one.
        const model::Presentation& deck = tab.session().state().current();
        const auto slide = deck.require<model::Slide>(tab.slides().slideIds().front());
        const auto layout = deck.require<model::Layout>(slide->layoutId());
        model::Resolver resolver(deck);
        // The layout's children are searched before the master's, so a number placed by the layout
        // wins over the one it would inherit.
        for (const QStringList& children : {layout->children(), deck.require<model::Master>(layout->masterId())->children()}) {
            for (const QString& id : children) {
                const model::EntityRef child = deck[id];
                // An id may resolve to nothing or to an entity that is no slide object; both are
                // passed over, as are objects without a placeholder.
                const model::SlideObject* object = child ? model::slideObjectOf(*child) : nullptr;
                if (!object || !object->base().placeholder
                    || object->base().placeholder->family() != model::PlaceholderFamily::slideNumber)
                    continue;
                const model::EmuFrame frame = resolver.resolveObject(id)->frame;
                const auto& viewport = tab.controller().viewport();
                // The frame is in the document's units. Two opposite corners are taken through the
                // viewport, so the area follows the scale and position at which the canvas shows
                // the slide.
                const model::Vec2 a = viewport.toView(model::Vec2{double(frame.x()), double(frame.y())});
                const model::Vec2 b = viewport.toView(
                    model::Vec2{double(frame.x() + frame.width()), double(frame.y() + frame.height())});
                QWidget& canvas = tab.area()->canvas();
                // toAlignedRect rounds outwards, so pixels only partly inside the frame count too:
                // a span from 10.4 to 20.6 becomes 10 to 21.
                return canvas.grab(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).toAlignedRect()).toImage();
            }
        }
        return {};
    }
};

// Pixels that are not the picture's red.
int notRed(const QImage& image)
{
    // A null image has no width or height and so counts 0, the same as a wholly red one. Callers
    // that wait for 0 must check isNull first.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The thresholds leave room for small colour shifts in drawing. Pure red (255, 0, 0)
            // adds 0; white or black text adds 1 for each pixel.
            count += !(c.red() > 200 && c.green() < 60 && c.blue() < 60);
        }
    return count;
}

TEST(PdfDecks, TheTabGoesByThePdfsNameAndSaveAsSuggestsIt)
{
    PdfDeck w;
    apptest::chooseFromMenuBar(*w.window, QStringLiteral("File"), {QStringLiteral("Open PDF as Presentation…")});
    // The import runs on after the menu click returns, so the editor has to be waited for.
    spinUntil([&] { return w.window->workspace()->activeEditor() != nullptr; }, 20000);
    ASSERT_TRUE(w.window->workspace()->activeEditor());
    const auto& strip = w.window->workspace()->tabStrip()->stripProps();
    ASSERT_EQ(strip.tabs.size(), 1u);
    EXPECT_EQ(strip.tabs.front().title, QStringLiteral("plan"));
    EXPECT_TRUE(strip.tabs.front().unsaved) << "work no file holds yet";

    w.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // The name comes from the suggestion, "plan" with the .odp ending, and the folder from the
    // save panel set up in PdfDeck.
    const QString saved = w.path(QStringLiteral("save/plan.odp"));
    (void)QTest::qWaitFor([&] { return QFileInfo::exists(saved) && !w.window->workspace()->tabStrip()->stripProps().tabs.front().unsaved; }, 20000);
    // The wait above covers both the file and the cleared unsaved mark, since the file alone does
    // not show that the tab has taken the save in. Its result is dropped because these checks
    // report a timeout better, with the log of the file dialogs.
    EXPECT_TRUE(QFileInfo::exists(saved)) << w.dialogs.log.join(u',').toStdString();
    EXPECT_EQ(w.window->workspace()->tabStrip()->stripProps().tabs.front().title, QStringLiteral("plan.odp"));
}

TEST(PdfDecks, FootersSwitchedOnForAllSlidesShowOverThePagesPicture)
{
    PdfDeck w;
    apptest::chooseFromMenuBar(*w.window, QStringLiteral("File"), {QStringLiteral("Open PDF as Presentation…")});
    spinUntil([&] { return w.window->workspace()->activeEditor() != nullptr; }, 20000);
    TabEditor* tab = w.window->workspace()->activeEditor();
    ASSERT_TRUE(tab);
    // The page's picture covers the slide, the number's place included.
    QImage before;
    // The number's place must be red through and through before the footers go on. Only then does
    // a later pixel of another colour prove that something was drawn over the picture.
    spinUntil([&] {
        before = w.numberArea(*tab);
        return !before.isNull() && notRed(before) == 0;
    }, 20000);
    ASSERT_FALSE(before.isNull()) << "neither the layout nor its master has a slide number";
    ASSERT_EQ(notRed(before), 0) << "the picture is not drawn where the number goes";

    apptest::chooseFromMenuBar(*w.window, QStringLiteral("Insert"), {QStringLiteral("Header and footer…")});
    ux::UxDialog* shown = w.dialog();
    ASSERT_TRUE(shown);
    auto* content = shown->findChild<FooterContent*>();
    ASSERT_TRUE(content);
    QTest::mouseClick(content->dateBox(), Qt::LeftButton);
    QTest::mouseClick(content->numberBox(), Qt::LeftButton);
    // Checks that both clicks took effect in the dialog before it is applied; otherwise a missed
    // click would look like a drawing fault further down.
    ASSERT_TRUE(content->settings().date && content->settings().number);
    const auto& buttons = shown->actionButtons();
    // The button is found by its English label, so this test depends on the window running with
    // English texts.
    const auto toAll = std::find_if(buttons.begin(), buttons.end(),
                                    [](ux::UxButton* b) { return b->buttonProps().label == QStringLiteral("Apply to all"); });
    ASSERT_NE(toAll, buttons.end());
    QTest::mouseClick(*toAll, Qt::LeftButton);

    QImage after;
    (void)QTest::qWaitFor([&] {
        // A null grab counts as 0 here and simply keeps the wait going.
        after = w.numberArea(*tab);
        return notRed(after) > 0;
    }, 10000);
    EXPECT_GT(notRed(after), 0) << "the slide number is drawn behind the page's picture";
}

} // namespace pdf_decks_test
