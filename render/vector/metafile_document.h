// The SVG document a metafile conversion writes into: body, shared clip path
// definitions, the size limits and the text forms of numbers, colours and text.
#pragma once

#include "render/vector/text_chunk.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace pellavo::render::metafile {

// Clip paths in output coordinates, outermost first. Shared between saved states;
// never changed in place.
using ClipList = std::shared_ptr<const std::vector<QString>>;

class SvgDocument {
public:
    static constexpr int maxElements = 150000;
    static constexpr qsizetype maxTextUnits = qsizetype(1) << 23;
    static constexpr int64_t maxDecodedPixels = 32000000;
    static constexpr int64_t maxPictureCharacters = 7000000;

    // Dropped without a word once the document is full.
    void addElement(const QString& element, const ClipList& clips);
    // The body to append one whole element to, its clip groups opened; null
    // once the document is full.
    [[nodiscard]] QString* beginElement(const ClipList& clips);
    [[nodiscard]] bool isFull() const;
    // Closes the open clip groups and gives the whole document.
    [[nodiscard]] QString finish();

    [[nodiscard]] int elementCount() const { return m_elementCount; }
    // Room for the body, so a large picture does not grow it step by step, and
    // room in front of it for the start tag and the definitions.
    void reserve(qsizetype units);

    double viewX = 0;
    double viewY = 0;
    double viewWidth = 1;
    double viewHeight = 1;
    double width = 0;  // natural size in pixels; 0 until known
    double height = 0;
    int64_t pictureCharacters = 0;
    int64_t decodedPixels = 0;

private:
    void openClips(const ClipList& clips);

    QString m_body;
    QString m_definitions;
    QHash<QString, QString> m_clipIds;
    ClipList m_open;
    int m_elementCount = 0;
};

// Two decimals, trailing zeros and a bare point removed; "0" for a value that is not finite.
void appendNumber(QString& out, double value);
// The same text written at `out`, which has room for kMaxNumberUnits; its length.
int writeNumber(char16_t* out, double value);
[[nodiscard]] QString numberText(double value);
// Six decimals, nothing removed.
[[nodiscard]] QString coefficientText(double value);
// "#rrggbb" from a metafile colour (red in the lowest byte).
void appendColour(QString& out, uint32_t colour);
// &, <, > and the double quote as entities.
void appendEscaped(QString& out, const QString& text);

} // namespace pellavo::render::metafile
