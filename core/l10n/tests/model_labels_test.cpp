// The core catalogue's labels of the model's enumerations and identifiers, the
// PDF import's bound texts, and the limits its texts write as numbers.
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "core/l10n/pdf_import_texts.h"
#include "core/pdf_import/pdf_import_limits.h"
#include "l10n/catalogue.h"
#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"
#include "l10n/localizations_scope.h"
#include "model/animation/animation_enums.h"
#include "model/animation/effect_repeat.h"
#include "model/chart/chart_enums.h"
#include "model/entity/model_limits.h"
#include "model/objects/layout.h"
#include "model/objects/placeholder.h"
#include "model/shapes/gallery_shape.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace model_labels_test {

using pellavo::core::PellavoCoreLocalizations;
namespace core = pellavo::core;
namespace model = pellavo::model;

// The fifteen locales the sweeps below walk. Only pt_BR carries a region, so it is the one that
// takes the second branch in in(). A locale missing from this list is not checked by any of the
// sweeps.
const char* const kLocales[] = {"de", "en", "eo", "es", "fi", "fr", "it", "ja",
                                "nl", "pl", "pt", "pt_BR", "ru", "tr", "uk"};

// Finds the message instance for a locale name. "de" has no underscore and becomes a Locale with
// the language alone; "pt_BR" is cut at index 2 into "pt" and "BR", with the middle field left
// empty. The result is a shared pointer to const, the type that the bound PDF texts take.
std::shared_ptr<const PellavoCoreLocalizations> in(const char* name)
{
    const QString tag = QString::fromUtf8(name);
    const qsizetype cut = tag.indexOf(u'_');
    const pellavo::l10n::Locale locale = cut < 0 ? pellavo::l10n::Locale{tag, {}, {}}
                                                 : pellavo::l10n::Locale{tag.left(cut), {}, tag.mid(cut + 1)};
    return core::lookupPellavoCoreLocalizations(locale);
}

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Every value of an enumeration through its label function: a text in every
// locale, and no two values with the same text (a case that names the wrong
// member shows as a repeat).
template <class Enum, class Label>
void expectEveryValueLabelled(const char* what, Enum last, Label label)
{
    for (const char* locale : kLocales) {
        const auto texts = in(locale);
        // A new set for each locale: a word that two languages share is no repeat, only one that
        // two values share within a language is.
        QSet<QString> seen;
        // The loop casts every int from 0 to last, so the enumeration must run from 0 without gaps
        // and last must be its highest labelled value. A member added behind last is not visited
        // until the caller passes the new one.
        for (int i = 0; i <= int(last); ++i) {
            const QString text = label(*texts, static_cast<Enum>(i));
            EXPECT_FALSE(text.trimmed().isEmpty()) << what << " " << i << " in " << locale;
            EXPECT_FALSE(seen.contains(text)) << what << " " << i << " repeats " << text.toStdString() << " in "
                                              << locale;
            seen.insert(text);
        }
    }
}

