// Labels of the model's enumerations and of the identifiers that panels, galleries
// and built-in themes name: one function per labelled enumeration, an exhaustive
// choice of PellavoCoreLocalizations' members, so a value added to an enumeration
// fails the build here until it has its message. Identifiers read from files or
// theme libraries (preset names, theme and template ids, sample-text keys) show
// themselves where the catalogue has no message for them.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {
enum class LayoutRole : uint8_t;
enum class PlaceholderRole : uint8_t;
enum class ShapeCategory : uint8_t;
enum class EffectClass : uint8_t;
enum class EffectTrigger : uint8_t;
enum class DataLabelPosition : uint8_t;
enum class LegendPosition : uint8_t;
enum class ChartType : uint8_t;
enum class ChartGrouping : uint8_t;
struct EffectRepeat;
} // namespace pellavo::model

namespace pellavo::core {

class PellavoCoreLocalizations;

// The layout name a role gives a locale's theme texts; none for `other`.
[[nodiscard]] std::optional<QString> layoutRoleLabel(const PellavoCoreLocalizations& texts, model::LayoutRole role);
// What an empty placeholder of the role shows: empty for footer, date and slide
// number, whose placeholders show no prompt.
[[nodiscard]] QString placeholderPrompt(const PellavoCoreLocalizations& texts, model::PlaceholderRole role);
// How the objects list names a placeholder by its role; none for the picture,
// table, chart and media roles, which are named as the objects they hold.
[[nodiscard]] std::optional<QString> placeholderObjectLabel(const PellavoCoreLocalizations& texts,
                                                            model::PlaceholderRole role);

[[nodiscard]] QString shapeCategoryLabel(const PellavoCoreLocalizations& texts, model::ShapeCategory category);
// A gallery shape's name by its preset name ("plus" -> "Cross"); a preset without
// a message shows its own name.
[[nodiscard]] QString presetShapeName(const PellavoCoreLocalizations& texts, QStringView preset);

// The file class is named as an effect kept from the file.
[[nodiscard]] QString effectClassLabel(const PellavoCoreLocalizations& texts, model::EffectClass effectClass);
[[nodiscard]] QString effectTriggerLabel(const PellavoCoreLocalizations& texts, model::EffectTrigger trigger);
// An effect by its class and preset id ("fly" entering is "Fly in", leaving
// "Fly out"); none for a pair this catalogue does not name.
[[nodiscard]] std::optional<QString> effectName(const PellavoCoreLocalizations& texts, model::EffectClass effectClass,
                                                QStringView presetId);
// The name of an effect's option: "direction" says where an entrance comes from
// and where an exit goes to; "amount" is what the preset changes; a property
// without a message of its own is a "Setting".
[[nodiscard]] QString effectPropertyLabel(const PellavoCoreLocalizations& texts, model::EffectClass effectClass,
                                          QStringView presetId, QStringView property);
// An option's value as the effect stores it ("bottomLeft"); a motion path's
// "direction" names left and right as its own path directions; a value without
// a message shows itself.
[[nodiscard]] QString effectOptionLabel(const PellavoCoreLocalizations& texts, model::EffectClass effectClass,
                                        QStringView property, QStringView value);

// How often an effect repeats: until the next click or the slide's end, "No
// repeat" for a count of at most 1, a whole count by its plural, any other count
// as decimalCount, which the caller formats for the locale ("1,5").
[[nodiscard]] QString effectRepeatLabel(const PellavoCoreLocalizations& texts, const model::EffectRepeat& repeat,
                                        const QString& decimalCount);

[[nodiscard]] QString chartTypeLabel(const PellavoCoreLocalizations& texts, model::ChartType type);
[[nodiscard]] QString chartGroupingLabel(const PellavoCoreLocalizations& texts, model::ChartGrouping grouping);
// The grouping as a chart of type offers it: a line or area chart's series that
// are neither stacked nor side by side are its "Standard" ones.
[[nodiscard]] QString chartGroupingLabelFor(const PellavoCoreLocalizations& texts, model::ChartType type,
                                            model::ChartGrouping grouping);
[[nodiscard]] QString legendPositionLabel(const PellavoCoreLocalizations& texts, model::LegendPosition position);
[[nodiscard]] QString dataLabelPositionLabel(const PellavoCoreLocalizations& texts, model::DataLabelPosition position);

// The compatibility report's label of a feature identifier ("scene3d" -> "3D
// object"); an identifier without a label of its own is an "Other item" naming it.
[[nodiscard]] QString compatFeatureLabel(const PellavoCoreLocalizations& texts, QStringView feature);

// A built-in theme's name by its id ("aula" -> "Classroom"); an unknown id shows itself.
[[nodiscard]] QString builtinThemeName(const PellavoCoreLocalizations& texts, QStringView themeId);
// A built-in template's name by its id ("proposta" -> "Proposal"); an unknown id shows itself.
[[nodiscard]] QString builtinTemplateName(const PellavoCoreLocalizations& texts, QStringView templateId);
// The key of a template's sample text: the template id, "S" and the slide number,
// and the box's role ("aula", 2, "Body" -> "aulaS2Body").
[[nodiscard]] QString templateSampleKey(QStringView templateId, int slide, QStringView role);
// The sample text a template slide's box shows; a key without a message shows itself.
[[nodiscard]] QString templateSampleText(const PellavoCoreLocalizations& texts, QStringView key);

} // namespace pellavo::core
