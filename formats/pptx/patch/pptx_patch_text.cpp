// Text bodies edited in place: body properties, list styles, paragraphs and
// the property patches of paragraphs and runs.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/document/presentation.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <unordered_map>

namespace pellavo::formats {

using namespace model;

namespace {

// A body absent from the package: default properties, no list style, no
// paragraphs.
const TextBody& textNoBody()
{
    // Built on the first call and shared from then on, so the reference stays good for as long as
    // a caller compares against it. patchTextBody and patchParagraphs use it in place of a null
    // `before`, which makes the comparisons run against defaults instead of needing a separate
    // branch.
    static const TextBody body{BodyProps::empty(), TextLevels::empty(), TextContent::empty()};
    return body;
}

// The value an attribute list gives a name, or none.
std::optional<QString> textAttrValue(const XElement::AttributeList& attributes, QStringView name)
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    // The callers hand this none straight to putAttr, for an attribute the new properties no
    // longer write.
    return std::nullopt;
}

// The first element among nodes with one of the local names, taken out of
// the list; null when none.
XElementPtr textTakeChild(std::vector<XNodePtr>& nodes, std::initializer_list<QStringView> names)
{
    // The order of the nodes decides, not the order of the names: with nodes buChar, buNone and
    // names {buNone, buChar} it is buChar that comes out.
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        XElement* element = (*it)->tryAs<XElement>();
        if (!element)
            continue;
        for (QStringView name : names)
            if (element->localName() == name) {
                // The element gets its own reference before erase drops the one in the list. The
                // erase also invalidates the iterator, hence the return straight after it.
                XElementPtr out = staticNodeCast<XElement>(*it);
                nodes.erase(it);
                return out;
            }
    }
    return nullptr;
}

// A run counts only while its text still holds U+FFFC, the object replacement character that
// stands for the field. A run marked as footer whose text has lost it is plain text to
// checkFooterFields.
bool textIsFooterField(const TextRun& run)
{
    return run.props->field == FieldKind::footer && run.text.contains(QChar(0xFFFC));
}

} // namespace

// --- registry of live text bodies ---

XElement* PptxPatcher::liveTextBody(const QString& textId)
{
    // The stale mark is tested first, since dropText leaves older entries in the maps and only
    // this test hides them. Bodies registered during this patch come next and take precedence over
    // the anchors of the baseline.
    if (m_staleText.count(textId))
        return nullptr;
    if (const XElementPtr* made = m_newBodies.find(textId))
        return made->get();
    // A key that is present with a null element means the anchored tree was released early. The
    // body is then found by its place in the source text.
    if (const XElement* const* anchored = m_baselineAnchors->textBodies.find(textId))
        return *anchored ? working(*anchored) : earlyAnchored(PptxAnchors::WrittenAnchor::Map::textBody, textId);
    return nullptr;
}

// Makes a freshly written body the live one for an id, so that later lookups and patches in the
// same run work on it. The model's paragraphs and the a:p children are matched by position, so the
// body must have been written from this very text.
void PptxPatcher::registerText(const QString& textId, XElement& body, const TextBody& text)
{
    m_staleText.erase(textId);
    m_newBodies.put(textId, XElementPtr(&body));
    std::vector<std::pair<int, XElementPtr>> paragraphs;
    const auto elements = aChildren(&body, u"p").toVector();
    const auto& model = text.content->paragraphs;
    // Stops at the shorter list. With three model paragraphs and two a:p elements the third gets
    // no entry, and patchParagraphs would write that one anew instead of reusing an element.
    for (size_t i = 0; i < model.size() && i < elements.size(); ++i)
        paragraphs.emplace_back(model[i]->props->key, XElementPtr(elements[i]));
    m_newParagraphs.put(textId, std::move(paragraphs));
}

void PptxPatcher::dropText(const QString& textId)
{
    // Only marks the id. liveTextBody and sourceParagraphs answer with nothing until registerText
    // lifts the mark.
    m_staleText.insert(textId);
}

