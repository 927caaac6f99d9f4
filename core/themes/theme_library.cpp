/*
 * Reads the layout rules, themes and templates from JSON text into one library, checks them
 * against each other, and builds decks from the result. Loading passes each text through decode
 * and then a spec reader, and a failure is thrown before any library is returned. The lookups hand
 * out pointers into the library's own vectors. fromTemplate starts from the theme's document
 * without slides; for each template slide it applies one change that creates the slide and, where
 * texts match placeholders, a second that fills them.
 */
#include "core/themes/theme_library.h"

#include "core/themes/spec_json.h"
#include "core/themes/theme_builder.h"
#include "core/themes/theme_spec_exception.h"
#include "core/themes/theme_texts.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace pellavo::core {

using namespace pellavo::model;

namespace {

using Json = nlohmann::ordered_json;

// Parsing runs with exceptions off, so broken text comes back as a discarded value and gives the
// same "json" failure as valid JSON of another kind, such as [1].
Json decode(const QString& text, const QString& source)
{
    const QByteArray bytes = text.toUtf8();
    Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw ThemeSpecException(source, QStringLiteral("json"));
    return document;
}

} // namespace

// The base class is initialised before the members, so the strings are still whole when the text
// is joined and are moved only afterwards. Name "ref" and value "x" give "ref: ", the message,
// then " (x)".
ThemeArgumentError::ThemeArgumentError(QString name, QString invalidValue, QString message)
    : std::invalid_argument((name + QStringLiteral(": ") + message + QStringLiteral(" (") + invalidValue
                             + QLatin1Char(')'))
                                .toStdString()),
      m_name(std::move(name)), m_invalidValue(std::move(invalidValue)), m_message(std::move(message))
{
}

ThemeLibrary ThemeLibrary::fromSources(const QString& layoutsText, const SpecSources& templateSources,
                                       const SpecSources& themeSources)
{
    ThemeLibrary library;
    const Json layouts = decode(layoutsText, QString::fromLatin1(LayoutRules::kSource));
    LayoutRules::checkFormat(layouts);
    library.m_rules = LayoutRules::fromJson(layouts);
    for (const auto& [source, text] : themeSources)
        library.m_themes.push_back(ThemeSpec::fromJson(decode(text, source), source));
    for (const auto& [source, text] : templateSources)
        library.m_templates.push_back(TemplateSpec::fromJson(decode(text, source), source));

    // Runs once all themes are read, so that seen holds every theme id when the templates are
    // checked against it.
    QSet<QString> seen;
    for (const ThemeSpec& theme : library.m_themes) {
        if (seen.contains(theme.id))
            throw ThemeSpecException(theme.id, QStringLiteral("id repetido"));
        seen.insert(theme.id);
    }
    for (const TemplateSpec& spec : library.m_templates)
        if (!seen.contains(spec.themeId))
            throw ThemeSpecException(spec.id, QStringLiteral("tema"));
    return library;
}

// The pointer leads into m_themes and must not outlive this library. Null means that no theme has
// the id.
const ThemeSpec* ThemeLibrary::themeById(const QString& id) const
{
    for (const ThemeSpec& theme : m_themes)
        if (theme.id == id)
            return &theme;
    return nullptr;
}

const TemplateSpec* ThemeLibrary::templateById(const QString& id) const
{
    for (const TemplateSpec& spec : m_templates)
        if (spec.id == id)
            return &spec;
    return nullptr;
}

ThemeBundle ThemeLibrary::bundle(const LibraryThemeRef& ref, const SlideSize& size, const ThemeTexts& texts) const
{
    const ThemeSpec* theme = themeById(ref.themeId);
    if (!theme)
        throw ThemeArgumentError(QStringLiteral("ref"), ref.themeId, QString::fromUtf8(kMissingTheme));
    return buildBundle(*theme, ref, size, m_rules, texts);
}

Presentation ThemeLibrary::fromTemplate(const TemplateSpec& spec, const SlideSize& size, const ThemeTexts& texts,
                                        const QString& locale, RandomIdSource* idSource, ThemeVariant variant) const
{
    // Declared outside the if because idSource points to it until the last slide is made.
    std::unique_ptr<RandomIdSource> ownIds;
    if (!idSource) {
        ownIds = RandomIdSource::unseeded();
        idSource = ownIds.get();
    }
    const LibraryThemeRef ref{spec.themeId, variant, locale};
    DocumentState state(presentationFor(*this, ref, size, texts));
    // Prefix and document come from the same ref; with another variant or locale the layout ids
    // would not be found in this document.
    const QString layoutPrefix = ref.idPrefix() + QStringLiteral("_layout_");
    for (const TemplateSlideSpec& slideSpec : spec.slides) {
        const Presentation& before = state.current();
        const CreatedSlide created =
            SlideOps::createSlide(before, layoutPrefix + layoutRoleName(slideSpec.layout), *idSource);
        state.apply(created.change, {.record = false});

        // Fetched again after the change, since the new slide's shapes exist only from this state
        // on.
        const Presentation& current = state.current();
        std::vector<EntityOp> ops;
        for (const QString& childId : created.slide->children()) {
            const auto shape = current.find<ShapeObject>(childId);
            if (!shape || !shape->base().placeholder)
                continue;
            const auto text = slideSpec.texts.find(shape->base().placeholder->index);
            if (text == slideSpec.texts.end())
                continue;
            // Only the content is replaced, so whatever else the placeholder's own body carries is
            // kept.
            const Ref<TextBody> own = shape->text() ? shape->text() : TextBody::empty();
            const Ref<TextBody> lines = TextBody::plain(texts.slideText(text->second));
            ops.push_back(EntityOp{childId, shape, shape->withText(own->copyWith({.content = lines->content}))});
        }
        if (!ops.empty())
            state.apply(Change(std::move(ops), ChangeName{EditName::typing}), {.record = false});
    }
    return state.current();
}

} // namespace pellavo::core
