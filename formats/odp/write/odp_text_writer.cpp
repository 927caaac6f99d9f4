// Text bodies of drawing elements: paragraphs, lists, spans, links, fields.
#include "formats/odp/write/odp_part_writer.h"
#include "formats/codec/field_dates.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/write/odp_style_writer.h"
#include "model/document/document_root.h"
#include "model/objects/master.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/theme/named_style.h"
#include "model/style/color.h"
#include "model/text/text_levels.h"

namespace pellavo::formats {

namespace {

// Decides in runs() whether a run may need a span style of its own. A run with none of these
// fields set is written as bare content. Field, link and extras are left out because runs()
// handles them apart from character style.
bool twHasCharacterProps(const model::RunProps& p)
{
    return p.latinFont || p.eastAsianFont || p.complexFont || p.size || p.bold || p.italic || p.underline ||
           p.strike || p.color || p.baseline || p.lang || p.kerning || p.letterSpacing || p.caps;
}

} // namespace

// Appends text to out as text nodes mixed with space, tab and line-break elements, because ODF
// readers collapse runs of white space. afterSpace is both input and output: true means a plain
// space here would be swallowed, so it has to become an element.
void OdpPartWriter::plainText(std::vector<XNodePtr>& out, const QString& text, bool& afterSpace)
{
    OdfNames& n = *m_scope->names;
    QString buffer;
    // Moves the collected characters into one text node. It must run before an element is
    // appended, or the text would land after that element. The exchange leaves the buffer empty
    // for the next stretch.
    const auto flush = [&] {
        if (!buffer.isEmpty())
            out.push_back(makeNode<XText>(std::exchange(buffer, QString())));
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u' ') {
            // Takes the whole stretch of spaces at once. With afterSpace false, "a   b" gives
            // count 3: one space stays in the buffer as "a ", the other two become a text:s with
            // c=2, and "b" starts a new text node.
            qsizetype count = 0;
            while (i < text.size() && text[i] == u' ') {
                ++count;
                ++i;
            }
            // The first space survives collapsing only when no space comes before it. At a
            // paragraph start the whole stretch is left to the element instead.
            if (!afterSpace) {
                buffer += u' ';
                --count;
            }
            if (count > 0) {
                flush();
                OdfNames::Attributes attrs;
                // text:s without a count stands for one space, so the attribute is needed only
                // from two upwards.
                if (count >= 2)
                    attrs.emplace_back(n.textName(u"c"), QString::number(count));
                out.push_back(n.element(kOdfTextNs, u"s", std::move(attrs)));
            }
            // The index already stands behind the spaces, so the loop continues without the
            // increment at its end.
            afterSpace = true;
            continue;
        }
        if (c == u'\t') {
            flush();
            out.push_back(n.element(kOdfTextNs, u"tab"));
            afterSpace = false;
        } else if (c == u'\n' || c == QChar(0x2028)) {
            flush();
            out.push_back(n.element(kOdfTextNs, u"line-break"));
            afterSpace = false;
        } else {
            buffer += c;
            afterSpace = false;
        }
        ++i;
    }
    // Text after the last element is still in the buffer here.
    flush();
}

// Builds the element for the field of one run. The result is null when the run has no field or its
// kind has no case here; runs() then writes the text around the field and nothing in its place.
// The run at runIndex must exist.
XElementPtr OdpPartWriter::fieldElement(const model::Paragraph& paragraph, size_t runIndex)
{
    OdfNames& n = *m_scope->names;
    const model::RunProps& props = *paragraph.runs[runIndex]->props;
    if (!props.field)
        return nullptr;
    switch (*props.field) {
    case model::FieldKind::slideNumber:
        // The text inside is only the content shown until a reader fills in the number of the
        // page.
        return n.element(kOdfTextNs, u"page-number", {}, {makeNode<XText>(QStringLiteral("<number>"))});
    case model::FieldKind::footer: return n.element(kOdfPresentationNs, u"footer");
    case model::FieldKind::dateTime:
        if (m_inDateBox)
            return n.element(kOdfPresentationNs, u"date-time");
        // Outside a date box readers show a presentation date field empty: an
        // updating text date, written with the date of the save.
        return n.element(kOdfTextNs, u"date", {}, {makeNode<XText>(FieldDates::today(props.lang))});
    }
    return nullptr;
}

