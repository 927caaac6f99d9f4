/*
 * Converts between the drawing view's snap-line text in settings.xml and the model's slide guides.
 * On the way in, read finds the config item and hands its text to parse, which turns 1/100 mm into
 * EMU and lets the model filter the result against the slide size. On the way out, encode does the
 * reverse and carries over the point tokens of the old text. Everything is static and keeps no
 * state between calls.
 */
#include "formats/odp/odp_guides.h"

#include "formats/xml/xml_tree.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/base/safe_file_name.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace pellavo::formats {

namespace {

const QString kOdfConfigNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");
constexpr int64_t kGuideEmuPerHundredthMm = 360;

} // namespace

const XElement* OdpGuides::snapLinesItem(const XElement& settingsRoot)
{
    // The first match in descendant order wins. The attribute is looked up in the config namespace
    // too, so a plain "name" does not count. The returned element still belongs to the caller's
    // tree.
    for (const XElement* element : settingsRoot.descendants())
        if (element->namespaceUri() == kOdfConfigNs && element->localName() == u"config-item"
            && element->attribute(kOdfConfigNs, u"name") == u"SnapLinesDrawing")
            return element;
    return nullptr;
}

std::vector<model::SlideGuide> OdpGuides::parse(QStringView text, const model::SlideSize& slideSize)
{
    // Tokens are found anywhere in the text, and characters between them are passed over. A second
    // number after a V or H is matched but not used.
    static const QRegularExpression token(QStringLiteral("([VHP])(-?\\d+)(?:,(-?\\d+))?"));
    std::vector<model::SlideGuide> guides;
    auto matches = token.globalMatch(model::cutText(text, kMaxTextLength));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringView letter = match.capturedView(1);
        if (letter == u"P")
            continue;
        // A number too long for 64 bits lies far off any slide: skipped.
        const QByteArray digits = match.capturedView(2).toLatin1();
        int64_t hundredths = 0;
        const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), hundredths);
        if (error != std::errc() || std::abs(hundredths) > std::numeric_limits<int64_t>::max() / kGuideEmuPerHundredthMm)
            continue;
        // V1000 becomes a vertical guide at 1000 * 360 = 360000 EMU.
        guides.push_back(model::SlideGuide{letter == u"V", hundredths * kGuideEmuPerHundredthMm});
    }
    return model::SlideGuide::keepValid(guides, slideSize.height, slideSize.width);
}

QString OdpGuides::encode(const std::vector<model::SlideGuide>& guides, QStringView previous)
{
    QString out;
    // Positions that are no multiple of 360 EMU change on a round trip: 500 EMU is 1.39 units, is
    // written as 1 and reads back as 360.
    for (const model::SlideGuide& guide : guides)
        out += (guide.vertical ? u'V' : u'H')
            + QString::number(int64_t(std::round(double(guide.position) / double(kGuideEmuPerHundredthMm))));
    static const QRegularExpression point(QStringLiteral("P-?\\d+(?:,-?\\d+)?"));
    // V and H tokens of the previous text do not match this pattern, so the old guides drop out
    // and only those passed in are written.
    auto matches = point.globalMatch(model::cutText(previous, kMaxTextLength));
    while (matches.hasNext())
        out += matches.next().capturedView(0);
    return out;
}

std::vector<model::SlideGuide> OdpGuides::read(const XElement& settingsRoot, const model::SlideSize& slideSize)
{
    const XElement* item = snapLinesItem(settingsRoot);
    if (!item)
        return {};
    return parse(item->text(), slideSize);
}

} // namespace pellavo::formats
