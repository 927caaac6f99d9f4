// Shapes and pictures of a shape tree, and their geometry.
#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/shapes/path_fill_mode.h"
#include "model/shapes/shape_definition.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace pellavo::formats {

using model::Ref;

namespace {

// A formula as the evaluator reads it: trimmed, blanks single.
QString cleanFormula(const std::optional<QString>& text)
{
    // A missing formula becomes an empty string. The single blanks matter to presetAdjustValue,
    // which looks for "val " literally: "  val   50000 " arrives there as "val 50000".
    return text ? text->simplified() : QString();
}

// The value of an adjust guide "val <integer>": none for any other formula, 0
// for an integer beyond 64 bits.
std::optional<int64_t> presetAdjustValue(const QString& formula)
{
    if (!formula.startsWith(u"val "))
        return std::nullopt;
    const QStringView digits = QStringView(formula).mid(4);
    // One leading minus is allowed and a plus is not. "val -" leaves no digits and gives no value.
    const QStringView magnitude = digits.startsWith(u'-') ? digits.mid(1) : digits;
    if (magnitude.isEmpty())
        return std::nullopt;
    for (const QChar c : magnitude)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Only ASCII digits and the minus are left at this point, so the conversion loses nothing.
    const QByteArray latin = digits.toLatin1();
    int64_t value = 0;
    const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // With the form already checked, what can still fail is the range: 9223372036854775807 is
    // returned as it is, and one more gives 0.
    if (error != std::errc() || end != latin.constData() + latin.size())
        return 0;
    return value;
}

// The formula stays text here; it can refer to other guides and is not evaluated while reading.
model::GuideDef guideOf(const XElement& gd)
{
    return model::GuideDef{gd.attr(u"name").value_or(QString()), cleanFormula(gd.attr(u"fmla"))};
}

// A missing element and a missing attribute read the same. The result is text and not a number,
// because a coordinate may be the name of a guide.
QString textOr0(const XElement* element, QStringView name)
{
    const auto value = element ? element->attr(name) : std::nullopt;
    return value.value_or(QStringLiteral("0"));
}

// Both kinds of handle fill the same fields. The names are ordered as reference, minimum and
// maximum of the first axis, then of the second: x and y, or radius and angle for a polar handle.
// References and limits stay empty when absent, while the position falls back to "0".
model::AdjustHandleDef handleOf(const XElement& handle, bool polar)
{
    using Names = std::array<QStringView, 6>;
    const Names names = polar ? Names{u"gdRefR", u"minR", u"maxR", u"gdRefAng", u"minAng", u"maxAng"}
                              : Names{u"gdRefX", u"minX", u"maxX", u"gdRefY", u"minY", u"maxY"};
    const XElement* pos = aChild(&handle, u"pos");
    return model::AdjustHandleDef{polar,
                                  handle.attr(names[0]),
                                  handle.attr(names[1]),
                                  handle.attr(names[2]),
                                  handle.attr(names[3]),
                                  handle.attr(names[4]),
                                  handle.attr(names[5]),
                                  textOr0(pos, u"x"),
                                  textOr0(pos, u"y")};
}

// Turns one element of a path into a command, or into nothing when it is not a path command.
// PathTextScan::commands builds the same commands from text, so names, argument order and defaults
// have to be changed in both places.
std::optional<model::PathCommandDef> commandOf(const XElement& element)
{
    using model::PathCommandDefKind;
    if (element.namespaceUri() != PptxNamespaces::a)
        return std::nullopt;
    const QStringView name = element.localName();
    model::PathCommandDef command;
    if (name == u"close") {
        command.kind = PathCommandDefKind::close;
        return command;
    }
    if (name == u"arcTo") {
        command.kind = PathCommandDefKind::arcTo;
        // The order is the contract, as the arguments carry no names: width radius, height radius,
        // start angle, swing angle.
        for (const QStringView attribute : {u"wR", u"hR", u"stAng", u"swAng"})
            command.args.append(textOr0(&element, attribute));
        return command;
    }
    if (name == u"moveTo")
        command.kind = PathCommandDefKind::moveTo;
    else if (name == u"lnTo")
        command.kind = PathCommandDefKind::lineTo;
    else if (name == u"quadBezTo")
        command.kind = PathCommandDefKind::quadTo;
    else if (name == u"cubicBezTo")
        command.kind = PathCommandDefKind::cubicTo;
    else
        return std::nullopt;
    // The points are flattened to x, y, x, y in document order; a cubic curve with three points
    // gives six arguments. The number of points is not checked, so an element without any gives a
    // command without arguments.
    for (const XElement* pt : aChildren(&element, u"pt")) {
        command.args.append(textOr0(pt, u"x"));
        command.args.append(textOr0(pt, u"y"));
    }
    return command;
}

// Reads the commands of a path whose children the reader left unbuilt straight
// from the part's text: a freeform of a million segments would otherwise build
// two elements a segment, and keep them as long as the part. Only the plain
// form is read here (elements in the path's own prefix, no declarations, no
// comments, attribute values that need no decoding, blanks between);
// anything else answers nothing and is left to the tree, which reads the same
// commands at its own cost. The text was checked when the part was read.
class PathTextScan {
public:
    // Starts just behind the path's start tag and stops at its end tag. It keeps a reference to
    // the source text, so the path's source must outlive the scan.
    explicit PathTextScan(const XElement& path)
        : m_source(path.source()), m_prefix(path.prefix().toString()), m_at(path.startTagEnd())
    {
        m_end = m_source.lastEndTag(qsizetype(path.end() - 1));
    }