TEST(ModelLabels, EveryEnumerationValueHasItsOwnTextInEveryLocale)
{
    expectEveryValueLabelled("ShapeCategory", model::ShapeCategory::lines, core::shapeCategoryLabel);
    expectEveryValueLabelled("EffectClass", model::EffectClass::file, core::effectClassLabel);
    // Guards the last value passed above: when a member is added behind file and kEffectClassCount
    // grows with it, the build stops here instead of the sweep silently leaving the new member
    // out.
    static_assert(int(model::EffectClass::file) + 1 == model::kEffectClassCount);
    expectEveryValueLabelled("EffectTrigger", model::EffectTrigger::afterPrevious, core::effectTriggerLabel);
    expectEveryValueLabelled("ChartType", model::ChartType::scatter, core::chartTypeLabel);
    expectEveryValueLabelled("ChartGrouping", model::ChartGrouping::percentStacked, core::chartGroupingLabel);
    expectEveryValueLabelled("LegendPosition", model::LegendPosition::bottom, core::legendPositionLabel);
    expectEveryValueLabelled("DataLabelPosition", model::DataLabelPosition::outsideEnd, core::dataLabelPositionLabel);
    // layoutRoleLabel returns an optional, unlike the label functions above, so a lambda adapts
    // it. A missing label becomes an empty string, which the sweep reports as a failure. The range
    // ends at statement because LayoutRole::other is expected to have no label, as checked below.
    expectEveryValueLabelled("LayoutRole", model::LayoutRole::statement,
                             [](const PellavoCoreLocalizations& t, model::LayoutRole r) {
                                 return core::layoutRoleLabel(t, r).value_or(QString());
                             });
    // Placeholders: title and centered title share their prompt and label, body
    // and object their label; footer, date and slide number prompt nothing.
    using model::PlaceholderRole;
    for (const char* locale : kLocales) {
        const auto texts = in(locale);
        EXPECT_FALSE(core::layoutRoleLabel(*texts, model::LayoutRole::other)) << locale;
        QSet<QString> prompts;
        for (int i = 0; i <= int(PlaceholderRole::slideNumber); ++i) {
            const auto role = static_cast<PlaceholderRole>(i);
            const QString prompt = core::placeholderPrompt(*texts, role);
            const bool silent =
                role == PlaceholderRole::footer || role == PlaceholderRole::date || role == PlaceholderRole::slideNumber;
            // Compares both ways: a footer with a prompt fails just as a title without one does.
            EXPECT_EQ(prompt.isEmpty(), silent) << i << " in " << locale;
            // centeredTitle has to stay out of the repeat check, since it shows the prompt of
            // title, and the comparison after the loop demands exactly that.
            if (!silent && role != PlaceholderRole::centeredTitle) {
                EXPECT_FALSE(prompts.contains(prompt)) << i << " in " << locale;
                prompts.insert(prompt);
            }
            // Picture, table, chart and media are the reverse of the footer roles: they have a
            // prompt but no object label. For them the optional must be absent, not present with
            // an empty text.
            const bool named = role != PlaceholderRole::picture && role != PlaceholderRole::table &&
                               role != PlaceholderRole::chart && role != PlaceholderRole::media;
            const auto label = core::placeholderObjectLabel(*texts, role);
            EXPECT_EQ(label.has_value(), named) << i << " in " << locale;
            if (label) {
                EXPECT_FALSE(label->isEmpty()) << i << " in " << locale;
            }
        }
        // These equalities are checked once per locale and outside the role loop, because each one
        // compares two fixed roles. They keep translators from giving different words to roles
        // that are meant to read alike.
        EXPECT_EQ(core::placeholderPrompt(*texts, PlaceholderRole::centeredTitle),
                  core::placeholderPrompt(*texts, PlaceholderRole::title));
        EXPECT_EQ(core::placeholderObjectLabel(*texts, PlaceholderRole::object),
                  core::placeholderObjectLabel(*texts, PlaceholderRole::body));
        // The title layout and a title object read alike in every locale.
        EXPECT_EQ(core::layoutRoleLabel(*texts, model::LayoutRole::title),
                  core::placeholderObjectLabel(*texts, PlaceholderRole::title))
            << locale;
    }
}