// Turns each run into nodes, wrapping them from the inside out: text and fields first, then the
// link, then the span that carries the character style. spans may be null; when given, its
// callbacks can supply ready span attributes or a base style to compare with.
std::vector<XNodePtr> OdpPartWriter::runs(const model::Paragraph& paragraph, const OdpRunSpans* spans)
{
    OdfNames& n = *m_scope->names;
    std::vector<XNodePtr> out;
    // Starts true since leading spaces of a paragraph are dropped by readers; a first run " x"
    // therefore becomes a text:s followed by "x". The state is carried from run to run, so a space
    // on each side of a run border is kept too.
    bool afterSpace = true;
    for (size_t i = 0; i < paragraph.runs.size(); ++i) {
        const auto& run = *paragraph.runs[i];
        const model::RunProps& props = *run.props;
        std::vector<XNodePtr> content;
        if (props.field) {
            const QStringList pieces = run.text.split(QChar(0xFFFC));
            for (qsizetype p = 0; p < pieces.size(); ++p) {
                if (p > 0)
                    if (XElementPtr field = fieldElement(paragraph, i))
                        content.push_back(std::move(field));
                if (!pieces[p].isEmpty()) {
                    // Only the first piece follows the previous run. Later pieces follow a field,
                    // so their first space can stay a plain one.
                    bool flag = p == 0 ? afterSpace : false;
                    plainText(content, pieces[p], flag);
                }
            }
        } else {
            // Kept inline markup is written back only into the part it was read
            // from; a generated part gets its text.
            QString text = run.text;
            // The mark stands for kept markup here, so it is removed rather than written as a
            // visible character.
            if (!props.extras.itemsFor(QStringLiteral("inline")).empty())
                text.remove(QChar(0xFFFC));
            bool flag = afterSpace;
            plainText(content, text, flag);
        }
        // An empty run writes nothing and must leave the state as it was, or a space after it
        // would be judged wrongly. The local flags above are copies; the state for the next run is
        // set here alone.
        if (!run.text.isEmpty())
            afterSpace = props.field ? false : run.text.endsWith(u' ');
        std::optional<QString> href;
        if (props.link) {
            if (const auto* url = props.link->find<model::UrlLink>())
                href = url->url;
            else if (const auto* slide = props.link->find<model::SlideLink>())
                href = m_scope->slideHref ? m_scope->slideHref(slide->slideId) : std::nullopt;
        }
        if (href) {
            XElementPtr a = n.element(kOdfTextNs, u"a",
                                      {{n.xlinkName(u"href"), *href}, {n.xlinkName(u"type"), QStringLiteral("simple")}},
                                      std::move(content));
            // The vector was moved from, so it is cleared to a known state before the wrapper
            // becomes its single node. The span steps below do the same.
            content.clear();
            content.push_back(std::move(a));
        }
        // Three outcomes: no value means the style is worked out below, an empty list means the
        // content goes out without a span, and a filled list is used as the span's attributes.
        std::optional<OdfNames::Attributes> kept;
        if (spans && spans->attributes)
            kept = spans->attributes(props);
        if (kept) {
            if (!kept->empty()) {
                XElementPtr span = n.element(kOdfTextNs, u"span", std::move(*kept), std::move(content));
                content.clear();
                content.push_back(std::move(span));
            }
        } else if (twHasCharacterProps(props)) {
            // With a base, the spec starts from the base's style and properties are compared with
            // the base's run properties. Without one, they are compared with empty properties.
            // Only the first half of the pair is moved, so the second can still be read on the
            // next line.
            auto based = spans && spans->base ? spans->base(props) : std::nullopt;
            StyleSpec spec = based ? std::move(based->first) : StyleSpec(QStringLiteral("text"));
            m_scope->styles->textProperties(spec, based ? *based->second : model::RunProps(), props);
            // A spec that stays empty adds nothing to the text, so neither a pooled style nor a
            // span is made.
            if (!spec.isEmpty()) {
                const QString name = m_scope->pool->nameFor(spec);
                XElementPtr span = n.element(kOdfTextNs, u"span", {{n.textName(u"style-name"), name}}, std::move(content));
                content.clear();
                content.push_back(std::move(span));
            }
        }
        for (XNodePtr& node : content)
            out.push_back(std::move(node));
    }
    return out;
}

