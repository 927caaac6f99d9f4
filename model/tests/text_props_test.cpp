// Text property sets: the inheritance step of the cascade, formatting overrides,
// run-owned fields (link, field, extras), list styles, equality, hashes, text forms.
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include <gtest/gtest.h>

#include <functional>

namespace text_props_test {

using namespace pellavo::model;

namespace {

// These helpers take the set by value so that a test can write a braced list naming just the
// fields it needs, which is then moved into a shared Ref.
Ref<RunProps> runProps(RunProps p) { return makeRef<RunProps>(std::move(p)); }
Ref<ParagraphProps> paraProps(ParagraphProps p) { return makeRef<ParagraphProps>(std::move(p)); }
Ref<BodyProps> bodyProps(BodyProps p) { return makeRef<BodyProps>(std::move(p)); }
Ref<TextLevelStyle> levelStyle(Ref<ParagraphProps> p, Ref<RunProps> r)
{
    return makeRef<TextLevelStyle>(TextLevelStyle{std::move(p), std::move(r)});
}

// Each call builds a new Extras with one item. Two calls with the same key are equal by value but
// are distinct objects, a difference the withExtras test relies on.
Extras kept(const QString& key)
{
    return Extras(SourceFormat::pptx, {ExtraItem{key, QStringLiteral("x"), QStringLiteral("<x/>")}});
}

} // namespace

// ---- inherit ----

TEST(TextCascade, InheritingFromEmptySetsReturnsTheReceiverItself)
{
    const auto run = runProps({.size = 1200});
    const auto para = paraProps({.alignment = ParagraphAlign::right});
    const auto body = bodyProps({.wrap = false});
    // Comparing two Refs to a set tests whether they are the same object, while comparing what
    // they point to tests the values. The checks here therefore demand the receiver itself, and an
    // equal copy would fail.
    EXPECT_EQ(RunProps::inherit(run, *RunProps::empty()), run);
    EXPECT_EQ(ParagraphProps::inherit(para, *ParagraphProps::empty()), para);
    EXPECT_EQ(BodyProps::inherit(body, *BodyProps::empty()), body);
    // A freshly built empty set counts the same as the shared one.
    EXPECT_EQ(RunProps::inherit(run, RunProps{}), run);
}

TEST(TextCascade, InheritFillsOnlyUnsetFieldsAndNeverOverridesSetOnes)
{
    const auto red = FixedColor::make(0xff0000);
    // The receiver sets bold to false while the fallback has true, which separates "set" from
    // "true". Code that tested the value instead of its presence would wrongly take the fallback's
    // bold.
    const auto run = runProps({.size = 1200, .bold = false});
    const auto fallback = runProps({.latinFont = NamedFont{"Inter"},
                                    .size = 2400,
                                    .bold = true,
                                    .italic = true,
                                    .color = red,
                                    .lang = QStringLiteral("pt-BR"),
                                    .kerning = 0,
                                    .caps = TextCaps::small});
    const auto out = RunProps::inherit(run, *fallback);
    ASSERT_NE(out, run);
    EXPECT_EQ(out->size, 1200);        // set: kept
    EXPECT_EQ(out->bold, false);       // set to false still counts as set
    EXPECT_EQ(out->italic, true);      // unset: taken
    EXPECT_EQ(out->latinFont, FontRef(NamedFont{"Inter"}));
    EXPECT_EQ(out->color, red);        // compound values are taken whole, shared
    EXPECT_EQ(out->lang, QStringLiteral("pt-BR"));
    // Zero is a set value like any other, so it has to be carried over and not be taken for
    // "unset".
    EXPECT_EQ(out->kerning, 0);
    EXPECT_EQ(out->caps, TextCaps::small);
    EXPECT_FALSE(out->underline);      // unset on both sides stays unset
    // The receiver is untouched.
    EXPECT_EQ(run->italic, std::nullopt);
}

TEST(TextCascade, RunOwnedFieldsNeverInherit)
{
    const LinkAction mine = UrlLink{"https://mine.example"};
    const LinkAction theirs = SlideLink{"s2"};

    // A fallback holding only run-owned fields counts as empty.
    const auto plain = runProps({.size = 1000});
    // Each fallback holds one run-owned field, so a field wrongly counted as inheritable is
    // reported by the text form of its set.
    for (const auto& onlyOwned : {runProps({.link = theirs}), runProps({.field = FieldKind::dateTime}),
                                  runProps({.extras = kept("rPr")})})
        EXPECT_EQ(RunProps::inherit(plain, *onlyOwned), plain) << onlyOwned->toString().toStdString();

    // A run without link inheriting from a fallback with a size and a link: size, no link.
    const auto out = RunProps::inherit(plain, *runProps({.italic = true, .link = theirs, .field = FieldKind::footer,
                                                         .extras = kept("rPr")}));
    // Italic is in the fallback so that a new set really has to be built. With run-owned fields
    // alone the receiver would come back and the checks below would prove little.
    EXPECT_EQ(out->italic, true);
    EXPECT_FALSE(out->link);
    EXPECT_FALSE(out->field);
    EXPECT_TRUE(out->extras.isEmpty());

    // A run's own link, field and extras survive whatever the fallback holds.
    const auto linked = runProps({.link = mine, .field = FieldKind::slideNumber, .extras = kept("own")});
    // Bold forces a new set here too, so the receiver's own link, field and extras must be copied
    // into it and can't survive merely because the receiver was returned.
    const auto out2 = RunProps::inherit(linked, *runProps({.bold = true, .link = theirs, .field = FieldKind::footer}));
    EXPECT_EQ(out2->link, mine);
    EXPECT_EQ(out2->field, FieldKind::slideNumber);
    EXPECT_TRUE(out2->extras.sameAs(linked->extras));
    EXPECT_EQ(out2->bold, true);
}

TEST(TextCascade, InheritThatAddsNothingKeepsTheReceiver)
{
    // Every field the fallback sets is already set in the receiver.
    const auto run = runProps({.size = 1200, .bold = false});
    // The fallback's values differ from the receiver's, yet they change nothing because both
    // fields are already set. The result must be the receiver, not an equal copy.
    EXPECT_EQ(RunProps::inherit(run, RunProps{.size = 4000, .bold = true}), run);
    const auto para = paraProps({.alignment = ParagraphAlign::left, .rtl = false});
    EXPECT_EQ(ParagraphProps::inherit(para, ParagraphProps{.rtl = true}), para);
    const auto body = bodyProps({.anchor = TextAnchor::top});
    EXPECT_EQ(BodyProps::inherit(body, BodyProps{.anchor = TextAnchor::bottom}), body);
}

TEST(TextCascade, ChainOfFallbacksIsAppliedNearestFirst)
{
    const auto run = runProps({.bold = true});
    const auto near = runProps({.size = 1400});
    const auto far = runProps({.size = 2800, .italic = true});
    // The order of the calls decides who wins: the first fills size with 1400, so the second finds
    // it set and skips 2800, adding only italic. Swapping near and far would give 2800.
    const auto out = RunProps::inherit(RunProps::inherit(run, *near), *far);
    EXPECT_EQ(out->size, 1400);
    EXPECT_EQ(out->italic, true);
    EXPECT_EQ(out->bold, true);
}

TEST(TextCascade, ParagraphPropsTakeCompoundValuesWhole)
{
    const auto accent = ThemeColor::make(ThemeColorRole::accent2);
    const auto para = paraProps({.bullet = CharBullet{"•"}});
    const auto fallback = paraProps({.spaceBefore = TextSpacing::ofPoints(600),
                                     .bullet = NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::parenBoth, 3},
                                     .bulletColor = accent});
    // The receiver's bullet blocks the whole NumberBullet, including its format and start number
    // 3. The bullet colour is a field of its own, so it still comes from the fallback.
    const auto out = ParagraphProps::inherit(para, *fallback);
    EXPECT_EQ(out->bullet, Bullet(CharBullet{"•"}));
    EXPECT_EQ(out->bulletColor, accent);
    EXPECT_EQ(out->spaceBefore, TextSpacing::ofPoints(600));
}

