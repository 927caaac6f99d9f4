/*
 * Drives the progress dialog through the controller that showUxProgressDialog returns, and the
 * about dialog through the overlay host. Updates and closing go in through the controller;
 * cancelling comes back through a callback, and listeners hear of changes. The tests hold these
 * apart: cancelling leaves the dialog open, while close() takes it down wherever it lies in the
 * stack of routes. Both dialogs run in one fixture, which settles after opening or closing before
 * it looks at the result.
 */
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/tests/dialog_host_test.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace ux_progress_dialog_test {

using namespace pellavo::ox;
using namespace pellavo::ux;
using pellavo::l10n::Locale;
using pellavo::l10n::LocalizationsScope;

class ProgressDialog : public pellavo::ux::testing::DialogHostTest {
protected:
    ProgressDialog() : DialogHostTest({800, 600}, true) {}

    // The listener is added after the dialog is shown, and settling may still notify it. Tests
    // that count notifications therefore set told back to 0 first.
    std::shared_ptr<UxProgressController> open(std::optional<QString> message = std::nullopt)
    {
        auto c = showUxProgressDialog(&window, [this] { ++cancels; }, QStringLiteral("Exporting"), std::nullopt,
                                      std::move(message));
        c->addListener([this] { ++told; });
        settle();
        return c;
    }
    // Looks through all routes instead of just the current one, so the dialog is also found under
    // another route. Null means that no progress dialog is open.
    UxProgressDialog* dialog() const
    {
        for (auto* r : host->routes()) {
            if (auto* d = qobject_cast<UxProgressDialog*>(r->content())) {
                return d;
            }
        }
        return nullptr;
    }

    int cancels = 0;
    int told = 0;
};

TEST_F(ProgressDialog, ShowsMessageBarAndPercentage)
{
    auto c = open(QStringLiteral("Reading slides"));
    ASSERT_TRUE(c->showing());
    UxProgressDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // A missing value, not zero, makes the bar indeterminate, and the percentage is hidden with
    // it.
    EXPECT_FALSE(d->bar()->props().value.has_value()) << "indeterminate";
    EXPECT_FALSE(d->percentage()->isVisible());
    EXPECT_EQ(d->messageLine()->props().text, "Reading slides");
    EXPECT_TRUE(d->messageLine()->props().liveRegion);

    c->update(0.3);
    EXPECT_EQ(d->messageLine()->props().text, "Reading slides") << "no message keeps the line";
    EXPECT_EQ(d->bar()->props().value, 0.3);
    EXPECT_TRUE(d->percentage()->isVisible());
    EXPECT_EQ(d->percentage()->props().text, "30%");
    c->update(0.5, QStringLiteral("Writing pictures"));
    EXPECT_EQ(d->messageLine()->props().text, "Writing pictures");
    // Dropping the value takes a running dialog back to indeterminate, so progress can go from
    // known to unknown.
    c->update(std::nullopt, QStringLiteral("Finishing"));
    EXPECT_FALSE(d->percentage()->isVisible());
    EXPECT_FALSE(d->bar()->props().value.has_value());
}

TEST_F(ProgressDialog, PercentageFollowsTheLocale)
{
    struct Case {
        const char* locale;
        double value;
        const char* expected;
    };
    // Values are held between 0 and 1 before formatting: 1.7 reads as 100%, while -2 and NaN read
    // as 0%. The locale decides where the sign stands and what separates it: in front for Turkish,
    // after a no-break space for German.
    const Case cases[] = {
        {"en", 1.7, "100%"},
        {"tr", 1.7, "%100"},
        {"de", 0.5, "50\u00A0%"},
        {"en", std::numeric_limits<double>::quiet_NaN(), "0%"},
        {"en", -2, "0%"},
    };
    for (const Case& c : cases) {
        const LocalizationsScope scope(Locale{QString::fromLatin1(c.locale), {}, {}},
                                       {&ComponentOxLocalizations::delegate}, {});
        setLocalizationsScope(&window, scope);
        EXPECT_EQ(UxProgressDialog::percentLabel(&window, c.value), QString::fromUtf8(c.expected)) << c.locale;
    }
    // No number data for Esperanto: the kit's own message.
    const LocalizationsScope eo(Locale{QStringLiteral("eo"), {}, {}}, {&ComponentOxLocalizations::delegate}, {});
    setLocalizationsScope(&window, eo);
    // The fraction is rounded to a whole percentage before it goes into the message: 0.426 is
    // 42.6, shown as 43.
    EXPECT_EQ(UxProgressDialog::percentLabel(&window, 0.426),
              ComponentOxLocalizations::of(&eo)->percentLabel(43));
}

TEST_F(ProgressDialog, EscapeCancelsLikeTheButtonOnce)
{
    auto c = open();
    UxProgressDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The key goes to whatever has the focus, so the test first makes sure that this is the dialog
    // or something inside it.
    ASSERT_TRUE(d->isAncestorOf(focus) || focus == d);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(c->cancelled());
    EXPECT_EQ(d->cancelButton()->buttonProps().label, QString::fromUtf8("Cancelling…"));
    // An empty onPressed is what disables the button, so a second cancel has no handler to reach.
    EXPECT_FALSE(d->cancelButton()->buttonProps().onPressed) << "disabled";
    // The focus is looked up anew, because disabling the focused button can move it elsewhere.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    settle();
    EXPECT_EQ(dialog(), d) << "cancelling does not close it";
}

TEST_F(ProgressDialog, TheButtonCancels)
{
    auto c = open();
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(c->cancelled());
}

TEST_F(ProgressDialog, NeitherScrimNorPopsCloseIt)
{
    auto c = open();
    OverlayRoute* route = c->route();
    ASSERT_NE(route, nullptr);
    // A corner point, well away from the dialog in the middle, so the click lands on the scrim.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(route->maybePop());
    settle();
    EXPECT_EQ(host->current(), route);
    EXPECT_TRUE(c->showing());
    // A refused pop or a click on the scrim must not count as a cancel either.
    EXPECT_EQ(cancels, 0);
}

TEST_F(ProgressDialog, CloseUnderAnotherRouteLeavesThatOneOpen)
{
    auto c = open();
    (void)showUxDialog(&window, QStringLiteral("Overwrite?"), {{QStringLiteral("OK"), [] {}}});
    settle();
    OverlayRoute* above = host->current();
    ASSERT_NE(above, c->route());
    told = 0;
    // The dialog's route is no longer on top here, so close() must remove its own route and not
    // simply pop the current one, which would dismiss the question above it.
    c->close();
    EXPECT_EQ(told, 1);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(host->current(), above);
    EXPECT_FALSE(c->showing());
    c->close();
    EXPECT_EQ(told, 1) << "a second close tells no one";
    c->update(0.5);
    // The controller outlives its dialog: an update that arrives late does not reopen anything,
    // but listeners still hear of it.
    EXPECT_EQ(told, 2) << "updates after close only notify";
}

TEST_F(ProgressDialog, RemovedFromOutsideItForgetsItsRoute)
{
    auto c = open();
    c->route()->remove();
    settle();
    EXPECT_FALSE(c->showing());
    // The controller must drop its pointer when someone else removes the route, or the close()
    // below would work on a route that is gone. Having nothing left to close, that call tells no
    // one.
    EXPECT_EQ(c->route(), nullptr);
    told = 0;
    c->close();
    EXPECT_EQ(told, 0);
}

TEST_F(ProgressDialog, AboutDialogLinksAndEnter)
{
    int opened = 0;
    bool closed = false;
    showUxAboutDialog(&window, QStringLiteral("© Pellavo"), nullptr,
                      {{QStringLiteral("Release notes"), [&] { ++opened; }, OxIcons::notes}},
                      QStringLiteral("Presentations"), QStringLiteral("Version 1.0"))
        .whenDone(&window, [&](const auto&) { closed = true; });
    settle();
    auto* about = qobject_cast<UxAboutDialog*>(host->current()->content());
    ASSERT_NE(about, nullptr);
    // The program's name heads the dialog and names it to a screen reader.
    QStringList shown;
    // Collects every text in the dialog, so the check depends on what is shown and not on how the
    // texts are arranged.
    for (auto* text : about->findChildren<pellavo::ox::KitText*>())
        shown << text->props().text;
    for (const char* expected : {"Pellavo", "Version 1.0", "Presentations", "© Pellavo"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << " in " << shown.join(u'|').toStdString();
    EXPECT_EQ(about->accessibleName(), QStringLiteral("Pellavo"));
    ASSERT_NE(about->linkRow(), nullptr);
    auto* link = about->linkRow()->findChild<UxButton*>();
    ASSERT_NE(link, nullptr);
    // Return means two things here, depending on the focus: on a link it runs the link and leaves
    // the dialog open, on the dialog itself it closes it.
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(host->current()->content(), about) << "Enter on a link activates the link";
    about->setFocus();
    QTest::keyClick(about, Qt::Key_Return);
    settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(host->current(), nullptr);

    showUxAboutDialog(&window, {}, nullptr, {}, {}, {});
    settle();
    about = qobject_cast<UxAboutDialog*>(host->current()->content());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->linkRow(), nullptr) << "no links, no row";
    EXPECT_EQ(about->width(), 400);
}

TEST_F(ProgressDialog, AboutDialogShowsALongDescriptionWholeOnSeveralLines)
{
    const auto heightOf = [&](const QString& description) {
        showUxAboutDialog(&window, {}, nullptr, {}, description, {});
        settle();
        // Stays at -1 if no text widget carries the whole description, for instance because it was
        // shortened before display.
        int height = -1;
        for (auto* text : host->current()->content()->findChildren<pellavo::ox::KitText*>())
            if (text->props().text == description)
                height = text->height();
        // Removed after measuring, so that the next call finds its own dialog as the current
        // route.
        host->current()->remove();
        settle();
        return height;
    };
    const int one = heightOf(QStringLiteral("Presentations"));
    // Without this check a failed search would pass unnoticed: with -1 for both heights, the
    // comparison below reads -1 >= -2.
    ASSERT_GT(one, 0);
    const int many = heightOf(QStringLiteral("Makes, opens and shows presentations, keeps everything it does not "
                                             "understand in the files it saves, and works without a network."));
    EXPECT_GE(many, 2 * one) << "the description wraps instead of being cut";
}

} // namespace ux_progress_dialog_test
