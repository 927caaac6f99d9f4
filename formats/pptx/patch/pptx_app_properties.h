// The slide facts an extended-properties part repeats (slide and hidden
// counts, the slide titles among its part titles), kept in line in place.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class Slide;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;

class PptxAppProperties {
public:
    // Whether the hidden count, the titles or the slide order differ.
    [[nodiscard]] static bool changed(const model::Presentation& a, const model::Presentation& b);
    // The title of every slide in deck order: the plain text (line feeds as
    // spaces) of its first own object in a title-family placeholder; none
    // without one.
    [[nodiscard]] static std::vector<std::optional<QString>> slideTitles(const model::Presentation& presentation);
    [[nodiscard]] static std::optional<QString> slideTitle(const model::Presentation& presentation,
                                                           const model::Slide& slide);
    // Brings the counts and the slide titles of the Properties root in line;
    // true when it changed anything. A heading layout it cannot follow loses
    // HeadingPairs and TitlesOfParts rather than keep wrong entries.
    static bool patch(XElement& root, const model::Presentation& baseline, const model::Presentation& current);
};

} // namespace pellavo::formats
