/*
 * Gathers from the document what text layout needs besides the text itself: a fallback font
 * family, the line height rule and the values of fields. forContainer leaves the field values
 * unset, while forPage adds the slide number and today's date; fieldText then turns what is set,
 * or missing, into the text to show.
 */
#include "render/text/text_layout_context.h"

#include "model/base/hash.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"

#include <QDate>

namespace pellavo::render {

namespace {

// Empty when the master, its theme or the theme's body font is missing, so callers may pass a null
// master.
std::optional<QString> bodyFontOf(const model::Presentation& document, const model::Ref<model::Master>& master)
{
    if (!master)
        return std::nullopt;
    const model::Ref<model::DeckTheme> theme = document.themeOf(*master);
    if (!theme || !theme->bodyFont())
        return std::nullopt;
    return theme->bodyFont()->latin;
}

model::Ref<model::Master> firstMaster(const model::Presentation& document)
{
    const auto masters = document.masters();
    return masters.empty() ? nullptr : masters.front();
}

} // namespace

size_t TextLayoutContext::hash() const
{
    return model::hashAll(slideNumber, dateText, footerText, fallbackFamily, int(lineHeightRule));
}

QString TextLayoutContext::fieldText(model::FieldKind kind) const
{
    switch (kind) {
    case model::FieldKind::slideNumber:
        // Without a slide number the field shows a number sign between single angle quotes;
        // missing date and footer texts show as nothing.
        return slideNumber ? QString::number(*slideNumber) : QString::fromUtf16(u"\u2039#\u203A");
    case model::FieldKind::dateTime: return dateText.value_or(QString());
    case model::FieldKind::footer: return footerText.value_or(QString());
    }
    return QString();
}

// The rule also decides how SlideTextLayouter joins paragraphs: fontIndependent adds the spaces
// between them, fontMetrics takes the larger.
LineHeightRule TextLayoutContext::lineHeightRuleOf(const model::Presentation& document)
{
    const auto root = document.require<model::DocumentRoot>(QStringLiteral("doc"));
    return root->formatDefaults()->isOdf() ? LineHeightRule::fontMetrics : LineHeightRule::fontIndependent;
}

TextLayoutContext TextLayoutContext::forContainer(const model::Presentation& document, const model::Entity* container)
{
    model::Ref<model::Master> master = container ? document.masterFor(*container) : nullptr;
    // Covers both a null container and one without a master; a document with no masters leaves the
    // fallback family unset.
    if (!master)
        master = firstMaster(document);
    TextLayoutContext context;
    context.fallbackFamily = bodyFontOf(document, master);
    context.lineHeightRule = lineHeightRuleOf(document);
    return context;
}

TextLayoutContext TextLayoutContext::forPage(const model::Presentation& document, const QString& slideId)
{
    TextLayoutContext context;
    if (const auto slide = document.find<model::Slide>(slideId)) {
        const auto root = document.require<model::DocumentRoot>(QStringLiteral("doc"));
        // Slide numbers count from 1 in the order of the root's list.
        context.slideNumber = int(root->slideIds().indexOf(slideId)) + 1;
        context.fallbackFamily = bodyFontOf(document, document.masterFor(*slide));
    } else {
        // An unknown slide id still gives a usable context, with the first master's font and no
        // slide number.
        context.fallbackFamily = bodyFontOf(document, firstMaster(document));
    }
    // Day and month are padded to two digits, so 7 March 2024 reads 07/03/2024. The date is fixed
    // when the context is made.
    const QDate today = QDate::currentDate();
    context.dateText = QStringLiteral("%1/%2/%3")
                           .arg(today.day(), 2, 10, QLatin1Char('0'))
                           .arg(today.month(), 2, 10, QLatin1Char('0'))
                           .arg(today.year());
    context.lineHeightRule = lineHeightRuleOf(document);
    return context;
}

} // namespace pellavo::render