TEST(TextCascade, BodyPropsTakeAnchorAndAutofit)
{
    const Autofit shrink{AutofitMode::shrinkText, 62500, 20000};
    // The shared empty set serves as receiver here. It has to stay empty, since other tests
    // compare against it, so the result must be another object.
    const auto out = BodyProps::inherit(BodyProps::empty(), BodyProps{.anchor = TextAnchor::bottom, .autofit = shrink});
    EXPECT_EQ(out->anchor, TextAnchor::bottom);
    EXPECT_EQ(out->autofit, shrink);
    // This asks whether wrap is set at all, not whether wrapping is off: a wrap explicitly set to
    // false would fail the check.
    EXPECT_FALSE(out->wrap);
}

// ---- merge and the run-owned copies ----

TEST(RunProps, MergeLetsSetOverridesWinAndKeepsRunOwnedFields)
{
    const LinkAction link = UrlLink{"https://a.example"};
    const auto base = runProps({.size = 1800, .bold = true, .link = link, .field = FieldKind::dateTime});

    // Merging runs the other way from inherit: the argument wins over the base wherever it sets a
    // field. Link and field are the exception and stay with the base, even though the overrides
    // name their own.
    const auto notBold = RunProps::merge(base, RunProps{.bold = false, .link = SlideLink{"s9"}, .field = FieldKind::footer});
    EXPECT_EQ(notBold->bold, false);
    EXPECT_EQ(notBold->size, 1800);
    EXPECT_EQ(notBold->link, link);
    EXPECT_EQ(notBold->field, FieldKind::dateTime);

    // Overrides with bold unset keep the base's true.
    EXPECT_EQ(RunProps::merge(base, RunProps{.italic = true})->bold, true);
    // Nothing to change: the very same set.
    EXPECT_EQ(RunProps::merge(base, RunProps{.size = 1800}), base);
    // A link in the overrides is ignored, so this set holds nothing to apply and the base is
    // returned, just as when the size is already 1800.
    EXPECT_EQ(RunProps::merge(base, RunProps{.link = SlideLink{"s9"}}), base);
}

