// A deck whose file sets lines by the font size (the other office program's
// conversions of PPTX decks mark their paragraphs so, and copies of PPTX decks
// mark the whole document) is read with each such line spacing relative to the
// face, as the program sets lines. What a save in place writes from the model
// must read back the same: a new paragraph, a new text box, their lines where
// they stood before the save. The decks are not part of the project: the test
// skips when the shared data is absent.
#include "bench/deck_diff.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace odp_patch_line_rule_test {

using namespace pellavo;

std::vector<std::optional<int>> spacingOf(const model::Presentation& deck, const QString& objectId)
{
    std::vector<std::optional<int>> out;
    const auto resolved = model::Resolver(deck).resolveObject(objectId);
    if (resolved && resolved->body)
        for (const auto& paragraph : resolved->body->paragraphs)
            out.push_back(paragraph->props->lineSpacing.percent);
    return out;
}

TEST(OdpPatchLineRule, WhatASaveInPlaceWritesReadsBackWithTheLinesItHad)
{
    const QString data = QStringLiteral(PELLAVO_SHARED_DATA);
    const QString marked = data + QStringLiteral("/odp-corpus/features__steps__test_files__txt-font-props.odp");
    const QString pptx = data + QStringLiteral("/pptx-corpus/features__steps__test_files__txt-text.pptx");
    if (!QFileInfo::exists(marked) || !QFileInfo::exists(pptx))
        GTEST_SKIP() << "no shared decks at " << data.toStdString();
    formats::installFormatCodecs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("marked.odp"));
    ASSERT_TRUE(QFile::copy(marked, copy));
    QString converted;
    {
        auto actor = formats::DocumentActor::spawn();
        (void)actor->open(pptx).result.get();
        ASSERT_NO_THROW(converted = actor->convert(dir.filePath(QStringLiteral("copy.odp")),
                                                   formats::CodecConvertRequest{QStringLiteral("odp"), {}, {}, {}})
                                        .result.get()
                                        .path);
    }
    for (const QString& path : {copy, converted}) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        auto actor = formats::DocumentActor::spawn();
        const model::Presentation opened = actor->open(path).result.get().presentation;
        const auto slide = opened.slides().at(0);
        model::Ref<model::ShapeObject> shape;
        for (const auto& object : opened.objectsOf(*slide))
            if (object->is<model::ShapeObject>() && object->text() && !object->base().placeholder
                && !object->text()->content->paragraphs.empty() && !shape)
                shape = std::static_pointer_cast<const model::ShapeObject>(object);
        ASSERT_TRUE(shape) << "no text box on the first slide";

        // Enter at the end of the first paragraph, and the box pasted as a new one.
        auto paragraphs = shape->text()->content->paragraphs;
        paragraphs.insert(paragraphs.begin() + 1,
                          model::Paragraph::make(paragraphs.front()->props->copyWith({.key = 0}), paragraphs.front()->runs));
        model::TextBody body = *shape->text();
        body.content = model::TextContent::make(paragraphs);
        const auto typed = shape->withText(model::makeRef<model::TextBody>(body));
        const auto pasted = typed->withId(QStringLiteral("o_pasted"));
        QStringList children = slide->children();
        children.append(pasted->id());
        const model::Presentation edited =
            opened.apply(model::Change({{shape->id(), shape, typed},
                                        {pasted->id(), nullptr, pasted},
                                        {slide->id(), slide, slide->copyWith({.children = children})}},
                                       model::ChangeName(model::EditName::typing)));
        const auto wasTyped = spacingOf(edited, shape->id());
        const auto wasPasted = spacingOf(edited, pasted->id());
        ASSERT_NO_THROW(actor->save(formats::CodecSaveRequest{bench::diffBetween(opened, edited), {}, {}, {}})
                            .result.get());

        auto reader = formats::DocumentActor::spawn();
        const model::Presentation again = reader->open(path).result.get().presentation;
        const auto objects = again.objectsOf(*again.slides().at(0));
        ASSERT_FALSE(objects.empty());
        EXPECT_EQ(spacingOf(again, shape->id()), wasTyped) << "the new paragraph's lines moved";
        EXPECT_EQ(spacingOf(again, objects.back()->id()), wasPasted) << "the pasted box's lines moved";
    }
}

} // namespace odp_patch_line_rule_test
