#include "formats/codec/drawn_face_lines.h"
#include "model/resolve/resolved_body.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace drawn_face_lines_test {

using namespace pellavo;
using namespace pellavo::formats;

model::ResolvedParagraph paragraphOf(const std::vector<std::pair<const char*, int>>& runs, const char* mark = "Carlito")
{
    model::ResolvedParagraph paragraph;
    for (const auto& [face, size] : runs) {
        model::ResolvedRunProps props;
        props.latin = QString::fromUtf8(face);
        props.size = size;
        paragraph.runs.push_back(model::makeRef<model::ResolvedRun>(
            model::ResolvedRun{QStringLiteral("text"), model::makeRef<model::ResolvedRunProps>(props)}));
    }
    model::ResolvedRunProps end;
    end.latin = QString::fromUtf8(mark);
    end.size = 4000;
    paragraph.endProps = model::makeRef<model::ResolvedRunProps>(end);
    return paragraph;
}

// A line holds every run of its paragraph: it stands as tall as the largest ascent and
// the largest descent of their faces make it, whichever run gives each.
TEST(ParagraphFaceLines, TheTallestAscentAndDescentOfAnyRunAgainstTheLargestSize)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> runs;
        double ratio; // how much taller than lines set by the font size
    };
    const std::vector<Case> cases = {
        {"one face", {{"Carlito", 2000}}, 1.0 / 1.2},
        {"a larger run leads", {{"Noto Sans", 1000}, {"Liberation Sans", 2000}}, 1.1172 / 1.2},
        // Carlito at 20 pt rises 15 pt; Noto Sans at 18 pt rises 19.24 pt and falls 5.27.
        {"a smaller run in a taller face leads", {{"Carlito", 2000}, {"Noto Sans", 1800}},
         (1.0690 * 1800 + 0.2930 * 1800) / (1.2 * 2000)},
        {"a face not built in stands as the theme's", {{"Verdana", 2000}}, 1.1172 / 1.2},
        {"a well-known serif name as the built-in serif face", {{"Georgia", 2000}}, 1.362 / 1.2},
        {"no text: the paragraph mark", {}, 1.0 / 1.2},
    };
    for (const Case& c : cases) {
        const auto lines = paragraphFaceLines(paragraphOf(c.runs), QStringLiteral("Arial"));
        ASSERT_TRUE(lines) << c.name;
        EXPECT_NEAR(lines->overFontSizeLines(), c.ratio, 1e-4) << c.name;
    }
    EXPECT_FALSE(paragraphFaceLines(paragraphOf({{"Carlito", 0}}), std::nullopt)) << "a paragraph without a size";
    // A name the system does not know is drawn sans, so a serif body font does not stand in.
    const auto underSerif = paragraphFaceLines(paragraphOf({{"Verdana", 2000}}), QStringLiteral("Times New Roman"));
    ASSERT_TRUE(underSerif);
    EXPECT_NEAR(underSerif->overFontSizeLines(), 1.362 / 1.2, 1e-4);
}

} // namespace drawn_face_lines_test