TEST(RunProps, FromOverridesDropsLinkFieldAndExtras)
{
    const auto parsed = runProps({.size = 2000, .link = UrlLink{"https://a.example"}, .field = FieldKind::footer,
                                  .extras = kept("rPr")});
    const auto out = RunProps::fromOverrides(parsed);
    // Dereferencing compares by value: the result is a new set that equals one built with the size
    // alone.
    EXPECT_EQ(*out, RunProps{.size = 2000});
    EXPECT_FALSE(out->link);
    // A set without run-owned fields is already its own result.
    const auto clean = runProps({.italic = true});
    EXPECT_EQ(RunProps::fromOverrides(clean), clean);
    // When dropping the link leaves nothing, the result is the shared empty set itself, so callers
    // can recognise it by comparing Refs.
    EXPECT_EQ(RunProps::fromOverrides(runProps({.link = UrlLink{"x"}})), RunProps::empty());
}

TEST(RunProps, ClearFormattingKeepsLinkFieldAndExtrasOnly)
{
    const LinkAction link = SlideLink{"s3"};
    const auto run = runProps({.size = 2000, .bold = true, .color = FixedColor::make(0x00ff00), .link = link,
                               .field = FieldKind::slideNumber, .extras = kept("rPr")});
    const auto out = RunProps::clearFormatting(run);
    // The expected set names just the three run-owned fields, so a size, bold or colour left
    // behind would make the two unequal.
    EXPECT_EQ(*out, (RunProps{.link = link, .field = FieldKind::slideNumber, .extras = run->extras}));
    // Run-owned fields don't count as inheritable, which is the same rule that lets inherit treat
    // a fallback holding only a link as empty.
    EXPECT_FALSE(out->hasInheritableFields());
    // Nothing to clear: the same set.
    EXPECT_EQ(RunProps::clearFormatting(out), out);
}

