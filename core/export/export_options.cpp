/*
 * Turns the export and print enums into text and works out the title a slide carries in an export.
 * The enumText overloads hand a type name and a list of names to textOf, which picks by position.
 * exportSlideTitle goes through the slide's objects, folds the text of its title placeholders and
 * takes the first that is not blank, else it falls back on the slide's number. Nothing is kept
 * between calls.
 */
#include "core/export/export_options.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <array>

namespace pellavo::core {

namespace {

// The names are matched by position alone, so each list must follow its enum's order. A value past
// the end, or a negative one, which size_t makes huge, gives "?" instead of reading outside the
// array.
template <size_t N, class E>
QString textOf(const char* type, const std::array<const char*, N>& names, E v)
{
    const auto i = size_t(v);
    return QString::fromLatin1(type) + u'.' + QString::fromLatin1(i < N ? names[i] : "?");
}

bool isTitleSpace(QChar c)
{
    return c.isSpace() || c == QChar(0x2028) || c == QChar(0xFFFC);
}

// Runs of spaces, line separators and field marks as one space, trimmed.
QString foldedTitle(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (isTitleSpace(c)) {
            // A space is only noted here and written before the next visible character, so one at
            // the end is never written and one at the start is never noted: "  A \n B " gives "A
            // B".
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        out += c;
    }
    return out;
}

} // namespace

QString enumText(ExportRange v)
{
    return textOf("ExportRange", std::array{"all", "selected", "interval"}, v);
}
QString enumText(ExportPageSize v)
{
    return textOf("ExportPageSize", std::array{"slide", "a4", "letter", "custom"}, v);
}
QString enumText(ExportOrientation v)
{
    return textOf("ExportOrientation", std::array{"auto", "portrait", "landscape"}, v);
}
QString enumText(ExportLayout v)
{
    return textOf("ExportLayout", std::array{"slides", "notes", "handout"}, v);
}
QString enumText(PdfImageQuality v)
{
    return textOf("PdfImageQuality", std::array{"screen", "dpi150", "dpi300", "original"}, v);
}
QString enumText(ImageExportSize v)
{
    return textOf("ImageExportSize", std::array{"hd720", "hd1080", "uhd", "custom"}, v);
}
QString enumText(ImageExportScope v)
{
    return textOf("ImageExportScope", std::array{"current", "selected", "all"}, v);
}
QString enumText(SlideImageFormat v)
{
    return textOf("SlideImageFormat", std::array{"png", "jpeg"}, v);
}
QString enumText(ExportStage v)
{
    return textOf("ExportStage", std::array{"preparing", "writing", "saving"}, v);
}
QString enumText(PrintRoute v)
{
    return textOf("PrintRoute", std::array{"systemDialog", "toFile", "openPdf"}, v);
}
QString enumText(PrintResult v)
{
    return textOf("PrintResult", std::array{"sent", "cancelled", "opened", "failed"}, v);
}

QString exportSlideTitle(const model::Presentation& presentation, const QString& slideId)
{
    constexpr qsizetype kLongest = 120;
    if (const auto slide = presentation.find<model::Slide>(slideId)) {
        for (const auto& object : presentation.objectsUnder(*slide)) {
            const auto& link = object->base().placeholder;
            if (!link || (link->role != model::PlaceholderRole::title
                          && link->role != model::PlaceholderRole::centeredTitle))
                continue;
            const auto body = object->text();
            const QString title = foldedTitle(body ? body->plainText() : QString());
            if (title.isEmpty())
                continue;
            if (title.size() <= kLongest)
                return title;
            // Never half a surrogate pair: the outline would carry it.
            qsizetype cut = kLongest - 1;
            // Sizes count UTF-16 units. A title of 121 units keeps 119 and the ellipsis, 120 in
            // all; when the unit at index 118 is the first half of a pair, 118 are kept.
            if (title.at(cut - 1).isHighSurrogate())
                --cut;
            return title.left(cut) + QChar(0x2026);
        }
    }
    // Reached also by a slide whose title placeholders are all blank. indexOf answers -1 for an id
    // outside the order, which leaves 0 and so "Slide 0"; the first slide gives "Slide 1".
    qsizetype position = 0;
    if (const auto root = presentation.find<model::DocumentRoot>(model::Presentation::rootId()))
        if (const auto at = root->slideIds().indexOf(slideId); at >= 0)
            position = at + 1;
    return QStringLiteral("Slide ") + QString::number(position);
}

} // namespace pellavo::core