// Literal texts catch what the sweep above cannot: two labels swapped between members are still
// non-empty and still distinct.
TEST(ModelLabels, EnglishAndGermanNamesOfLabelledValues)
{
    const auto en = in("en");
    const auto de = in("de");
    // Joining the labels in numeric order checks the texts and the order of the members in one
    // comparison: value 0 must read "Column" and value 6 "Scatter".
    QStringList types;
    for (int i = 0; i <= int(model::ChartType::scatter); ++i)
        types << core::chartTypeLabel(*en, static_cast<model::ChartType>(i));
    EXPECT_EQ(types.join(u','), "Column,Bar,Line,Pie,Doughnut,Area,Scatter");
    EXPECT_EQ(core::chartGroupingLabel(*en, model::ChartGrouping::percentStacked), "100% stacked");
    EXPECT_EQ(core::legendPositionLabel(*en, model::LegendPosition::bottom), "Bottom");
    EXPECT_EQ(core::legendPositionLabel(*en, model::LegendPosition::left), "Left");
    EXPECT_EQ(core::dataLabelPositionLabel(*en, model::DataLabelPosition::insideEnd), "Inside end");
    EXPECT_EQ(core::effectClassLabel(*en, model::EffectClass::motionPath), "Motion path");
    EXPECT_EQ(core::effectClassLabel(*en, model::EffectClass::file), "Effect from the file");
    EXPECT_EQ(core::effectTriggerLabel(*en, model::EffectTrigger::withPrevious), "With previous");
    EXPECT_EQ(core::shapeCategoryLabel(*en, model::ShapeCategory::lines), "Lines and connectors");
    EXPECT_EQ(core::layoutRoleLabel(*en, model::LayoutRole::section), "Section");
    EXPECT_EQ(core::layoutRoleLabel(*de, model::LayoutRole::section), "Abschnitt");
    EXPECT_EQ(core::layoutRoleLabel(*de, model::LayoutRole::title), "Titel");
    // Body and object share their label but not their prompt, so both prompts are pinned here.
    EXPECT_EQ(core::placeholderPrompt(*en, model::PlaceholderRole::body), "Click to add text");
    EXPECT_EQ(core::placeholderPrompt(*en, model::PlaceholderRole::object), "Click to add content");
    EXPECT_EQ(core::placeholderObjectLabel(*en, model::PlaceholderRole::slideNumber), "Slide number");
}

