// Frames, shape properties, preset and custom geometry, connectors and ruler
// guides of the property writer.
#include "formats/pptx/write/pptx_write.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rect.h"
#include "model/objects/connector_object.h"
#include "model/objects/slide_object.h"
#include "model/shapes/custom_definition.h"
#include "model/shapes/path_fill_mode.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"

#include "formats/xml/xml_tree_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::formats {

using model::AdjustHandleDef;
using model::PathCommandDef;
using model::PathCommandDefKind;
using model::ShapeDefinition;
using model::ShapePathDef;

namespace {

// Ruler guides are drawn in this grey.
const QString kGuideColor = QStringLiteral("A4A3A4");
// Guide positions count eighths of a point.
constexpr double kEmuPerGuideUnit = 1587.5;

// The argument at index, or "0" where a command was given too few: what a
// reader takes for a missing coordinate.
QString geometryArgAt(const PathCommandDef& command, qsizetype index)
{
    // Commands are read by fixed position, so a cubicTo with only four arguments gets "0" and "0"
    // for its third point instead of reading past the end of the list.
    return index < command.args.size() ? command.args.at(index) : QStringLiteral("0");
}

// An unset value leaves the attribute out altogether, so the reader falls back on its own default.
// A value that is set but empty is still written.
void putOptionalAttr(XElement::AttributeList& attributes, const char* name, const std::optional<QString>& value)
{
    if (value)
        attributes.emplace_back(QString::fromLatin1(name), *value);
}

// A path of this many commands is written as text and read back with its
// commands left unbuilt: two elements a segment would cost the part's tree far
// more than the text it writes.
constexpr size_t kPathAsTextCommands = 20000;

// The markup of a path's elements, exactly as the tree writes elements made in
// memory, in one byte a character. Fails (and the path is built as elements)
// on a value that would need escaping or a character beyond Latin-1.
class PathMarkup {
public:
    // The prefix is turned into bytes once here, because name() appends it for each tag.
    explicit PathMarkup(QStringView prefix) : m_prefix(prefix.toLatin1()) {}

    // Public because pathAsText adds its wrapper elements around the path and finally moves the
    // buffer into the reader.
    QByteArray text;

    // Leaves the start tag unfinished so that attribute() can add to it. endStartTag() has to
    // follow before a child or the next element is opened.
    void open(const char* local)
    {
        text += '<';
        name(local);
    }
    // The start tag ends: ">" or, without children, "/>".
    void endStartTag(bool empty) { text += empty ? "/>" : ">"; }
    // Belongs to elements whose start tag was ended with endStartTag(false). One ended with true
    // is already complete.
    void close(const char* local)
    {
        text += "</";
        name(local);
        text += '>';
    }
    // On false the buffer ends inside an open quote, so it can't be continued. The caller has to
    // give up the whole text, as pathAsText does by returning null.
    bool attribute(const char* attributeName, const QString& value)
    {
        text += ' ';
        text += attributeName;
        text += "=\"";
        for (const QChar c : value) {
            const char16_t u = c.unicode();
            // Tabs and line breaks fall under the control characters refused here. An XML parser
            // would turn them into spaces if they stood unescaped in an attribute.
            if (u < 0x20 || u >= 0x100 || u == u'&' || u == u'<' || u == u'"')
                return false;
            // The check above keeps u below 0x100, so the cast loses nothing and one character
            // stays one byte.
            text += char(u);
        }
        text += '"';
        return true;
    }
    // Writes a complete pt element, or stops at the first value that doesn't fit and leaves the
    // tag open.
    bool point(const QString& x, const QString& y)
    {
        open("pt");
        if (!attribute("x", x) || !attribute("y", y))
            return false;
        endStartTag(true);
        return true;
    }

private:
    // With prefix "a", the local name "pt" becomes "a:pt". With no prefix the colon is left out
    // too, since ":pt" would not be a usable name.
    void name(const char* local)
    {
        if (!m_prefix.isEmpty()) {
            text += m_prefix;
            text += ':';
        }
        text += local;
    }
    QByteArray m_prefix;
};

} // namespace