std::vector<std::pair<int, XElement*>> PptxPatcher::sourceParagraphs(const QString& textId)
{
    // Gives the elements that stand for the paragraphs before the next patch, by the same
    // precedence as liveTextBody: stale, then recorded by this patch, then the baseline.
    std::vector<std::pair<int, XElement*>> out;
    if (m_staleText.count(textId))
        return out;
    // patchParagraphs stores its result here, so a second patch of the same text starts from what
    // the first one left and not from the baseline.
    if (const auto* made = m_newParagraphs.find(textId)) {
        for (const auto& [key, element] : *made)
            out.emplace_back(key, element.get());
        return out;
    }
    if (EarlyPart* early = earlyPartOf(PptxAnchors::WrittenAnchor::Map::paragraph, textId)) {
        // A place below zero marks a paragraph that has no element. It is kept as null, and
        // patchParagraphs then writes that paragraph from the model.
        for (const auto& [key, at] : early->paragraphs.at(textId))
            out.emplace_back(key, at < 0 ? nullptr : earlyWorkingAt(*early, at));
        return out;
    }
    if (const auto* anchored = m_baselineAnchors->paragraphs.find(textId))
        for (const auto& [key, element] : *anchored)
            out.emplace_back(key, working(element));
    return out;
}

// --- shapes ---

void PptxPatcher::patchShapeText(const SlideObject& before, const ShapeObject& after, XElement& element,
                                 const QString& partName)
{
    const Ref<TextBody> oldText = before.text();
    const Ref<TextBody> newText = after.text();
    XElement* live = liveTextBody(after.id());
    XElement* present = pChild(&element, u"txBody");
    // Text taken away: the p:txBody goes and the id is marked stale, so that the anchored body is
    // not found again for this shape.
    if (!newText) {
        if (present)
            element.remove(*present);
        dropText(after.id());
        return;
    }
    if (!live) {
        // A p:txBody that no live anchor leads to cannot be matched to the model. The patch
        // refuses here, before a second text body would be added beside it.
        if (present)
            refuse(after.id(), QStringLiteral("text.limit"));
        XElementPtr body = partWriterFor(partName)->textBody(*newText);
        // The reference is taken before the pointer is moved into the tree, because registerText
        // still needs the element afterwards.
        XElement& placed = *body;
        element.insertOrdered(std::move(body), PptxOrder::sp());
        registerText(after.id(), placed, *newText);
        return;
    }
    // A shape's text is kept under the shape's own id, which is why the id is passed both as the
    // text key and as the subject.
    patchTextBody(after.id(), *live, oldText.get(), *newText, partName, after.id());
}

// --- bodies ---

void PptxPatcher::patchTextBody(const QString& textId, XElement& body, const TextBody* before,
                                const TextBody& after, const QString& partName, const QString& subject)
{
    const TextBody& old = before ? *before : textNoBody();
    PptxNames& names = namesFor(partName);

    // The properties are compared by value, so two separate but equal objects leave a:bodyPr as it
    // was read.
    if (!(*old.props == *after.props)) {
        XElement* bodyPr = aChild(&body, u"bodyPr");
        if (!bodyPr) {
            XElementPtr made = names.a(u"bodyPr");
            bodyPr = made.get();
            // The schema puts a:bodyPr first in a text body, so a new one goes to index 0.
            body.insert(0, std::move(made));
        }
        const BodyProps& o = *old.props;
        const BodyProps& n = *after.props;
        const XElement::AttributeList values = PptxWrite::bodyAttributes(n);
        // Writes an attribute only when its model field differs. If just the left inset changes,
        // lIns is the one attribute written, and attributes the model does not carry stay
        // untouched.
        const auto set = [&](QStringView name, bool changed) {
            if (changed)
                bodyPr->putAttr(name, textAttrValue(values, name));
        };
        set(u"wrap", o.wrap != n.wrap);
        set(u"lIns", o.insetLeft != n.insetLeft);
        set(u"tIns", o.insetTop != n.insetTop);
        set(u"rIns", o.insetRight != n.insetRight);
        set(u"bIns", o.insetBottom != n.insetBottom);
        set(u"anchor", o.anchor != n.anchor);
        set(u"vert", o.vertical != n.vertical);
        set(u"numCol", o.columns != n.columns);
        set(u"spcCol", o.columnSpacing != n.columnSpacing);
        // The three autofit forms are alternatives, so all of them are named for removal whichever
        // one was there. Without an autofit in the new properties the replacement is null.
        if (o.autofit != n.autofit) {
            PptxWrite write = writeFor(partName);
            replaceDrawingChildren(*bodyPr, {u"noAutofit", u"normAutofit", u"spAutoFit"},
                                   n.autofit ? write.autofit(*n.autofit) : nullptr, PptxOrder::bodyPr());
        }
    }

    // The test comes before drawingChild, which would otherwise add an empty a:lstStyle to a body
    // whose list style did not change.
    if (!(*old.listStyle == *after.listStyle)) {
        XElement& listStyle = PptxPatcher::drawingChild(body, u"lstStyle", names, PptxOrder::txBody());
        patchListStyle(listStyle, *old.listStyle, *after.listStyle, partName);
    }

    if (!refListEquals(old.content->paragraphs, after.content->paragraphs))
        patchParagraphs(textId, body, &old, after, partName, subject);
}