// A table of literals pins single names first. The sweep after it needs no translations at hand,
// as it asks only that a name differs from the preset's identifier and from the other names in the
// same locale.
TEST(ModelLabels, PresetShapesByName)
{
    struct Row {
        const char* locale;
        const char* preset;
        const char* name;
    };
    const Row rows[] = {
        {"en", "plus", "Cross"},
        {"en", "ellipse", "Oval"},
        {"en", "homePlate", "Pentagon Arrow"},
        {"en", "flowChartInputOutput", "Data"},
        {"en", "straightConnector1", "Straight Connector"},
        {"en", "bentConnector3", "Elbow Connector"},
        {"en", "curvedConnector3", "Curved Connector"},
        {"en", "wedgeRoundRectCallout", "Rounded Rectangular Callout"},
        {"en", "star8", "8-Point Star"},
        {"de", "rightArrow", "Pfeil: nach rechts"},
        {"de", "wedgeEllipseCallout", "Sprechblase: Oval"},
        {"de", "flowChartConnector", "Verbindungsstelle"},
        {"de", "straightConnector1", "Gerader Verbinder"},
        // Presets the gallery does not name show their own names.
        {"en", "snip2SameRect", "snip2SameRect"},
        {"ja", "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(core::presetShapeName(*in(row.locale), u8(row.preset)), u8(row.name)) << row.preset;

    // Every named preset has its own name in every locale, never its preset name.
    const char* const named[] = {"rect", "roundRect", "ellipse", "triangle", "rtTriangle", "diamond",
                                 "parallelogram", "trapezoid", "pentagon", "hexagon", "octagon", "plus",
                                 "donut", "pie", "arc", "chord", "frame", "heart", "cloud", "star4", "star5",
                                 "star6", "star8", "rightArrow", "leftArrow", "upArrow", "downArrow",
                                 "leftRightArrow", "upDownArrow", "bentArrow", "notchedRightArrow", "chevron",
                                 "homePlate", "wedgeRectCallout", "wedgeRoundRectCallout", "wedgeEllipseCallout",
                                 "cloudCallout", "flowChartProcess", "flowChartDecision", "flowChartTerminator",
                                 "flowChartInputOutput", "flowChartDocument", "flowChartConnector", "leftBrace",
                                 "rightBrace", "leftBracket", "rightBracket", "line", "straightConnector1",
                                 "bentConnector3", "curvedConnector3"};
    for (const char* locale : kLocales) {
        const auto texts = in(locale);
        QSet<QString> seen;
        for (const char* preset : named) {
            const QString name = core::presetShapeName(*texts, u8(preset));
            // presetShapeName gives back the identifier when it has no name for it, as
            // snip2SameRect shows above, so a result equal to the preset means that the fallback
            // was taken.
            EXPECT_NE(name, u8(preset)) << preset << " in " << locale;
            EXPECT_FALSE(seen.contains(name)) << preset << " repeats " << name.toStdString() << " in " << locale;
            seen.insert(name);
        }
    }
}

TEST(ModelLabels, EffectNamesPropertiesAndOptions)
{
    using model::EffectClass;
    const auto en = in("en");
    const auto de = in("de");
    const auto tr = in("tr");
    // The class is part of the lookup: the one identifier fly reads "Fly in" as an entrance and
    // "Fly out" as an exit.
    EXPECT_EQ(core::effectName(*en, EffectClass::entrance, u"fly"), "Fly in");
    EXPECT_EQ(core::effectName(*en, EffectClass::exit, u"fly"), "Fly out");
    EXPECT_EQ(core::effectName(*en, EffectClass::motionPath, u"path"), "Custom path");
    EXPECT_EQ(core::effectName(*en, EffectClass::emphasis, u"growShrink"), "Grow/Shrink");
    // An effect that does not belong to the class gives an empty optional instead of a fallback
    // text. spin is used below as an emphasis and has no entrance name, and the file class does
    // not borrow the name fly has elsewhere.
    EXPECT_FALSE(core::effectName(*en, EffectClass::entrance, u"spin"));
    EXPECT_FALSE(core::effectName(*en, EffectClass::file, u"fly"));
    for (const char* locale : kLocales) {
        const auto t = in(locale);
        // Wipe and fade have no direction in their names, so entrance and exit must read alike in
        // every locale, in contrast to fly.
        EXPECT_EQ(core::effectName(*t, EffectClass::entrance, u"wipe"), core::effectName(*t, EffectClass::exit, u"wipe"));
        EXPECT_EQ(core::effectName(*t, EffectClass::entrance, u"fade"), core::effectName(*t, EffectClass::exit, u"fade"));
        // Zoom has one name for both classes except in Turkish, where the two must differ.
        // Comparing the flag with the locale checks both directions, so another language that
        // splits the name fails here as well.
        const bool zoomsDiffer =
            core::effectName(*t, EffectClass::entrance, u"zoom") != core::effectName(*t, EffectClass::exit, u"zoom");
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(zoomsDiffer, std::string(locale) == "tr") << locale;
    }
    EXPECT_NE(core::effectName(*tr, EffectClass::entrance, u"zoom"), core::effectName(*tr, EffectClass::exit, u"zoom"));

    // A property's label depends on class and effect too. direction reads "From" on an entrance,
    // "To" on an exit and "Direction" on a motion path; amount reads "Size" for growShrink,
    // "Angle" for spin, "Transparency" for transparency and plain "Amount" for pulse.
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::entrance, u"fly", u"direction"), "From");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::exit, u"fly", u"direction"), "To");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::motionPath, u"line", u"direction"), "Direction");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::emphasis, u"growShrink", u"amount"), "Size");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::emphasis, u"spin", u"amount"), "Angle");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::emphasis, u"transparency", u"amount"), "Transparency");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::emphasis, u"pulse", u"amount"), "Amount");
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::emphasis, u"spin", u"clockwise"), "Clockwise");
    // smoothStart gets the general word "Setting" and not its identifier. Options behave
    // differently: sideways, which has no text, is shown below as it stands.
    EXPECT_EQ(core::effectPropertyLabel(*en, EffectClass::entrance, u"fly", u"smoothStart"), "Setting");

    EXPECT_EQ(core::effectOptionLabel(*en, EffectClass::entrance, u"direction", u"bottomLeft"), "Bottom left");
    EXPECT_EQ(core::effectOptionLabel(*en, EffectClass::emphasis, u"axis", u"upRight"), "Diagonal, up");
    EXPECT_EQ(core::effectOptionLabel(*en, EffectClass::entrance, u"direction", u"sideways"), "sideways");
    // German tells a movement from a side: a path that runs to the right is "Nach rechts", while
    // an object that enters from the right comes from "Rechts". The class must therefore reach the
    // option lookup as well.
    EXPECT_EQ(core::effectOptionLabel(*de, EffectClass::motionPath, u"direction", u"right"), "Nach rechts");
    EXPECT_EQ(core::effectOptionLabel(*de, EffectClass::entrance, u"direction", u"right"), "Rechts");
    // The count reaches effectRepeatLabel twice, as a number that picks the wording and as a text
    // already formatted for display. Passing "1,5" to every call shows when that text is used: 1.5
    // gives "1,5 raza", but 3.0 still gives "3 times".
    const QString half = QStringLiteral("1,5");
    using model::EffectRepeat;
    // One run or less counts as no repeat, so 1.0 and 0.5 read the same.
    EXPECT_EQ(core::effectRepeatLabel(*en, EffectRepeat{1.0, false, false}, half), "No repeat");
    EXPECT_EQ(core::effectRepeatLabel(*en, EffectRepeat{0.5, false, false}, half), "No repeat");
    EXPECT_EQ(core::effectRepeatLabel(*en, EffectRepeat{3.0, false, false}, half), "3 times");
    // A flag outranks the count: 3.0 with the first flag set reads "Until next click" and not "3
    // times", and 1.0 with the second reads "Until end of slide" and not "No repeat".
    EXPECT_EQ(core::effectRepeatLabel(*en, EffectRepeat{3.0, true, false}, half), "Until next click");
    EXPECT_EQ(core::effectRepeatLabel(*en, EffectRepeat{1.0, false, true}, half), "Until end of slide");
    // The plural form follows the number: in Polish a fraction takes the form "raza", and in
    // Russian 21 takes the form for one, because it ends in 1 and is not 11.
    EXPECT_EQ(core::effectRepeatLabel(*in("pl"), EffectRepeat{1.5, false, false}, half), "1,5 raza");
    EXPECT_EQ(core::effectRepeatLabel(*in("ru"), EffectRepeat{21.0, false, false}, half), QString::fromUtf8("21 раз"));
    // A path's right is its own word only for its direction.
    EXPECT_EQ(core::effectOptionLabel(*de, EffectClass::motionPath, u"origin", u"right"), "Rechts");
}

