// Drawing elements of a page into slide objects: the walk over a page's
// children, the object base (names, flags, placeholder link, click action)
// and the preserved objects that keep what the model cannot hold.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "formats/codec/diagram_annotation.h"
#include "formats/odp/odf_units.h"
#include "model/entity/model_limits.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/style/appearance_props.h"
#include "model/style/fill.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <QRegularExpression>

#include <cmath>

namespace pellavo::formats {

namespace {

// One kind for the objects this file preserves; the feature name recorded with each tells the
// cases apart.
const QString kOdpUnknownKind = QStringLiteral("unknown");

// Decides what readChildren looks at. Elements refused here are passed over without an id, an
// object or a compatibility record. Of the 3D elements, the scene alone is taken, as a whole.
bool odpObjDrawable(const XElement& element)
{
    if (element.namespaceUri() == kOdfDr3dNs)
        return element.localName() == u"scene";
    if (element.namespaceUri() != kOdfDrawNs)
        return false;
    // Being listed does not mean being converted: readObject drops "page-thumbnail", and names
    // without a branch there, such as "measure" and "caption", end as preserved objects.
    static const std::array<QStringView, 17> names{u"frame",         u"rect",     u"ellipse",        u"circle",
                                                    u"line",          u"connector", u"polygon",        u"polyline",
                                                    u"path",          u"custom-shape", u"g",           u"measure",
                                                    u"caption",       u"regular-polygon", u"control", u"page-thumbnail",
                                                    u"a"};
    return std::find(names.begin(), names.end(), element.localName()) != names.end();
}

// presentation:class to a placeholder role.
std::optional<model::PlaceholderRole> odpObjClassRole(const QString& value)
{
    using R = model::PlaceholderRole;
    // Several classes share a role: "outline" and "text" are both body, "object" and "orgchart"
    // both object. A class that is not in the table makes no placeholder.
    static const std::array<std::pair<QStringView, R>, 12> table{{{u"title", R::title},
                                                                  {u"subtitle", R::subtitle},
                                                                  {u"outline", R::body},
                                                                  {u"text", R::body},
                                                                  {u"graphic", R::picture},
                                                                  {u"object", R::object},
                                                                  {u"orgchart", R::object},
                                                                  {u"chart", R::chart},
                                                                  {u"table", R::table},
                                                                  {u"footer", R::footer},
                                                                  {u"date-time", R::date},
                                                                  {u"page-number", R::slideNumber}}};
    for (const auto& [name, role] : table)
        if (name == value)
            return role;
    return std::nullopt;
}

// Counts through the enum from 0, so it depends on the roles being numbered without gaps and on
// slideNumber being the last; a role added after it would not be found.
std::optional<model::PlaceholderRole> odpObjRoleByName(QStringView name)
{
    for (int i = 0; i <= int(model::PlaceholderRole::slideNumber); ++i) {
        const auto role = model::PlaceholderRole(i);
        if (model::placeholderRoleName(role) == name)
            return role;
    }
    return std::nullopt;
}

// Footer, date and slide-number placeholders take the indices PresentationML
// files commonly give them.
int odpObjFixedIndex(model::PlaceholderFamily family)
{
    switch (family) {
    case model::PlaceholderFamily::footer:
        return 11;
    case model::PlaceholderFamily::date:
        return 10;
    case model::PlaceholderFamily::slideNumber:
        return 12;
    default:
        return 0;
    }
}

// Removes spaces at the front and leaves those at the end.
QString odpObjLeftTrimmed(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

bool OdpReader::isFollowableHref(const QString& href)
{
    static const QRegularExpression pattern(QStringLiteral("^(https?|mailto):"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(odpObjLeftTrimmed(href)).hasMatch();
}

// The file's own "ph" attribute is tried first, then presentation:class. Call it once per element,
// because a body placeholder found by its class uses up an index of the page.
std::optional<model::PlaceholderLink> OdpReader::placeholderLink(const XElement& element,
                                                                 OdpPageContext& context) const
{
    if (const auto own = ownAttr(&element, u"ph")) {
        // The form is role and index: "body:3" gives the body role with index 3. With a missing
        // part, an unknown role or a negative index, as in "body:-1", the attribute is ignored and
        // the class decides.
        const QStringList parts = own->split(u':');
        if (parts.size() == 2) {
            const auto role = odpObjRoleByName(parts[0]);
            bool ok = false;
            const int index = parts[1].toInt(&ok);
            if (role && ok && index >= 0)
                return model::PlaceholderLink{*role, index};
        }
    }
    const auto role = odpObjClassRole(presentationAttr(&element, u"class").value_or(QString()));
    if (!role)
        return std::nullopt;
    model::PlaceholderLink link{*role, 0};
    switch (link.family()) {
    case model::PlaceholderFamily::title:
        break;
    case model::PlaceholderFamily::body:
        // Body placeholders are numbered in reading order across the page, groups included, since
        // the context is shared by the whole walk.
        link.index = context.nextBodyIndex++;
        break;
    default:
        // Footer, date and slide number get 11, 10 and 12; the remaining families get 0, the same
        // index a title has.
        link.index = odpObjFixedIndex(link.family());
        break;
    }
    return link;
}

// The first script or presentation listener decides the result and later ones are not looked at.
// What cannot be turned into a link is recorded as refused and kept as a preserved action, so a
// result that is empty means there was no such listener.
std::optional<model::LinkAction> OdpReader::clickAction(const XElement& element, const OdpPageContext& context,
                                                        const QString& objectId)
{
    const XElement* listeners = element.element(kOdfOfficeNs, u"event-listeners");
    if (!listeners)
        return std::nullopt;
    for (const XNodePtr& node : listeners->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        if (child->namespaceUri() == kOdfScriptNs) {
            // A script is not taken over; the object just keeps a note that there was a macro.
            record(CompatLevel::refused, CompatFeatures::macro, context.slideId, objectId);
            return model::PreservedAction{QStringLiteral("macro"), {}};
        }
        if (!child->isNamed(kOdfPresentationNs, u"event-listener"))
            continue;
        const QString action = presentationAttr(child, u"action").value_or(QString());
        const std::optional<QString> href = child->attribute(kOdfXlinkNs, u"href");
        using model::RelativeSlide;
        if (action == u"previous-page")
            return model::RelativeSlideLink{RelativeSlide::previous};
        if (action == u"next-page")
            return model::RelativeSlideLink{RelativeSlide::next};
        if (action == u"first-page")
            return model::RelativeSlideLink{RelativeSlide::first};
        if (action == u"last-page")
            return model::RelativeSlideLink{RelativeSlide::last};
        if (action == u"show" && href) {
            if (href->startsWith(u'#')) {
                // A target of the form "#name" is looked up without its mark. The page ids must
                // therefore be complete before objects are read, or a link to a later slide would
                // be refused.
                if (const auto found = m->pageIds.constFind(href->mid(1)); found != m->pageIds.cend())
                    return model::SlideLink{*found};
            } else if (href->size() <= kMaxLinkLength && isFollowableHref(*href)) {
                return model::UrlLink{*href};
            }
        }
        // Reached by unknown actions, and also by a "show" whose page is unknown, whose address is
        // too long or whose scheme is not followable. The action's name is kept, or "unknown" if
        // it is empty.
        record(CompatLevel::refused, QStringLiteral("action"), context.slideId, objectId);
        return model::PreservedAction{action.isEmpty() ? QStringLiteral("unknown") : action, {}};
    }
    return std::nullopt;
}

// Tells base() whether the named style can be left off an object because its placeholder already
// brings the same look. When in doubt it answers no, and the style id is then written on the
// object.
bool OdpReader::inheritsPlaceholderStyle(const std::optional<model::PlaceholderLink>& link, const OdfStyle* named,
                                         const OdpPageContext& context)
{
    // In files written by this program, a placeholder with the graphic style "standard" counts as
    // having no style choice of its own.
    if (link && named && named->family == u"graphic" && named->name == u"standard" && pellavoFile())
        return true;
    if (!link || !named || !context.inContent || named->family != u"presentation")
        return false;
    // Keeps the order of the objects, so an index found among the links is valid in the object
    // list too. Each object must have a placeholder, since it is dereferenced unchecked.
    const auto linksOf = [](const std::vector<model::Ref<model::SlideObject>>& objects) {
        std::vector<model::PlaceholderLink> links;
        for (const auto& object : objects)
            links.push_back(*object->base().placeholder);
        return links;
    };
    model::Ref<model::SlideObject> inherited;
    const auto layoutLinks = linksOf(context.layoutPlaceholders);
    // The layout is searched by index first. The master is asked, by role, only if the layout has
    // no match.
    if (const auto at = link->matchIndex(layoutLinks)) {
        inherited = context.layoutPlaceholders[*at];
    } else {
        const auto masterLinks = linksOf(context.masterPlaceholders);
        if (const auto atMaster = link->matchRole(masterLinks))
            inherited = context.masterPlaceholders[*atMaster];
    }
    const std::optional<QString> styleId = namedStyleId(named);
    const auto style = styleId ? m->namedStylesById.constFind(*styleId) : m->namedStylesById.cend();
    if (!inherited || style == m->namedStylesById.cend())
        return false;
    // The inherited placeholder must refer to this very style; one that merely looks alike does
    // not count.
    if (inherited->base().styleId != styleId)
        return false;
    const model::Ref<model::AppearanceProps>& a = inherited->base().appearance;
    const model::Ref<model::AppearanceProps>& b = (*style)->appearance();
    // Merging in both directions gives equal results when the two sides do not contradict each
    // other. If the placeholder sets a red fill and the style a blue one, one merge is red and the
    // other blue, so the placeholder overrides its style and the object has to name the style
    // itself. A property set on one side alone does no harm.
    if (!(*model::AppearanceProps::inherit(a, b) == *model::AppearanceProps::inherit(b, a)))
        return false;
    // A placeholder without text is compared as if its body properties were empty.
    const model::Ref<model::TextBody> text = inherited->text();
    const model::Ref<model::BodyProps> bodyA = text ? text->props : model::BodyProps::empty();
    const model::Ref<model::BodyProps> bodyB = (*style)->body();
    return *model::BodyProps::inherit(bodyA, *bodyB) == *model::BodyProps::inherit(bodyB, *bodyA);
}

model::Ref<model::AppearanceProps> OdpReader::styleAppearance(const OdfStyle& style,
                                                              const OdfStyleContext& context, bool image)
{
    // The appearance depends on the style and the page colours only (a
    // picture fill's entry is looked up once per read): objects of one style
    // share one value.
    const QString key = QString::number(int(style.scope)) + (image ? u'p' : u's') + style.family + u'\n' + style.name;
    State::KeptAppearance& kept = m->appearances[key];
    // An entry remembers the result for the last colours asked for. Objects on pages with the same
    // colours share it, while a page with another theme or colour map works it out again and
    // overwrites it. Without this check a page would get the colours of the one read before it.
    if (!kept.appearance || kept.themeColors != context.themeColors || !(kept.colorMap == context.colorMap)) {
        kept.appearance = m->sheet->appearance(style, context, image);
        kept.themeColors = context.themeColors;
        kept.colorMap = context.colorMap;
    }
    return kept.appearance;
}

// Fills in what the object kinds have in common. Formatting is split in two: the automatic style
// becomes the object's direct appearance, while the named style is kept as a reference by id.
model::ObjectBase OdpReader::base(const OdpObjectInput& input, const OdpPageContext& context,
                                  std::optional<model::EmuFrame> frame, bool image)
{
    const XElement& element = *input.element;
    model::ObjectBase base;
    base.parentId = input.parentId;
    base.frame = frame;
    base.name = limitText(drawAttr(&element, u"name"), kMaxNameLength);
    // svg:desc is preferred as alternative text, and svg:title is used when there is no
    // description.
    const XElement* description = element.element(kOdfSvgNs, u"desc");
    if (!description)
        description = element.element(kOdfSvgNs, u"title");
    base.altText = description ? limitText(description->text(), kMaxAltTextLength) : QString();
    base.decorative = loextAttr(&element, u"decorative") == u"true";
    base.hidden = drawAttr(&element, u"display") == u"none";
    base.placeholder = input.link;
    base.action = clickAction(element, context, input.id);
    base.matchKey = ownAttr(&element, u"key");
    const XElement* graphic = input.automaticStyle ? input.automaticStyle->graphicProperties() : nullptr;
    // The attribute is a list of words such as "position size", hence the search inside it. It is
    // read from the automatic style itself; a protection set in a parent style is not looked for
    // here.
    base.locked = styleAttr(graphic, u"protect").value_or(QString()).contains(u"position");
    // An empty styleId leaves the placeholder's style in force.
    if (!inheritsPlaceholderStyle(input.link, input.namedStyle, context))
        base.styleId = namedStyleId(input.namedStyle);
    base.appearance = input.automaticStyle ? styleAppearance(*input.automaticStyle, context.styleContext, image)
                                           : model::AppearanceProps::empty();
    return base;
}

// Keeps an element the model has no object for: its XML goes into the extras, and a record notes
// the feature at the given level. The input is taken by value, so changes to it do not reach the
// caller.
model::Ref<model::PreservedObject> OdpReader::preserved(OdpObjectInput input, const OdpPageContext& context,
                                                        const QString& kind, const QString& feature,
                                                        CompatLevel level, model::EmuFrame frame,
                                                        std::optional<QString> fallback)
{
    record(level, feature, context.slideId, input.id);
    // Has to happen before base(), which copies the link. Without a link, inheritsPlaceholderStyle
    // says no as well, so the object keeps its own style id.
    input.link.reset();
    model::ObjectBase objectBase = base(input, context, frame);
    objectBase = objectBase.copyWith(
        {.extras = model::Extras(model::SourceFormat::odp, {model::ExtraItem{QStringLiteral("element"),
                                                                             input.element->name(),
                                                                             input.element->toXmlString()}})});
    return model::makeRef<model::PreservedObject>(input.id, std::move(objectBase), kind, std::move(fallback));
}

// Builds the text body in layers: the shape's alignment, then the levels of a presentation class
// style where they apply, then the body properties, and last the paragraphs resolved against
// these.
model::Ref<model::TextBody> OdpReader::shapeText(const XElement& textElement, const OdpObjectInput& input,
                                                 const OdpPageContext& context, OdpTextKind kind)
{
    const bool hasText = textElement.element(kOdfTextNs, u"p") || textElement.element(kOdfTextNs, u"h")
        || textElement.element(kOdfTextNs, u"list");
    // A shape without paragraphs, headings or lists has no text body at all, but a frame gets an
    // empty one.
    if (!hasText && kind != OdpTextKind::frame)
        return nullptr;
    const model::TextStyleRole role = input.link ? input.link->textStyleRole() : model::TextStyleRole::other;
    // Lookups start at the automatic style, if there is one, and follow its parents from there.
    const OdfStyle* style = input.automaticStyle ? input.automaticStyle : input.namedStyle;
    const auto graphic = [this, style](QStringView name, const QString& ns = kOdfDrawNs) {
        return m->sheet->inherited(style, u"graphic-properties", ns, name);
    };

    // Text wraps unless its box grows with it, in frames as in custom shapes;
    // fo:wrap-option, "no-wrap" in the family's default style of most decks,
    // does not decide (the programs that write it draw frames that way too).
    const bool wrap = kind != OdpTextKind::legacy && graphic(u"auto-grow-width") != u"true";

    std::optional<model::ParagraphAlign> alignment;
    // Centre and right are taken as they stand, and "left" sets nothing. With another value or
    // none, text that does not wrap is centred unless the shape is a legacy one: a custom shape
    // with auto-grow-width "true" and no alignment comes out centred.
    const std::optional<QString> horizontal = graphic(u"textarea-horizontal-align");
    if (horizontal == u"center")
        alignment = model::ParagraphAlign::center;
    else if (horizontal == u"right")
        alignment = model::ParagraphAlign::right;
    else if (horizontal != u"left" && !wrap && kind != OdpTextKind::legacy)
        alignment = model::ParagraphAlign::center;
    // The alignment goes into the default level of the list style, not into each paragraph.
    model::TextLevels base;
    if (alignment) {
        model::ParagraphProps props;
        props.alignment = alignment;
        base.defaultLevel = model::makeRef<model::TextLevelStyle>(
            model::TextLevelStyle{model::makeRef<model::ParagraphProps>(props), model::RunProps::empty()});
    }
    model::Ref<model::TextLevels> levels = model::makeRef<model::TextLevels>(std::move(base));

    // Text styled with a presentation class style outside its own placeholder
    // takes that class's levels.
    const auto& index = m->classTexts.classStyleIndex();
    const auto classStyle = input.namedStyle ? index.find(input.namedStyle->name) : index.end();
    // On a slide or master, a placeholder that uses a class style of its own master page skips
    // this step. Unlinked objects, placeholders on layouts and text that borrows the style of
    // another master page need the levels written out.
    if (classStyle != index.end()
        && (!input.link || context.isLayout || classStyle->second.masterName != context.masterName)) {
        const OdpClassTexts& texts =
            m->classTexts.classTextsOf(*m->sheet, classStyle->second.masterName, context.styleContext);
        const auto classText = texts.find(classStyle->second.role);
        if (classText != texts.end() && classText->second.levels) {
            // A body class style stands for one outline level. For text outside a placeholder,
            // that level's look becomes the default for the whole text instead of bringing in the
            // full set of levels.
            if (classStyle->second.role == model::TextStyleRole::body && !input.link) {
                model::TextLevels flat;
                flat.defaultLevel = model::TextLevelStyle::inherit(
                    levels->defaultLevel, *classText->second.levels->styleAt(classStyle->second.level));
                levels = model::makeRef<model::TextLevels>(std::move(flat));
            } else {
                levels = mergeTextLevels(levels, classText->second.levels);
            }
        }
        // Here a body placeholder on a layout is styled with a class that is not body text, and no
        // bullet has been set. An unset bullet says nothing, so the absence is stated outright
        // with NoBullet.
        if (context.isLayout && input.link && input.link->family() == model::PlaceholderFamily::body
            && classStyle->second.role != model::TextStyleRole::body && !levels->defaultLevel->paragraph->bullet) {
            // Values behind a Ref may be shared, so they are copied, changed and wrapped anew; the
            // rest of this file changes properties the same way.
            model::TextLevels withoutBullet = *levels;
            model::ParagraphProps props = *withoutBullet.defaultLevel->paragraph;
            props.bullet = model::NoBullet{};
            withoutBullet.defaultLevel = model::makeRef<model::TextLevelStyle>(
                model::TextLevelStyle{model::makeRef<model::ParagraphProps>(props), withoutBullet.defaultLevel->run});
            levels = model::makeRef<model::TextLevels>(std::move(withoutBullet));
        }
    }

    model::Ref<model::BodyProps> bodyProps =
        input.automaticStyle ? m->sheet->bodyProps(*input.automaticStyle) : model::BodyProps::empty();
    // A new value is made only if the wrapping differs, which otherwise keeps the one from the
    // style.
    if (bodyProps->wrap != wrap) {
        model::BodyProps props = *bodyProps;
        props.wrap = wrap;
        bodyProps = model::makeRef<model::BodyProps>(props);
    }

    // Static so that the reference below can point to it after this call.
    static const OdpClassTexts noClassTexts;
    // For a placeholder on a layout, the class levels were merged into the shape's own levels
    // above, so the paragraphs are resolved against no class texts here.
    const OdpClassTexts& classTexts = input.link && context.isLayout
        ? noClassTexts
        : m->classTexts.classTextsOf(*m->sheet, context.masterName, context.styleContext);
    const OdpTextContext text = OdpClassTextCache::textContext(levels, role, classTexts);
    // The shape's own text style applies to every paragraph that does not say otherwise.
    const OdfStyle* shapeTextStyle = input.element
        ? m->sheet->styleOf(u"paragraph", odfAttrOf(input.element, kOdfDrawNs, u"text-style-name"), context.inContent)
        : nullptr;
    model::Ref<model::TextBody> paragraphs = textBody(textElement, input.id, text, context, input.id,
                                                      m->sheet->shapeFontIndependentLines(shapeTextStyle, style));
    // The text can sit in an element other than the object's own, so it is remembered separately
    // from the anchor that readChildren sets.
    m->anchors->textContainers.put(input.id, &textElement);
    model::TextBody body = *paragraphs;
    body.props = bodyProps;
    body.listStyle = levels;
    // A text area aligned in its frame is as wide as its longest line, so a lone
    // paragraph sits where the area does whatever its own alignment says.
    if ((horizontal == u"center" || horizontal == u"right") && body.content->paragraphs.size() == 1) {
        const model::Paragraph& only = *body.content->paragraphs.front();
        // The paragraph is rebuilt with the area's alignment, centre or right, and keeps its runs.
        // With two or more paragraphs each keeps its own.
        if (only.props->props->alignment != alignment) {
            model::ParagraphProps props = *only.props->props;
            props.alignment = alignment;
            const auto attrs = only.props->copyWith({.props = model::makeRef<model::ParagraphProps>(props)});
            body.content = model::TextContent::make({model::Paragraph::make(attrs, only.runs)});
        }
    }
    return model::makeRef<model::TextBody>(std::move(body));
}

// Reads the drawable children in document order and returns their ids. Each object is also entered
// in the entities, the object table and the anchors. For groups it calls itself through readObject
// and readGroup with the same context, so counters and placeholder indices run on through nested
// levels.
QStringList OdpReader::readChildren(const XElement& parent, const QString& parentId, OdpPageContext& context,
                                    int depth)
{
    QStringList ids;
    const XNodeList& nodes = parent.childNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const XElement* child = nodes[i]->tryAs<XElement>();
        if (!child || !odpObjDrawable(*child))
            continue;
        // The count includes objects inside groups. When the limit is reached within a group, the
        // outer levels stop here as well, and the flag in the shared context prevents a second
        // record.
        if (context.objectCount >= model::ModelLimits::objectsPerSlide.max) {
            // A page can hold more than a slide may: what is left is dropped,
            // said once, so that a full save does not lose it without a word.
            if (!context.objectLimitNoted) {
                context.objectLimitNoted = true;
                record(CompatLevel::visible, CompatFeatures::objectLimit, context.slideId);
            }
            break;
        }
        model::Ref<model::SlideObject> object = readObject(*child, parentId, context, depth);
        // No object came of it, as for a page thumbnail, so it does not count towards the limit.
        if (!object)
            continue;
        ++context.objectCount;
        // A group's children have been added by now, so they stand before the group in the list;
        // dropMasterCopies has to allow for that order.
        m->entities.push_back(object);
        m->objects.insert(object->id(), object);
        m->anchors->elements.put(object->id(), child);
        // draw:id comes first, xml:id is the fallback.
        std::optional<QString> elementId = drawAttr(child, u"id");
        if (!elementId)
            elementId = child->attribute(kXmlNamespace, u"id");
        // When an id occurs twice, the first object keeps it.
        if (elementId && !m->elementIds.contains(*elementId))
            m->elementIds.insert(*elementId, object->id());
        ids.append(object->id());
    }
    return ids;
}

// Settles the id, the styles and the placeholder link, which the branches share, then chooses a
// reader by element name.
model::Ref<model::SlideObject> OdpReader::readObject(const XElement& element, const QString& parentId,
                                                     OdpPageContext& context, int depth)
{
    // The id is drawn before the content is read because a group's children need it as their
    // parent id.
    OdpObjectInput input{&element, nextId(model::IdKind::object), parentId, std::nullopt};
    const QString localName =
        element.namespaceUri() == kOdfDr3dNs ? QStringLiteral("scene") : element.localName().toString();
    // presentation:style-name wins over draw:style-name, and its presence also decides the family
    // in which the style is looked up.
    const std::optional<QString> presentationStyle = presentationAttr(&element, u"style-name");
    const QString family = presentationStyle ? QStringLiteral("presentation") : QStringLiteral("graphic");
    const OdfStyle* found = m->sheet->styleOf(
        family, presentationStyle ? presentationStyle : drawAttr(&element, u"style-name"), context.inContent);
    // An element may refer to a named style directly, and then has no direct formatting. If it
    // refers to an automatic style, that style's parent is the named one.
    if (found && found->scope == OdfStyleScope::named) {
        input.namedStyle = found;
    } else {
        input.automaticStyle = found;
        input.namedStyle = found ? m->sheet->style(family, found->parentName) : nullptr;
    }
    // An object of the graphic family without a named style falls back on "standard". For the
    // presentation family the style stays empty.
    if (!input.namedStyle && family == u"graphic")
        input.namedStyle = m->sheet->style(family, QStringLiteral("standard"));
    // Called before the branches, so a body placeholder takes its index even if the object is
    // preserved later and loses the link.
    input.link = placeholderLink(element, context);

    if (localName == u"g")
        return readGroup(input, context, depth);
    if (localName == u"page-thumbnail")
        return nullptr;
    if (localName == u"line" || localName == u"connector")
        return readLine(input, context, localName);
    if (localName == u"scene")
        return preserved(input, context, kOdpUnknownKind, QStringLiteral("scene3d"), CompatLevel::preserved,
                         OdfFrames::read(element).frame);
    if (localName == u"control")
        return preserved(input, context, kOdpUnknownKind, QStringLiteral("control"), CompatLevel::preserved,
                         OdfFrames::read(element).frame);
    static const std::array<QStringView, 7> shapes{u"rect",     u"ellipse", u"circle",      u"polygon",
                                                   u"polyline", u"path",    u"custom-shape"};
    if (std::find(shapes.begin(), shapes.end(), localName) != shapes.end())
        return readShape(input, context, localName);
    if (localName == u"frame")
        return readFrame(input, context);
    // Catches the drawable names without a branch, such as "measure" or "caption". An element with
    // svg:x1 is described by its end points, so its frame is computed as for a line.
    return preserved(input, context, kOdpUnknownKind, QStringLiteral("unknownObject"), CompatLevel::preserved,
                     svgAttr(&element, u"x1") ? lineFrame(element) : OdfFrames::read(element).frame);
}

// Reads the closed and free-form shapes. The result is normally a shape object, an image object
// for a custom shape marked as an image mask, or a preserved object if the shape is skewed.
model::Ref<model::SlideObject> OdpReader::readShape(OdpObjectInput input, const OdpPageContext& context,
                                                    const QString& localName)
{
    const XElement& element = *input.element;
    const XElement* enhanced = element.element(kOdfDrawNs, u"enhanced-geometry");
    const OdfMirrors mirrors = odfMirrorsOf(element);
    const OdfFrame frame = OdfFrames::read(element, mirrors.horizontal, mirrors.vertical);
    // A skewed shape is kept whole, before its geometry and text are looked at.
    if (frame.skewed)
        return preserved(input, context, kOdpUnknownKind, QStringLiteral("skewed"), CompatLevel::preserved,
                         frame.frame);
    // The class name is needed: the new variable is also called geometry and would hide the method
    // in its own initialiser.
    model::ShapeGeometryRef geometry = OdpReader::geometry(element, localName, enhanced);
    // From the inside out: the frame is dropped if it matches the placeholder's, the base is
    // built, and lost effects are added to its extras. keepPageGradient comes after this because
    // it needs the finished frame and appearance.
    model::ObjectBase objectBase = effects(
        base(input, context, placeholderFrame(element, input.link, frame.frame, context)), enhanced, input, context);
    keepPageGradient(objectBase, input, context);

    // The corner radius comes from draw:corner-radius on a rectangle, or from the file's own
    // attribute on a custom shape of type "ooxml-roundRect". It stays in a named variable because
    // the view passed on below points into it.
    std::optional<QString> radiusText;
    if (localName == u"rect")
        radiusText = drawAttr(&element, u"corner-radius");
    else if (drawAttr(enhanced, u"type") == u"ooxml-roundRect")
        radiusText = ownAttr(&element, u"radius");
    const std::optional<int64_t> radius =
        OdfUnits::emu(radiusText ? std::optional<QStringView>(*radiusText) : std::nullopt);
    // Zero is a valid radius and is stored. With a radius the outline becomes a plain "rect",
    // since the rounding is then carried by the appearance and would otherwise be described twice.
    if (radius && *radius >= 0) {
        model::AppearanceProps appearance = *objectBase.appearance;
        appearance.cornerRadius = radius;
        objectBase.appearance = model::makeRef<model::AppearanceProps>(std::move(appearance));
        geometry = model::PresetGeometry::make(QStringLiteral("rect"));
    }

    const model::Ref<model::Fill>& fill = objectBase.appearance->fill;
    const auto* picture = fill && fill->is<model::PictureFill>() ? &fill->as<model::PictureFill>() : nullptr;
    // The mark alone is not enough: the fill must be a picture that is stretched. With a tiled
    // picture or another fill the object stays a shape.
    if (localName == u"custom-shape" && ownAttr(&element, u"image") == u"mask" && picture
        && picture->mode == model::PictureFillMode::stretch) {
        // Copied before the appearance is replaced, because that may free the fill to which
        // picture points.
        const QString mediaId = picture->mediaId;
        model::AppearanceProps appearance = *objectBase.appearance;
        appearance.fill = nullptr;
        objectBase.appearance = model::makeRef<model::AppearanceProps>(std::move(appearance));
        // A rectangle without adjustments masks nothing, so the image then gets no mask geometry.
        const bool plainRect = geometry->kind() == model::PresetGeometry::kKind
            && static_cast<const model::PresetGeometry&>(*geometry).name == u"rect"
            && static_cast<const model::PresetGeometry&>(*geometry).adjusts.empty();
        const PictureLook look = pictureAdjustments(input.automaticStyle ? input.automaticStyle : input.namedStyle);
        return model::makeRef<model::ImageObject>(input.id, std::move(objectBase), mediaId,
                                                  imageCrop(input.automaticStyle, mediaId),
                                                  plainRect ? nullptr : geometry, look.brightness, look.contrast,
                                                  look.grayscale);
    }
    // The text kind matters for wrapping: custom shapes wrap unless their box grows in width,
    // while the older shape elements do not wrap.
    model::Ref<model::TextBody> text =
        shapeText(element, input, context, localName == u"custom-shape" ? OdpTextKind::custom : OdpTextKind::legacy);
    if (text && drawAttr(enhanced, u"text-path") == u"true")
        readTextOnPath(objectBase, text, input, context);
    return model::makeRef<model::ShapeObject>(input.id, std::move(objectBase), std::move(geometry), std::move(text));
}

// Gives the fill as the whole style chain defines it, unlike base().appearance, which comes from
// the automatic style alone. The theme colour child is taken from the starting style and not from
// its parents.
model::Ref<model::Fill> OdpReader::inheritedFill(const OdpObjectInput& input, const OdpPageContext& context) const
{
    const OdfStyle* style = input.automaticStyle ? input.automaticStyle : input.namedStyle;
    const OdfAttrLookup lookup = [this, style](QStringView local, const QString& ns) {
        return m->sheet->inherited(style, u"graphic-properties", ns, local);
    };
    const XElement* graphic = style ? style->graphicProperties() : nullptr;
    return m->sheet->fill(lookup, graphic ? graphic->element(kOdfLoextNs, u"fill-complex-color") : nullptr,
                          context.styleContext);
}

// For a turned or flipped shape from another program, rewrites a gradient to allow for the
// object's placement. The result becomes the object's direct fill, even if the gradient came from
// a named style, so other users of that style are not affected.
void OdpReader::keepPageGradient(model::ObjectBase& base, const OdpObjectInput& input,
                                 const OdpPageContext& context)
{
    // An object that takes its frame from a placeholder has none here and gets a default
    // placement.
    const OdfPlacement placement = base.frame ? OdfPlacement::of(*base.frame) : OdfPlacement{};
    // Our own files have always been read with the fill following the flips and the turn.
    if (!placement.any() || pellavoFile())
        return;
    const model::Ref<model::Fill> fill = base.appearance->fill ? base.appearance->fill : inheritedFill(input, context);
    if (!fill || !fill->is<model::GradientFill>())
        return;
    model::AppearanceProps appearance = *base.appearance;
    appearance.fill = odfGradientAsRead(fill, placement);
    base.appearance = model::makeRef<model::AppearanceProps>(std::move(appearance));
}

void OdpReader::readTextOnPath(model::ObjectBase& base, model::Ref<model::TextBody>& text,
                               const OdpObjectInput& input, const OdpPageContext& context) const
{
    // The fill the glyphs take is the shape's, wherever in its styles it is set.
    const model::Ref<model::Fill> fill = inheritedFill(input, context);
    // Only a plain colour can pass to the glyphs. With another kind of fill, colour stays null and
    // the runs keep the colours they have.
    const model::Ref<model::ColorValue> color =
        fill && fill->is<model::ColorFill>() ? fill->as<model::ColorFill>().color : nullptr;

    model::AppearanceProps appearance = *base.appearance;
    // Fill and line are set to an explicit "none". Leaving them unset would let those of the named
    // style show through behind the text.
    appearance.fill = model::NoFill::instance();
    model::StrokeProps stroke = appearance.stroke ? *appearance.stroke : model::StrokeProps{};
    stroke.fill = model::NoFill::instance();
    appearance.stroke = model::makeRef<model::StrokeProps>(std::move(stroke));
    base.appearance = model::makeRef<model::AppearanceProps>(std::move(appearance));

    model::TextBody body = *text;
    model::BodyProps props = *body.props;
    props.wrap = false;
    body.props = model::makeRef<model::BodyProps>(std::move(props));
    if (color) {
        // Replaces the colour a run may have had. It is applied to the runs and to the paragraph's
        // run defaults, so that both agree.
        const auto colored = [&color](const model::Ref<model::RunProps>& run) {
            model::RunProps out = *run;
            out.color = color;
            return model::makeRef<model::RunProps>(std::move(out));
        };
        std::vector<model::Ref<model::Paragraph>> paragraphs;
        for (const auto& paragraph : body.content->paragraphs) {
            model::Paragraph::RunList runs;
            for (const auto& run : paragraph->runs)
                runs.push_back(model::TextRun::make(run->text, colored(run->props)));
            paragraphs.push_back(paragraph->copyWith(
                paragraph->props->copyWith({.runDefaults = colored(paragraph->props->runDefaults)}), std::move(runs)));
        }
        body.content = model::TextContent::make(std::move(paragraphs));
    }
    text = model::makeRef<model::TextBody>(std::move(body));
}

// Returns no frame when a slide's placeholder sits where its layout or master puts it, so that the
// object goes on following them. Turned, flipped or user-transformed objects keep their frame, as
// do objects outside a slide.
std::optional<model::EmuFrame> OdpReader::placeholderFrame(const XElement& element,
                                                           const std::optional<model::PlaceholderLink>& link,
                                                           const model::EmuFrame& frame,
                                                           const OdpPageContext& context) const
{
    if (!link || !context.slideId || presentationAttr(&element, u"user-transformed") == u"true"
        || frame.rotation() != 0 || frame.flipH() || frame.flipV())
        return frame;
    const auto linksOf = [](const std::vector<model::Ref<model::SlideObject>>& objects) {
        std::vector<model::PlaceholderLink> links;
        for (const auto& object : objects)
            links.push_back(*object->base().placeholder);
        return links;
    };
    std::optional<model::EmuFrame> inherited;
    std::optional<model::PlaceholderLink> byRole = link;
    if (const auto at = link->matchIndex(linksOf(context.layoutPlaceholders))) {
        // The layout's placeholder may lack a frame because it follows the master itself. The
        // search then goes on in the master with that placeholder's own link.
        byRole = context.layoutPlaceholders[*at]->base().placeholder;
        inherited = context.layoutPlaceholders[*at]->base().frame;
    }
    if (!inherited)
        if (const auto at = byRole->matchRole(linksOf(context.masterPlaceholders)))
            inherited = context.masterPlaceholders[*at]->base().frame;
    if (!inherited || inherited->rotation() != 0)
        return frame;
    // Allows for rounding of lengths in the file: 360 EMU are 0.01 mm. A difference of 360 still
    // counts as the same place, 361 does not.
    const auto near = [](int64_t a, int64_t b) { return std::abs(a - b) <= 360; };
    if (near(frame.x(), inherited->x()) && near(frame.y(), inherited->y()) && near(frame.width(), inherited->width())
        && near(frame.height(), inherited->height()))
        return std::nullopt;
    return frame;
}

// Notes the effects that will not be drawn, both as compatibility records and as extras on the
// object. Without such an effect the base is returned as it came.
model::ObjectBase OdpReader::effects(model::ObjectBase base, const XElement* enhanced, const OdpObjectInput& input,
                                     const OdpPageContext& context)
{
    QStringList names;
    // The text itself is still read, by readTextOnPath; what is noted here is the path effect.
    if (drawAttr(enhanced, u"text-path") == u"true")
        names.append(QStringLiteral("textPath"));
    if (drawAttr(enhanced, u"extrusion") == u"true")
        names.append(QStringLiteral("extrusion"));
    // A hatch is drawn as its background colour or as nothing: its lines are lost.
    if (m->sheet->inherited(input.automaticStyle ? input.automaticStyle : input.namedStyle, u"graphic-properties",
                            kOdfDrawNs, u"fill")
        == u"hatch")
        names.append(CompatFeatures::hatchFill);
    if (names.isEmpty())
        return base;
    // The records use the feature names that ofEffects derives, whereas the extras below keep the
    // effect names themselves.
    for (const QString& feature : CompatFeatures::ofEffects(names))
        record(CompatLevel::visible, feature, context.slideId, input.id);
    // Starts from the extras already present, since copyWith replaces the whole set.
    std::vector<model::ExtraItem> items = base.extras.items();
    for (const QString& name : names)
        items.push_back(model::ExtraItem{QStringLiteral("effect"), name, QString()});
    return base.copyWith({.extras = model::Extras(model::SourceFormat::odp, std::move(items))});
}

// Reads the children first and derives the group's frame from theirs, because the file's group
// gets no frame of its own here.
model::Ref<model::SlideObject> OdpReader::readGroup(OdpObjectInput input, OdpPageContext& context, int depth)
{
    // Stops the recursion. A group at this depth is preserved with its whole XML and an empty
    // frame, and its children do not become objects.
    if (depth >= kMaxGroupDepth)
        return preserved(input, context, kOdpUnknownKind, QStringLiteral("deepGroup"), CompatLevel::preserved,
                         model::EmuFrame::zero);
    // A group is not a placeholder, whatever its attributes say.
    input.link.reset();
    const QStringList children = readChildren(*input.element, input.id, context, depth + 1);
    // Children keep slide coordinates: the group spans their bounds.
    double left = std::numeric_limits<double>::infinity(), top = left;
    // The bounds start inside out, so the first child's box sets all four sides.
    double right = -left, bottom = -left;
    bool any = false;
    bool nan = false;
    for (const QString& id : children) {
        const auto object = m->objects.value(id);
        // A child without a frame, such as a placeholder that follows its layout, does not add to
        // the bounds.
        if (!object || !object->base().frame)
            continue;
        const model::Box box = object->base().frame->toFrame().bounds();
        any = true;
        // Has to be tracked separately: comparisons with NaN are false, so std::min and std::max
        // would let such a value pass unnoticed.
        nan = nan || std::isnan(box.x) || std::isnan(box.y) || std::isnan(box.width) || std::isnan(box.height);
        left = std::min(left, box.x);
        top = std::min(top, box.y);
        right = std::max(right, box.x + box.width);
        bottom = std::max(bottom, box.y + box.height);
    }
    model::EmuFrame frame = model::EmuFrame::zero;
    // Without a usable child the bounds are still infinite, and neither infinity nor NaN can be
    // converted to an integer, so the frame stays zero. Children from 100 to 300 and from 250 to
    // 700 across give left 100 and width 600.
    if (any && !nan)
        frame = model::EmuFrame(int64_t(std::round(left)), int64_t(std::round(top)), int64_t(std::round(right - left)),
                                int64_t(std::round(bottom - top)));
    // A group that has children and a readable diagram annotation becomes a diagram. If the
    // annotation cannot be parsed, the children are still there as an ordinary group.
    if (!children.isEmpty())
        if (const auto annotation = DiagramAnnotation::tryParse(ownAttr(input.element, u"diagram")))
            return buildDiagram(input, context, frame, children, *annotation);
    // The child area equals the group's frame, which matches children that keep slide coordinates:
    // no scaling or shift lies between the two.
    return model::makeRef<model::GroupObject>(input.id, base(input, context, frame), children,
                                              model::EmuRect::of(frame));
}

} // namespace pellavo::formats