// Builds the definition of one list level from a paragraph's resolved bullet. level counts from
// one, as text:level does, while paragraph levels count from zero. Without a bullet it gives a
// level with no label that still carries the margin.
XElementPtr OdpPartWriter::listLevelStyle(int level, const model::ResolvedParagraph& resolved,
                                          const model::Paragraph& paragraph, bool hasBullet)
{
    OdfNames& n = *m_scope->names;
    OdpStyleWriter& styles = *m_scope->styles;
    const model::ParagraphProps& own = *paragraph.props->props;
    const model::ResolvedParagraphProps& r = *resolved.props;
    const model::Bullet bullet = hasBullet ? r.bullet : model::Bullet(model::NoBullet{});
    // The paragraph's own color comes before the resolved one. The chosen reference is used twice
    // below, for the plain hex color and for the theme color element.
    const model::Ref<model::ColorValue> color = own.bulletColor ? own.bulletColor : model::Ref<model::ColorValue>(r.bulletColor);
    // The paragraph's own font is a full font reference, while the resolved one is just a name and
    // has to be wrapped before familyName can take it.
    std::optional<model::FontRef> font = own.bulletFont;
    if (!font && r.bulletFont)
        font = model::FontRef(model::NamedFont{*r.bulletFont});
    // Without a size of its own at 100 % the label takes the text's size.
    const int size = !own.bulletSize && r.bulletSize == 100000 ? 100000 : r.bulletSize;
    // A negative indent is a hanging one and gives the width of the label. With margin 1000 and
    // indent -300 the label is 300 wide and starts at 700, so the text still begins at 1000. A
    // positive indent gives a label width of 0 and is left to the paragraph style, see listing().
    const int64_t indent = hasBullet ? r.indent : 0;
    const int64_t margin = r.marginLeft;
    const int64_t labelWidth = indent < 0 ? -indent : 0;
    XElementPtr properties = n.element(kOdfStyleNs, u"list-level-properties",
                                       {{n.textName(u"space-before"), OdfUnits::cm(margin - labelWidth)},
                                        {n.textName(u"min-label-width"), OdfUnits::cm(labelWidth)}});
    OdfNames::Attributes textAttrs;
    if (font)
        if (const auto family = styles.environment().familyName ? styles.environment().familyName(*font) : std::nullopt)
            textAttrs.emplace_back(n.foName(u"font-family"), OdpStyleWriter::quoteFamily(*family));
    if (color)
        textAttrs.emplace_back(n.foName(u"color"),
                               OdfUnits::hexColor(uint32_t(styles.environment().resolveColor(color)->rgb)));
    // Bullet sizes count 100000 as 100 %, so 45000 is passed on as 0.45.
    textAttrs.emplace_back(n.foName(u"font-size"), OdfUnits::percentText(size / 100000.0));
    std::vector<XNodePtr> textChildren;
    if (XElementPtr theme = styles.themeColor(u"char-complex-color", color))
        textChildren.push_back(std::move(theme));
    XElementPtr textProps = n.element(kOdfStyleNs, u"text-properties", std::move(textAttrs), std::move(textChildren));
    OdfNames::Attributes attrs{{n.textName(u"level"), QString::number(level)}};
    QStringView local = u"list-level-style-number";
    if (const auto* number = bullet.find<model::NumberBullet>()) {
        OdpStyleWriter::numbering(n, *number, attrs);
    } else if (const auto* character = bullet.find<model::CharBullet>()) {
        local = u"list-level-style-bullet";
        attrs.emplace_back(n.textName(u"bullet-char"), character->character);
    } else {
        // A picture bullet is reported as a loss and then written like a missing bullet: a number
        // level whose empty format shows no label.
        if (bullet.is<model::PictureBullet>())
            m_scope->loss(QStringLiteral("pictureBullet"), std::nullopt);
        attrs.emplace_back(n.styleName(u"num-format"), QString());
    }
    return n.element(kOdfTextNs, local, std::move(attrs), {std::move(properties), std::move(textProps)});
}