TEST(RunProps, WithLinkAndWithFieldReplaceOnlyTheirOwnField)
{
    const LinkAction link = UrlLink{"https://a.example"};
    const auto run = runProps({.bold = true, .link = link, .field = FieldKind::dateTime});

    // Passing nullopt removes the link. The field and the formatting must come through untouched.
    const auto unlinked = RunProps::withLink(run, std::nullopt);
    EXPECT_FALSE(unlinked->link);
    EXPECT_EQ(unlinked->field, FieldKind::dateTime);
    EXPECT_EQ(unlinked->bold, true);

    const auto noField = RunProps::withField(run, std::nullopt);
    EXPECT_FALSE(noField->field);
    EXPECT_EQ(noField->link, link);

    // Replaces both in one step. The run already has a field and a link, so this shows old values
    // being overwritten, not just gaps being filled.
    const auto both = RunProps::withFieldAndLink(run, FieldKind::footer, SlideLink{"s1"});
    EXPECT_EQ(both->field, FieldKind::footer);
    EXPECT_EQ(both->link, LinkAction(SlideLink{"s1"}));

    // Setting what is already there hands back the same set.
    EXPECT_EQ(RunProps::withLink(run, UrlLink{"https://a.example"}), run);
    EXPECT_EQ(RunProps::withField(run, FieldKind::dateTime), run);
    EXPECT_EQ(RunProps::withFieldAndLink(run, FieldKind::dateTime, link), run);
}

TEST(RunProps, WithExtrasTestsIdentityOfTheExtras)
{
    const auto run = runProps({.extras = kept("a")});
    // Passing the run's own extras back is no change, so the same set is returned.
    EXPECT_EQ(RunProps::withExtras(run, run->extras), run);
    // An equal but distinct Extras object counts as a change.
    const auto out = RunProps::withExtras(run, kept("a"));
    // The first check compares Refs and the second compares contents: a new set was built although
    // its value is equal. Callers that want the old set back must pass the very same extras.
    EXPECT_NE(out, run);
    EXPECT_EQ(*out, *run);
}

// ---- equality and hashing ----

TEST(RunProps, ComparesAllSeventeenFieldsByValue)
{
    // Every field is set, so clearing one, as some of the changes do, is a real difference.
    // Designated initializers must follow the order of declaration, so a new field goes at its
    // declared place in this list.
    const RunProps full{.latinFont = NamedFont{"Inter"},
                        .eastAsianFont = ThemeFont{ThemeFontSlot::heading},
                        .complexFont = NamedFont{"Noto"},
                        .size = 1800,
                        .bold = true,
                        .italic = false,
                        .underline = UnderlineStyle::double_,
                        .strike = StrikeStyle::single,
                        .color = FixedColor::make(0x123456, 0.5),
                        .baseline = 30000,
                        .lang = QStringLiteral("en-US"),
                        .link = UrlLink{"https://a.example"},
                        .field = FieldKind::slideNumber,
                        .extras = kept("rPr"),
                        .kerning = 1200,
                        .letterSpacing = -50,
                        .caps = TextCaps::all};
    // Separately built colours and extras compare by value.
    RunProps copy = full;
    // The copy starts out sharing the colour object with the full set. Rebuilding it makes the
    // equality below depend on the colour's value and not on a shared pointer.
    copy.color = FixedColor::make(0x123456, 0.5);
    copy.extras = kept("rPr");
    EXPECT_EQ(copy, full);
    EXPECT_EQ(copy.hash(), full.hash());

    // Changing any single field makes the sets unequal.
    std::vector<std::function<void(RunProps&)>> changes = {
        [](RunProps& p) { p.latinFont = NamedFont{"Other"}; },
        [](RunProps& p) { p.eastAsianFont.reset(); },
        [](RunProps& p) { p.complexFont = ThemeFont{ThemeFontSlot::body}; },
        [](RunProps& p) { p.size = 1801; },
        [](RunProps& p) { p.bold = false; },
        [](RunProps& p) { p.italic.reset(); },
        [](RunProps& p) { p.underline = UnderlineStyle::single; },
        [](RunProps& p) { p.strike = StrikeStyle::none; },
        [](RunProps& p) { p.color = ThemeColor::make(ThemeColorRole::text1); },
        [](RunProps& p) { p.baseline = -25000; },
        [](RunProps& p) { p.lang = QStringLiteral("en-GB"); },
        [](RunProps& p) { p.link = SlideLink{"s1"}; },
        [](RunProps& p) { p.field = FieldKind::footer; },
        [](RunProps& p) { p.extras = kept("other"); },
        [](RunProps& p) { p.kerning = 0; },
        [](RunProps& p) { p.letterSpacing = 50; },
        [](RunProps& p) { p.caps = TextCaps::small; },
    };
    // Guards the table: a field added to RunProps needs a value in the full set, an entry in this
    // list and a higher count here. An entry lost by accident stops the test before the loop.
    ASSERT_EQ(changes.size(), 17u);
    for (size_t i = 0; i < changes.size(); ++i) {
        // Each change starts from a fresh copy. If changes piled up, one that equality ignores
        // would be hidden by those before it.
        RunProps changed = full;
        changes[i](changed);
        // The entries follow the order of the full set above, so the number printed on failure
        // leads to the field: 4 is size and 17 is caps.
        EXPECT_NE(changed, full) << "field " << i + 1;
    }
}

