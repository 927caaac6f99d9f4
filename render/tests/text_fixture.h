// Resolved bodies made in code for the text layout tests.
#pragma once

#include "model/resolve/resolved_body.h"
#include "model/style/color.h"
#include "model/text/text_body.h"

#include <QString>

#include <vector>

namespace text_fixture {

using namespace pellavo;

// Sizes count hundredths of a point, so the default 2000 is 20 pt text and 1050 is 10.5 pt.
inline model::ResolvedRunProps runProps(const QString& family = QStringLiteral("Inter"), int size = 2000)
{
    model::ResolvedRunProps p;
    p.latin = family;
    p.size = size;
    // No alpha is given here; the layout tests expect this colour drawn as the opaque 0xFF112233.
    p.color = model::FixedColor::make(0x112233);
    return p;
}

// The props are copied into a new object on each call, so editing the caller's props afterwards
// leaves the run as it was.
inline model::Ref<model::ResolvedRun> run(const QString& text, const model::ResolvedRunProps& props = runProps())
{
    return model::makeRef<model::ResolvedRun>(model::ResolvedRun{text, model::makeRef<model::ResolvedRunProps>(props)});
}

inline model::Ref<model::ResolvedParagraph> paragraph(std::vector<model::Ref<model::ResolvedRun>> runs,
                                                      const model::ResolvedParagraphProps& props = {}, int level = 0,
                                                      const model::ResolvedRunProps& end = runProps())
{
    model::ResolvedParagraph p;
    // The level goes on the source paragraph alone; margins and indent come from `props` and do
    // not follow from it.
    p.source = model::Paragraph::make(model::ParagraphAttrs::defaults()->copyWith({std::nullopt, level}));
    p.props = model::makeRef<model::ResolvedParagraphProps>(props);
    p.runs = std::move(runs);
    // With no runs, these are the only run props the paragraph carries.
    p.endProps = model::makeRef<model::ResolvedRunProps>(end);
    return model::makeRef<model::ResolvedParagraph>(std::move(p));
}

inline model::ResolvedBody body(std::vector<model::Ref<model::ResolvedParagraph>> paragraphs,
                                const model::ResolvedBodyProps& props = [] {
                                    model::ResolvedBodyProps p;
                                    // Zero insets let text start at the box's own edge, so
                                    // expected positions need no offset. A caller that passes its
                                    // own props replaces these as well and must set the insets it
                                    // counts on.
                                    p.insetLeft = p.insetTop = p.insetRight = p.insetBottom = 0;
                                    return p;
                                }())
{
    model::ResolvedBody b;
    b.props = props;
    b.paragraphs = std::move(paragraphs);
    return b;
}

} // namespace text_fixture