namespace {

// Sets field to mine when mine is set and differs from theirs.
template <typename Field, typename Value>
void twKeepBeyond(Field& field, const Value& mine, const Value& theirs)
{
    // An unset theirs counts as different, so mine is kept. An unset mine never clears field.
    if (mine && !(theirs && *mine == *theirs))
        field = mine;
}

// The fields of explicit whose value is set and differs from implicit's.
model::ParagraphProps twParagraphBeyond(const model::ParagraphProps& explicitProps,
                                        const model::ParagraphProps& implicitProps)
{
    model::ParagraphProps out;
    twKeepBeyond(out.alignment, explicitProps.alignment, implicitProps.alignment);
    twKeepBeyond(out.spaceBefore, explicitProps.spaceBefore, implicitProps.spaceBefore);
    twKeepBeyond(out.spaceAfter, explicitProps.spaceAfter, implicitProps.spaceAfter);
    twKeepBeyond(out.lineSpacing, explicitProps.lineSpacing, implicitProps.lineSpacing);
    twKeepBeyond(out.marginLeft, explicitProps.marginLeft, implicitProps.marginLeft);
    twKeepBeyond(out.marginRight, explicitProps.marginRight, implicitProps.marginRight);
    twKeepBeyond(out.indent, explicitProps.indent, implicitProps.indent);
    twKeepBeyond(out.bullet, explicitProps.bullet, implicitProps.bullet);
    twKeepBeyond(out.bulletSize, explicitProps.bulletSize, implicitProps.bulletSize);
    twKeepBeyond(out.bulletFont, explicitProps.bulletFont, implicitProps.bulletFont);
    twKeepBeyond(out.rtl, explicitProps.rtl, implicitProps.rtl);
    // Colors are held by reference, so they go through colorEquals instead of the helper above.
    if (explicitProps.bulletColor && !model::colorEquals(explicitProps.bulletColor, implicitProps.bulletColor))
        out.bulletColor = explicitProps.bulletColor;
    return out;
}

// The same reduction for character properties. Fields not named here, such as link, field and
// extras, stay unset in the result.
model::RunProps twRunBeyond(const model::RunProps& explicitProps, const model::RunProps& implicitProps)
{
    model::RunProps out;
    twKeepBeyond(out.latinFont, explicitProps.latinFont, implicitProps.latinFont);
    twKeepBeyond(out.eastAsianFont, explicitProps.eastAsianFont, implicitProps.eastAsianFont);
    twKeepBeyond(out.complexFont, explicitProps.complexFont, implicitProps.complexFont);
    twKeepBeyond(out.size, explicitProps.size, implicitProps.size);
    twKeepBeyond(out.bold, explicitProps.bold, implicitProps.bold);
    twKeepBeyond(out.italic, explicitProps.italic, implicitProps.italic);
    twKeepBeyond(out.underline, explicitProps.underline, implicitProps.underline);
    twKeepBeyond(out.strike, explicitProps.strike, implicitProps.strike);
    twKeepBeyond(out.baseline, explicitProps.baseline, implicitProps.baseline);
    twKeepBeyond(out.lang, explicitProps.lang, implicitProps.lang);
    twKeepBeyond(out.kerning, explicitProps.kerning, implicitProps.kerning);
    twKeepBeyond(out.letterSpacing, explicitProps.letterSpacing, implicitProps.letterSpacing);
    twKeepBeyond(out.caps, explicitProps.caps, implicitProps.caps);
    if (explicitProps.color && !model::colorEquals(explicitProps.color, implicitProps.color))
        out.color = explicitProps.color;
    return out;
}

} // namespace