XElement& PptxPatcher::drawingChild(XElement& parent, QStringView name, PptxNames& names, XOrder order)
{
    if (XElement* found = aChild(&parent, name))
        return *found;
    // The reference is taken before the move and stays good afterwards, because the parent then
    // owns the element.
    XElementPtr made = names.a(name);
    XElement& out = *made;
    parent.insertOrdered(std::move(made), order);
    return out;
}

XElement& PptxPatcher::presentationChild(XElement& parent, QStringView name, PptxNames& names, XOrder order)
{
    // Works as drawingChild does, but looks for and makes the child in the p namespace. An
    // existing child is returned where it stands and is not moved to its schema place.
    if (XElement* found = pChild(&parent, name))
        return *found;
    XElementPtr made = names.p(name);
    XElement& out = *made;
    parent.insertOrdered(std::move(made), order);
    return out;
}

void PptxPatcher::patchListStyle(XElement& listStyle, const TextLevels& before, const TextLevels& after,
                                 const QString& partName)
{
    // A stored level is completed from the default level, and a level past the stored ones is the
    // default level itself. Comparing these effective styles lets a change of the default show up
    // in each level that takes something from it.
    const auto effective = [](const TextLevels& levels, size_t i) {
        return i < levels.levels.size() ? TextLevelStyle::inherit(levels.levels[i], *levels.defaultLevel)
                                         : levels.defaultLevel;
    };
    // The format has nine levels, named from one: index 0 is lvl1pPr and index 8 is lvl9pPr.
    for (size_t i = 0; i < 9; ++i) {
        const Ref<TextLevelStyle> o = effective(before, i);
        const Ref<TextLevelStyle> n = effective(after, i);
        const bool sameParagraph = *o->paragraph == *n->paragraph;
        const bool sameRun = *o->run == *n->run;
        if (o == n || (sameParagraph && sameRun))
            continue;
        const QString name = QStringLiteral("lvl%1pPr").arg(i + 1);
        XElement* level = aChild(&listStyle, name);
        if (!level) {
            // There is no element and the new style has nothing to say, so no empty level is
            // added.
            if (n->paragraph->isEmpty() && !n->run->hasInheritableFields())
                continue;
            // A missing level is written whole from the effective style, so it also carries what
            // the level takes from the default level.
            PptxWrite write = writeFor(partName);
            listStyle.insertOrdered(write.levelStyle(int(i), *n), PptxOrder::lstStyle());
            continue;
        }
        patchParagraphProps(*level, *o->paragraph, *n->paragraph, partName);
        // patchParagraphProps returns by itself when nothing changed, but the run part needs this
        // test: drawingChild would add an empty a:defRPr.
        if (!sameRun) {
            XElement& defRPr = PptxPatcher::drawingChild(*level, u"defRPr", namesFor(partName), PptxOrder::pPr());
            patchRunProps(defRPr, *o->run, *n->run, partName, false);
        }
    }
}

