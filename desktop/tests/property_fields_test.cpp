// Length and points fields: the unit's scale both ways, and entries into a mixed
// field resolved against 0.
#include "desktop/features/properties/property_fields.h"

#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/values/ux_number_field.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace property_fields_test {

using namespace pellavo::desktop;
using pellavo::ux::UxNumberField;

namespace {

// Select all comes before the keys, so the typed text replaces what the field shows instead of
// being inserted into it, and Return then commits the entry.
void type(UxNumberField* field, const QString& text)
{
    QLineEdit* input = field->input();
    input->setFocus();
    input->selectAll();
    QTest::keyClicks(input, text);
    QTest::keyClick(input, Qt::Key_Return);
}

} // namespace

TEST(PropertyFields, LengthsShowInTheUnitAndReportEmu)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.show();
    // The fields share this list through one callback, so its size also shows that building a
    // field reports nothing. It is declared before them and so outlives them.
    std::vector<double> reported;
    const auto report = [&](double emu) { reported.push_back(emu); };

    // Each field has two owners, the window as parent and the unique_ptr. The pointers are
    // declared after the window and so go first, and a deleted child leaves its parent, so nothing
    // is deleted twice. The value is 914400 / 360000 = 2.54 cm.
    std::unique_ptr<UxNumberField> cm(
        makeLengthField({.value = 914400, .onChanged = report, .semanticLabel = QStringLiteral("Width")}, &window,
                        &LengthUnit::kCentimeters));
    EXPECT_DOUBLE_EQ(*cm->props().value, 2.54);
    EXPECT_EQ(cm->props().decimals, 2);
    std::unique_ptr<UxNumberField> inches(
        makeLengthField({.value = 914400, .onChanged = report}, &window, &LengthUnit::kInches));
    EXPECT_DOUBLE_EQ(*inches->props().value, 1.0);
    EXPECT_EQ(inches->props().unit, QStringLiteral("in"));
    type(inches.get(), QStringLiteral("2"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported.back(), 2 * 914400.0);

    // No value stands for a mixed selection. A signed entry is relative, and with no number to add
    // to it starts from 0: 0 + 1 inch = 914400 EMU.
    std::unique_ptr<UxNumberField> mixed(makeLengthField({.value = std::nullopt, .onChanged = report}, &window,
                                                         &LengthUnit::kInches));
    EXPECT_FALSE(mixed->props().value);
    type(mixed.get(), QStringLiteral("+1"));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_DOUBLE_EQ(reported.back(), 914400.0) << "+1 into a mixed field is 1 unit";
}

TEST(PropertyFields, AZeroWidthRisesToTheMinimumRoundedInTheUnit)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.show();
    struct Row {
        const LengthUnit* unit;
        double emu;
    };
    // The minimum of 12700 EMU is rounded to the two decimals of the unit. In centimetres 0.0353
    // becomes 0.04, or 14400 EMU; in inches 0.0139 becomes 0.01, or 9144 EMU, which is less than
    // the minimum passed in.
    const Row rows[] = {{&LengthUnit::kCentimeters, 14400}, {&LengthUnit::kInches, 9144}};
    for (const Row& row : rows) {
        std::optional<double> reported;
        std::unique_ptr<UxNumberField> width(makeLengthField(
            {.value = 914400, .onChanged = [&](double emu) { reported = emu; }, .min = 12700}, &window, row.unit));
        type(width.get(), QStringLiteral("0"));
        ASSERT_TRUE(reported);
        EXPECT_NEAR(*reported, row.emu, 1e-6) << row.unit->inches;
    }
}

TEST(PropertyFields, PointsAreNeverNegativeAndMixedEntriesStartFromZero)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.show();
    std::vector<double> reported;
    std::unique_ptr<UxNumberField> mixed(makePointsField(
        {.value = std::nullopt, .onChanged = [&](double pt) { reported.push_back(pt); }, .max = 100}, &window));
    // The caller gave only a maximum, so the minimum of 0 and the step of 0.5 come from
    // makePointsField itself.
    EXPECT_EQ(mixed->props().min, 0.0);
    EXPECT_EQ(mixed->props().step, 0.5);
    type(mixed.get(), QStringLiteral("+2.5"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported.back(), 2.5);
    // The result is below zero whether -4 is taken as it stands or added to 0 or 2.5, so the
    // minimum decides.
    type(mixed.get(), QStringLiteral("-4"));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_DOUBLE_EQ(reported.back(), 0) << "clamped at the minimum";
}

TEST(PropertyRows, LabelsStackAtLargeTextOrWhenTheyDoNotFit)
{
    apptest::ensureGuiApp();
    QWidget panel;
    const QString shortLabel = QStringLiteral("Width");
    const QString longLabel = QStringLiteral("Distance between the text and the frame's left edge");
    // A new row is built for every check, after the text scale is set, so these checks say nothing
    // about a row that exists while the scale changes.
    const auto row = [&](const std::optional<QString>& label) {
        return std::make_unique<PropertyRow>(PropertyRow::Props{.label = label}, std::vector<QWidget*>{new QWidget},
                                             nullptr, &panel);
    };
    TextScale::setSource([] { return 1.0; });
    EXPECT_FALSE(row(shortLabel)->stacked());
    EXPECT_TRUE(row(longLabel)->stacked()) << "does not fit in 120 pixels";
    EXPECT_FALSE(row(std::nullopt)->stacked());
    TextScale::setSource([] { return 1.5; });
    EXPECT_TRUE(row(shortLabel)->stacked()) << "every labelled row stacks at 150 %";
    EXPECT_FALSE(row(std::nullopt)->stacked());
    // The source is shared by the whole process, so it is cleared here to keep the 1.5 out of
    // later tests.
    TextScale::setSource(nullptr);
}

} // namespace property_fields_test
