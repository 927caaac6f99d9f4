// Guides of ODP files: the snap lines of the drawing view in settings.xml.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace pellavo::model {
struct SlideGuide;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;

class OdpGuides {
public:
    // Snap-line text past this many characters is not read.
    static constexpr qsizetype kMaxTextLength = 20000;

    // The guides of the "SnapLinesDrawing" item below the settings root; empty
    // without one.
    [[nodiscard]] static std::vector<model::SlideGuide> read(const XElement& settingsRoot,
                                                             const model::SlideSize& slideSize);
    [[nodiscard]] static const XElement* snapLinesItem(const XElement& settingsRoot);
    // "V1000H2000P300,400": V and H lines in 1/100 mm; points are skipped.
    [[nodiscard]] static std::vector<model::SlideGuide> parse(QStringView text, const model::SlideSize& slideSize);
    // The snap-line text of the guides: "V" or "H" and the position in 1/100
    // mm per guide, then the point tokens ("P300,400") of previous, kept as
    // they were since the model has no snap points.
    [[nodiscard]] static QString encode(const std::vector<model::SlideGuide>& guides, QStringView previous);
};

} // namespace pellavo::formats