// Writes the path as one text, parses that text and takes the resulting element out of its
// wrappers. Null means that a value didn't fit or that reading back failed, and customGeometry
// then builds elements instead. The attributes are only read here, so the caller still has them
// for that.
XElementPtr PptxWrite::pathAsText(const XElement::AttributeList& attributes, const model::ShapePathDef& path)
{
    // This element is made just to learn which prefix m_names gives its elements, so that the
    // written text uses the same one.
    const XElementPtr probe = m_names.a(u"path");
    const QStringView prefix = probe->prefix();
    PathMarkup markup(prefix);
    // Three wrappers put the path where the reader leaves its children unbuilt.
    const QString declaration = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix.toString();
    // The outermost wrapper declares the namespace, without which the parser could not resolve the
    // prefix on the path and its children.
    markup.text = "<w " + declaration.toLatin1() + "=\"" + PptxNamespaces::a.toLatin1() + "\"><w><w>";
    // Remembers the byte offset of the path's start tag, which is compared with the position of
    // the element read back.
    const qsizetype pathStart = markup.text.size();
    markup.open("path");
    for (const auto& [attributeName, value] : attributes)
        if (!markup.attribute(attributeName.toLatin1().constData(), value))
            return nullptr;
    // A path without commands is closed right here as an empty element, which is why its end tag
    // further down is written under the opposite condition.
    markup.endStartTag(path.commands.empty());
    for (const PathCommandDef& command : path.commands) {
        const auto arg = [&command](qsizetype index) { return geometryArgAt(command, index); };
        // Writes an element with count points, where point i takes arguments 2i and 2i + 1. A
        // quadTo with count 2 thus reads arguments 0 and 1, then 2 and 3.
        const auto points = [&](const char* local, qsizetype count) {
            markup.open(local);
            markup.endStartTag(false);
            for (qsizetype i = 0; i < count; ++i)
                if (!markup.point(arg(2 * i), arg(2 * i + 1)))
                    return false;
            markup.close(local);
            return true;
        };
        // Stays true for close, which has no values that could fail to fit.
        bool fits = true;
        switch (command.kind) {
        case PathCommandDefKind::moveTo: fits = points("moveTo", 1); break;
        case PathCommandDefKind::lineTo: fits = points("lnTo", 1); break;
        case PathCommandDefKind::quadTo: fits = points("quadBezTo", 2); break;
        case PathCommandDefKind::cubicTo: fits = points("cubicBezTo", 3); break;
        case PathCommandDefKind::arcTo:
            markup.open("arcTo");
            // The chain stops at the first value that doesn't fit. The tag is still ended below,
            // but the text is then dropped by the test after the switch.
            fits = markup.attribute("wR", arg(0)) && markup.attribute("hR", arg(1))
                && markup.attribute("stAng", arg(2)) && markup.attribute("swAng", arg(3));
            markup.endStartTag(true);
            break;
        case PathCommandDefKind::close:
            markup.open("close");
            markup.endStartTag(true);
            break;
        }
        if (!fits)
            return nullptr;
    }
    if (!path.commands.empty())
        markup.close("path");
    markup.text += "</w></w></w>";

    // The limits on element count and part size are lifted because this text comes from the writer
    // itself, and a very long path must not be turned down for its size.
    FormatLimits limits;
    limits.maxXmlElements = std::numeric_limits<int64_t>::max();
    limits.maxXmlPartBytes = std::numeric_limits<int64_t>::max();
    // The reader needs a report to write to. Nothing looks at it afterwards, so its content ends
    // with this function.
    XmlReadReport report;
    XDocumentPtr document;
    try {
        // The buffer is moved into the source, so markup.text must not be used after this call.
        // The offset needed later was taken before.
        document = XmlTreeReader::read(XSource(std::move(markup.text), nullptr), QStringLiteral("path"), limits,
                                       report, -1, 0);
    } catch (const std::exception&) {
        // A parse error is not passed on, because the caller can still write the path as elements.
        return nullptr;
    }
    // The root is the outer wrapper, so two steps down lead to the innermost one, whose first
    // element is the path.
    XElement* holder = document->root()->firstElement()->firstElement();
    XElement* read = holder->firstElement();
    // Takes the element only if it starts at the very byte where the path was written. Otherwise
    // its position doesn't match the text built above, and the element route is used.
    if (!read || read->start() != pathStart)
        return nullptr;
    // The path is detached from its holder before it is returned, because the document and its
    // wrappers go away when this function ends.
    return staticNodeCast<XElement>(holder->remove(*read));
}

