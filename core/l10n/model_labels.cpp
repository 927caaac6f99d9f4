/*
 * Turns enumeration values and string identifiers into display text taken from the localization
 * object each caller passes in. Enumerations go through switches that call one message member per
 * value. Identifiers are searched for in constant tables that pair an id with a pointer to a
 * message member, and an id with no row falls back to itself, to a general message or to no value,
 * depending on the function. Sample texts take a third path: the key's form is checked first, then
 * its message is looked up by name in the catalogue. No function keeps state between calls, so the
 * language follows the texts argument alone.
 */
#include "core/l10n/model_labels.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "l10n/catalogue.h"
#include "model/animation/animation_enums.h"
#include "model/animation/effect_repeat.h"
#include "model/chart/chart_enums.h"
#include "model/objects/layout.h"
#include "model/objects/placeholder.h"
#include "model/shapes/gallery_shape.h"

#include <cmath>
#include <limits>

namespace pellavo::core {

namespace {

using Member = QString (PellavoCoreLocalizations::*)() const;
using C = PellavoCoreLocalizations;

// One table row. It holds a pointer to a message member rather than a string, so the tables can be
// constexpr and the text is produced at lookup time, in the language of the object the member is
// called on.
struct Named {
    const char16_t* id;
    Member member;
};

// Ids are compared exactly, case included: "roundrect" finds no row. An id need not resemble its
// message: "homePlate" is the pentagon arrow, while "pentagon" is the plain polygon.
constexpr Named kPresetNames[] = {
    {u"rect", &C::shapeNameRectangle},
    {u"roundRect", &C::shapeNameRoundedRectangle},
    {u"ellipse", &C::shapeNameOval},
    {u"triangle", &C::shapeNameTriangle},
    {u"rtTriangle", &C::shapeNameRightTriangle},
    {u"diamond", &C::shapeNameDiamond},
    {u"parallelogram", &C::shapeNameParallelogram},
    {u"trapezoid", &C::shapeNameTrapezoid},
    {u"pentagon", &C::shapeNamePentagon},
    {u"hexagon", &C::shapeNameHexagon},
    {u"octagon", &C::shapeNameOctagon},
    {u"plus", &C::shapeNameCross},
    {u"donut", &C::shapeNameDonut},
    {u"pie", &C::shapeNamePie},
    {u"arc", &C::shapeNameArc},
    {u"chord", &C::shapeNameChord},
    {u"frame", &C::shapeNameFrame},
    {u"heart", &C::shapeNameHeart},
    {u"cloud", &C::shapeNameCloud},
    {u"star4", &C::shapeNameStar4},
    {u"star5", &C::shapeNameStar5},
    {u"star6", &C::shapeNameStar6},
    {u"star8", &C::shapeNameStar8},
    {u"rightArrow", &C::shapeNameRightArrow},
    {u"leftArrow", &C::shapeNameLeftArrow},
    {u"upArrow", &C::shapeNameUpArrow},
    {u"downArrow", &C::shapeNameDownArrow},
    {u"leftRightArrow", &C::shapeNameLeftRightArrow},
    {u"upDownArrow", &C::shapeNameUpDownArrow},
    {u"bentArrow", &C::shapeNameBentArrow},
    {u"notchedRightArrow", &C::shapeNameNotchedRightArrow},
    {u"chevron", &C::shapeNameChevron},
    {u"homePlate", &C::shapeNamePentagonArrow},
    {u"wedgeRectCallout", &C::shapeNameRectCallout},
    {u"wedgeRoundRectCallout", &C::shapeNameRoundedRectCallout},
    {u"wedgeEllipseCallout", &C::shapeNameOvalCallout},
    {u"cloudCallout", &C::shapeNameCloudCallout},
    {u"flowChartProcess", &C::shapeNameFlowchartProcess},
    {u"flowChartDecision", &C::shapeNameFlowchartDecision},
    {u"flowChartTerminator", &C::shapeNameFlowchartTerminator},
    {u"flowChartInputOutput", &C::shapeNameFlowchartData},
    {u"flowChartDocument", &C::shapeNameFlowchartDocument},
    {u"flowChartConnector", &C::shapeNameFlowchartConnector},
    {u"leftBrace", &C::shapeNameLeftBrace},
    {u"rightBrace", &C::shapeNameRightBrace},
    {u"leftBracket", &C::shapeNameLeftBracket},
    {u"rightBracket", &C::shapeNameRightBracket},
    {u"line", &C::shapeNameLine},
    {u"straightConnector1", &C::shapeNameStraightConnector},
    {u"bentConnector3", &C::shapeNameElbowConnector},
    {u"curvedConnector3", &C::shapeNameCurvedConnector},
};

// An id missing from this table still gets a label, since compatFeatureLabel wraps it in a general
// message. A new feature id therefore shows up raw inside that message until it has a row here.
constexpr Named kCompatFeatures[] = {
    {u"smartArt", &C::smartArt},
    {u"smartArtAsGroup", &C::compatSmartArtAsGroup},
    {u"unknown", &C::compatUnknownContent},
    {u"linkedMedia", &C::compatLinkedMedia},
    {u"mediaOptions", &C::compatMediaOption},
    {u"linkedImage", &C::compatLinkedImage},
    {u"image", &C::compatUnreadableImage},
    {u"section", &C::compatSection},
    {u"customShow", &C::compatCustomShow},
    {u"otherTextStylePerMaster", &C::compatTextStylePerMaster},
    {u"themeBackground", &C::compatThemeBackground},
    {u"colorMap", &C::compatMasterColorMap},
    {u"shapeFormulas", &C::compatShapeFormulas},
    {u"strokeAlign", &C::compatStrokeAlign},
    {u"ovalGradient", &C::compatOvalGradient},
    {u"tableRowHeights", &C::compatTableRowHeights},
    {u"hiddenDate", &C::compatHiddenDate},
    {u"patternFill", &C::compatPatternFill},
    {u"hatchFill", &C::compatHatchFill},
    {u"blur", &C::compatBlur},
    {u"innerShadow", &C::compatInnerShadow},
    {u"softEdge", &C::compatSoftEdges},
    {u"reflection", &C::compatReflection},
    {u"glow", &C::compatGlow},
    {u"textDetail", &C::compatTabs},
    {u"textHighlight", &C::compatTextHighlight},
    {u"chartPointColors", &C::compatChartPointColors},
    {u"chartSmoothLines", &C::compatChartSmoothLines},
    {u"chartMarkers", &C::compatChartMarkers},
    {u"chartShading", &C::compatChartShading},
    {u"chartAxisOptions", &C::compatChartAxisOptions},
    {u"chartSeriesLabels", &C::compatChartSeriesLabels},
    {u"chartLayout", &C::compatChartLayout},
    {u"chartLines", &C::compatChartLines},
    {u"chartCategoryLevels", &C::compatChartCategoryLevels},
    {u"chartAppearance", &C::compatChartAppearance},
    {u"textColumns", &C::compatTextColumns},
    {u"verticalText", &C::compatVerticalText},
    {u"textPath", &C::compatWarpedText},
    {u"effect", &C::compatUnsupportedEffect},
    {u"slideSizeDiffers", &C::compatSlideSizes},
    {u"embeddedFont", &C::compatEmbeddedFont},
    {u"comment", &C::compatComment},
    {u"macro", &C::compatMacro},
    {u"externalLink", &C::compatLinkedFile},
    {u"imageEffect", &C::compatImageEffect},
    {u"imageMask", &C::compatImageMask},
    {u"imageWithoutBytes", &C::compatImageWithoutFile},
    {u"imageFormat", &C::compatImageFormat},
    {u"transition", &C::compatSlideTransition},
    {u"animation", &C::compatAnimation},
    {u"control", &C::compatFormControl},
    {u"ink", &C::compatInkDrawing},
    {u"media", &C::compatMedia},
    {u"formula", &C::compatMathFormula},
    {u"embedded", &C::compatEmbeddedObject},
    {u"diagram", &C::compatDiagram},
    {u"chart", &C::compatChart},
    {u"table", &C::compatTable},
    {u"skewed", &C::compatSkewedShape},
    {u"scene3d", &C::compatObject3d},
    {u"extrusion", &C::compatExtrusion3d},
    {u"unknownObject", &C::compatUnknownObject},
    {u"deepGroup", &C::compatDeepGroup},
    {u"action", &C::compatClickAction},
};

// Kept apart from the template table because the id "aula" occurs in both with a different
// message; in one merged table the first row would answer for both.
constexpr Named kThemeNames[] = {
    {u"papel", &C::builtinThemePaper},         {u"linha", &C::builtinThemeLine},
    {u"editorial", &C::builtinThemeEditorial}, {u"grafite", &C::builtinThemeGraphite},
    {u"aula", &C::builtinThemeClassroom},      {u"serifa", &C::builtinThemeSerif},
};

// These ids do two jobs: they name the templates, and isSampleKey accepts them as the start of a
// sample-text key. A template without a row here shows its own id as its name and its raw keys as
// its sample texts.
constexpr Named kTemplateNames[] = {
    {u"proposta", &C::builtinTemplateProposal},
    {u"aula", &C::builtinTemplateLesson},
    {u"relatorio", &C::builtinTemplateReport},
};

// Entrances and exits share the ids "fade", "fly", "zoom" and "wipe", so each class needs its own
// table: "wipe" gives effectNameWipeIn here and effectNameWipeOut in the next one.
constexpr Named kEntranceNames[] = {
    {u"appear", &C::effectNameAppear}, {u"fade", &C::effectNameFadeIn}, {u"fly", &C::effectNameFlyIn},
    {u"zoom", &C::effectNameZoomIn},   {u"wipe", &C::effectNameWipeIn},
};
constexpr Named kExitNames[] = {
    {u"disappear", &C::effectNameDisappear}, {u"fade", &C::effectNameFadeOut}, {u"fly", &C::effectNameFlyOut},
    {u"zoom", &C::effectNameZoomOut},        {u"wipe", &C::effectNameWipeOut},
};
// Three of these ids, "growShrink", "spin" and "transparency", are also compared literally in
// effectPropertyLabel to name their "amount"; renaming one means changing both places.
constexpr Named kEmphasisNames[] = {
    {u"growShrink", &C::effectNameGrowShrink},
    {u"spin", &C::effectNameSpin},
    {u"pulse", &C::effectNamePulse},
    {u"transparency", &C::effectNameTransparency},
    {u"fillColor", &C::effectNameFillColor},
};
// "line" here is a motion path, unrelated to the "line" preset in the shape table; the class
// passed to effectName keeps them apart.
constexpr Named kMotionPathNames[] = {
    {u"line", &C::effectNameLine},
    {u"path", &C::effectNameCustomPath},
};

// "direction" and "amount" depend on the effect; the rest by name alone.
constexpr Named kPropertyNames[] = {
    {u"axis", &C::effectPropertyAxis},     {u"clockwise", &C::effectPropertyClockwise},
    {u"color", &C::effectPropertyColor},   {u"distance", &C::effectPropertyDistance},
    {u"path", &C::effectPropertyPath},
};

// Searched by value alone, whatever the property, so one word has one label across all effects.
// The exception is left and right as a motion path's direction, which effectOptionLabel handles
// before it looks here.
constexpr Named kOptionValues[] = {
    {u"top", &C::effectOptionTop},
    {u"topRight", &C::effectOptionTopRight},
    {u"right", &C::effectOptionRight},
    {u"bottomRight", &C::effectOptionBottomRight},
    {u"bottom", &C::effectOptionBottom},
    {u"bottomLeft", &C::effectOptionBottomLeft},
    {u"left", &C::effectOptionLeft},
    {u"topLeft", &C::effectOptionTopLeft},
    {u"down", &C::effectOptionDown},
    {u"up", &C::effectOptionUp},
    {u"downRight", &C::effectOptionDiagonalDown},
    {u"upRight", &C::effectOptionDiagonalUp},
    {u"both", &C::effectOptionBoth},
    {u"horizontal", &C::effectOptionHorizontal},
    {u"vertical", &C::effectOptionVertical},
};

// The roles a template box's sample text can have.
constexpr const char16_t* kSampleRoles[] = {u"Title", u"Subtitle", u"Support", u"Body", u"BodyB", u"LabelA", u"LabelB"};

// The array is taken by reference so that its length N is deduced, and a table can grow without a
// count to update. The result points into that table, which for the constants above lives as long
// as the program.
template <size_t N>
const Named* find(const Named (&rows)[N], QStringView id)
{
    // A linear scan, first match wins, so row order matters only if an id is entered twice.
    for (const Named& row : rows) {
        if (QStringView(row.id) == id)
            return &row;
    }
    return nullptr;
}

// Gives no value, rather than an empty string, for an unknown id, which lets each caller choose
// its own fallback and keeps a message that is itself empty distinct from a missing row.
template <size_t N>
std::optional<QString> lookup(const C& texts, const Named (&rows)[N], QStringView id)
{
    if (const Named* row = find(rows, id))
        return (texts.*(row->member))();
    return std::nullopt;
}

// Whether key has the form of a sample-text key: a built-in template's id, "S",
// a slide number and a box role.
bool isSampleKey(QStringView key)
{
    // At most one template gets past the prefix test below and decides the answer; the others are
    // skipped.
    for (const Named& tpl : kTemplateNames) {
        const QStringView id(tpl.id);
        // The 3 stands for "S", at least one digit and at least one role character: with "aula" a
        // key needs 7 characters, so "aulaS2" is refused. The length test must come before
        // key[id.size()], which would read past the end of a key that is just the id.
        if (!key.startsWith(id) || key.size() < id.size() + 3 || key[id.size()] != u'S')
            continue;
        // For "aulaS2Body" the id has 4 characters, so the digits start at 5; the loop below stops
        // at 6, and what remains from there is "Body".
        qsizetype at = id.size() + 1;
        const qsizetype digits = at;
        // The number may have several digits and is not checked against a slide count; whether
        // such a slide has a text is left to the catalogue lookup. The bound keeps a key that ends
        // in digits from being read past its end.
        while (at < key.size() && key[at].isDigit())
            ++at;
        // With no digit after "S", as in "aulaSBody", the key is refused at once.
        if (at == digits)
            return false;
        for (const char16_t* role : kSampleRoles) {
            // The whole remainder must equal a role, so "BodyB" is not taken for "Body" and
            // "BodyC" matches nothing. For a key ending in digits, such as "aulaS22", the
            // remainder is empty and also matches nothing.
            if (key.sliced(at) == QStringView(role))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

std::optional<QString> layoutRoleLabel(const C& texts, model::LayoutRole role)
{
    using model::LayoutRole;
    // There is no default label, so the compiler can report an enumerator that has no case; adding
    // one would silence that check. The other enumeration switches below follow the same pattern.
    switch (role) {
    case LayoutRole::title: return texts.layoutRoleTitle();
    case LayoutRole::titleContent: return texts.layoutRoleTitleContent();
    case LayoutRole::section: return texts.layoutRoleSection();
    case LayoutRole::twoContent: return texts.layoutRoleTwoContent();
    case LayoutRole::comparison: return texts.layoutRoleComparison();
    case LayoutRole::titleOnly: return texts.layoutRoleTitleOnly();
    case LayoutRole::blank: return texts.layoutRoleBlank();
    case LayoutRole::pictureCaption: return texts.layoutRolePictureCaption();
    case LayoutRole::statement: return texts.layoutRoleStatement();
    case LayoutRole::other: return std::nullopt;
    }
    // Reached when the value matches no enumerator, which a uint8_t-based enumeration can hold
    // after a cast from a number. Such a value is treated like `other`.
    return std::nullopt;
}

QString placeholderPrompt(const C& texts, model::PlaceholderRole role)
{
    using model::PlaceholderRole;
    switch (role) {
    case PlaceholderRole::title:
    case PlaceholderRole::centeredTitle: return texts.placeholderPromptTitle();
    case PlaceholderRole::subtitle: return texts.placeholderPromptSubtitle();
    case PlaceholderRole::body: return texts.placeholderPromptText();
    case PlaceholderRole::picture: return texts.placeholderPromptPicture();
    case PlaceholderRole::table: return texts.placeholderPromptTable();
    case PlaceholderRole::chart: return texts.placeholderPromptChart();
    case PlaceholderRole::media: return texts.placeholderPromptMedia();
    case PlaceholderRole::object: return texts.placeholderPromptContent();
    case PlaceholderRole::footer:
    case PlaceholderRole::date:
    // These roles have cases of their own, although the final return gives the same empty string,
    // so that the switch stays exhaustive.
    case PlaceholderRole::slideNumber: return QString();
    }
    return QString();
}

std::optional<QString> placeholderObjectLabel(const C& texts, model::PlaceholderRole role)
{
    using model::PlaceholderRole;
    switch (role) {
    case PlaceholderRole::title:
    case PlaceholderRole::centeredTitle: return texts.objectLabelTitle();
    case PlaceholderRole::subtitle: return texts.objectLabelSubtitle();
    // Body and object share one label here, while placeholderPrompt gives them different prompts.
    case PlaceholderRole::body:
    case PlaceholderRole::object: return texts.objectLabelContent();
    case PlaceholderRole::footer: return texts.objectLabelFooter();
    case PlaceholderRole::date: return texts.objectLabelDate();
    case PlaceholderRole::slideNumber: return texts.objectLabelSlideNumber();
    // No value tells the caller to name the object by what it holds; an empty string would look
    // like a label.
    case PlaceholderRole::picture:
    case PlaceholderRole::table:
    case PlaceholderRole::chart:
    case PlaceholderRole::media: return std::nullopt;
    }
    return std::nullopt;
}

QString shapeCategoryLabel(const C& texts, model::ShapeCategory category)
{
    using model::ShapeCategory;
    switch (category) {
    case ShapeCategory::basic: return texts.shapeCategoryBasic();
    case ShapeCategory::stars: return texts.shapeCategoryStars();
    case ShapeCategory::arrows: return texts.shapeCategoryArrows();
    case ShapeCategory::callouts: return texts.shapeCategoryCallouts();
    case ShapeCategory::flowchart: return texts.shapeCategoryFlowchart();
    case ShapeCategory::brackets: return texts.shapeCategoryBrackets();
    case ShapeCategory::lines: return texts.shapeCategoryLines();
    }
    return QString();
}

QString presetShapeName(const C& texts, QStringView preset)
{
    // The view does not own its characters, so the fallback is copied into a QString that can
    // outlive the caller's buffer.
    return lookup(texts, kPresetNames, preset).value_or(preset.toString());
}

QString effectClassLabel(const C& texts, model::EffectClass effectClass)
{
    using model::EffectClass;
    switch (effectClass) {
    case EffectClass::entrance: return texts.effectClassEntrance();
    case EffectClass::exit: return texts.effectClassExit();
    case EffectClass::emphasis: return texts.effectClassEmphasis();
    case EffectClass::motionPath: return texts.effectClassMotionPath();
    case EffectClass::file: return texts.effectFromFile();
    }
    return QString();
}

QString effectTriggerLabel(const C& texts, model::EffectTrigger trigger)
{
    using model::EffectTrigger;
    switch (trigger) {
    case EffectTrigger::onClick: return texts.effectStartOnClick();
    case EffectTrigger::withPrevious: return texts.effectStartWithPrevious();
    case EffectTrigger::afterPrevious: return texts.effectStartAfterPrevious();
    }
    return QString();
}

// The class picks the table before the id is searched, so a valid id under the wrong class, such
// as "spin" as an entrance, gives no value.
std::optional<QString> effectName(const C& texts, model::EffectClass effectClass, QStringView presetId)
{
    using model::EffectClass;
    switch (effectClass) {
    case EffectClass::entrance: return lookup(texts, kEntranceNames, presetId);
    case EffectClass::exit: return lookup(texts, kExitNames, presetId);
    case EffectClass::emphasis: return lookup(texts, kEmphasisNames, presetId);
    case EffectClass::motionPath: return lookup(texts, kMotionPathNames, presetId);
    case EffectClass::file: return std::nullopt;
    }
    return std::nullopt;
}

QString effectPropertyLabel(const C& texts, model::EffectClass effectClass, QStringView presetId, QStringView property)
{
    using model::EffectClass;
    if (property == u"direction") {
        // Emphasis and motion path effects have neither an origin nor a destination to name, so
        // they fall through to the neutral direction label.
        if (effectClass == EffectClass::entrance)
            return texts.effectPropertyFrom();
        if (effectClass == EffectClass::exit)
            return texts.effectPropertyTo();
        return texts.effectPropertyDirection();
    }
    if (property == u"amount") {
        // The preset id matters only in this branch. An emphasis preset not listed here, such as
        // "pulse", and any other class get the general amount label.
        if (effectClass == EffectClass::emphasis) {
            if (presetId == u"growShrink")
                return texts.effectPropertySize();
            if (presetId == u"spin")
                return texts.effectPropertyAngle();
            if (presetId == u"transparency")
                return texts.effectPropertyTransparency();
        }
        return texts.effectPropertyAmount();
    }
    // The fallback message is built before the lookup result is known, because value_or takes its
    // argument already evaluated; that costs a little and changes nothing.
    return lookup(texts, kPropertyNames, property).value_or(texts.effectPropertySetting());
}

QString effectOptionLabel(const C& texts, model::EffectClass effectClass, QStringView property, QStringView value)
{
    // Both conditions are needed: "left" in another effect, or in another property of a motion
    // path, keeps the table's label. Other directions of a motion path, such as "up", also fall
    // through to the table.
    if (effectClass == model::EffectClass::motionPath && property == u"direction") {
        if (value == u"left")
            return texts.effectOptionPathLeft();
        if (value == u"right")
            return texts.effectOptionPathRight();
    }
    return lookup(texts, kOptionValues, value).value_or(value.toString());
}

QString effectRepeatLabel(const C& texts, const model::EffectRepeat& repeat, const QString& decimalCount)
{
    // The order sets the priority: until the next click wins over until the end of the slide, and
    // either one makes the count irrelevant.
    if (repeat.untilNextClick)
        return texts.effectRepeatUntilNextClick();
    if (repeat.untilEndOfSlide)
        return texts.effectRepeatUntilEndOfSlide();
    // A count that is not a number repeats nothing.
    if (!(repeat.count > 1.0))
        return texts.effectRepeatNone();
    // The upper bound is tested before the cast because converting a double outside int's range is
    // undefined. A count of 3.0 becomes the plural form for 3; 1.5 differs from its floor of 1 and
    // goes on to the decimal form, as does an infinite count, which equals its own floor but fails
    // the bound.
    if (repeat.count == std::floor(repeat.count) && repeat.count <= double(std::numeric_limits<int>::max()))
        return texts.effectRepeatTimes(int(repeat.count));
    // The text is the caller's and is not compared with repeat.count, so both must come from the
    // same value.
    return texts.effectRepeatTimesDecimal(decimalCount);
}

QString chartTypeLabel(const C& texts, model::ChartType type)
{
    using model::ChartType;
    switch (type) {
    case ChartType::column: return texts.chartTypeColumn();
    case ChartType::bar: return texts.chartTypeBar();
    case ChartType::line: return texts.chartTypeLine();
    case ChartType::pie: return texts.chartTypePie();
    case ChartType::doughnut: return texts.chartTypeDoughnut();
    case ChartType::area: return texts.chartTypeArea();
    case ChartType::scatter: return texts.chartTypeScatter();
    }
    return QString();
}

QString chartGroupingLabel(const C& texts, model::ChartGrouping grouping)
{
    using model::ChartGrouping;
    switch (grouping) {
    case ChartGrouping::clustered: return texts.chartGroupingClustered();
    case ChartGrouping::stacked: return texts.chartGroupingStacked();
    case ChartGrouping::percentStacked: return texts.chartGroupingPercentStacked();
    }
    return QString();
}

QString chartGroupingLabelFor(const C& texts, model::ChartType type, model::ChartGrouping grouping)
{
    const bool drawnFromZero = type == model::ChartType::line || type == model::ChartType::area;
    // Only the clustered grouping is renamed: a clustered line chart gets the standard label and a
    // clustered column chart the clustered one, while a stacked line chart is still labelled
    // stacked.
    if (drawnFromZero && grouping == model::ChartGrouping::clustered)
        return texts.chartGroupingStandard();
    return chartGroupingLabel(texts, grouping);
}

QString legendPositionLabel(const C& texts, model::LegendPosition position)
{
    using model::LegendPosition;
    // These messages are separate from the effect options' "top", "left" and so on, so a
    // translation can word the two differently.
    switch (position) {
    case LegendPosition::right: return texts.positionRight();
    case LegendPosition::left: return texts.positionLeft();
    case LegendPosition::top: return texts.positionTop();
    case LegendPosition::bottom: return texts.positionBottom();
    }
    return QString();
}

QString dataLabelPositionLabel(const C& texts, model::DataLabelPosition position)
{
    using model::DataLabelPosition;
    switch (position) {
    case DataLabelPosition::automatic: return texts.dataLabelAutomatic();
    case DataLabelPosition::center: return texts.dataLabelCenter();
    case DataLabelPosition::insideEnd: return texts.dataLabelInsideEnd();
    case DataLabelPosition::outsideEnd: return texts.dataLabelOutsideEnd();
    }
    return QString();
}

QString compatFeatureLabel(const C& texts, QStringView feature)
{
    if (auto label = lookup(texts, kCompatFeatures, feature))
        return *label;
    // The raw identifier is passed into the message, so two unlabelled features can still be told
    // apart in the report.
    return texts.compatOtherItem(feature.toString());
}

QString builtinThemeName(const C& texts, QStringView themeId)
{
    return lookup(texts, kThemeNames, themeId).value_or(themeId.toString());
}

QString builtinTemplateName(const C& texts, QStringView templateId)
{
    return lookup(texts, kTemplateNames, templateId).value_or(templateId.toString());
}

QString templateSampleKey(QStringView templateId, int slide, QStringView role)
{
    // This must stay in step with isSampleKey, which takes the same form apart. The slide number
    // is not checked: -1 gives "aulaS-1Body", which is then refused as a key because "-" is not a
    // digit, and so shows as it stands.
    return templateId.toString() + u'S' + QString::number(slide) + role.toString();
}

QString templateSampleText(const C& texts, QStringView key)
{
    // Checked before the catalogue is searched, because its names cover other messages too: a box
    // whose text happens to equal one of those names keeps its own text.
    if (!isSampleKey(key))
        return key.toString();
    const int index = l10n::findCatalogueMessage(C::schema(), key);
    // The index is tested first, since a negative one must not reach messages[index]. A message
    // that takes parameters is refused as well, because there are no arguments here to fill it
    // with.
    if (index < 0 || C::schema().messages[index].paramCount != 0)
        return key.toString();
    return l10n::catalogueMessage(texts.texts(), index);
}

} // namespace pellavo::core