    // All or nothing: the first thing outside the plain form discards the commands gathered so
    // far, so the caller can start over from the tree without mixing the two.
    std::optional<std::vector<model::PathCommandDef>> commands()
    {
        std::vector<model::PathCommandDef> out;
        while (true) {
            skipBlanks();
            if (m_at == m_end)
                return out;
            Tag tag;
            if (!startTag(tag))
                return std::nullopt;
            model::PathCommandDef command;
            // Any content inside close or arcTo, other than blanks, makes the closeEmpty call
            // below fail and so ends the scan.
            if (tag.local == u"close") {
                command.kind = model::PathCommandDefKind::close;
            } else if (tag.local == u"arcTo") {
                command.kind = model::PathCommandDefKind::arcTo;
                for (const QStringView name : {u"wR", u"hR", u"stAng", u"swAng"})
                    command.args.append(tag.value(m_source, name));
            } else {
                // A pt directly under the path is a known name to startTag, but it is no command
                // and is refused by the last branch.
                if (tag.local == u"moveTo")
                    command.kind = model::PathCommandDefKind::moveTo;
                else if (tag.local == u"lnTo")
                    command.kind = model::PathCommandDefKind::lineTo;
                else if (tag.local == u"quadBezTo")
                    command.kind = model::PathCommandDefKind::quadTo;
                else if (tag.local == u"cubicBezTo")
                    command.kind = model::PathCommandDefKind::cubicTo;
                else
                    return std::nullopt;
                // Reads points until the command's own end tag comes up. That tag is only seen
                // here, not consumed; closeEmpty takes it after the loop. A self-closing command
                // has no points and skips the loop.
                while (!tag.selfClosing) {
                    skipBlanks();
                    if (endTagFollows())
                        break;
                    Tag pt;
                    // Takes a point as a self-closing tag or as a start and end tag with at most
                    // blanks between them.
                    if (!startTag(pt) || pt.local != u"pt" || !closeEmpty(pt))
                        return std::nullopt;
                    command.args.append(pt.value(m_source, u"x"));
                    command.args.append(pt.value(m_source, u"y"));
                }
            }
            if (!closeEmpty(tag))
                return std::nullopt;
            out.push_back(std::move(command));
        }
    }

private:
    // Offsets into the source, each end exclusive, the value without its quotes. Nothing is copied
    // until a value is asked for.
    struct Attribute {
        qsizetype nameFrom, nameTo, valueFrom, valueTo;
    };
    // The text [from, to) is text.
    static bool same(const XSource& source, qsizetype from, qsizetype to, QStringView text)
    {
        // Comparing lengths first also turns away the negative length that ownPrefix passes for a
        // name without a colon.
        if (to - from != text.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (source.at(from + i) != text[i].unicode())
                return false;
        return true;
    }
    struct Tag {
        QStringView local; // one of the names below, when it is one of them
        std::vector<Attribute> attributes;
        bool selfClosing = false;

        // The attribute's value, "0" when absent, as textOr0 reads it.
        [[nodiscard]] QString value(const XSource& source, QStringView name) const
        {
            // Unknown attributes are simply not asked for, so they do no harm to a tag.
            for (const Attribute& a : attributes)
                if (same(source, a.nameFrom, a.nameTo, name))
                    return source.stretch(a.valueFrom, a.valueTo);
            return QStringLiteral("0");
        }
    };

    // Reads as a null character from the path's end onward, so looking one character ahead cannot
    // run into the text behind the path.
    [[nodiscard]] char16_t at(qsizetype i) const { return i < m_end ? m_source.at(i) : u'\0'; }
    static bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    void skipBlanks()
    {
        while (m_at < m_end && isBlank(m_source.at(m_at)))
            ++m_at;
    }
    static bool isNameChar(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-' || c == u'.';
    }
    // A qualified name: "prefix:local" or "local". Empty when it is not plain.
    bool name(qsizetype& from, qsizetype& colon)
    {
        // On success m_at stands behind the name, and colon is the position of its colon, or -1
        // without one. A second colon ends the name, and a name that begins or ends with a colon
        // is refused.
        from = m_at;
        colon = -1;
        while (m_at < m_end) {
            const char16_t c = m_source.at(m_at);
            if (c == u':' && colon < 0 && m_at > from)
                colon = m_at;
            else if (!isNameChar(c))
                break;
            ++m_at;
        }
        return m_at > from && colon != m_at - 1;
    }
    // The element's name is in the path's prefix.
    [[nodiscard]] bool ownPrefix(qsizetype from, qsizetype colon) const
    {
        // Stands in for a namespace lookup. Since startTag refuses declarations, a name with the
        // path's own prefix has the path's namespace. When the path has no prefix, its children
        // must have none either.
        if (m_prefix.isEmpty())
            return colon < 0;
        return same(m_source, from, colon, m_prefix);
    }
    bool startTag(Tag& tag)
    {
        // Comments, CDATA sections and processing instructions also begin with this character, but
        // the next one is no name character, so name fails on them.
        if (at(m_at) != u'<')
            return false;
        ++m_at;
        qsizetype from = 0, colon = 0;
        if (!name(from, colon) || !ownPrefix(from, colon))
            return false;
        // The view points at one of the fixed names in knownName and not into the source, so the
        // tag can keep it without owning any text.
        tag.local = knownName(colon < 0 ? from : colon + 1, m_at);
        if (tag.local.isEmpty())
            return false;
        while (true) {
            // Remembered to tell whether a blank was skipped: the end of the tag may follow
            // directly, an attribute may not.
            const qsizetype before = m_at;
            skipBlanks();
            const char16_t c = at(m_at);
            if (c == u'>') {
                ++m_at;
                return true;
            }
            if (c == u'/') {
                if (at(m_at + 1) != u'>')
                    return false;
                m_at += 2;
                tag.selfClosing = true;
                return true;
            }
            if (m_at == before)
                return false; // an attribute must follow a blank
            Attribute a{};
            qsizetype attrColon = 0;
            if (!name(a.nameFrom, attrColon))
                return false;
            a.nameTo = m_at;
            // Declarations would change what the names mean.
            if (same(m_source, a.nameFrom, attrColon < 0 ? a.nameTo : attrColon, u"xmlns"))
                return false;
            skipBlanks();
            if (at(m_at) != u'=')
                return false;
            ++m_at;
            skipBlanks();
            // Either quote may open the value and only the same one closes it, so the other kind
            // can stand inside.
            const char16_t quote = at(m_at);
            if (quote != u'"' && quote != u'\'')
                return false;
            a.valueFrom = ++m_at;
            while (m_at < m_end && m_source.at(m_at) != quote) {
                const char16_t v = m_source.at(m_at);
                // References, line ends and tabs are decoded by the tree.
                if (v == u'&' || v == u'<' || v == u'\t' || v == u'\n' || v == u'\r' || v == 0)
                    return false;
                ++m_at;
            }
            // Reaching the path's end means that the quote was not closed. A value of more than
            // 256 characters is not taken here and sends the path to the tree.
            if (m_at >= m_end || m_at - a.valueFrom > 256)
                return false;
            // The value ends before the quote, and the scan moves on behind it.
            a.valueTo = m_at++;
            // A prefixed attribute has a namespace: lookups by plain name never see it.
            if (attrColon < 0)
                tag.attributes.push_back(a);
        }
    }
    // The local names a path's text may hold here; empty for any other.
    [[nodiscard]] QStringView knownName(qsizetype from, qsizetype to) const
    {
        static constexpr QStringView names[] = {u"lnTo", u"pt", u"moveTo", u"cubicBezTo", u"close", u"quadBezTo", u"arcTo"};
        for (const QStringView n : names)
            if (same(m_source, from, to, n))
                return n;
        return {};
    }
    [[nodiscard]] bool endTagFollows() const { return at(m_at) == u'<' && at(m_at + 1) == u'/'; }
    // The end of an element that holds nothing but blanks (or is self-closing).
    bool closeEmpty(const Tag& tag)
    {
        // Nothing is left to consume: startTag has already passed the closing bracket.
        if (tag.selfClosing)
            return true;
        skipBlanks();
        if (!endTagFollows())
            return false;
        m_at += 2;
        // The end tag must repeat the prefix and the local name of the tag it closes; otherwise
        // the scan gives up.
        qsizetype from = 0, colon = 0;
        if (!name(from, colon) || !ownPrefix(from, colon)
            || !same(m_source, colon < 0 ? from : colon + 1, m_at, tag.local))
            return false;
        skipBlanks();
        if (at(m_at) != u'>')
            return false;
        ++m_at;
        return true;
    }

    const XSource& m_source;
    const QString m_prefix;
    // Moves forward only, and only over characters that were seen before m_end, so it can reach
    // m_end but not pass it. That is why commands can test for equality to find the end.
    qsizetype m_at;
    qsizetype m_end = -1;
};

model::ShapePathDef pathOf(const XElement& path)
{
    model::ShapePathDef result;
    // Stays empty when missing or unreadable, unlike fill and stroke, which have defaults.
    result.width = parseLooseInt(path.attrView(u"w"));
    result.height = parseLooseInt(path.attrView(u"h"));
    const auto fill = path.attr(u"fill");
    // An unknown fill name is treated like a missing one.
    result.fill = fill ? model::pathFillModeFromName(*fill).value_or(model::PathFillMode::norm)
                       : model::PathFillMode::norm;
    result.stroke = onOffValue(path.attrView(u"stroke")).value_or(true);
    // The text is scanned only while the children are unbuilt and the path has a place in the
    // source and some content. If they are already built, walking them costs nothing extra.
    if (!path.childrenBuilt() && path.start() >= 0 && !path.selfClosing()) {
        if (auto commands = PathTextScan(path).commands()) {
            result.commands = std::move(*commands);
            return result;
        }
    }
    // Reached with no commands stored, also after a scan that gave up. Here an unknown child is
    // skipped, whereas the scan would have ended on it.
    for (const XNodePtr& node : path.childNodes())
        if (const XElement* child = node->tryAs<XElement>())
            if (auto command = commandOf(*child))
                result.commands.push_back(std::move(*command));
    return result;
}

// Everything a DrawingML custom geometry says, still as formula text.
model::ShapeDefinition customShapeDefinition(const XElement& custGeom)
{
    model::ShapeDefinition definition;
    // Adjusts and guides keep their document order, since a guide's formula can use the guides
    // named before it.
    for (const XElement* gd : aChildren(aChild(&custGeom, u"avLst"), u"gd"))
        definition.adjusts.push_back(guideOf(*gd));
    for (const XElement* gd : aChildren(aChild(&custGeom, u"gdLst"), u"gd"))
        definition.guides.push_back(guideOf(*gd));
    if (const XElement* ahLst = aChild(&custGeom, u"ahLst")) {
        // The two kinds of handle may alternate, so one walk over all children keeps their order;
        // collecting each kind separately would lose it.
        for (const XNodePtr& node : ahLst->childNodes()) {
            const XElement* handle = node->tryAs<XElement>();
            if (isA(handle, u"ahXY"))
                definition.handles.push_back(handleOf(*handle, false));
            else if (isA(handle, u"ahPolar"))
                definition.handles.push_back(handleOf(*handle, true));
        }
    }
    for (const XElement* cxn : aChildren(aChild(&custGeom, u"cxnLst"), u"cxn")) {
        // A site without a position lands at "0", "0".
        const XElement* pos = aChild(cxn, u"pos");
        definition.sites.push_back(
            model::ConnectionSiteDef{textOr0(cxn, u"ang"), textOr0(pos, u"x"), textOr0(pos, u"y")});
    }
    if (const XElement* rect = aChild(&custGeom, u"rect")) {
        // A missing side falls back to its own letter, which as a formula names that edge of the
        // shape. A rectangle that only states t="10" becomes l, 10, r, b. Without the element the
        // text rectangle is left unset.
        const auto side = [rect](QStringView name) { return rect->attr(name).value_or(name.toString()); };
        definition.textRect = model::TextRectDef{side(u"l"), side(u"t"), side(u"r"), side(u"b")};
    }
    for (const XElement* path : aChildren(aChild(&custGeom, u"pathLst"), u"path"))
        definition.paths.push_back(pathOf(*path));
    return definition;
}

// Text features of an a:bodyPr the model does not draw, by name.
QStringList bodyFeatures(const XElement* bodyPr)
{
    QStringList features;
    if (!bodyPr)
        return features;
    // Only these two values are reported; other directions add no feature here.
    const auto vert = bodyPr->attr(u"vert");
    if (vert == u"wordArtVert" || vert == u"wordArtVertRtl")
        features.append(QStringLiteral("verticalText"));
    // A warp without a prst attribute also compares unequal and is reported.
    if (const XElement* warp = aChild(bodyPr, u"prstTxWarp"); warp && warp->attr(u"prst") != u"textNoShape")
        features.append(QStringLiteral("textPath"));
    if (aChild(bodyPr, u"scene3d") || aChild(bodyPr, u"sp3d"))
        features.append(QStringLiteral("extrusion"));
    return features;
}

// Scales to the range -1 to 1: a parsed 20000 gives 0.2 and -150000 is held at -1. No a:lum
// element, or no such attribute, gives 0, which means no change.
double unitAdjustment(const XElement* lum, QStringView name)
{
    const auto value = lum ? parsePercent(lum->attr(name)) : std::nullopt;
    return std::clamp(double(value.value_or(0)) / 100000.0, -1.0, 1.0);
}

} // namespace

// ---------------------------------------------------------------- geometry

model::ShapeGeometryRef shapeGeometryOf(const XElement* spPr)
{
    // A preset comes first: when it is present, a custom geometry beside it is not looked at.
    if (const XElement* prstGeom = aChild(spPr, u"prstGeom")) {
        QString name = prstGeom->attr(u"prst").value_or(QString());
        if (name.isEmpty())
            name = QStringLiteral("rect");
        model::PresetAdjusts adjusts;
        for (const XElement* gd : aChildren(aChild(prstGeom, u"avLst"), u"gd")) {
            // A guide without a name, or with a formula other than a plain value, leaves no entry.
            // When a name comes twice, the later value stands.
            const QString guideName = gd->attr(u"name").value_or(QString());
            if (guideName.isEmpty())
                continue;
            if (const auto value = presetAdjustValue(cleanFormula(gd->attr(u"fmla"))))
                adjusts[guideName] = *value;
        }
        return model::PresetGeometry::make(std::move(name), std::move(adjusts));
    }
    if (const XElement* custGeom = aChild(spPr, u"custGeom")) {
        model::ShapeDefinition definition = customShapeDefinition(*custGeom);
        // A definition that can be turned into a plain path is stored as one; otherwise it is kept
        // with its formulas. The conversion has to come before the definition is moved away.
        if (Ref<model::PathGeometry> path = definition.toPathGeometry())
            return path;
        return model::OoxmlGeometry::make(model::makeRef<model::ShapeDefinition>(std::move(definition)));
    }
    // Says that the element states no geometry. Callers depend on the difference between this and
    // a rectangle to inherit a placeholder's outline.
    return nullptr;
}

// ---------------------------------------------------------------- shapes

Ref<model::SlideObject> PptxReader::shape(const XElement& sp, const QString& id, const QString& parentId,
                                          PptxReadContext& ctx, const Ref<model::Fill>& groupFill)
{
    const XElement* spPr = pChild(&sp, u"spPr");
    const XElement* txBody = pChild(&sp, u"txBody");
    const XElement* nvPr = pChild(nonVisualOf(&sp), u"nvPr");
    // Placeholders are the owner's own children; a p:ph inside a group means nothing.
    const auto link = parentId == ctx.ownerId ? placeholderLinkOf(pChild(nvPr, u"ph")) : std::nullopt;

    std::optional<model::EmuFrame> frame = frameOfXfrm(aChild(spPr, u"xfrm"));
    // A placeholder without a transform keeps an empty frame, which marks its place as inherited;
    // any other shape gets a zero frame.
    if (!frame && !link)
        frame = model::EmuFrame::zero;
    model::ShapeGeometryRef geometry = ctx.part ? ctx.part->geometryOf(spPr) : shapeGeometryOf(spPr);
    // Features of the outline and of the text body go into one list, so that both end up in the
    // object's extras and in the notes.
    QStringList effects = unsupportedEffects(spPr);
    effects.append(bodyFeatures(aChild(txBody, u"bodyPr")));

    PptxBaseInput input;
    input.frame = frame;
    input.styleId = readShapeStyle(pChild(&sp, u"style"), ctx);
    input.appearance = readAppearance(spPr, ctx, groupFill);
    // Copied and not moved, because the list is needed again for the notes below.
    input.effects = effects;
    input.link = link;
    model::ObjectBase base = objectBase(sp, id, parentId, ctx, std::move(input));
    for (const QString& feature : CompatFeatures::ofEffects(effects))
        noteCompat(CompatLevel::visible, feature, std::nullopt, id);

    Ref<model::TextBody> text = txBody && ctx.part ? readTextBody(*txBody, id, *ctx.part) : nullptr;

    // A text-less line drawn as a shape is a connector in the model.
    if (!link && !hasRunText(text) && geometry) {
        if (auto connector = model::connectorOf(*geometry))
            return model::makeRef<model::ConnectorObject>(id, std::move(base), connector->first,
                                                          std::move(connector->second));
    }
    // Own geometry first, then that of the matching layout or master placeholder, then a
    // rectangle, so the shape is not built without an outline.
    if (!geometry && link)
        geometry = placeholderGeometry(*link, ctx);
    if (!geometry)
        geometry = model::PresetGeometry::make(QStringLiteral("rect"));
    return model::makeRef<model::ShapeObject>(id, std::move(base), std::move(geometry), std::move(text));
}

// ---------------------------------------------------------------- pictures

Ref<model::SlideObject> PptxReader::picture(const XElement& pic, const QString& id, const QString& parentId,
                                            PptxReadContext& ctx, const Ref<model::Fill>& groupFill)
{
    const XElement* spPr = pChild(&pic, u"spPr");
    const XElement* blipFill = pChild(&pic, u"blipFill");
    const XElement* blip = aChild(blipFill, u"blip");
    const XElement* nvPr = pChild(nonVisualOf(&pic), u"nvPr");
    std::optional<model::EmuFrame> frame = frameOfXfrm(aChild(spPr, u"xfrm"));

    // Video and sound are p:pic elements as well, with a poster image in the same blipFill. They
    // have to leave here, or the poster would be read as an ordinary picture.
    if (hasMediaFile(nvPr))
        return mediaPicture(pic, id, parentId, ctx, *nvPr);

    // The same rule as for shapes: only a direct child of the owner can be a placeholder.
    const auto link = parentId == ctx.ownerId ? placeholderLinkOf(pChild(nvPr, u"ph")) : std::nullopt;

    const auto embed = blip ? blip->relationshipAttr(u"embed") : std::nullopt;
    const std::optional<QString> mainId = ctx.part && embed ? ctx.part->pictureFor(*embed) : std::nullopt;
    std::optional<QString> svgId;
    if (const XElement* extLst = aChild(blip, u"extLst")) {
        // Only the first svgBlip counts; the loop ends there even when it leads to no picture.
        for (const XElement* e : extLst->descendants()) {
            if (!e->isNamed(PptxNamespaces::asvg, u"svgBlip"))
                continue;
            if (const auto svgEmbed = e->relationshipAttr(u"embed"); svgEmbed && ctx.part)
                svgId = ctx.part->pictureFor(*svgEmbed);
            break;
        }
    }
    // The main image is preferred and the SVG stands in when there is none, so a picture is given
    // up only if neither can be loaded.
    const std::optional<QString> mediaId = mainId ? mainId : svgId;
    if (!mediaId) {
        // A file outside the package can be named by a link attribute, or by an embed whose
        // relationship points outside; both are reported as a linked image and not as an
        // unreadable format.
        const bool linked = blip
            && (blip->relationshipAttr(u"link") || (ctx.part && embed && ctx.part->isExternalTarget(*embed)));
        if (linked)
            return preserved(pic, id, parentId, ctx, QStringLiteral("linkedImage"), CompatFeatures::externalLink,
                             frame.value_or(model::EmuFrame::zero), std::nullopt, CompatLevel::refused);
        return preserved(pic, id, parentId, ctx, QStringLiteral("image"), CompatFeatures::imageFormat,
                         frame.value_or(model::EmuFrame::zero));
    }

    QStringList effects = unsupportedEffects(spPr);
    if (hasImageEffect(blip))
        effects.append(QStringLiteral("imageEffect"));
    // Made only once an image is found, so the preserved forms above carry no effect notes from
    // here.
    for (const QString& feature : CompatFeatures::ofEffects(effects))
        noteCompat(CompatLevel::visible, feature, std::nullopt, id);

    model::ShapeGeometryRef geometry = ctx.part ? ctx.part->geometryOf(spPr) : shapeGeometryOf(spPr);
    // Unlike a shape, a picture without any geometry keeps none: there is no fallback to a
    // rectangle, as the mask below would drop it anyway.
    if (!geometry && link)
        geometry = placeholderGeometry(*link, ctx);
    if (!frame && !link)
        frame = model::EmuFrame::zero;

    // The opacity belongs to the image data but is stored with the appearance, so it is read from
    // the blip and passed along.
    const XElement* alphaModFix = aChild(blip, u"alphaModFix");
    const std::optional<double> opacity = alphaModFix ? parseFraction(alphaModFix->attrView(u"amt")) : std::nullopt;
    PptxBaseInput input;
    input.frame = frame;
    input.styleId = readShapeStyle(pChild(&pic, u"style"), ctx);
    input.appearance = readAppearance(spPr, ctx, groupFill, opacity);
    input.effects = effects;
    input.link = link;
    model::ObjectBase base = objectBase(pic, id, parentId, ctx, std::move(input));

    const model::ImageCrop crop = readSourceRect(aChild(blipFill, u"srcRect"));
    // A plain rectangle is no mask.
    model::ShapeGeometryRef mask = geometry;
    // Applies to inherited geometry too. A rect without adjusts is dropped; a roundRect, or a
    // custom path, stays as the mask.
    if (mask && mask->is<model::PresetGeometry>()) {
        const auto& preset = mask->as<model::PresetGeometry>();
        if (preset.name == u"rect" && preset.adjusts.empty())
            mask = nullptr;
    }
    const XElement* lum = aChild(blip, u"lum");
    // Set only when there are two different pictures. Main image A with SVG B gives media A and
    // variant B; B alone gives media B and no variant, as does one picture used for both.
    const std::optional<QString> svgVariant = mainId && svgId && *mainId != *svgId ? svgId : std::nullopt;
    return model::makeRef<model::ImageObject>(id, std::move(base), *mediaId, crop, std::move(mask),
                                              unitAdjustment(lum, u"bright"), unitAdjustment(lum, u"contrast"),
                                              aChild(blip, u"grayscl") != nullptr, svgVariant);
}

} // namespace pellavo::formats