TEST(ModelLabels, CompatibilityFeaturesByIdentifier)
{
    const auto en = in("en");
    EXPECT_EQ(core::compatFeatureLabel(*en, u"scene3d"), "3D object");
    EXPECT_EQ(core::compatFeatureLabel(*en, u"textDetail"), "Tab stops in text");
    EXPECT_EQ(core::compatFeatureLabel(*en, u"chartPointColors"),
              "Chart bars or points with a colour of their own (shown in the series colour)");
    EXPECT_EQ(core::compatFeatureLabel(*en, u"hatchFill"), "Hatching as a fill (shown without the lines)");
    EXPECT_EQ(core::compatFeatureLabel(*en, u"smartArt"), "SmartArt");
    // An identifier without a label is not dropped: it appears inside the text for other items, so
    // the reader still sees what it was.
    EXPECT_EQ(core::compatFeatureLabel(*en, u"hologram"), "Other item (hologram)");
    // The identifiers to sweep, listed by hand, so a new label is covered only once it is added
    // here. unknown is left out because it shares the label of unknownObject and would fail the
    // repeat check; it is compared on its own below, as is smartArt.
    const char* const features[] = {
        "ovalGradient", "tableRowHeights", "hiddenDate",
        "smartArtAsGroup", "linkedMedia", "mediaOptions", "linkedImage", "image", "section", "customShow",
        "otherTextStylePerMaster", "themeBackground", "colorMap", "shapeFormulas", "strokeAlign", "patternFill",
        "hatchFill",
        "blur", "innerShadow", "softEdge", "reflection", "glow", "textDetail", "textColumns", "verticalText",
        "textPath", "effect", "slideSizeDiffers", "embeddedFont", "comment", "macro", "externalLink", "imageEffect",
        "imageMask", "imageWithoutBytes", "imageFormat", "transition", "animation", "control", "ink", "media",
        "formula", "embedded", "diagram", "chart", "table", "skewed", "scene3d", "extrusion", "unknownObject",
        "deepGroup", "action", "textHighlight", "chartPointColors", "chartSmoothLines", "chartMarkers",
        "chartAppearance", "chartShading", "chartAxisOptions", "chartSeriesLabels", "chartLayout", "chartLines",
        "chartCategoryLevels"};
    for (const char* locale : kLocales) {
        const auto t = in(locale);
        QSet<QString> seen;
        for (const char* feature : features) {
            const QString label = core::compatFeatureLabel(*t, u8(feature));
            // One condition covers three failures: an empty label, the fallback for unlisted
            // identifiers, and a label already seen in this locale. The fallback is built from the
            // same identifier, as its text differs from feature to feature. The label is printed
            // so that the message tells which of the three it was.
            EXPECT_FALSE(label.isEmpty() || label == t->compatOtherItem(u8(feature)) || seen.contains(label))
                << feature << " in " << locale << ": " << label.toStdString();
            seen.insert(label);
        }
        // "unknown" content reads as an unknown object, and smartArt is the same word everywhere.
        EXPECT_EQ(core::compatFeatureLabel(*t, u"unknown"), core::compatFeatureLabel(*t, u"unknownObject")) << locale;
        EXPECT_EQ(core::compatFeatureLabel(*t, u"smartArt"), "SmartArt") << locale;
        EXPECT_EQ(core::compatFeatureLabel(*t, u"hologram"), t->compatOtherItem(QStringLiteral("hologram"))) << locale;
        // The line above would still hold if a translation lost its placeholder, since both sides
        // would lack the identifier; this one fails then.
        EXPECT_TRUE(core::compatFeatureLabel(*t, u"hologram").contains(u"hologram")) << locale;
    }
}