// Works out, for nine levels, what an object's text gets from the objects it inherits from and
// from its master role beyond what the same object would get without them. Both sides are built as
// full chains and then subtracted: an inherited size of 32 against a default of 18 is kept, while
// 18 against 18 is dropped. paragraphs() folds the result into its styles.
model::Ref<model::TextLevels> OdpPartWriter::inheritedLevels(const model::ResolvedObject& resolved,
                                                             const model::SlideObject& object)
{
    const model::Presentation& document = m_scope->document;
    // Stays null when the object has no owner; masterLevel then gives empty styles and the other
    // sources still count.
    model::Ref<model::Master> master;
    if (const model::EntityRef owner = document.ownerOf(object.id()))
        master = document.masterFor(*owner);
    const model::TextStyleRole role = model::textStyleRoleOf(object.base().placeholder);
    const auto masterLevel = [&master](model::TextStyleRole key, int level) {
        const model::Ref<model::TextLevels> levels = master ? master->textStylesFor(key) : nullptr;
        return levels ? levels->styleAt(level) : model::TextLevelStyle::empty();
    };
    // A named-style chain as one level style, nearer styles winning.
    const auto named = [&document](std::optional<QString> id) {
        model::Ref<model::TextLevelStyle> out = model::TextLevelStyle::empty();
        // The step limit ends the walk even if parent ids form a loop. A missing style ends it as
        // well, keeping what was gathered so far.
        for (int step = 0; id && step < 64; ++step) {
            const auto style = document.find<model::NamedStyle>(*id);
            if (!style)
                break;
            const model::TextLevelStyle own{style->paragraph(), style->run()};
            // The style gathered so far is the first argument and wins, so a parent only fills
            // fields its children left unset.
            if (!own.isEmpty())
                out = model::TextLevelStyle::inherit(out, own);
            id = style->parentId();
        }
        return out;
    };
    const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const model::DocumentDefaults defaults = root ? root->defaults() : model::DocumentDefaults();
    const model::Ref<model::FormatDefaults> format = root ? root->formatDefaults() : model::FormatDefaults::odf();
    // The last fallback of the implicit side. With these fields set, an inherited value that
    // equals the plain default, such as left alignment, compares as equal and is dropped.
    model::ParagraphProps baseParagraph;
    baseParagraph.alignment = model::ParagraphAlign::left;
    baseParagraph.spaceBefore = model::TextSpacing::ofPoints(0);
    baseParagraph.spaceAfter = model::TextSpacing::ofPoints(0);
    baseParagraph.lineSpacing = model::TextSpacing::ofPercent(100000);
    baseParagraph.marginLeft = 0;
    baseParagraph.marginRight = 0;
    baseParagraph.indent = 0;
    baseParagraph.bullet = model::Bullet(model::NoBullet{});
    baseParagraph.bulletSize = 100000;
    baseParagraph.rtl = false;
    const model::TextLevelStyle base{model::makeRef<model::ParagraphProps>(baseParagraph), format->run};
    // The object's own named style belongs to the implicit side, since it applies without any
    // inheritance. It does not depend on the level, so it is resolved once.
    const model::Ref<model::TextLevelStyle> ownNamed = named(object.base().styleId);

    model::TextLevels out;
    for (int i = 0; i < 9; ++i) {
        model::Ref<model::TextLevelStyle> explicitLevel = model::TextLevelStyle::empty();
        // Sources are folded in the order of inheritsFrom, earlier ones winning. Within one source
        // its list style comes before its named style chain, and the master style for the role
        // comes last.
        for (const auto& from : resolved.inheritsFrom) {
            if (const auto text = from->text()) {
                const auto level = text->listStyle->styleAt(i);
                if (!level->isEmpty())
                    explicitLevel = model::TextLevelStyle::inherit(explicitLevel, *level);
            }
            const auto chain = named(from->base().styleId);
            if (!chain->isEmpty())
                explicitLevel = model::TextLevelStyle::inherit(explicitLevel, *chain);
        }
        explicitLevel = model::TextLevelStyle::inherit(explicitLevel, *masterLevel(role, i));
        // Order matters here: own named style, the master's style for other text, document
        // defaults, then the base. Each step only fills what the earlier ones left open.
        model::Ref<model::TextLevelStyle> implicitLevel =
            model::TextLevelStyle::inherit(ownNamed, *masterLevel(model::TextStyleRole::other, i));
        implicitLevel = model::TextLevelStyle::inherit(implicitLevel, *defaults.levels->styleAt(i));
        implicitLevel = model::TextLevelStyle::inherit(implicitLevel, base);
        out.levels.push_back(model::makeRef<model::TextLevelStyle>(model::TextLevelStyle{
            model::makeRef<model::ParagraphProps>(twParagraphBeyond(*explicitLevel->paragraph, *implicitLevel->paragraph)),
            model::makeRef<model::RunProps>(twRunBeyond(*explicitLevel->run, *implicitLevel->run))}));
    }
    return model::makeRef<model::TextLevels>(std::move(out));
}

