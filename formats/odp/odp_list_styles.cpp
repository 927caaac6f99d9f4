/*
 * Turns ODF list styles and the presentation class styles of a master into TextLevels.
 * classTextsOf flattens each class style with its parents, puts the levels of one shared outline
 * list style into the body text, and keeps the result per master name while filling the style
 * index. textContext then takes those class texts, merges a text body's own levels over the
 * matching role, and adds lookups for the margins and indents from before the list levels.
 */
#include "formats/odp/odp_list_styles.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/xml/xml_tree.h"

#include "model/objects/placeholder.h"
#include "model/style/color.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include <algorithm>

namespace pellavo::formats {

using model::Ref;
using model::TextLevels;
using model::TextLevelStyle;
using model::TextStyleRole;

namespace {

model::Bullet odfNumberBullet(const XElement& element)
{
    const std::optional<QString> format = element.odfAttr(kOdfStyleNs, u"num-format");
    // A missing or empty number format means the level shows no number, so it gets no bullet. A
    // non-empty format not listed below counts as arabic.
    if (!format || format->isEmpty())
        return model::NoBullet{};
    model::NumberBullet bullet;
    bullet.format = *format == u"a"   ? model::ListNumberFormat::alphaLower
                    : *format == u"A" ? model::ListNumberFormat::alphaUpper
                    : *format == u"i" ? model::ListNumberFormat::romanLower
                    : *format == u"I" ? model::ListNumberFormat::romanUpper
                                      : model::ListNumberFormat::arabic;
    const QString prefix = element.odfAttr(kOdfStyleNs, u"num-prefix").value_or(QString());
    const QString suffix = element.odfAttr(kOdfStyleNs, u"num-suffix").value_or(QString());
    // The suffix decides, and the prefix matters only as "(" together with ")". So "(" with "."
    // gives period, and any other prefix is lost.
    bullet.decoration = prefix == u"(" && suffix == u")" ? model::ListNumberDecoration::parenBoth
                        : suffix == u")"                 ? model::ListNumberDecoration::parenRight
                        : suffix == u"."                 ? model::ListNumberDecoration::period
                                                         : model::ListNumberDecoration::plain;
    // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: 0 becomes 1,
    // 40000 becomes 32767, and a value that does not read as an integer counts as 1.
    bullet.startAt =
        int(std::clamp<int64_t>(OdfUnits::integer(odfView(element.odfAttr(kOdfTextNs, u"start-value"))).value_or(1),
                                1, 32767));
    return bullet;
}

// A style chain flattened into one level style, the nearer style winning.
Ref<TextLevelStyle> odfFlatten(const OdfStyleSheet& sheet, const OdfStyle& style, const OdfStyleContext& context)
{
    Ref<model::ParagraphProps> paragraph = model::ParagraphProps::empty();
    Ref<model::RunProps> run = model::RunProps::empty();
    const OdfStyle* current = &style;
    // The limit on steps ends the walk even when styles name each other as parents.
    for (int visited = 0; current && visited < OdfStyleSheet::kMaxChain; ++visited) {
        const Ref<model::ParagraphProps> ownParagraph = OdfStyleSheet::paragraphProps(current->paragraphProperties());
        const Ref<model::RunProps> ownRun = sheet.runProps(current->textProperties(), context);
        if (!ownParagraph->isEmpty() || !ownRun->isEmpty()) {
            // What is gathered so far goes first and wins, so a parent only fills in what the
            // nearer styles left unset.
            paragraph = model::ParagraphProps::inherit(paragraph, *ownParagraph);
            run = model::RunProps::inherit(run, *ownRun);
        }
        current = sheet.style(current->family, current->parentName);
    }
    return model::makeRef<TextLevelStyle>(TextLevelStyle{paragraph, run});
}

// The outline list style: the first graphic properties up the chain that
// hold a text:list-style.
const XElement* odfOutlineListStyle(const OdfStyleSheet& sheet, const OdfStyle& style)
{
    const OdfStyle* current = &style;
    for (int visited = 0; current && visited < OdfStyleSheet::kMaxChain; ++visited) {
        // The nearest list style is taken whole; those of parents further up are not merged into
        // it.
        if (const XElement* list = odfChildOf(current->graphicProperties(), kOdfTextNs, u"list-style"))
            return list;
        current = sheet.style(current->family, current->parentName);
    }
    return nullptr;
}

// The level style at i: the entry over the default, or the default.
Ref<TextLevelStyle> odfLevelAt(const TextLevels& levels, size_t i)
{
    if (i < levels.levels.size())
        return TextLevelStyle::inherit(levels.levels[i], *levels.defaultLevel);
    return levels.defaultLevel;
}

std::function<std::optional<int64_t>(int)> odfEntryAt(std::vector<std::optional<int64_t>> values)
{
    // The function owns the values, so it stays usable after the vector's source is gone. A level
    // outside the vector gives no value instead of reading past its end.
    return [values = std::move(values)](int level) -> std::optional<int64_t> {
        if (level < 0 || size_t(level) >= values.size())
            return std::nullopt;
        return values[size_t(level)];
    };
}

} // namespace

OdfListLevels readListLevels(const OdfStyleSheet& sheet, const XElement* listStyle, const OdfStyleContext& context)
{
    OdfListLevels levels;
    if (!listStyle)
        return levels;
    for (const XNodePtr& node : listStyle->childNodes()) {
        const XElement* element = node->tryAs<XElement>();
        if (!element || element->namespaceUri() != kOdfTextNs)
            continue;
        const std::optional<int64_t> number = OdfUnits::integer(odfView(element->odfAttr(kOdfTextNs, u"level")));
        // This range also keeps the index number - 1 inside the ten entries of the array.
        if (!number || *number < 1 || *number > 10)
            continue;
        OdfListLevel level;
        const QStringView kind = element->localName();
        if (kind == u"list-level-style-bullet") {
            const QString character = element->odfAttr(kOdfTextNs, u"bullet-char").value_or(QString());
            level.bullet = character.isEmpty() ? model::Bullet(model::NoBullet{})
                                               : model::Bullet(model::CharBullet{character});
        } else if (kind == u"list-level-style-number") {
            level.bullet = odfNumberBullet(*element);
        } else if (kind == u"list-level-style-image") {
            level.bullet = model::PictureBullet{};
        } else {
            // Other children of the text namespace leave the level as it was.
            continue;
        }
        const XElement* positions = element->element(kOdfStyleNs, u"list-level-properties");
        const auto lengthOf = [](const XElement* e, const QString& ns, QStringView local) {
            return OdfUnits::emu(odfView(odfAttrOf(e, ns, local))).value_or(0);
        };
        // Here the text position and the first-line offset are converted to space before and label
        // width. With margin-left 1000 and text-indent -400, the space before is 600 and the label
        // width 400; applyListLevel adds them up to a margin of 1000 again and an indent of -400.
        if (const XElement* alignment = odfChildOf(positions, kOdfStyleNs, u"list-level-label-alignment")) {
            const int64_t indent = lengthOf(alignment, kOdfFoNs, u"text-indent");
            level.spaceBefore = lengthOf(alignment, kOdfFoNs, u"margin-left") + indent;
            level.minLabelWidth = -indent;
        } else {
            // Without a label alignment element the two lengths are given directly; a missing one
            // counts as 0.
            level.spaceBefore = lengthOf(positions, kOdfTextNs, u"space-before");
            level.minLabelWidth = lengthOf(positions, kOdfTextNs, u"min-label-width");
        }
        const XElement* text = element->element(kOdfStyleNs, u"text-properties");
        std::optional<double> size = OdfUnits::percent(odfView(odfAttrOf(text, kOdfFoNs, u"font-size")));
        // The relative bullet size is only a fallback for a percentage font size in the text
        // properties. If neither is there, the size stays unset.
        if (!size)
            size = OdfUnits::percent(odfView(element->odfAttr(kOdfTextNs, u"bullet-relative-size")));
        if (size)
            level.bulletSize = clampToInt(OdfUnits::per100k(*size));
        if (text) {
            level.bulletColor = OdfStyleSheet::textColor(text, context);
            level.bulletFont = sheet.fontRef(text, OdfFontScript::latin);
        }
        levels[size_t(*number - 1)] = std::move(level);
    }
    return levels;
}

Ref<model::ParagraphProps> applyListLevel(const Ref<model::ParagraphProps>& props, const OdfListLevel* level,
                                          std::optional<int64_t> margin, std::optional<int64_t> indent)
{
    if (!level)
        return props;
    // Built from scratch, so only the fields copied here survive from props; its bullet fields are
    // dropped on purpose of the level's own. A field added to ParagraphProps must be copied here
    // too, or list levels will lose it.
    model::ParagraphProps result;
    result.alignment = props->alignment;
    result.spaceBefore = props->spaceBefore;
    result.spaceAfter = props->spaceAfter;
    result.lineSpacing = props->lineSpacing;
    result.marginRight = props->marginRight;
    result.rtl = props->rtl;
    // Counts from the margin passed in, not from props. With margin 500, space before 600 and
    // label width 400, the text starts at 1500, and with no indent the first line moves back by
    // 400 to 1100, where the label sits.
    result.marginLeft = margin.value_or(0) + level->spaceBefore + level->minLabelWidth;
    result.indent = indent.value_or(0) - level->minLabelWidth;
    result.bullet = level->bullet;
    result.bulletColor = level->bulletColor;
    result.bulletSize = level->bulletSize;
    result.bulletFont = level->bulletFont;
    return model::makeRef<model::ParagraphProps>(std::move(result));
}

Ref<TextLevels> mergeTextLevels(const Ref<TextLevels>& a, const Ref<TextLevels>& b)
{
    if (b->isEmpty())
        return a;
    if (a->isEmpty())
        return b;
    TextLevels merged;
    merged.defaultLevel = TextLevelStyle::inherit(a->defaultLevel, *b->defaultLevel);
    // The shorter side is filled up with its default level. If a has two levels and b nine, levels
    // three to nine take a's default over b's entries.
    const size_t n = std::max(a->levels.size(), b->levels.size());
    for (size_t i = 0; i < n; ++i) {
        // a's default is already merged in at this point, so it wins even over a setting that b
        // makes for this very level.
        Ref<TextLevelStyle> level = odfLevelAt(*a, i);
        const Ref<TextLevelStyle> fallback = odfLevelAt(*b, i);
        if (!fallback->isEmpty())
            level = model::makeRef<TextLevelStyle>(
                TextLevelStyle{model::ParagraphProps::inherit(level->paragraph, *fallback->paragraph),
                               model::RunProps::inherit(level->run, *fallback->run)});
        merged.levels.push_back(std::move(level));
    }
    return model::makeRef<TextLevels>(std::move(merged));
}

const OdpClassTexts& OdpClassTextCache::classTextsOf(const OdfStyleSheet& sheet, const QString& masterName,
                                                     const OdfStyleContext& context)
{
    // The name alone is the key. A hit returns before the sheet or the context is looked at.
    if (const auto cached = m_classTexts.find(masterName); cached != m_classTexts.end())
        return cached->second;
    OdpClassTexts texts;
    const QString presentation = QStringLiteral("presentation");
    const std::pair<const char16_t*, TextStyleRole> single[] = {
        {u"title", TextStyleRole::title}, {u"subtitle", TextStyleRole::subtitle}, {u"notes", TextStyleRole::notes}};
    for (const auto& [key, role] : single) {
        const QString name = masterName + u'-' + QString::fromUtf16(key);
        const OdfStyle* style = sheet.style(presentation, name);
        // A missing style leaves the role out of the map, which is how textContext knows that
        // there is no class text.
        if (!style)
            continue;
        m_index.insert_or_assign(name, OdpClassStyle{masterName, role, 0});
        const Ref<TextLevelStyle> flat = odfFlatten(sheet, *style, context);
        TextLevels levels;
        levels.defaultLevel = flat;
        // One style serves all nine levels, so its margin and indent are repeated for each and the
        // level lookups work as they do for the body.
        texts[role] = OdpClassText{model::makeRef<TextLevels>(std::move(levels)),
                                   std::vector<std::optional<int64_t>>(9, flat->paragraph->marginLeft),
                                   std::vector<std::optional<int64_t>>(9, flat->paragraph->indent)};
    }

    OdfListLevels listLevels;
    OdpClassText body;
    TextLevels bodyLevels;
    for (int i = 1; i <= 9; ++i) {
        const QString name = masterName + QStringLiteral("-outline") + QString::number(i);
        const OdfStyle* style = sheet.style(presentation, name);
        // Outline styles must be numbered without a gap: if the third is missing, a fourth is
        // neither read nor indexed.
        if (!style)
            break;
        m_index.insert_or_assign(name, OdpClassStyle{masterName, TextStyleRole::body, i - 1});
        const Ref<TextLevelStyle> flat = odfFlatten(sheet, *style, context);
        // Read once from the first outline style and kept for the later rounds, which pick their
        // own level from it.
        if (i == 1)
            listLevels = readListLevels(sheet, odfOutlineListStyle(sheet, *style), context);
        // Taken from the flattened style before the list level is applied, because applyListLevel
        // adds its lengths on top of these.
        const std::optional<int64_t> margin = flat->paragraph->marginLeft;
        const std::optional<int64_t> indent = flat->paragraph->indent;
        body.margins.push_back(margin);
        body.indents.push_back(indent);
        const std::optional<OdfListLevel>& listLevel = listLevels[size_t(i - 1)];
        bodyLevels.levels.push_back(model::makeRef<TextLevelStyle>(TextLevelStyle{
            applyListLevel(flat->paragraph, listLevel ? &*listLevel : nullptr, margin, indent), flat->run}));
    }
    if (!bodyLevels.levels.empty()) {
        // Levels without a style of their own repeat the last one found: margins 0 and 500 become
        // 0 followed by eight times 500. The check above ensures that there is a last entry.
        body.margins.resize(9, body.margins.back());
        body.indents.resize(9, body.indents.back());
        body.levels = model::makeRef<TextLevels>(std::move(bodyLevels));
        texts[TextStyleRole::body] = std::move(body);
    }
    // References to elements of an unordered_map survive later insertions, so a caller may hold
    // this one while other masters are added.
    return m_classTexts.emplace(masterName, std::move(texts)).first->second;
}

OdpTextContext OdpClassTextCache::textContext(const Ref<TextLevels>& levels, TextStyleRole role,
                                              const OdpClassTexts& classTexts)
{
    auto found = classTexts.find(role);
    // Only the subtitle falls back to the body. Any other role without class text goes on with
    // empty levels and lookups that give no value.
    if (found == classTexts.end() && role == TextStyleRole::subtitle)
        found = classTexts.find(TextStyleRole::body);
    const OdpClassText* classText = found == classTexts.end() ? nullptr : &found->second;
    OdpTextContext context;
    context.levels = mergeTextLevels(levels ? levels : TextLevels::empty(),
                                     classText && classText->levels ? classText->levels : TextLevels::empty());
    // The margins and indents are copied into the lookups, so these do not depend on classTexts
    // staying alive.
    context.marginAt = odfEntryAt(classText ? classText->margins : std::vector<std::optional<int64_t>>());
    context.indentAt = odfEntryAt(classText ? classText->indents : std::vector<std::optional<int64_t>>());
    return context;
}

} // namespace pellavo::formats
