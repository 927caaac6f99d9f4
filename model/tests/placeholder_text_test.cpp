/*
 * Checks the replacement of a resolved placeholder's text by the footer text or fixed date of a
 * field context. When a text applies, withPlaceholderText yields a new resolved object whose
 * paragraph has a single run, and frame, shape and body properties carry over from the input. When
 * none applies, it hands back the very object it was given, so callers can tell from the handle
 * whether anything changed. The helpers build a one-paragraph placeholder and a context with a
 * fixed slide number.
 */
#include "model/resolve/placeholder_text.h"

#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/shapes/shape_geometry.h"

#include <gtest/gtest.h>

namespace placeholder_text_test {

using namespace pellavo::model;

namespace {

Ref<ResolvedRunProps> propsOfSize(int size)
{
    ResolvedRunProps props;
    props.size = size;
    return makeRef<ResolvedRunProps>(props);
}

// A resolved placeholder whose one paragraph holds the given runs (text, size, field).
Ref<ResolvedObject> placeholderWith(std::vector<std::tuple<QString, int, std::optional<FieldKind>>> runs)
{
    auto paragraph = std::make_shared<ResolvedParagraph>();
    paragraph->props = makeRef<ResolvedParagraphProps>();
    // Size 1000 differs from the run sizes used by the tests, so a result shows whether its look
    // came from a run or from the paragraph end.
    paragraph->endProps = propsOfSize(1000);
    for (const auto& [text, size, field] : runs) {
        ResolvedRunProps props;
        props.size = size;
        props.field = field;
        paragraph->runs.push_back(makeRef<ResolvedRun>(ResolvedRun{text, makeRef<ResolvedRunProps>(props)}));
    }
    auto body = std::make_shared<ResolvedBody>();
    // A marker value: finding 7 in a result proves that the body properties were carried over.
    body->props.insetLeft = 7;
    body->paragraphs = {paragraph};
    auto resolved = std::make_shared<ResolvedObject>();
    resolved->object = makeRef<ShapeObject>(QStringLiteral("o_1"), ObjectBase{},
                                            PresetGeometry::make(QStringLiteral("rect")), nullptr);
    resolved->frame = EmuFrame(10, 20, 300, 40);
    resolved->body = body;
    // Set even when runs are given, so that a test can see the flag being cleared by a
    // substitution.
    resolved->emptyPlaceholder = true;
    return resolved;
}

FieldContext contextWith(QString footerText, std::optional<QString> date)
{
    FieldContext context;
    context.number = 3;
    context.footer.footerText = std::move(footerText);
    context.footer.fixedDate = std::move(date);
    return context;
}

} // namespace

TEST(PlaceholderText, FooterTextReplacesTheRunsInTheLookOfTheFirstRun)
{
    const auto resolved = placeholderWith({{QStringLiteral("Rodapé"), 1400, std::nullopt},
                                           {QStringLiteral(" do modelo"), 2000, std::nullopt}});
    const auto result = withPlaceholderText(resolved, PlaceholderFamily::footer,
                                            contextWith(QStringLiteral("Empresa"), std::nullopt));
    // A different handle means that a substitution took place; the input object itself is left as
    // it was.
    ASSERT_NE(result, resolved);
    EXPECT_FALSE(result->emptyPlaceholder);
    EXPECT_EQ(result->frame, resolved->frame);
    EXPECT_EQ(result->object, resolved->object);
    EXPECT_EQ(result->body->props.insetLeft, 7);
    ASSERT_EQ(result->body->paragraphs.size(), 1u);
    const auto& paragraph = *result->body->paragraphs.front();
    ASSERT_EQ(paragraph.runs.size(), 1u);
    EXPECT_EQ(paragraph.runs.front()->text, QStringLiteral("Empresa"));
    // The new run shares the property handle of the first old run (size 1400); the second run's
    // 2000 is dropped together with its text.
    EXPECT_EQ(paragraph.runs.front()->props, resolved->body->paragraphs.front()->runs.front()->props);
    EXPECT_EQ(paragraph.endProps, resolved->body->paragraphs.front()->endProps);
}

TEST(PlaceholderText, EmptyParagraphTakesItsEndLookForTheDate)
{
    // With no runs there is no first run to copy the look from, which leads to the paragraph's end
    // properties and their size of 1000.
    const auto resolved = placeholderWith({});
    const auto result = withPlaceholderText(resolved, PlaceholderFamily::date,
                                            contextWith(QString(), QStringLiteral("16/12/2026")));
    ASSERT_NE(result, resolved);
    const auto& run = *result->body->paragraphs.front()->runs.front();
    EXPECT_EQ(run.text, QStringLiteral("16/12/2026"));
    EXPECT_EQ(run.props->size, 1000);
}

TEST(PlaceholderText, KeepsTheSameObjectWhenNothingIsSubstituted)
{
    const auto plain = placeholderWith({{QStringLiteral("x"), 1400, std::nullopt}});
    const auto withField = placeholderWith({{QStringLiteral("\uFFFC"), 1400, FieldKind::slideNumber}});
    // Both texts are present here, so where this context is used only the field or the family can
    // be the reason for keeping the object.
    const auto full = contextWith(QStringLiteral("Empresa"), QStringLiteral("1/2/2025"));
    // A date placeholder without a fixed date keeps its own text.
    EXPECT_EQ(withPlaceholderText(plain, PlaceholderFamily::date, contextWith(QStringLiteral("E"), std::nullopt)),
              plain);
    // An empty footer text substitutes nothing.
    EXPECT_EQ(withPlaceholderText(plain, PlaceholderFamily::footer, contextWith(QString(), std::nullopt)), plain);
    // A footer holding a field keeps its runs.
    EXPECT_EQ(withPlaceholderText(withField, PlaceholderFamily::footer, full), withField);
    // Other families are left alone.
    EXPECT_EQ(withPlaceholderText(plain, PlaceholderFamily::slideNumber, full), plain);
    EXPECT_EQ(withPlaceholderText(plain, PlaceholderFamily::title, full), plain);
}

TEST(FieldContext, PlainFieldTexts)
{
    const auto context = contextWith(QStringLiteral("Empresa"), std::nullopt);
    EXPECT_EQ(FieldContext::plain(FieldKind::slideNumber, context), QStringLiteral("3"));
    // Without a fixed date the field's plain text is empty; no current date is filled in.
    EXPECT_EQ(FieldContext::plain(FieldKind::dateTime, context), QString());
    EXPECT_EQ(FieldContext::plain(FieldKind::footer, context), QStringLiteral("Empresa"));
}

} // namespace placeholder_text_test
