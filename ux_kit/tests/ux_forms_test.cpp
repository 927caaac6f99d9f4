/*
 * Checks the form controls (check boxes, radio buttons, form and inspector rows, collapsible
 * sections and list rows) through their geometry, painted pixels, callbacks and accessibility
 * nodes. The fixture shows a 900 by 600 window in the light theme and puts the shared clock in
 * manual mode. A test builds a control, hands it to `place`, which parents, sizes and shows it,
 * then sends input or advances the clock and reads the result. The controls are controlled: they
 * report a wish through a callback and show a new state only when given new props. Expected sizes
 * are often written as sums, so each term stands for one part of the layout.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace ux_forms_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Forms : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // Animations are stepped by `advance`, so results do not depend on how fast the machine
        // runs. TearDown must undo this, because the clock is shared beyond this fixture.
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }

    static void settle()
    {
        // Several passes let layout requests posted by one handler be dealt with in the next. Time
        // does not move here.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    static void advance(int64_t ms)
    {
        KitClock::shared().advance(ms);
        settle();
    }
    // A fixed pixel format with plain, not premultiplied, alpha lets colours from different grabs
    // be compared directly.
    static QImage grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // The widget alone over `background`, without its window's background.
    static QImage renderOver(QWidget* w, QColor background)
    {
        // Painting goes into a premultiplied image that already holds `background`, so translucent
        // parts blend with it. Passing only `DrawChildren` leaves out `DrawWindowBackground`,
        // which would otherwise cover that colour. The result is converted so `pixelColor` reads
        // plain channels.
        QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    static void hover(QWidget* w)
    {
        // The event is sent straight to the widget, so the real mouse pointer need not move. It
        // carries the same point in widget, window and global terms as the constructor asks.
        QEnterEvent enter(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &enter);
    }
    // Where a child sits inside an ancestor.
    static QRect within(QWidget* child, QWidget* ancestor)
    {
        return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
    }
    template <class W>
    W* place(W* w, QRect geometry)
    {
        // `setParent` hides a widget, so `show` must follow it even though the window is already
        // visible. The window now owns `w`; a test may still delete it earlier, which also takes
        // it out of the window.
        w->setParent(&window);
        w->setGeometry(geometry);
        w->show();
        settle();
        return w;
    }
    static QAccessibleInterface* node(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

    QWidget window;
};

// A control with a fixed wish for its width; its height may change later.
class Wide : public QWidget {
public:
    // Only the horizontal policy varies between tests. The vertical one is fixed, so the height is
    // the hint: 24 until `setHintHeight` changes it.
    Wide(int width, QSizePolicy::Policy policy) : m_width(width) { setSizePolicy(policy, QSizePolicy::Fixed); }
    QSize sizeHint() const override { return {m_width, m_height}; }
    void setHintHeight(int h)
    {
        m_height = h;
        // Tells the parent's layout that the hint has changed; without it the layout could keep
        // using the cached height.
        updateGeometry();
    }

private:
    int m_width;
    int m_height = 24;
};

TEST_F(Forms, CheckboxReportsTheNegationWithMixedCountingAsUnchecked)
{
    struct Case {
        std::optional<bool> value;
        bool reported;
    };
    // An empty optional is the mixed state. It reports true, just as false does; only true reports
    // false.
    const Case cases[] = {{std::nullopt, true}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        std::vector<bool> reports;
        auto* box = place(new UxCheckbox({.value = c.value,
                                          .onChanged = [&](bool v) { reports.push_back(v); },
                                          .label = QStringLiteral("Loop the show")}),
                          QRect(20, 20, 300, 28));
        // The glyph, the label and the Space key all activate.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->glyphFrame().center());
        QTest::mouseClick(box, Qt::LeftButton, {}, within(box->labelView(), box).center());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        // The value is never passed back in, so all three activations start from the same state
        // and give the same report. Starting from false this is true, true, true, not an
        // alternating series.
        EXPECT_EQ(reports, std::vector<bool>(3, c.reported));
        // Controlled: the shown value waits for the owner.
        EXPECT_EQ(box->glyph()->props().value, c.value.value_or(false));
        EXPECT_EQ(box->glyph()->props().mixed, !c.value.has_value());
        // Removes the box before the next case places another at the same spot.
        delete box;
    }
}

TEST_F(Forms, DisabledCheckboxShowsTheDimGlyphAndTakesNoInput)
{
    auto* enabled = place(new UxCheckbox({.value = true, .onChanged = [](bool) {}}), QRect(20, 20, 22, 22));
    // No `onChanged` is given, and that alone makes the control disabled.
    auto* disabled = place(new UxCheckbox({.value = true, .label = QStringLiteral("Muted")}), QRect(20, 60, 200, 28));
    // Lets any easing of the glyph finish, so the pixels below show the final look.
    advance(200);
    EXPECT_DOUBLE_EQ(disabled->glyph()->opacity(), 0.35);
    EXPECT_EQ(disabled->glyph()->size(), QSize(18, 18));
    // A point of the filled box away from the tick: the accent, then the accent at 35 % over the window.
    const QColor accent = OxThemePalette::standardLight().accent.toQColor();
    const QColor full = grab(enabled->glyph()).pixelColor(4, 4);
    EXPECT_NEAR(full.red(), accent.red(), 3);
    EXPECT_NEAR(full.blue(), accent.blue(), 3);
    const QColor dim = renderOver(disabled->glyph(), Qt::white).pixelColor(4, 4);
    // The glyph at 35 % opacity over white: an accent channel of 100 would give 35 + 165.75, about
    // 201. `renderOver` supplies a known white background, so the result does not depend on the
    // window's colour.
    EXPECT_NEAR(dim.red(), 0.35 * accent.red() + 0.65 * 255, 4);
    EXPECT_NEAR(dim.blue(), 0.35 * accent.blue() + 0.65 * 255, 4);
    EXPECT_EQ(disabled->labelView()->props().color, OxThemePalette::standardLight().textMuted);

    EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(disabled, Qt::LeftButton, {}, disabled->glyphFrame().center());
    // `QTest` delivers the key straight to the widget, focused or not, so this checks that the
    // control itself ignores it.
    QTest::keyClick(disabled, Qt::Key_Space);
    EXPECT_TRUE(disabled->glyph()->props().value);
    EXPECT_TRUE(node(disabled)->state().disabled);
    EXPECT_TRUE(node(disabled)->actionInterface()->actionNames().isEmpty());
}

TEST_F(Forms, CheckboxSpeaksItsVisibleLabelBeforeItsSemanticLabel)
{
    struct Case {
        std::optional<QString> label;
        std::optional<QString> semanticLabel;
        QString spoken;
        std::optional<bool> value;
    };
    // The visible label wins when both are given, and the semantic label is used only when there
    // is no visible one. The three values also cover checked, mixed and unchecked.
    const Case cases[] = {
        {QStringLiteral("Visible"), QStringLiteral("Spoken"), QStringLiteral("Visible"), true},
        {std::nullopt, QStringLiteral("Spoken"), QStringLiteral("Spoken"), std::nullopt},
        {QStringLiteral("Visible"), std::nullopt, QStringLiteral("Visible"), false},
    };
    for (const auto& c : cases) {
        auto* box = place(new UxCheckbox({.value = c.value, .onChanged = [](bool) {}, .label = c.label,
                                          .semanticLabel = c.semanticLabel}),
                          QRect(20, 20, 200, 28));
        auto* a = node(box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::CheckBox);
        EXPECT_EQ(a->text(QAccessible::Name), c.spoken);
        EXPECT_EQ(a->state().checked, c.value.value_or(false));
        EXPECT_EQ(a->state().checkStateMixed, !c.value.has_value());
        // The glyph and the label must not appear as nodes of their own, or a screen reader would
        // meet the same control more than once.
        EXPECT_EQ(a->childCount(), 0);
        delete box;
    }
}

TEST_F(Forms, RadioReportsItsValueAgainWhenAlreadySelected)
{
    std::vector<QString> reports;
    // `group` stays at "b" throughout: the owner records reports but never moves the selection. So
    // `a` remains unselected after its click, and `b` reports although it is already selected.
    QString group = QStringLiteral("b");
    auto make = [&](const QString& v, int y) {
        return place(new UxRadio<QString>({.value = v, .groupValue = group,
                                           .onChanged = [&](const QString& r) { reports.push_back(r); },
                                           .label = QStringLiteral("Choice ") + v}),
                     QRect(20, y, 200, 28));
    };
    auto* a = make(QStringLiteral("a"), 20);
    auto* b = make(QStringLiteral("b"), 60);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    QTest::mouseClick(a, Qt::LeftButton, {}, within(a->labelView(), a).center());
    QTest::mouseClick(b, Qt::LeftButton, {}, b->glyphFrame().center());
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(reports, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
    EXPECT_EQ(node(a)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(node(b)->state().checked);
    EXPECT_FALSE(node(a)->state().checked);
}

TEST_F(Forms, RadioRingAndDotTakeTheirColourFromSelectionAndEnabling)
{
    const auto palette = OxThemePalette::standardLight();
    struct Case {
        bool selected;
        bool enabled;
        QColor expected;
    };
    // Being disabled outranks being selected: both disabled cases expect the muted colour. Among
    // enabled buttons, the selected one takes the accent and the other the foreground.
    const Case cases[] = {{true, true, palette.accent.toQColor()},
                          {true, false, palette.textMuted.toQColor()},
                          {false, true, palette.foreground.toQColor()},
                          {false, false, palette.textMuted.toQColor()}};
    for (const auto& c : cases) {
        // Left empty for a disabled case, since an empty `std::function` is how the radio button
        // is told it has no owner.
        std::function<void(const int&)> onChanged;
        if (c.enabled) {
            onChanged = [](const int&) {};
        }
        auto* radio = place(new UxRadio<int>({.value = 1, .groupValue = c.selected ? 1 : 2, .onChanged = onChanged}),
                            QRect(20, 20, 20, 20));
        const QImage glyph = renderOver(radio->glyph(), Qt::transparent);
        // The most opaque pixel of the ring's left edge on the middle line.
        QColor ring(0, 0, 0, 0);
        // Edge pixels are antialiased and can be partly transparent, so the strongest of the first
        // three is taken. The transparent background leaves the ring's own colour to compare.
        for (int x = 0; x < 3; ++x) {
            if (glyph.pixelColor(x, 8).alpha() > ring.alpha()) {
                ring = glyph.pixelColor(x, 8);
            }
        }
        EXPECT_GT(ring.alpha(), 200);
        EXPECT_NEAR(ring.red(), c.expected.red(), 6) << c.selected << c.enabled;
        EXPECT_NEAR(ring.green(), c.expected.green(), 6) << c.selected << c.enabled;
        EXPECT_NEAR(ring.blue(), c.expected.blue(), 6) << c.selected << c.enabled;
        // The centre: the dot in the ring's colour, or nothing.
        const QColor centre = glyph.pixelColor(8, 8);
        if (c.selected) {
            // Exact equality works here because the centre lies inside the dot, away from its
            // blended edge, whereas the ring needs a tolerance.
            EXPECT_EQ(centre.rgb(), c.expected.rgb());
        } else {
            EXPECT_EQ(centre.alpha(), 0);
        }
        delete radio;
    }
}

TEST_F(Forms, AThrowingOwnerCallbackIsReportedAndTheControlStaysUsable)
{
    int calls = 0;
    auto* box = place(new UxCheckbox({.value = false, .onChanged = [&](bool) {
                                          ++calls;
                                          throw std::runtime_error("disco cheio");
                                      }}),
                      QRect(20, 20, 22, 22));
    ::testing::internal::CaptureStderr();
    // Two clicks show that the first exception neither escapes into Qt's event handling nor stops
    // the control from reporting again. Standard error is captured around both so the logged text
    // can be searched.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->glyphFrame().center());
    QTest::mouseClick(box, Qt::LeftButton, {}, box->glyphFrame().center());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 2);
    EXPECT_NE(printed.find("UxCheckbox: falha em onChanged (std::runtime_error: disco cheio)"), std::string::npos)
        << printed;
    // The pressed state must be cleared even though the callback threw during the click.
    EXPECT_FALSE(box->states().pressed);
}

TEST_F(Forms, ALongToggleLabelStopsAfterTwoLines)
{
    const QString text = QStringLiteral("Include the speaker notes of every hidden slide ").repeated(6);
    auto* box = place(new UxCheckbox({.value = false, .onChanged = [](bool) {}, .label = text}), QRect(20, 20, 220, 80));
    const auto lines = box->labelView()->linesAt(box->labelView()->width());
    ASSERT_EQ(lines.size(), 2);
    // U+2026 is the ellipsis, which marks that the text was cut off at the second line.
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    // The label gets what is left beside the 22 px glyph frame and the 8 px gap: 220 - 22 - 8 =
    // 190 px. Its height at that width is the height of the whole control.
    EXPECT_EQ(box->heightForWidth(220), box->labelView()->heightForWidth(220 - 22 - 8));
    // A layout gives it the height of both lines.
    auto* holder = place(new QWidget, QRect(300, 20, 220, 200));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // Adding the box to this layout moves it from the window to `holder`. From here the layout
    // sets its geometry, not the rectangle given to `place`.
    column->addWidget(box);
    column->addStretch(1);
    column->activate();
    settle();
    EXPECT_EQ(box->height(), box->heightForWidth(220));
    EXPECT_GT(box->height(), 28);
}

TEST_F(Forms, FormRowStacksBelow440AndSitsSideBySideFrom440)
{
    struct Case {
        int width;
        bool stacked;
    };
    // 439 and 440 stand on either side of the switch, so an off-by-one in the comparison would
    // fail one of them.
    for (const auto& c : {Case{439, true}, Case{440, false}, Case{700, false}, Case{200, true}}) {
        auto* control = new Wide(150, QSizePolicy::Preferred);
        auto* row = place(new UxFormRow({.label = QStringLiteral("Slide size"), .labelWidth = 120}, control),
                          QRect(0, 0, c.width, 100));
        // The height of 100 given to `place` is only a start; the row is now given the height it
        // asks for at this width, which the centring check below depends on.
        row->resize(c.width, row->heightForWidth(c.width));
        settle();
        const QRect label = row->labelColumn()->geometry();
        const QRect box = control->geometry();
        if (c.stacked) {
            EXPECT_EQ(box.x(), 0) << c.width;
            // `QRect::bottom()` is the last row inside the rectangle, so the + 1 gives the first
            // row below the label, and 8 is the gap after it.
            EXPECT_EQ(box.top(), label.bottom() + 1 + 8) << c.width;
            EXPECT_EQ(label.width(), c.width);
        } else {
            EXPECT_EQ(label.width(), 120) << c.width;
            // 120 px of label and a 16 px gap put the control at 136. It keeps its hinted width of
            // 150 instead of filling the row.
            EXPECT_EQ(box.x(), 136) << c.width;
            EXPECT_EQ(box.width(), 150) << c.width;
            EXPECT_EQ(box.y() + box.height() / 2, row->height() / 2) << c.width;
        }
        EXPECT_GE(row->height(), 36);
        delete row;
    }
}

TEST_F(Forms, FormRowLabelAndDescriptionSpeakAsOneNode)
{
    const struct {
        std::optional<QString> description;
        QString spoken;
    } cases[] = {{QStringLiteral("Used by new slides"), QStringLiteral("Used by new slides")}, {std::nullopt, QString()}};
    // The description is exposed apart from the name, and is an empty string when none is given.
    for (const auto& c : cases) {
        auto* row = place(new UxFormRow({.label = QStringLiteral("Slide size"), .description = c.description},
                                        new Wide(150, QSizePolicy::Preferred)),
                          QRect(0, 0, 600, 100));
        settle();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row->labelColumn());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Slide size"));
        EXPECT_EQ(node->text(QAccessible::Description), c.spoken);
        delete row;
    }
}

TEST_F(Forms, TrailingControlNeverGrowsPastHalfTheRow)
{
    // The cap has to hold both for a control that merely prefers 1000 px and for one that asks to
    // expand.
    for (const auto policy : {QSizePolicy::Preferred, QSizePolicy::Expanding}) {
        for (const int width : {480, 900}) {
            auto* control = new Wide(1000, policy);
            auto* row = place(new UxFormRow({.label = QStringLiteral("Loop"), .trailingControl = true}, control),
                              QRect(0, 0, width, 60));
            // At 480 px the control gets 240 and the label 480 - 16 - 240 = 224; at 900 px they
            // get 450 and 434. `right()` is the last column inside, hence `width - 1`.
            EXPECT_EQ(control->width(), width / 2);
            EXPECT_EQ(control->geometry().right(), width - 1);
            EXPECT_EQ(row->labelColumn()->width(), width - 16 - width / 2);
            delete row;
        }
    }
    // A small control keeps its own width at the end.
    auto* small = new Wide(40, QSizePolicy::Preferred);
    auto* row = place(new UxFormRow({.label = QStringLiteral("Loop"), .trailingControl = true}, small),
                      QRect(0, 0, 600, 60));
    // The control keeps its 40 px and ends at the row's edge, so x is 600 - 40 = 560. The label
    // takes the remaining 600 - 16 - 40 = 544.
    EXPECT_EQ(small->geometry(), QRect(560, (row->height() - 24) / 2, 40, 24));
    EXPECT_EQ(row->labelColumn()->width(), 600 - 16 - 40);
}

TEST_F(Forms, InspectorRowSharesTheWidthEquallyAfterItsLabel)
{
    auto* a = new Wide(300, QSizePolicy::Preferred);
    auto* b = new Wide(20, QSizePolicy::Preferred);
    auto* trailing = new Wide(30, QSizePolicy::Fixed);
    // The hints of 300 and 20 differ widely so that an equal split cannot come from the hints. The
    // trailing control keeps its own 30 px at the end, from 370 to 400.
    auto* row = place(new UxInspectorRow({.label = QStringLiteral("Position"), .labelWidth = 72}, {a, b}, trailing),
                      QRect(0, 0, 400, 28));
    EXPECT_EQ(trailing->geometry().right(), 399);
    EXPECT_EQ(trailing->width(), 30);
    EXPECT_EQ(a->x(), 72);
    EXPECT_EQ(a->width(), b->width());
    // The gap before the trailing control is 4 px and the one between controls is 8 px. The two
    // share 370 - 4 - 72 - 8 = 286 px, so each is 143 px wide.
    EXPECT_EQ(b->geometry().right() + 1 + 4, trailing->x());
    EXPECT_EQ(b->x() - a->geometry().right() - 1, 8);
    EXPECT_GE(row->sizeHint().height(), 28);
}

TEST_F(Forms, InspectorRowFillsItsRoomWithAnyNumberOfControls)
{
    // 400 px less the 72 px label: one control takes it all; more share it with 8 px
    // gaps, the last taking what the division leaves.
    const struct {
        int count;
        // For five controls, 328 less four gaps of 8 is 296; 296 / 5 is 59 with 1 left over, so
        // the last is 60. The other counts divide evenly, for example (328 - 16) / 3 = 104.
        std::vector<int> widths;
    } cases[] = {{1, {328}}, {2, {160, 160}}, {3, {104, 104, 104}}, {4, {76, 76, 76, 76}}, {5, {59, 59, 59, 59, 60}}};
    for (const auto& c : cases) {
        std::vector<QWidget*> controls;
        for (int i = 0; i < c.count; ++i)
            controls.push_back(new Wide(20, QSizePolicy::Preferred));
        auto* row = place(new UxInspectorRow({.label = QStringLiteral("Size"), .labelWidth = 72}, controls),
                          QRect(0, 0, 400, 28));
        int x = 72;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(controls[size_t(i)]->x(), x) << c.count << " controls, " << i;
            EXPECT_EQ(controls[size_t(i)]->width(), c.widths[size_t(i)]) << c.count << " controls, " << i;
            // Steps to where the next control must start: its predecessor's expected width plus
            // the 8 px gap.
            x += c.widths[size_t(i)] + 8;
        }
        EXPECT_EQ(controls.back()->geometry().right(), 399) << c.count;
        delete row;
    }
}

TEST_F(Forms, CollapsedSectionWithoutToggleStillShowsItsChildren)
{
    auto* child = new Wide(100, QSizePolicy::Preferred);
    // With no `onToggle` the user could not open the section again, so `collapsed` has no effect
    // on the content.
    auto* section = place(new UxInspectorSection({.title = QStringLiteral("Fill"), .collapsed = true}, {child}),
                          QRect(0, 0, 300, 200));
    EXPECT_TRUE(section->showsContent());
    EXPECT_EQ(section->header()->toggle(), nullptr);
    EXPECT_TRUE(child->isVisibleTo(&window));
    // From top to bottom: 4 above the header, 28 of header, 2 before the content, the 24 px child,
    // 4 after it and 4 at the bottom, 66 in all.
    EXPECT_EQ(section->heightForWidth(300), 4 + 28 + 2 + 24 + 4 + 4);
    // The child starts 12 px from the left and is 300 - 8 - 16 = 276 px wide, ending 12 px from
    // the right edge.
    EXPECT_EQ(within(child, section), QRect(12, 4 + 28 + 2, 300 - 8 - 16, 24));
    // The header is a heading, not a button: nothing in it takes focus.
    EXPECT_EQ(section->header()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(section->header()->titleView()->isHidden());
}

TEST_F(Forms, ToggledSectionEasesItsHeightAndTurnsItsChevron)
{
    int toggles = 0;
    std::vector<QWidget*> children{new Wide(100, QSizePolicy::Preferred), new Wide(100, QSizePolicy::Preferred)};
    auto* section = place(new UxInspectorSection({.title = QStringLiteral("Text"), .onToggle = [&] { ++toggles; }},
                                                 children),
                          QRect(0, 0, 300, 200));
    // Each child adds 24 px and a following 4 px, so two children make 94 px. Collapsed, only 4 +
    // 28 + 4 = 36 remain.
    const int open = 4 + 28 + 2 + 24 + 4 + 24 + 4 + 4;
    EXPECT_EQ(section->heightForWidth(300), open);
    auto* toggle = section->header()->toggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(node(toggle)->text(QAccessible::Description), desktopOxLocalizationsOf(toggle)->sectionCollapse());
    EXPECT_TRUE(node(toggle)->state().expanded);
    // The click only calls `onToggle`; the section stays open until it receives new props below.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_EQ(toggles, 1);
    // The owner passes the new state back; the height eases over 180 ms, the chevron over 120 ms.
    section->setSectionProps({.title = QStringLiteral("Text"), .collapsed = true, .onToggle = [&] { ++toggles; }});
    // At 64 ms both animations are under way, so the height must lie strictly between 36 and 94
    // and the chevron between 0 and -90 degrees.
    advance(64);
    const int midway = section->heightForWidth(300);
    EXPECT_LT(midway, open);
    EXPECT_GT(midway, 4 + 28 + 4);
    EXPECT_LT(toggle->chevronTurn(), 0);
    EXPECT_GT(toggle->chevronTurn(), -90);
    // Now at 128 ms: past the chevron's 120 ms but short of the height's 180 ms, so only the
    // chevron is checked as finished.
    advance(64);
    EXPECT_DOUBLE_EQ(toggle->chevronTurn(), -90);
    // At 192 ms the height has finished too, and the content box is hidden rather than just
    // squeezed to nothing.
    advance(64);
    EXPECT_EQ(section->heightForWidth(300), 4 + 28 + 4);
    EXPECT_FALSE(section->contentBox()->isVisible());
    EXPECT_TRUE(node(toggle)->state().collapsed);
    EXPECT_EQ(node(toggle)->text(QAccessible::Description), desktopOxLocalizationsOf(toggle)->sectionExpand());

    // Under reduced motion both change at once.
    setContextValue(&window, OxMediaSettings{true});
    section->setSectionProps({.title = QStringLiteral("Text"), .collapsed = false, .onToggle = [&] { ++toggles; }});
    // Only events are pumped here. The clock stays where it is, so the full height and the level
    // chevron cannot come from a finished animation.
    settle();
    EXPECT_EQ(section->heightForWidth(300), open);
    EXPECT_DOUBLE_EQ(toggle->chevronTurn(), 0);
}

TEST_F(Forms, SectionFollowsAChildThatGrows)
{
    auto* first = new Wide(100, QSizePolicy::Preferred);
    auto* second = new Wide(100, QSizePolicy::Preferred);
    auto* holder = place(new QWidget, QRect(0, 0, 300, 400));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new UxInspectorSection({.title = QStringLiteral("Grows")}, {first, second});
    column->addWidget(section);
    column->addStretch(1);
    settle();
    // `y()` is relative to the content area, which starts below the header, so the header's 4 + 28
    // is not counted: 2 + 24 + 4 = 30.
    EXPECT_EQ(second->y(), 2 + 24 + 4);
    // The change must travel from the child through the section to the outer layout. The second
    // child moves from 30 to 46, and the section grows from 94 to 110 px.
    first->setHintHeight(40);
    settle();
    EXPECT_EQ(first->height(), 40);
    EXPECT_EQ(second->y(), 2 + 40 + 4);
    EXPECT_EQ(section->height(), 4 + 28 + 2 + 40 + 4 + 24 + 4 + 4);
}

TEST_F(Forms, SectionWithoutChildrenShowsOnlyItsHeaderWhateverItsState)
{
    auto* section = place(new UxInspectorSection({.title = QStringLiteral("Empty"), .onToggle = [] {}}, {}),
                          QRect(0, 0, 300, 100));
    // With no children the 2 px before the content disappears too, leaving 4 + 28 + 4 = 36 whether
    // the section is open or collapsed.
    EXPECT_EQ(section->heightForWidth(300), 4 + 28 + 4);
    section->setSectionProps({.title = QStringLiteral("Empty"), .collapsed = true, .onToggle = [] {}});
    advance(200);
    EXPECT_EQ(section->heightForWidth(300), 4 + 28 + 4);
    // The chevron still follows `collapsed` even though there is nothing to hide.
    EXPECT_DOUBLE_EQ(section->header()->toggle()->chevronTurn(), -90);
    // The top line in the divider colour.
    EXPECT_EQ(grab(section).pixelColor(150, 0).rgb(), OxThemePalette::standardLight().divider.toQColor().rgb());
}

TEST_F(Forms, ListRowHeightsAndTheGlyphBesideTheTitle)
{
    struct Case {
        std::optional<QString> subtitle;
        bool dense;
        int minimum;
    };
    // A subtitle calls for the tallest minimum, 44. Without one the minimum is 28 when dense and
    // 32 otherwise.
    for (const auto& c : {Case{QStringLiteral("Updated today"), false, 44}, Case{std::nullopt, true, 28},
                          Case{std::nullopt, false, 32}}) {
        auto* glyph = new OxIcon(OxIcons::info, 16);
        auto* row = place(new UxListRow({.title = QStringLiteral("Quarterly review"), .subtitle = c.subtitle,
                                         .onTap = [] {}, .dense = c.dense},
                                        glyph),
                          QRect(0, 0, 300, 10));
        EXPECT_EQ(row->minimumRowHeight(), c.minimum);
        EXPECT_GE(row->sizeHint().height(), c.minimum);
        // Replaces the 10 px height given at first with the one the row asks for, since the checks
        // below compare positions against the row's middle.
        row->resize(300, row->sizeHint().height());
        settle();
        const QRect title = row->titleView()->geometry();
        EXPECT_EQ(glyph->x(), 8);
        // 8 px of padding, the 16 px leading slot and an 8 px gap put the title at 32.
        EXPECT_EQ(title.x(), 8 + 16 + 8);
        if (c.subtitle) {
            // Centred on the title line, above the middle of the row.
            EXPECT_NEAR(glyph->geometry().center().y(), title.center().y(), 1);
            // Keeps the check above meaningful: the glyph must sit clearly higher than the row's
            // middle, not merely near the title by chance.
            EXPECT_LT(glyph->geometry().center().y(), row->height() / 2 - 2);
            EXPECT_EQ(row->subtitleView()->y(), title.bottom() + 1);
        } else {
            EXPECT_NEAR(glyph->geometry().center().y(), row->height() / 2, 1);
        }
        delete row;
    }
    // Without a leading element the slot and the gap stay.
    auto* bare = place(new UxListRow({.title = QStringLiteral("Bare")}), QRect(0, 0, 300, 32));
    EXPECT_EQ(bare->titleView()->x(), 8 + 16 + 8);
}

// A section's actions sit in its header, at the right end, whether or not the
// header is a toggle; the title keeps to their left.
TEST_F(Forms, SectionActionsShowAtTheRightEndOfTheHeader)
{
    // Both header forms are covered because they place the action differently and use a different
    // widget for the title.
    for (const bool toggles : {false, true}) {
        auto* action = new Wide(24, QSizePolicy::Fixed);
        UxInspectorSection::Props props{.title = QStringLiteral("Fill")};
        if (toggles)
            props.onToggle = [] {};
        auto* section = place(new UxInspectorSection(props, {new Wide(100, QSizePolicy::Preferred)}, {action}),
                              QRect(0, 0, 300, 200));
        UxSectionHeader* header = section->header();
        ASSERT_TRUE(action->isVisibleTo(&window)) << "toggles " << toggles;
        ASSERT_TRUE(header->isAncestorOf(action)) << "toggles " << toggles;
        const QRect at = within(action, header);
        EXPECT_EQ(at.size(), QSize(24, 24)) << "toggles " << toggles;
        // With a toggle the action reaches the header's right edge; without one it stops
        // `kPadding` short of it. `right()` is the last column inside, hence the + 1.
        EXPECT_EQ(at.right() + 1, header->width() - (toggles ? 0 : UxSectionHeader::kPadding)) << "toggles " << toggles;
        // Both centres come from `QRect`, so they round in the same way and can be compared
        // exactly.
        EXPECT_EQ(at.center().y(), QRect(QPoint(), header->size()).center().y()) << "toggles " << toggles;
        // In a toggle header the whole toggle stands for the title, and it too must end before the
        // action begins.
        QWidget* title = toggles ? static_cast<QWidget*>(header->toggle()) : header->titleView();
        EXPECT_LE(within(title, header).right(), at.left()) << "toggles " << toggles;
        delete section;
    }
}

// A check box's glyph shows the hover overlay around it while the pointer is over it.
TEST_F(Forms, ToggleRowsShowTheHoverOverlayAroundTheirGlyph)
{
    // Under reduced motion the overlay appears at once, so the clock need not be advanced before
    // the second grab.
    setContextValue(&window, OxMediaSettings{true});
    auto* box = place(new UxCheckbox({.value = false, .onChanged = [](bool) {}, .label = QStringLiteral("Loop")}),
                      QRect(20, 20, 200, 28));
    // In the frame's padding beside the glyph, where only the overlay paints.
    const QPoint ring(box->glyphFrame().left() + 1, box->glyphFrame().center().y());
    const QRgb rest = grab(box).pixel(ring);
    hover(box);
    settle();
    ASSERT_TRUE(box->states().hovered);
    EXPECT_NE(grab(box).pixel(ring), rest);
}

TEST_F(Forms, SelectedListRowKeepsTheSelectionFillUnderHoverAndPress)
{
    // Without easing, each grab shows the final look of its state, so equal pixels mean the fill
    // really stayed the same.
    setContextValue(&window, OxMediaSettings{true});
    int taps = 0;
    auto* row = place(new UxListRow({.title = QStringLiteral("Slide 3"), .selected = true, .onTap = [&] { ++taps; }}),
                      QRect(20, 20, 300, 32));
    // The same point is read in every state, so the grabs differ only if the row's painting there
    // does.
    const QRgb still = grab(row).pixel(150, 3);
    hover(row);
    settle();
    EXPECT_EQ(grab(row).pixel(150, 3), still);
    // Press and release are sent separately so the row can be grabbed while it is held down. The
    // tap is counted after the release.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(150, 16));
    EXPECT_TRUE(row->states().pressed);
    EXPECT_EQ(grab(row).pixel(150, 3), still);
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(150, 16));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(row->hasFocus());
    // An unselected row shows the hover overlay instead.
    auto* plain = place(new UxListRow({.title = QStringLiteral("Slide 4"), .onTap = [] {}}), QRect(20, 60, 300, 32));
    const QRgb rest = grab(plain).pixel(150, 3);
    hover(plain);
    settle();
    EXPECT_NE(grab(plain).pixel(150, 3), rest);
    // The hover look must also differ from the selection fill, or a hovered row could be mistaken
    // for the selected one.
    EXPECT_NE(grab(plain).pixel(150, 3), still);
}

} // namespace ux_forms_test