// Decides whether a paragraph belongs in a list, which list style it uses and which margins its
// paragraph style must carry. The split has to match listLevelStyle(): what the list level already
// holds must not be counted again in the paragraph.
OdpParagraphListing OdpPartWriter::listing(const model::Paragraph& paragraph, const model::ResolvedParagraph& resolved,
                                           const std::optional<QString>& keepListStyle)
{
    OdfNames& n = *m_scope->names;
    const model::ResolvedParagraphProps& r = *resolved.props;
    const model::ParagraphAttrs& attrs = *paragraph.props;
    const model::ParagraphProps& own = *attrs.props;
    OdpParagraphListing out;
    out.hasBullet = !r.bullet.is<model::NoBullet>();
    // A paragraph without a bullet still goes into a list when its level is above zero, since
    // nesting is what expresses the level.
    out.inList = out.hasBullet || attrs.level > 0;
    if (out.inList) {
        // The list style is given by the caller, so none is built and the margin fields are left
        // as they were initialized.
        if (keepListStyle) {
            out.listStyle = keepListStyle;
            return out;
        }
        // The pool chooses the name and calls back for the element; an empty name leaves the
        // attribute out. The style defines just the paragraph's own level, so a paragraph at level
        // 2 gives a definition for text:level 3.
        out.listStyle = m_scope->pool->listStyleName([&](const QString& name) {
            OdfNames::Attributes listAttrs;
            if (!name.isEmpty())
                listAttrs.emplace_back(n.styleName(u"name"), name);
            return n.element(kOdfTextNs, u"list-style", std::move(listAttrs),
                             {listLevelStyle(attrs.level + 1, resolved, paragraph, out.hasBullet)});
        });
        // The list level holds the margin, so the paragraph states zero. With a bullet, an indent
        // of -300 is already the label width and becomes 0, while 200 stays 200. Without a bullet
        // the level has no label width, so even -300 stays with the paragraph.
        out.rawMargin = 0;
        out.rawIndent = out.hasBullet && r.indent < 1 ? 0 : r.indent;
        out.writeMargins = true;
    } else {
        // An explicit margin or indent is written even when it is zero; otherwise only a resolved
        // value other than zero calls for writing.
        out.writeMargins = own.marginLeft || own.indent || r.marginLeft != 0 || r.indent != 0;
        if (out.writeMargins) {
            out.rawMargin = r.marginLeft;
            out.rawIndent = r.indent;
        }
    }
    return out;
}