// Off and ext are always written. A childSpace adds chOff and chExt, the coordinate space in which
// a group's children are placed; null leaves both out. The children are added in the order the
// schema demands.
XElementPtr PptxWrite::xfrm(const model::EmuFrame& frame, const model::EmuRect* childSpace, bool presentation)
{
    XElement::AttributeList attributes = model::xfrmAttributes(frame);

    // Positions and sizes differ only in their element and attribute names, so one helper makes
    // both kinds.
    const auto point = [this](QStringView name, QStringView xName, int64_t x, QStringView yName, int64_t y) {
        return m_names.a(name, {{xName.toString(), model::intText(x)}, {yName.toString(), model::intText(y)}});
    };
    std::vector<XNodePtr> children;
    children.push_back(point(u"off", u"x", frame.x(), u"y", frame.y()));
    children.push_back(point(u"ext", u"cx", frame.width(), u"cy", frame.height()));
    if (childSpace) {
        children.push_back(point(u"chOff", u"x", childSpace->x, u"y", childSpace->y));
        children.push_back(point(u"chExt", u"cx", childSpace->width, u"cy", childSpace->height));
    }
    // Only the xfrm element itself changes namespace. Its children come from the drawing namespace
    // in either case.
    if (presentation)
        return m_names.p(u"xfrm", std::move(attributes), std::move(children));
    return m_names.a(u"xfrm", std::move(attributes), std::move(children));
}

// The children follow the schema's sequence of transform, geometry, fill, line and effects. An
// element added here has to go in at its place in that sequence, not simply at the end.
XElementPtr PptxWrite::shapeProperties(const model::SlideObject& object, const model::ShapeGeometry& geometry)
{
    const model::ObjectBase& base = object.base();
    // Dereferenced without a test, so an object passed in here must have an appearance.
    const model::AppearanceProps& appearance = *base.appearance;
    std::vector<XNodePtr> children;
    // Without a frame no xfrm is written, which lets a placeholder take its position from the
    // layout.
    if (base.frame)
        children.push_back(xfrm(*base.frame));
    // The geometry is written even when the frame is absent, so its size comes from frameOrZero()
    // and not from the optional.
    const model::EmuFrame size = base.frameOrZero();
    children.push_back(presetGeometry(geometry, size.width(), size.height()));
    // A fill that yields no element is left out, as is a line below.
    if (appearance.fill)
        if (auto element = fill(*appearance.fill))
            children.push_back(std::move(element));
    if (appearance.stroke)
        if (auto element = line(*appearance.stroke))
            children.push_back(std::move(element));
    if (appearance.shadow)
        children.push_back(effects(*appearance.shadow));
    return m_names.p(u"spPr", {}, std::move(children));
}

