// Undo labels by the kind of a change, and the transition panel's labels by
// value: every kind has its message, and what has none shows its fallback.
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/undo_labels.h"
#include "l10n/catalogue.h"
#include "l10n/locale.h"
#include "model/document/change.h"

#include <gtest/gtest.h>

namespace undo_labels_test {

using pellavo::core::PellavoCoreLocalizations;
using pellavo::model::EditName;

// The caller owns the instance. In a call such as undoStepLabel(*in("fr"), ...) it lives until the
// end of the full expression, which is enough because the label is returned as a QString of its
// own.
std::unique_ptr<PellavoCoreLocalizations> in(const char* language)
{
    return pellavo::core::lookupPellavoCoreLocalizations(
        pellavo::l10n::Locale{QString::fromUtf8(language), {}, {}});
}

bool catalogueHas(const QString& key)
{
    // A missing key gives a negative index, while 0 is the first message, hence >= and not >.
    return pellavo::l10n::findCatalogueMessage(PellavoCoreLocalizations::schema(), key) >= 0;
}

TEST(UndoLabels, EveryKindButOpenAndSaveSelectsAMessage)
{
    // Walks the whole enumeration, so a new EditName without a row in kUndoKeys gets an empty key
    // and fails here.
    for (int i = 0; i < pellavo::model::kEditNameCount; ++i) {
        const auto name = static_cast<EditName>(i);
        const QString kind = pellavo::model::editNameText(name);
        const QString key = pellavo::core::undoStepKey(kind);
        const bool outsideHistory = name == EditName::open || name == EditName::save;
        EXPECT_EQ(key.isEmpty(), outsideHistory) << kind.toStdString();
        // Once the catalogue has the undo texts, every key names one of its messages.
        if (!key.isEmpty() && PellavoCoreLocalizations::schema().messageCount > 0) {
            EXPECT_TRUE(catalogueHas(key)) << key.toStdString();
        }
    }
}

TEST(UndoLabels, KindsWithoutAMessageShowThemselves)
{
    const auto en = in("en");
    EXPECT_EQ(pellavo::core::undoStepLabel(*en, pellavo::model::ChangeName(EditName::open)), "open");
    // The count plays no part when the kind itself is shown: 3 leaves no trace in "save".
    EXPECT_EQ(pellavo::core::undoStepLabel(*en, pellavo::model::ChangeName(EditName::save, 3)), "save");
    EXPECT_EQ(pellavo::core::undoStepLabel(*en, QStringLiteral("someNewKind"), 2), "someNewKind");
}

TEST(UndoLabels, StepsTakeTheirCountInEachLanguage)
{
    // One key stands for the undo texts and one for the transition texts; if either is absent, the
    // test is skipped, not failed.
    if (!catalogueHas(QStringLiteral("undoMoveObjects")) || !catalogueHas(QStringLiteral("transitionOptionSmoothly")))
        GTEST_SKIP() << "the core catalogue's undo and transition texts are not in this tree";
    using pellavo::model::ChangeName;
    // French counts 0 as singular and names "l’objet" without a number, while Spanish takes the
    // plural and writes the 0.
    EXPECT_EQ(pellavo::core::undoStepLabel(*in("fr"), ChangeName(EditName::moveObjects, 0)),
              QString::fromUtf8("Déplacer l’objet"));
    EXPECT_EQ(pellavo::core::undoStepLabel(*in("es"), ChangeName(EditName::moveObjects, 0)), "Mover 0 objetos");
    // 21 ends in 1, so Russian uses the form for one, "слайд", but still has to write the number.
    EXPECT_EQ(pellavo::core::undoStepLabel(*in("ru"), ChangeName(EditName::deleteSlides, 21)),
              QString::fromUtf8("Удалить 21 слайд"));
    const QString hide = pellavo::core::undoStepLabel(*in("ja"), ChangeName(EditName::hideObjects, 1));
    EXPECT_FALSE(hide.contains(u'1')) << hide.toStdString();
    EXPECT_EQ(pellavo::core::undoStepLabel(*in("en"), ChangeName(EditName::create, 3)), "Insert 3 objects");
    // The message for group takes no count, so the 4 is ignored.
    EXPECT_EQ(pellavo::core::undoStepLabel(*in("en"), ChangeName(EditName::group, 4)), "Group");

    const auto en = in("en");
    // The option says where the movement goes, the label where it comes from, so left reads "From
    // right".
    EXPECT_EQ(pellavo::core::transitionOptionLabel(*en, QStringLiteral("left")), "From right");
    EXPECT_EQ(pellavo::core::transitionOptionLabel(*en, QStringLiteral("rightDown")), "From top left");
    EXPECT_EQ(pellavo::core::transitionOptionLabel(*en, QStringLiteral("black")), "Through black");
    EXPECT_EQ(pellavo::core::transitionOptionLabel(*en, QString()), "Smoothly");
    EXPECT_EQ(pellavo::core::transitionOptionLabel(*en, QStringLiteral("diagonal")), "Smoothly");
    EXPECT_EQ(pellavo::core::transitionEffectLabel(*en, QStringLiteral("fade")), "Fade");
    EXPECT_EQ(pellavo::core::transitionEffectLabel(*en, QStringLiteral("vortex")), "From the file");
}

} // namespace undo_labels_test