TEST(ModelLabels, ThemeAndTemplateNamesAndSampleTexts)
{
    const auto en = in("en");
    EXPECT_EQ(core::builtinThemeName(*en, u"aula"), "Classroom");
    EXPECT_EQ(core::builtinThemeName(*en, u"papel"), "Paper");
    // An identifier that is no built-in theme comes back unchanged.
    EXPECT_EQ(core::builtinThemeName(*en, u"ardosia"), "ardosia");
    EXPECT_EQ(core::builtinTemplateName(*en, u"proposta"), "Proposal");
    EXPECT_EQ(core::builtinTemplateName(*en, u"relatorio"), "Report");
    // Themes and templates are looked up separately: papel is "Paper" as a theme but no template,
    // so here it shows itself.
    EXPECT_EQ(core::builtinTemplateName(*en, u"papel"), "papel");

    // The key is put together from the template, "S" with the slide number, and the slot: aula, 2
    // and Body give aulaS2Body, which the next line looks up.
    EXPECT_EQ(core::templateSampleKey(u"aula", 2, u"Body"), "aulaS2Body");
    EXPECT_EQ(core::templateSampleText(*en, u"aulaS2Body"), "First topic\nSecond topic\nThird topic");
    EXPECT_EQ(core::templateSampleText(*en, u"propostaS5Title"), "42%");
    EXPECT_EQ(core::templateSampleText(*in("de"), u"relatorioS5LabelB"), "Ist");
    EXPECT_EQ(core::templateSampleText(*in("tr"), u"relatorioS2Title"), "%42");
    // The space before the sign is U+00A0, which does not break across lines; a plain space would
    // not compare equal.
    EXPECT_EQ(core::templateSampleText(*in("fr"), u"propostaS5Title"), u8("42\u00A0%"));
    // Keys without a message, and messages that are no sample text, show the key.
    for (const char* key : {"aulaS9Body", "aulaS2Notes", "aulaSBody", "papelS1Title", "builtinThemePaper", "ok", ""})
        EXPECT_EQ(core::templateSampleText(*en, u8(key)), u8(key));

    // Anchored at both ends and with U+00A0 spelled out, so neither an ordinary space nor anything
    // around the figure gets through.
    const QRegularExpression nbspPercent(QStringLiteral("^42\u00A0%$"));
    for (const char* locale : kLocales) {
        const auto t = in(locale);
        for (const char* key : {"aulaS2Body", "propostaS3Body"}) {
            const QString body = core::templateSampleText(*t, u8(key));
            // Two line breaks make three paragraphs, as in "First topic\nSecond topic\nThird
            // topic". The check after it is needed because a text with an empty paragraph at
            // either end or in the middle can have two breaks as well.
            EXPECT_EQ(body.count(u'\n'), 2) << key << " in " << locale;
            EXPECT_FALSE(body.endsWith(u'\n') || body.startsWith(u'\n') || body.contains(u"\n\n"))
                << key << " in " << locale;
        }
        // These are two messages with one text, so a translator who changes one has to change the
        // other alike.
        EXPECT_EQ(core::templateSampleText(*t, u"propostaS6Body"), core::templateSampleText(*t, u"propostaS6BodyB"));
        const std::string l = locale;
        // Six locales set a no-break space before the sign, Turkish puts the sign first, and the
        // rest write "42%". A locale added to kLocales is held to the last form unless it is named
        // here.
        const bool spaced = l == "de" || l == "es" || l == "fi" || l == "fr" || l == "ru" || l == "uk";
        for (const char* key : {"relatorioS2Title", "propostaS5Title"}) {
            const QString figure = core::templateSampleText(*t, u8(key));
            if (spaced) {
                EXPECT_TRUE(nbspPercent.match(figure).hasMatch()) << key << " in " << locale;
            } else {
                EXPECT_EQ(figure, l == "tr" ? "%42" : "42%") << key << " in " << locale;
            }
        }
        // A name equal to the identifier would mean the fallback. The comparison is
        // case-sensitive, so a locale may call the theme editorial "Editorial" and pass.
        for (const char* id : {"papel", "linha", "editorial", "grafite", "aula", "serifa"})
            EXPECT_NE(core::builtinThemeName(*t, u8(id)), u8(id)) << id << " in " << locale;
    }
}