// Fills spec with what the paragraph sets beyond before and returns the style name to use, or no
// value when none is needed. levelStyle may be null; when present, its values act as if set on the
// paragraph, but the paragraph's own values win.
std::optional<QString> OdpPartWriter::paragraphStyle(StyleSpec& spec, const model::Paragraph& paragraph,
                                                     const model::ResolvedParagraph& resolved,
                                                     const OdpParagraphListing& listing,
                                                     const model::TextLevelStyle* levelStyle,
                                                     const model::ParagraphAttrs& before)
{
    const model::ResolvedParagraphProps& r = *resolved.props;
    const model::ParagraphAttrs& attrs = *paragraph.props;
    const model::ParagraphProps& own = *attrs.props;
    model::ParagraphProps levelParagraph;
    model::Ref<model::RunProps> levelRun = model::RunProps::empty();
    if (levelStyle) {
        const model::ParagraphProps& lp = *levelStyle->paragraph;
        // Only fields that belong in a paragraph style are copied. Margin, indent and bullet
        // values of the level are not, as they reach the output through listing.
        levelParagraph.alignment = lp.alignment;
        levelParagraph.spaceBefore = lp.spaceBefore;
        levelParagraph.spaceAfter = lp.spaceAfter;
        levelParagraph.lineSpacing = lp.lineSpacing;
        levelParagraph.marginRight = lp.marginRight;
        levelParagraph.rtl = lp.rtl;
        levelRun = levelStyle->run;
        // Percent spacing that neither the paragraph nor its level sets is taken from the resolved
        // values. Resolved spacing of another kind is not added.
        if (!own.spaceBefore && !levelParagraph.spaceBefore && r.spaceBefore.isPercent())
            levelParagraph.spaceBefore = r.spaceBefore;
        if (!own.spaceAfter && !levelParagraph.spaceAfter && r.spaceAfter.isPercent())
            levelParagraph.spaceAfter = r.spaceAfter;
    }
    // An empty paragraph has no run to measure, so the properties of its end supply the size.
    const int fontSize = resolved.runs.empty() ? resolved.endProps->size : resolved.runs.front()->props->size;
    // The parent already in spec is kept when both style ids match. Otherwise it is cleared first,
    // so that an id with no known named style does not leave the old parent in place.
    if (attrs.styleId != before.styleId) {
        spec.parent.reset();
        if (attrs.styleId && m_scope->namedStyle)
            if (const auto named = m_scope->namedStyle(*attrs.styleId))
                spec.parent = named->first;
    }
    // List formatting lives in the list style, never in the paragraph style.
    const auto withoutList = [](model::ParagraphProps value) {
        value.marginLeft.reset();
        value.indent.reset();
        value.bullet.reset();
        value.bulletColor = nullptr;
        value.bulletSize.reset();
        value.bulletFont.reset();
        return value;
    };
    // The list fields are stripped from both sides; stripping one alone would make them look like
    // differences.
    const model::ParagraphProps value = withoutList(*model::ParagraphProps::inherit(attrs.props, levelParagraph));
    const model::ParagraphProps baseline = withoutList(*before.props);
    m_scope->styles->paragraphProperties(spec, baseline, value, fontSize, listing.rawIndent, listing.rawMargin,
                                         listing.writeMargins);
    m_scope->styles->textProperties(spec, *before.runDefaults, *model::RunProps::inherit(attrs.runDefaults, *levelRun));
    // With nothing to state beyond the parent, the paragraph refers to the parent directly and no
    // new style is pooled. That name can itself be absent.
    return spec.isEmpty() ? spec.parent : std::optional<QString>(m_scope->pool->nameFor(spec));
}

// Writes a text body in two passes: first every paragraph gets its style, content and list
// placement, then lists() nests them. flattenLevels folds the body's level styles into each
// paragraph's style; inherited is used only in that case and may be null.
std::vector<XNodePtr> OdpPartWriter::paragraphs(const model::TextBody& body, const model::ResolvedBody& resolved,
                                                bool flattenLevels, const model::TextLevels* inherited)
{
    OdfNames& n = *m_scope->names;
    std::vector<ParagraphPlacement> placements;
    const auto& paragraphList = body.paragraphs();
    for (size_t i = 0; i < paragraphList.size(); ++i) {
        const model::Paragraph& paragraph = *paragraphList[i];
        // Paragraphs beyond the resolved ones share the last resolved entry, so resolved must hold
        // at least one when the body has any paragraphs.
        const model::Ref<model::ResolvedParagraph>& rp =
            i < resolved.paragraphs.size() ? resolved.paragraphs[i] : resolved.paragraphs.back();
        const model::ParagraphAttrs& attrs = *paragraph.props;
        const OdpParagraphListing placement = listing(paragraph, *rp);
        model::Ref<model::TextLevelStyle> levelStyle;
        if (flattenLevels) {
            levelStyle = body.listStyle->styleAt(attrs.level);
            if (inherited)
                if (const auto from = inherited->styleAt(attrs.level); !from->isEmpty())
                    levelStyle = model::TextLevelStyle::inherit(levelStyle, *from);
        }
        StyleSpec spec(QStringLiteral("paragraph"));
        if (m_scope->linesByFaces)
            spec.group(u"paragraph-properties", n)
                .set(n.styleName(u"font-independent-line-spacing"), QStringLiteral("false"));
        // The default attributes serve as the baseline, so the style states whatever departs from
        // them.
        const std::optional<QString> name =
            paragraphStyle(spec, paragraph, *rp, placement, levelStyle.get(), *model::ParagraphAttrs::defaults());
        OdfNames::Attributes pAttrs;
        if (name)
            pAttrs.emplace_back(n.textName(u"style-name"), *name);
        placements.push_back(ParagraphPlacement{n.element(kOdfTextNs, u"p", std::move(pAttrs), runs(paragraph)),
                                                attrs.level, placement.inList, placement.hasBullet,
                                                placement.listStyle});
    }
    return lists(std::move(placements));
}