TEST(TextValues, SmallValueEqualityAndHashes)
{
    EXPECT_EQ(TextSpacing::ofPercent(100000), TextSpacing::ofPercent(100000));
    // The unit is part of the value, so the same number 1200 as a percentage and as points is not
    // equal.
    EXPECT_NE(TextSpacing::ofPercent(1200), TextSpacing::ofPoints(1200));
    // An unset second number differs from a set one, so both parts of Autofit take part in
    // equality along with its mode.
    EXPECT_NE((Autofit{AutofitMode::shrinkText, 50000, std::nullopt}), (Autofit{AutofitMode::shrinkText, 50000, 10000}));
    EXPECT_EQ(Bullet(PictureBullet{}), Bullet(PictureBullet{}));
    // Hashes are checked only for equal values. Unequal values may share a hash, so no check asks
    // for hashes to differ.
    EXPECT_EQ(Bullet(PictureBullet{}).hash(), Bullet(PictureBullet{}).hash());
    EXPECT_EQ(Bullet(NoBullet{}).hash(), Bullet(NoBullet{}).hash());
    EXPECT_NE(Bullet(NoBullet{}), Bullet(PictureBullet{}));
    EXPECT_NE(Bullet(CharBullet{"-"}), Bullet(CharBullet{"•"}));
    EXPECT_NE((Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::period, 1})),
              (Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::period, 2})));
    EXPECT_NE(FontRef(ThemeFont{ThemeFontSlot::heading}), FontRef(ThemeFont{ThemeFontSlot::body}));
    // A font that happens to be called "heading" must not equal the theme's heading slot: the kind
    // of reference is compared, not just its text.
    EXPECT_NE(FontRef(NamedFont{"heading"}), FontRef(ThemeFont{ThemeFontSlot::heading}));

    const ParagraphProps a{.spaceAfter = TextSpacing::ofPoints(300), .bulletColor = FixedColor::make(0x102030)};
    const ParagraphProps b{.spaceAfter = TextSpacing::ofPoints(300), .bulletColor = FixedColor::make(0x102030)};
    // The two bullet colours are separate objects with the same value, so equality and hash both
    // have to look through the Ref.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, (ParagraphProps{.spaceAfter = TextSpacing::ofPoints(300)}));
}

// ---- list styles ----

TEST(TextLevelStyle, IsEmptyIgnoresRunOwnedFields)
{
    EXPECT_TRUE(TextLevelStyle::empty()->isEmpty());
    EXPECT_TRUE(levelStyle(ParagraphProps::empty(), runProps({.link = UrlLink{"x"}}))->isEmpty());
    EXPECT_TRUE(levelStyle(ParagraphProps::empty(), runProps({.field = FieldKind::footer, .extras = kept("a")}))->isEmpty());
    // Presence is what counts: rtl set to false, or caps set to none below, makes a level
    // non-empty, because either would block a fallback's value.
    EXPECT_FALSE(levelStyle(paraProps({.rtl = false}), RunProps::empty())->isEmpty());
    EXPECT_FALSE(levelStyle(ParagraphProps::empty(), runProps({.caps = TextCaps::none}))->isEmpty());
}