void PptxPatcher::patchParagraphProps(XElement& element, const ParagraphProps& before, const ParagraphProps& after,
                                      const QString& partName)
{
    if (before == after)
        return;
    // The new properties are rendered in full, and `set` then picks out only the values whose
    // model field changed.
    const XElement::AttributeList values = PptxWrite::paragraphAttributes(after);
    const auto set = [&](QStringView name, bool changed) {
        if (changed)
            element.putAttr(name, textAttrValue(values, name));
    };
    set(u"marL", before.marginLeft != after.marginLeft);
    set(u"marR", before.marginRight != after.marginRight);
    set(u"indent", before.indent != after.indent);
    set(u"algn", before.alignment != after.alignment);
    set(u"rtl", before.rtl != after.rtl);

    PptxWrite write = writeFor(partName);
    // All children are built once from the new properties. Each changed property takes its own out
    // of the list, and those left over are dropped with the list at the end.
    std::vector<XNodePtr> made = write.paragraphChildren(after);
    const auto replace = [&](bool changed, std::initializer_list<QStringView> removed,
                             std::initializer_list<QStringView> produced) {
        // The child is taken only when the property changed. If the new properties write no such
        // child, textTakeChild gives null and there is no replacement.
        if (changed)
            replaceDrawingChildren(element, removed, textTakeChild(made, produced), PptxOrder::pPr());
    };
    replace(before.lineSpacing != after.lineSpacing, {u"lnSpc"}, {u"lnSpc"});
    replace(before.spaceBefore != after.spaceBefore, {u"spcBef"}, {u"spcBef"});
    replace(before.spaceAfter != after.spaceAfter, {u"spcAft"}, {u"spcAft"});
    // More names are removed than produced: a colour that follows the text (buClrTx) and an
    // explicit one (buClr) exclude each other, so the old form has to go whichever it was.
    replace(!colorEquals(before.bulletColor, after.bulletColor), {u"buClrTx", u"buClr"}, {u"buClr"});
    // The size is written back as a percentage, so a size read in points is replaced by buSzPct
    // once it changes.
    replace(before.bulletSize != after.bulletSize, {u"buSzTx", u"buSzPct", u"buSzPts"}, {u"buSzPct"});
    replace(before.bulletFont != after.bulletFont, {u"buFontTx", u"buFont"}, {u"buFont"});
    // The bullet kinds are one choice. Going from a character to numbering removes buChar and puts
    // buAutoNum at its place in the a:pPr order.
    replace(before.bullet != after.bullet, {u"buNone", u"buAutoNum", u"buChar", u"buBlip"},
            {u"buNone", u"buAutoNum", u"buChar", u"buBlip"});
}