// Rebuilds nested list elements from a flat sequence of paragraphs, keeping a stack of the lists
// still open. With one list style and levels 0, 1, 0, the second paragraph goes into a list inside
// the first item, and the third closes that list and becomes the second item of the outer one.
std::vector<XNodePtr> OdpPartWriter::lists(std::vector<ParagraphPlacement> placements)
{
    OdfNames& n = *m_scope->names;
    std::vector<XNodePtr> out;
    // Plain pointers into the tree being built; the elements are kept alive by out and by their
    // parents. item is the latest item of the list and is null until one is added.
    struct Open {
        XElement* list;
        XElement* item;
    };
    std::vector<Open> stack;
    std::optional<QString> remembered;
    for (ParagraphPlacement& placement : placements) {
        if (!placement.inList) {
            // A paragraph outside lists ends all open ones, so a later list paragraph starts a new
            // list.
            stack.clear();
            out.push_back(std::move(placement.paragraph));
            continue;
        }
        // Level 0 needs one open list, level 2 needs three. A negative level counts as 0.
        const size_t depth = size_t(std::max(placement.level, 0)) + 1;
        // The style name stands on the outermost list alone, so a change of style can be expressed
        // only by starting again from there.
        if (!stack.empty() && placement.listStyle != remembered)
            stack.clear();
        while (stack.size() > depth)
            stack.pop_back();
        while (stack.size() < depth) {
            if (stack.empty()) {
                OdfNames::Attributes attrs;
                if (placement.listStyle)
                    attrs.emplace_back(n.textName(u"style-name"), *placement.listStyle);
                XElementPtr list = n.element(kOdfTextNs, u"list", std::move(attrs));
                stack.push_back({list.get(), nullptr});
                out.push_back(list);
                // Names the style of the outermost open list; it is compared only while the stack
                // is not empty.
                remembered = placement.listStyle;
            } else {
                Open& outer = stack.back();
                // A list may hold a nested list only inside an item. When the first paragraph is
                // already at a deeper level, an item without a paragraph is made to carry the
                // nesting.
                if (!outer.item) {
                    XElementPtr item = n.element(kOdfTextNs, u"list-item");
                    outer.item = item.get();
                    outer.list->append(item);
                }
                // No style name is set, as a nested list takes the style of the list around it.
                XElementPtr list = n.element(kOdfTextNs, u"list");
                outer.item->append(list);
                stack.push_back({list.get(), nullptr});
            }
        }
        // A list-header takes its place in the list without a label or number, which suits
        // paragraphs that have a level but no bullet.
        XElementPtr item = n.element(kOdfTextNs, placement.isItem ? u"list-item" : u"list-header", {},
                                     {std::move(placement.paragraph)});
        stack.back().list->append(item);
        // Remembered so that a deeper paragraph that follows is nested inside this item.
        stack.back().item = item.get();
    }
    return out;
}

} // namespace pellavo::formats