TEST(ModelLabels, PdfImportTextsStayInTheLanguageTheyWereTakenIn)
{
    using pellavo::l10n::Locale;
    const Locale de{QStringLiteral("de"), {}, {}};
    const Locale en{QStringLiteral("en"), {}, {}};
    // The scope starts in German and supports both languages, so of(&scope) yields the German
    // instance, and fromMessages binds both functions to it.
    pellavo::l10n::LocalizationsScope scope(de, {&PellavoCoreLocalizations::delegate}, {de, en});
    const core::PdfImportTexts texts = core::PdfImportTexts::fromMessages(PellavoCoreLocalizations::of(&scope));
    // From here on the scope answers in English while texts must go on answering in German.
    // Assigning over the old scope also shows that the functions do not lean on it.
    scope = scope.withLocale(en);
    // Shows that the switch took effect; without this line the German results below could pass
    // just because the scope had not changed.
    EXPECT_EQ(PellavoCoreLocalizations::of(&scope)->pdfImportPageName(3), "Page 3");
    EXPECT_EQ(texts.pageName(3), "Seite 3");
    EXPECT_EQ(texts.altText(3, QStringLiteral("report.pdf")), "Seite 3 von report.pdf");
    // A page can be given as text as well as by number, and "iv" then goes into the message as it
    // stands.
    const QString page = QStringLiteral("iv");
    EXPECT_EQ(texts.pageName(page), "Seite iv");

    struct Row {
        const char* locale;
        const char* altText;
    };
    // The file name comes first in Japanese and Turkish and last in English and Finnish, so a
    // translation that mixes up the two placeholders shows here.
    const Row rows[] = {
        {"en", "Page 3 of report.pdf"},
        {"ja", "report.pdf の 3 ページ"},
        {"tr", "report.pdf dosyasının 3. sayfası"},
        {"fi", "Sivu 3, report.pdf"},
    };
    for (const Row& row : rows) {
        // The pointer from in() is a temporary that is gone after this line; the function's own
        // share keeps the instance alive for the call below.
        const core::PdfAltText altText = core::boundPdfImportAltText(in(row.locale));
        EXPECT_EQ(altText(3, QStringLiteral("report.pdf")), u8(row.altText)) << row.locale;
    }
    EXPECT_EQ(core::boundPdfImportPageName(in("ja"))(12), u8("12 ページ"));
}