TEST(TextLevelStyle, InheritCombinesBothSetsAndKeepsTheReceiverWhenFallbackIsEmpty)
{
    const auto style = levelStyle(paraProps({.indent = -228600}), runProps({.size = 2000}));
    EXPECT_EQ(TextLevelStyle::inherit(style, *TextLevelStyle::empty()), style);
    // The fallback's run set holds only a link, so the level counts as empty and the style itself
    // is returned.
    EXPECT_EQ(TextLevelStyle::inherit(style, *levelStyle(ParagraphProps::empty(), runProps({.link = UrlLink{"x"}}))),
              style);

    const auto out = TextLevelStyle::inherit(
        style, *levelStyle(paraProps({.marginLeft = 457200, .indent = 0}), runProps({.size = 1000, .bold = true})));
    // Paragraph and run sets inherit separately, field by field. The indent of -228600 holds
    // against the fallback's 0, while the unset margin takes 457200. Size and bold behave the same
    // way in the run set.
    EXPECT_EQ(out->paragraph->indent, -228600);
    EXPECT_EQ(out->paragraph->marginLeft, 457200);
    EXPECT_EQ(out->run->size, 2000);
    EXPECT_EQ(out->run->bold, true);
}

TEST(TextLevels, StyleAtCompletesAnEntryFromTheDefaultLevel)
{
    const auto defaults = levelStyle(paraProps({.alignment = ParagraphAlign::justify}), runProps({.size = 1800}));
    const auto l0 = levelStyle(ParagraphProps::empty(), runProps({.size = 3200}));
    const auto l1 = levelStyle(paraProps({.marginLeft = 342900}), runProps({.italic = true}));
    const auto l2 = levelStyle(paraProps({.marginLeft = 685800}), RunProps::empty());
    const TextLevels levels{defaults, {l0, l1, l2}};

    // Indexes outside the list fall back to the default level itself, without an error. With three
    // entries the valid indexes are 0 to 2, so 3 tests the first one past the end.
    EXPECT_EQ(levels.styleAt(-1), defaults);
    EXPECT_EQ(levels.styleAt(3), defaults);
    EXPECT_EQ(levels.styleAt(5), defaults);

    // The entry acts as receiver and the default level as fallback: margin and italic come from
    // l1, alignment and size 1800 from the defaults.
    const auto at1 = levels.styleAt(1);
    EXPECT_EQ(at1->paragraph->marginLeft, 342900);
    EXPECT_EQ(at1->paragraph->alignment, ParagraphAlign::justify);
    EXPECT_EQ(at1->run->italic, true);
    EXPECT_EQ(at1->run->size, 1800);
    // The entry's own size beats the default's 1800.
    EXPECT_EQ(levels.styleAt(0)->run->size, 3200);

    // With an empty default level an entry is its own answer.
    const TextLevels bare{TextLevelStyle::empty(), {l0, l1, l2}};
    // This compares Refs, so completing an entry from an empty default must not create a new
    // style.
    EXPECT_EQ(bare.styleAt(1), l1);
}

TEST(TextLevels, IsEmptyWhenNothingButRunOwnedFieldsIsSet)
{
    EXPECT_TRUE(TextLevels::empty()->isEmpty());
    const TextLevels onlyLink{TextLevelStyle::empty(),
                              {TextLevelStyle::empty(), levelStyle(ParagraphProps::empty(), runProps({.link = UrlLink{"x"}}))}};
    // The link sits in the second entry, so the emptiness check has to go through the list and
    // apply the run-owned rule to each level.
    EXPECT_TRUE(onlyLink.isEmpty());
    const TextLevels withSize{TextLevelStyle::empty(), {levelStyle(ParagraphProps::empty(), runProps({.size = 900}))}};
    EXPECT_FALSE(withSize.isEmpty());
    // With no entries at all, a single paragraph field in the default level is enough to make the
    // set non-empty.
    EXPECT_FALSE((TextLevels{levelStyle(paraProps({.bulletSize = 80000}), RunProps::empty()), {}}).isEmpty());
}