void PptxPatcher::patchRunProps(XElement& element, const RunProps& before, const RunProps& after,
                                const QString& partName, bool withLink)
{
    // There is no early return for equal properties: the children are still built, but no `set` or
    // `replace` acts. patchListStyle therefore tests for a difference before it calls.
    const XElement::AttributeList values = PptxWrite::runAttributes(after);
    const auto set = [&](QStringView name, bool changed) {
        if (changed)
            element.putAttr(name, textAttrValue(values, name));
    };
    set(u"kern", before.kerning != after.kerning);
    set(u"lang", before.lang != after.lang);
    set(u"sz", before.size != after.size);
    set(u"b", before.bold != after.bold);
    set(u"i", before.italic != after.italic);
    set(u"u", before.underline != after.underline);
    set(u"strike", before.strike != after.strike);
    set(u"baseline", before.baseline != after.baseline);
    set(u"cap", before.caps != after.caps);
    set(u"spc", before.letterSpacing != after.letterSpacing);

    PptxWrite write = writeFor(partName);
    std::vector<XNodePtr> made = write.runChildren(after, withLink);
    const auto replace = [&](bool changed, std::initializer_list<QStringView> removed, QStringView produced) {
        if (changed)
            replaceDrawingChildren(element, removed, textTakeChild(made, {produced}), PptxOrder::rPr());
    };
    // A run has one fill. A changed colour takes out whichever of the six forms is there, a
    // gradient included, and puts a solid fill in.
    replace(!colorEquals(before.color, after.color),
            {u"noFill", u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill"}, u"solidFill");
    replace(before.latinFont != after.latinFont, {u"latin"}, u"latin");
    replace(before.eastAsianFont != after.eastAsianFont, {u"ea"}, u"ea");
    replace(before.complexFont != after.complexFont, {u"cs"}, u"cs");
    // Without `withLink` the link is neither built nor compared, so an existing a:hlinkClick
    // stays. List style levels are patched that way.
    if (withLink)
        replace(before.link != after.link, {u"hlinkClick"}, u"hlinkClick");
}

// --- paragraphs ---

void PptxPatcher::patchParagraphs(const QString& textId, XElement& body, const TextBody* before,
                                  const TextBody& after, const QString& partName, const QString& subject)
{
    const TextBody& old = before ? *before : textNoBody();
    // Both maps go by paragraph key. Where a key repeats, the last entry wins.
    std::unordered_map<int, XElement*> source;
    for (const auto& [key, element] : sourceParagraphs(textId))
        source[key] = element;
    std::unordered_map<int, const Paragraph*> oldByKey;
    for (const auto& paragraph : old.content->paragraphs)
        oldByKey[paragraph->props->key] = paragraph.get();

    std::vector<XElementPtr> result;
    std::vector<std::pair<int, XElementPtr>> map;
    std::set<int> claimed;
    std::unique_ptr<PptxPartWriter> writer;
    for (const auto& paragraph : after.content->paragraphs) {
        const int key = paragraph->props->key;
        XElementPtr element;
        const auto oldIt = oldByKey.find(key);
        const auto sourceIt = source.find(key);
        // An element is reused only for a nonzero key that the old text knew, that has a live
        // element and that no earlier paragraph has claimed. With old keys 1, 2 and new keys 2, 1,
        // 2, the first two keep their elements in the new order, and the second 2 is written anew.
        if (key != 0 && oldIt != oldByKey.end() && !claimed.count(key) && sourceIt != source.end()
            && sourceIt->second) {
            element = XElementPtr(sourceIt->second);
            // An equal paragraph keeps its element without any edit, whatever its new position.
            if (!(*oldIt->second == *paragraph))
                patchParagraph(*element, *oldIt->second, *paragraph, partName, subject);
        } else {
            // One writer is made when the first new paragraph needs it and serves the rest.
            if (!writer)
                writer = partWriterFor(partName);
            element = writer->paragraph(*paragraph);
        }
        if (key != 0) {
            claimed.insert(key);
            map.emplace_back(key, element);
        }
        result.push_back(std::move(element));
    }
    // The schema asks for at least one a:p in a text body, so an emptied text still gets a bare
    // one.
    if (result.empty())
        result.push_back(namesFor(partName).a(u"p"));

    const std::vector<XElement*> present = aChildren(&body, u"p").toVector();
    // Compares the elements themselves and their order, not their content. When only the inside of
    // paragraphs changed, the child list of the body is left alone.
    bool same = present.size() == result.size();
    for (size_t i = 0; same && i < present.size(); ++i)
        same = present[i] == result[i].get();
    if (!same) {
        std::optional<size_t> first;
        for (size_t i = 0; i < body.childCount(); ++i) {
            const XElement* child = body.childNodes()[i]->tryAs<XElement>();
            if (child && child->isNamed(PptxNamespaces::a, u"p")) {
                first = i;
                break;
            }
        }
        // The paragraphs are taken out before any goes back in. `result` holds references to those
        // that are reused, so they outlive their removal.
        for (XElement* p : present)
            body.remove(*p);
        // No a:p stands before `first`, so that index still holds after the removal. With bodyPr,
        // lstStyle, p, p it is 2, and the new paragraphs go to 2, 3 and on. A body that had no a:p
        // takes them at its end.
        size_t index = first.value_or(body.childCount());
        for (XElementPtr& element : result) {
            if (XParent* parent = element->parent())
                parent->remove(*element);
            index = std::min(index, body.childCount());
            body.insert(index++, element);
        }
    }
    // Recorded even when no element moved, so that the next patch of this text finds the current
    // elements by key.
    m_newParagraphs.put(textId, std::move(map));
}

// --- footer fields ---

void PptxPatcher::checkFooterFields(const QString& subject, const TextBody* body, const SlideObject* object)
{
    // A body with a footer field passes only as the footer placeholder of a master or layout with
    // nothing else in it but white space. Otherwise the subject is refused.
    if (!body)
        return;
    bool hasFooterField = false;
    bool onlyFooterFields = true;
    QString plain;
    for (const auto& paragraph : body->content->paragraphs)
        for (const auto& run : paragraph->runs) {
            const bool footer = textIsFooterField(*run);
            hasFooterField = hasFooterField || footer;
            // The same character outside a footer run stands for some other object, which rules
            // the exception out.
            if (!footer && run->text.contains(QChar(0xFFFC)))
                onlyFooterFields = false;
            plain += run->text;
        }
    if (!hasFooterField)
        return;
    // A text of U+FFFC and a blank passes this test; "Page " followed by U+FFFC does not, because
    // "Page" remains after the removal and the trim.
    if (object && object->base().placeholder && object->base().placeholder->role == PlaceholderRole::footer
        && onlyFooterFields && plain.remove(QChar(0xFFFC)).trimmed().isEmpty()) {
        const EntityRef owner = m_current.ownerOf(object->id());
        if (owner && (owner->kind() == EntityKind::master || owner->kind() == EntityKind::layout))
            return;
    }
    refuse(subject, QStringLiteral("text.footerField"));
}

} // namespace pellavo::formats