// The digit runs of a text, in order.
QStringList numbersIn(const QString& text)
{
    QStringList out;
    // The match is greedy, so a number such as 250 is one entry. A group separator would split it:
    // "1.000" gives "1" and "000", and the comparison with a single entry below would fail.
    const QRegularExpression digits(QStringLiteral("\\d+"));
    for (auto it = digits.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

TEST(ModelLabels, PdfProblemTextsAgreeWithTheImportLimits)
{
    const QString limit = QString::number(core::kPdfImportMaxPages);
    for (const char* locale : kLocales) {
        const auto t = in(locale);
        // Every text writes the limit itself, whatever it is passed.
        const QString text = t->pdfProblemTooManyPages(core::kPdfImportMaxPages);
        // The text must hold the limit in plain digits and no other number. When
        // kPdfImportMaxPages changes, this line fails for each locale whose text still writes the
        // old value.
        EXPECT_EQ(numbersIn(text), QStringList{limit}) << locale;
        EXPECT_EQ(t->pdfProblemTooManyPages(7), text) << locale;
        EXPECT_TRUE(t->pdfProblemPageTooSlow(core::kPdfImportPageSeconds).contains(QString::number(core::kPdfImportPageSeconds)))
            << locale;
        const QString tooMuch = t->pdfProblemTooMuchImageData();
        // U+203A is the single right-pointing angle mark and U+2026 the ellipsis. A translation
        // has to keep these very characters; ">" or three dots would fail.
        EXPECT_TRUE(tooMuch.contains(QChar(0x203A)) && tooMuch.contains(QChar(0x2026))) << locale;
        // Looks for the 1 of "1 GB" in each language; the static_assert at the end ties that
        // figure to the constant.
        EXPECT_TRUE(t->pdfProblemTooLarge().contains(u'1')) << locale;
    }
    EXPECT_EQ(in("en")->pdfProblemPageTooSlow(core::kPdfImportPageSeconds),
              "A page of this PDF took more than 20 seconds to draw, so the import was stopped.");
    EXPECT_EQ(in("en")->pdfProblemTooLarge(), "The PDF is too large to import (over 1 GB).");
    // 1 << 30 is 1,073,741,824 bytes, the "1 GB" that the texts write out. They take no argument,
    // so a changed limit stops the build here as a reminder to change them too.
    static_assert(core::kPdfImportMaxBytes == int64_t(1) << 30);
}

} // namespace model_labels_test