TEST(TextLevels, ComparesDefaultLevelThenLevelsElementByElement)
{
    const auto a = levelStyle(ParagraphProps::empty(), runProps({.size = 900}));
    // Same content as the style above but a separate object, so the equality and hash checks below
    // pass only if levels are compared by value and not by Ref.
    const auto aAgain = levelStyle(ParagraphProps::empty(), runProps({.size = 900}));
    const auto b = levelStyle(ParagraphProps::empty(), runProps({.size = 1000}));
    EXPECT_EQ((TextLevels{a, {a, b}}), (TextLevels{aAgain, {aAgain, b}}));
    EXPECT_EQ((TextLevels{a, {a, b}}).hash(), (TextLevels{aAgain, {aAgain, b}}).hash());
    // Order matters, since the position in the list is the level.
    EXPECT_NE((TextLevels{a, {a, b}}), (TextLevels{a, {b, a}}));
    // Length matters too, even though the shorter list matches the start of the longer one.
    EXPECT_NE((TextLevels{a, {a}}), (TextLevels{a, {a, a}}));
    EXPECT_NE((TextLevels{a, {}}), (TextLevels{b, {}}));
}

// ---- fixed colours ----

TEST(TextCascade, ThemeColoursBecomeFixedColours)
{
    const std::vector<ColorAdjustment> lumMod{ColorAdjustment(ColorAdjustmentKind::lumMod, 75000)};
    const auto run = runProps({.bold = true, .color = ThemeColor::make(ThemeColorRole::accent1, lumMod)});
    const auto out = RunProps::withFixedColors(run, ThemeColors::office(), ColorMap::standard());
    ASSERT_TRUE(out->color && out->color->isFixed());
    // Office accent1 #4472C4 is H 218.4375, S 64/123, L 132/255; three quarters
    // of L gives channels 1947/41, 3465/41 and 6171/41 (47.5, 84.5, 150.5).
    EXPECT_EQ(out->color->as<FixedColor>(), FixedColor(0x2F5597));
    EXPECT_EQ(out->bold, true);

    // text1 with lumMod under the standard map works from black, and stays black.
    const auto text = runProps({.color = ThemeColor::make(ThemeColorRole::text1, lumMod)});
    EXPECT_EQ(RunProps::withFixedColors(text, ThemeColors::office(), ColorMap::standard())->color->as<FixedColor>(),
              FixedColor(0x000000));

    // Unset or already fixed: the same set.
    const auto fixed = runProps({.color = FixedColor::make(0x112233)});
    EXPECT_EQ(RunProps::withFixedColors(fixed, ThemeColors::office(), ColorMap::standard()), fixed);
    EXPECT_EQ(RunProps::withFixedColors(RunProps::empty(), ThemeColors::office(), ColorMap::standard()),
              RunProps::empty());

    // Bullet colours follow the colour map.
    const ColorMap swapped({{ThemeColorRole::text1, ThemeSlot::light1}});
    const auto para = paraProps({.alignment = ParagraphAlign::center, .bulletColor = ThemeColor::make(ThemeColorRole::text1)});
    const auto fixedPara = ParagraphProps::withFixedColors(para, ThemeColors::office(), swapped);
    // The swapped map sends text1 to light1, which is white in the Office theme. Using the
    // standard map by mistake would give black, so the check shows that the map passed in is
    // applied.
    EXPECT_EQ(fixedPara->bulletColor->as<FixedColor>().rgb, 0xFFFFFF);
    EXPECT_EQ(fixedPara->alignment, ParagraphAlign::center);

    const auto style = levelStyle(para, fixed);
    const auto fixedStyle = TextLevelStyle::withFixedColors(style, ThemeColors::office(), swapped);
    // The run set already has a fixed colour, so the new style reuses the same object and only the
    // paragraph set is rebuilt.
    EXPECT_EQ(fixedStyle->run, fixed);
    EXPECT_TRUE(fixedStyle->paragraph->bulletColor->isFixed());
    const auto plainStyle = levelStyle(ParagraphProps::empty(), fixed);
    // If neither part changes, the style itself comes back, so the "same set" rule holds at this
    // level as well.
    EXPECT_EQ(TextLevelStyle::withFixedColors(plainStyle, ThemeColors::office(), swapped), plainStyle);
}

// ---- text forms ----