// A preset is written by name with its adjust values. Other geometry is first turned into a custom
// definition, and only that conversion uses width and height.
XElementPtr PptxWrite::presetGeometry(const model::ShapeGeometry& geometry, int64_t width, int64_t height)
{
    if (!geometry.is<model::PresetGeometry>())
        return customGeometry(*model::CustomDefinition::fromGeometry(geometry, width, height));
    const auto& preset = geometry.as<model::PresetGeometry>();
    std::vector<XNodePtr> guides;
    // Each adjust becomes a constant formula: an adj1 of 50000 is written as a gd named adj1 with
    // the formula "val 50000".
    for (const auto& [name, value] : preset.adjusts)
        guides.push_back(m_names.a(u"gd", {{QStringLiteral("name"), name},
                                           {QStringLiteral("fmla"), QStringLiteral("val ") + model::intText(value)}}));
    std::vector<XNodePtr> children;
    // The list is written even when the preset has no adjusts, and is then empty.
    children.push_back(m_names.a(u"avLst", {}, std::move(guides)));
    return m_names.a(u"prstGeom", {{QStringLiteral("prst"), preset.name}}, std::move(children));
}

// Coordinates, angles and formulas are passed on as strings, because DrawingML allows the name of
// a guide wherever it allows a number here. Converting them to integers would lose those
// references.
XElementPtr PptxWrite::customGeometry(const ShapeDefinition& definition)
{
    // Adjusts and guides share one form and differ in the name of their list. The order is kept,
    // since a guide's formula may refer to guides that stand before it.
    const auto guideList = [this](QStringView listName, const std::vector<model::GuideDef>& guides) {
        std::vector<XNodePtr> items;
        for (const auto& guide : guides)
            items.push_back(m_names.a(u"gd", {{QStringLiteral("name"), guide.name},
                                               {QStringLiteral("fmla"), guide.formula}}));
        return m_names.a(listName, {}, std::move(items));
    };
    // Returns a list with one node, because handles and connection sites both take the position as
    // their whole list of children.
    const auto pos = [this](const QString& x, const QString& y) {
        std::vector<XNodePtr> only;
        only.push_back(m_names.a(u"pos", {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}}));
        return only;
    };
    const auto pt = [this](const QString& x, const QString& y) {
        return m_names.a(u"pt", {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
    };

    std::vector<XNodePtr> handles;
    for (const AdjustHandleDef& handle : definition.handles) {
        XElement::AttributeList attributes;
        // The same model fields serve both kinds of handle. For a polar one the first reference
        // and its bounds are the radius and the second the angle; otherwise they are x and y.
        if (handle.polar) {
            putOptionalAttr(attributes, "gdRefR", handle.ref1);
            putOptionalAttr(attributes, "minR", handle.min1);
            putOptionalAttr(attributes, "maxR", handle.max1);
            putOptionalAttr(attributes, "gdRefAng", handle.ref2);
            putOptionalAttr(attributes, "minAng", handle.min2);
            putOptionalAttr(attributes, "maxAng", handle.max2);
        } else {
            putOptionalAttr(attributes, "gdRefX", handle.ref1);
            putOptionalAttr(attributes, "minX", handle.min1);
            putOptionalAttr(attributes, "maxX", handle.max1);
            putOptionalAttr(attributes, "gdRefY", handle.ref2);
            putOptionalAttr(attributes, "minY", handle.min2);
            putOptionalAttr(attributes, "maxY", handle.max2);
        }
        handles.push_back(
            m_names.a(handle.polar ? u"ahPolar" : u"ahXY", std::move(attributes), pos(handle.x, handle.y)));
    }

    std::vector<XNodePtr> sites;
    for (const auto& site : definition.sites)
        sites.push_back(m_names.a(u"cxn", {{QStringLiteral("ang"), site.angle}}, pos(site.x, site.y)));

    // Without a text rectangle the text uses the whole shape.
    const model::TextRectDef textRect = definition.textRect.value_or(
        model::TextRectDef{QStringLiteral("l"), QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("b")});

    std::vector<XNodePtr> paths;
    for (const ShapePathDef& path : definition.paths) {
        XElement::AttributeList attributes;
        // Width and height span the path's own coordinate space, which is scaled to the shape.
        // They are written only where the path defines them.
        if (path.width)
            attributes.emplace_back(QStringLiteral("w"), model::intText(*path.width));
        if (path.height)
            attributes.emplace_back(QStringLiteral("h"), model::intText(*path.height));
        // Normal fill and a drawn stroke are the schema's defaults, so only departures from them
        // are written.
        if (path.fill != model::PathFillMode::norm)
            attributes.emplace_back(QStringLiteral("fill"), model::pathFillModeName(path.fill));
        if (!path.stroke)
            attributes.emplace_back(QStringLiteral("stroke"), QStringLiteral("0"));
        // A path of 19999 commands is built as elements, one of 20000 is first tried as text. If
        // that gives null, control falls through to the loop below, which writes the same content
        // as elements.
        if (path.commands.size() >= kPathAsTextCommands)
            if (XElementPtr written = pathAsText(attributes, path)) {
                paths.push_back(std::move(written));
                continue;
            }
        std::vector<XNodePtr> commands;
        for (const PathCommandDef& command : path.commands) {
            const auto arg = [&command](qsizetype index) { return geometryArgAt(command, index); };
            std::vector<XNodePtr> points;
            // These element names and argument positions must agree with the switch in pathAsText.
            // A change in one alone would make long and short paths come out differently.
            switch (command.kind) {
            case PathCommandDefKind::moveTo:
                points.push_back(pt(arg(0), arg(1)));
                commands.push_back(m_names.a(u"moveTo", {}, std::move(points)));
                break;
            case PathCommandDefKind::lineTo:
                points.push_back(pt(arg(0), arg(1)));
                commands.push_back(m_names.a(u"lnTo", {}, std::move(points)));
                break;
            case PathCommandDefKind::arcTo:
                // An arc carries its radii and angles as attributes and has no point, because it
                // starts where the previous command ended.
                commands.push_back(m_names.a(u"arcTo", {{QStringLiteral("wR"), arg(0)},
                                                        {QStringLiteral("hR"), arg(1)},
                                                        {QStringLiteral("stAng"), arg(2)},
                                                        {QStringLiteral("swAng"), arg(3)}}));
                break;
            case PathCommandDefKind::quadTo:
                points.push_back(pt(arg(0), arg(1)));
                points.push_back(pt(arg(2), arg(3)));
                commands.push_back(m_names.a(u"quadBezTo", {}, std::move(points)));
                break;
            case PathCommandDefKind::cubicTo:
                points.push_back(pt(arg(0), arg(1)));
                points.push_back(pt(arg(2), arg(3)));
                points.push_back(pt(arg(4), arg(5)));
                commands.push_back(m_names.a(u"cubicBezTo", {}, std::move(points)));
                break;
            case PathCommandDefKind::close:
                commands.push_back(m_names.a(u"close"));
                break;
            }
        }
        // The attributes may be moved only here, after pathAsText has had its chance to read them.
        paths.push_back(m_names.a(u"path", std::move(attributes), std::move(commands)));
    }

    // The schema fixes this order of the lists, so they are gathered first and added together at
    // the end.
    std::vector<XNodePtr> children;
    children.push_back(guideList(u"avLst", definition.adjusts));
    children.push_back(guideList(u"gdLst", definition.guides));
    children.push_back(m_names.a(u"ahLst", {}, std::move(handles)));
    children.push_back(m_names.a(u"cxnLst", {}, std::move(sites)));
    children.push_back(m_names.a(u"rect", {{QStringLiteral("l"), textRect.l},
                                           {QStringLiteral("t"), textRect.t},
                                           {QStringLiteral("r"), textRect.r},
                                           {QStringLiteral("b"), textRect.b}}));
    children.push_back(m_names.a(u"pathLst", {}, std::move(paths)));
    return m_names.a(u"custGeom", {}, std::move(children));
}

// Names the adjusts adj1 to adj3 by position. Values of 50000 and 20000 for a bent connector give
// adj1, adj2 and the preset bentConnector4.
std::shared_ptr<const model::PresetGeometry> PptxWrite::connectorGeometry(const model::ConnectorObject& connector)
{
    const auto& adjusts = connector.adjusts();
    model::PresetAdjusts values;
    // The largest connector preset, with suffix 5, has three adjusts, so further values are
    // dropped.
    const size_t count = std::min<size_t>(adjusts.size(), 3);
    for (size_t i = 0; i < count; ++i)
        values[QStringLiteral("adj") + model::intText(int64_t(i + 1))] = adjusts[i];
    return model::PresetGeometry::make(connectorPresetName(connector.connectorKind(), adjusts), std::move(values));
}

// Derives the preset from the kind and the number of adjusts, not from their values. A straight
// connector ignores the count.
QString PptxWrite::connectorPresetName(model::ConnectorKind kind, const std::vector<int64_t>& adjusts)
{
    if (kind == model::ConnectorKind::straight)
        return QStringLiteral("straightConnector1");
    // The suffix is two more than the number of adjusts: one gives 3, two give 4, three give 5. No
    // adjusts would give 2 and are raised to 3; more than three stay at 5.
    const auto suffix = std::clamp<int64_t>(int64_t(adjusts.size()) + 2, 3, 5);
    const QString stem = kind == model::ConnectorKind::curved ? QStringLiteral("curvedConnector")
                                                              : QStringLiteral("bentConnector");
    return stem + model::intText(suffix);
}

// Wraps the guide list in an extension element, whose uri tells a reader what kind of content it
// holds.
XElementPtr PptxWrite::guideListExtension(PptxNames& names, const std::vector<model::SlideGuide>& guides)
{
    std::vector<XNodePtr> list;
    list.push_back(slideGuideList(guides));
    return names.p(u"ext", {{QStringLiteral("uri"), PptxExtensionUris::guideList}}, std::move(list));
}

// Builds its nodes with fixed prefixes and doesn't go through m_names. The p15 prefix is declared
// on the list itself, so the list doesn't depend on a declaration further up.
XElementPtr PptxWrite::slideGuideList(const std::vector<model::SlideGuide>& guides)
{
    std::vector<XNodePtr> items;
    // Ids start at 1 in each list and follow the order of the guides, so reordering the guides
    // renumbers them.
    int64_t id = 0;
    for (const auto& guide : guides) {
        XElement::AttributeList attributes{{QStringLiteral("id"), model::intText(++id)}};
        // A guide without orient is vertical, so only horizontal ones need the attribute.
        if (!guide.vertical)
            attributes.emplace_back(QStringLiteral("orient"), QStringLiteral("horz"));
        // Converts EMU to eighths of a point, rounded to the nearest: 914400 EMU, one inch,
        // divided by 1587.5 gives 576.
        const auto position = int64_t(std::round(double(guide.position) / kEmuPerGuideUnit));
        attributes.emplace_back(QStringLiteral("pos"), model::intText(position));

        std::vector<XNodePtr> rgb;
        rgb.push_back(makeNode<XElement>(QStringLiteral("a:srgbClr"), PptxNamespaces::a,
                                         XElement::AttributeList{{QStringLiteral("val"), kGuideColor}}));
        std::vector<XNodePtr> color;
        color.push_back(makeNode<XElement>(QStringLiteral("p15:clr"), PptxNamespaces::p15, XElement::AttributeList{},
                                           std::move(rgb)));
        items.push_back(makeNode<XElement>(QStringLiteral("p15:guide"), PptxNamespaces::p15, std::move(attributes),
                                           std::move(color)));
    }
    return makeNode<XElement>(QStringLiteral("p15:sldGuideLst"), PptxNamespaces::p15,
                              XElement::AttributeList{{QStringLiteral("xmlns:p15"), PptxNamespaces::p15}},
                              std::move(items));
}

} // namespace pellavo::formats