TEST(TextValues, TextForms)
{
    const auto color = FixedColor::make(0xff0000);
    const RunProps run{.latinFont = NamedFont{"Inter"},
                       .eastAsianFont = NamedFont{"Not printed"},
                       .size = 1800,
                       .bold = true,
                       .italic = false,
                       .underline = UnderlineStyle::double_,
                       .strike = StrikeStyle::single,
                       .color = color,
                       .baseline = 30000,
                       .lang = QStringLiteral("not printed"),
                       .link = UrlLink{"https://a.example"},
                       .field = FieldKind::slideNumber,
                       .kerning = 1200,
                       .letterSpacing = -20,
                       .caps = TextCaps::small};
    // Fonts, enums, the link and the field appear as bare values, while numbers and flags carry
    // their names. The colour's own text is spliced in, so this test doesn't fix its format. The
    // East Asian font and the language are set but absent from the result.
    EXPECT_EQ(run.toString(), QStringLiteral("RunProps(NamedFont(Inter), size=1800, bold=true, italic=false, double, "
                                             "single, ")
                                  + color->toString()
                                  + QStringLiteral(", baseline=30000, UrlLink(https://a.example), slideNumber, "
                                                   "kerning=1200, letterSpacing=-20, small)"));
    EXPECT_EQ(RunProps::empty()->toString(), QStringLiteral("RunProps()"));

    const ParagraphProps para{.alignment = ParagraphAlign::center,
                              .spaceBefore = TextSpacing::ofPoints(1250),
                              .spaceAfter = TextSpacing::ofPoints(600),
                              .lineSpacing = TextSpacing::ofPercent(150000),
                              .marginLeft = 457200,
                              .marginRight = 1,
                              .indent = -228600,
                              .bullet = CharBullet{"•"}};
    // Points are stored in hundredths, so 1250 prints as 12.5 and 600 as 6.0, while a percentage
    // prints its raw number. The right margin is set to 1 but left out. The labels are part of the
    // expected text and must match exactly.
    EXPECT_EQ(para.toString(),
              QStringLiteral("ParagraphProps(center, antes=TextSpacing(12.5 pt), depois=TextSpacing(6.0 pt), "
                             "entrelinha=TextSpacing(150000‰%), margem=457200, recuo=-228600, CharBullet(•))"));

    const BodyProps body{.anchor = TextAnchor::middle,
                         .insetLeft = 91440,
                         .wrap = false,
                         .autofit = Autofit{AutofitMode::shrinkText, 62500, 20000}};
    // The second number of Autofit is stored as 20000 but printed with a minus sign. The left
    // inset is set and doesn't appear.
    EXPECT_EQ(body.toString(), QStringLiteral("BodyProps(middle, wrap=false, Autofit(shrinkText, 62500, -20000))"));
    // Numbers that aren't set are left out entirely, without a placeholder.
    EXPECT_EQ(Autofit{AutofitMode::growShape}.toString(), QStringLiteral("Autofit(growShape)"));

    EXPECT_EQ(Bullet(NoBullet{}).toString(), QStringLiteral("NoBullet"));
    EXPECT_EQ(Bullet(PictureBullet{}).toString(), QStringLiteral("PictureBullet(null)"));
    EXPECT_EQ(Bullet(NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::parenRight, 4}).toString(),
              QStringLiteral("NumberBullet(alphaLower, parenRight, 4)"));
    EXPECT_EQ(FontRef(ThemeFont{ThemeFontSlot::heading}).toString(), QStringLiteral("ThemeFont(heading)"));

    EXPECT_EQ(TextLevelStyle::empty()->toString(), QStringLiteral("TextLevelStyle(ParagraphProps(), RunProps())"));
    const TextLevels levels{TextLevelStyle::empty(), {TextLevelStyle::empty(), TextLevelStyle::empty()}};
    // Only the number of entries is printed, and the default level isn't counted: there are three
    // styles here but the text says 2.
    EXPECT_EQ(levels.toString(), QStringLiteral("TextLevels(2 níveis)"));

    EXPECT_EQ(enumText(TextAnchor::middle), QStringLiteral("TextAnchor.middle"));
    // The trailing underscore keeps the enumerator from clashing with the keyword double, and it
    // is dropped from the text.
    EXPECT_EQ(enumText(UnderlineStyle::double_), QStringLiteral("UnderlineStyle.double"));
    EXPECT_EQ(enumText(ListNumberDecoration::parenBoth), QStringLiteral("ListNumberDecoration.parenBoth"));
}

} // namespace text_props_test
