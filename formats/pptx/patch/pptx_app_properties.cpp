/*
 * Keeps the slide count, hidden-slide count and list of slide titles in a presentation's extended
 * properties in step with the edited model. The patcher first checks the diff cheaply, then
 * compares baseline and current in full, and only then opens the part and edits its XML in place.
 * The title list is shared with other headings, so the slides' share is located through the
 * baseline's slide count and replaced alone. If the list cannot be understood, it is removed whole
 * rather than left stale.
 */
#include "formats/pptx/patch/pptx_app_properties.h"

#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_xml.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "formats/xml/xml_tree.h"

#include <algorithm>
#include <charconv>

namespace pellavo::formats {

namespace {

// Child elements in document order, without text or other nodes. A null parent gives an empty
// list, so lookups can be chained through elements that may be absent.
std::vector<XElement*> appChildren(const XElement* parent)
{
    std::vector<XElement*> result;
    if (!parent)
        return result;
    for (const XNodePtr& child : parent->childNodes()) {
        if (auto* element = child->tryAs<XElement>())
            result.push_back(element);
    }
    return result;
}

XElement* appChild(const XElement* parent, QStringView localName)
{
    for (XElement* element : appChildren(parent)) {
        if (element->localName() == localName)
            return element;
    }
    return nullptr;
}

// The whole trimmed text has to be a number: "12" gives 12, while "12a", "+3" and an empty text
// give nothing. Negative values pass here and are refused by the caller.
std::optional<int64_t> appInteger(QStringView text)
{
    const QByteArray digits = text.trimmed().toLatin1();
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size())
        return std::nullopt;
    return value;
}

// Sets the text of the first child of that name to n when it differs.
bool appCount(XElement& root, QStringView localName, int64_t n)
{
    // A missing element is not created, so a count the file never stored stays absent.
    XElement* element = appChild(&root, localName);
    const QString wanted = QString::number(n);
    if (!element || element->text().trimmed() == wanted)
        return false;
    element->setText(wanted);
    return true;
}

int64_t hiddenCount(const std::vector<model::Ref<model::Slide>>& slides)
{
    int64_t n = 0;
    for (const auto& slide : slides)
        n += slide->hidden() ? 1 : 0;
    return n;
}

} // namespace

// The first title placeholder among the slide's children decides. Nothing means the slide has no
// such placeholder; an empty string means it has one without text. patch relies on that difference
// to choose between the fallback wording and an empty title.
std::optional<QString> PptxAppProperties::slideTitle(const model::Presentation& presentation,
                                                     const model::Slide& slide)
{
    for (const QString& id : slide.children()) {
        const model::Ref<model::SlideObject> object = presentation.find<model::SlideObject>(id);
        if (!object || !object->base().placeholder
            || object->base().placeholder->family() != model::PlaceholderFamily::title)
            continue;
        const model::Ref<model::TextBody> text = object->text();
        // One line in the list: a space between paragraphs and for a line break.
        return text ? text->plainText().replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(0x2028), QLatin1Char(' '))
                    : QString();
    }
    return std::nullopt;
}

std::vector<std::optional<QString>> PptxAppProperties::slideTitles(const model::Presentation& presentation)
{
    std::vector<std::optional<QString>> titles;
    for (const auto& slide : presentation.slides())
        titles.push_back(slideTitle(presentation, *slide));
    return titles;
}

// Compares slides by id and position too, so swapping two slides with equal titles counts as a
// change. The sizes are compared before the loop, which indexes both lists with one counter.
bool PptxAppProperties::changed(const model::Presentation& a, const model::Presentation& b)
{
    const auto slidesA = a.slides();
    const auto slidesB = b.slides();
    if (hiddenCount(slidesA) != hiddenCount(slidesB) || slideTitles(a) != slideTitles(b)
        || slidesA.size() != slidesB.size())
        return true;
    for (size_t i = 0; i < slidesA.size(); ++i) {
        if (slidesA[i]->id() != slidesB[i]->id())
            return true;
    }
    return false;
}

// Returns whether the XML was altered. baseline must be the presentation the stored list
// describes, since its slide count is what identifies the slides' entries.
bool PptxAppProperties::patch(XElement& root, const model::Presentation& baseline, const model::Presentation& current)
{
    const auto baseSlides = baseline.slides();
    const auto slides = current.slides();
    bool changedCounts = appCount(root, u"Slides", int64_t(slides.size()));
    // appCount stands on the left of the || so that it runs even when the slide count has already
    // changed.
    changedCounts = appCount(root, u"HiddenSlides", hiddenCount(slides)) || changedCounts;

    XElement* headings = appChild(&root, u"HeadingPairs");
    XElement* titlesOfParts = appChild(&root, u"TitlesOfParts");
    if (!headings && !titlesOfParts)
        return changedCounts;

    const auto oldTitles = slideTitles(baseline);
    const auto newTitles = slideTitles(current);
    XElement* pairsVector = appChild(headings, u"vector");
    XElement* namesVector = appChild(titlesOfParts, u"vector");
    const std::vector<XElement*> variants = [&] {
        std::vector<XElement*> found;
        for (XElement* element : appChildren(pairsVector)) {
            if (element->localName() == u"variant")
                found.push_back(element);
        }
        return found;
    }();
    const std::vector<XElement*> names = appChildren(namesVector);

    // Variants come in pairs, a heading and then its number of names, so an odd total cannot be
    // read.
    bool usable = pairsVector && namesVector && variants.size() % 2 == 0;
    for (const XElement* name : names)
        usable = usable && name->localName() == u"lpstr";
    std::vector<int64_t> counts;
    std::vector<XElement*> countElements;
    // Odd positions hold the counts. counts and countElements grow together and share the pair's
    // index.
    for (size_t i = 1; usable && i < variants.size(); i += 2) {
        XElement* count = nullptr;
        for (XElement* element : appChildren(variants[i])) {
            if (element->localName() == u"i4" || element->localName() == u"i2" || element->localName() == u"int") {
                count = element;
                break;
            }
        }
        const auto n = count ? appInteger(count->text()) : std::nullopt;
        if (!n || *n < 0) {
            usable = false;
            break;
        }
        counts.push_back(*n);
        countElements.push_back(count);
    }
    const int64_t baseCount = int64_t(baseSlides.size());
    std::optional<size_t> titlesPair;
    int64_t start = 0;
    if (usable) {
        int64_t sum = 0;
        // The slides' pair is the one whose count equals the baseline's slide count, the last one
        // if several do. With counts 3, 1, 3 and three slides, the third pair is taken, start
        // becomes 4, and the list must hold exactly 7 names.
        for (size_t i = 0; i < counts.size(); ++i) {
            sum += counts[i];
            if (counts[i] == baseCount)
                titlesPair = i;
        }
        usable = titlesPair && sum == int64_t(names.size());
        for (size_t i = 0; usable && i < *titlesPair; ++i)
            start += counts[i];
    }
    // Whichever of the two elements exists goes, as one without the other would describe nothing.
    if (!usable) {
        for (XElement* element : {headings, titlesOfParts}) {
            if (element) {
                const XNodePtr removed = root.remove(*element);
            }
        }
        return true;
    }

    QStringList stored;
    for (int64_t i = 0; i < baseCount; ++i)
        stored.append(names[size_t(start + i)]->text());
    // The text the file already uses for a slide without a title placeholder, reused for untitled
    // slides that are new or have lost their title.
    std::optional<QString> fallback;
    for (int64_t i = 0; i < baseCount; ++i) {
        if (!oldTitles[size_t(i)]) {
            fallback = stored[i];
            break;
        }
    }
    QStringList fresh;
    for (size_t i = 0; i < slides.size(); ++i) {
        std::optional<int64_t> was;
        for (int64_t h = 0; h < baseCount; ++h) {
            if (baseSlides[size_t(h)]->id() == slides[i]->id()) {
                was = h;
                break;
            }
        }
        // An unchanged title keeps its stored text even where that differs from what slideTitle
        // yields. With "Intro" and "Plan" stored, deleting the first slide and adding one titled
        // "End" gives "Plan", "End".
        if (was && oldTitles[size_t(*was)] == newTitles[i])
            fresh.append(stored[*was]);
        else
            fresh.append(newTitles[i].value_or(fallback.value_or(QString())));
    }
    if (fresh == stored)
        return changedCounts;

    // Insertion needs a child index, which can differ from the position in names when the vector
    // also holds text nodes. It is taken before the removal, while the first slide name can still
    // be found.
    size_t at = 0;
    if (start > 0) {
        const auto index = namesVector->indexOf(*names[size_t(start - 1)]);
        at = index ? *index + 1 : 0;
    } else {
        const auto index = names.empty() ? std::nullopt : namesVector->indexOf(*names.front());
        at = index ? *index : namesVector->childCount();
    }
    for (int64_t i = 0; i < baseCount; ++i) {
        const XNodePtr removed = namesVector->remove(*names[size_t(start + i)]);
    }
    at = std::min(at, namesVector->childCount());
    // New entries take the vector's own prefix: "vt" gives "vt:lpstr", none gives plain "lpstr".
    const QStringView prefix = namesVector->prefix();
    const QString lpstr = prefix.isEmpty() ? QStringLiteral("lpstr") : prefix.toString() + QStringLiteral(":lpstr");
    for (const QString& title : fresh) {
        namesVector->insert(at++, makeNode<XElement>(lpstr, namesVector->namespaceUri(), XElement::AttributeList{},
                                                      std::vector<XNodePtr>{makeNode<XText>(title)}));
    }
    // names still has its length from before the edit: 7 names with 3 slides replaced by 4 make 8.
    namesVector->putAttr(u"size", QString::number(int64_t(names.size()) + int64_t(fresh.size()) - baseCount));
    countElements[*titlesPair]->setText(QString::number(fresh.size()));
    return true;
}

void PptxPatcher::patchAppProperties()
{
    // The counts and titles follow the slide list, the slides and their title
    // placeholders only: a change that touches none of them leaves the part
    // alone without walking every slide of the deck.
    const auto isTitle = [](const model::EntityRef& entity) {
        // The kind check has to come first, because the static_cast below is valid for slide
        // objects only.
        if (!entity || !model::isSlideObjectKind(entity->kind()))
            return false;
        const auto& placeholder = static_cast<const model::SlideObject&>(*entity).base().placeholder;
        return placeholder && placeholder->family() == model::PlaceholderFamily::title;
    };
    // Both sides of an entry are tested for a title, since a placeholder may have been deleted or
    // have stopped being a title. The root's entry stands for changes to the slide list.
    const bool mayChange = std::any_of(m_diff.entries().begin(), m_diff.entries().end(), [&](const auto& entry) {
        const model::EntityRef& entity = entry.after ? entry.after : entry.before;
        return entry.id == model::Presentation::rootId() || entity->kind() == model::EntityKind::slide
            || isTitle(entry.before) || isTitle(entry.after);
    });
    if (!mayChange || !PptxAppProperties::changed(m_baseline, m_current))
        return;
    std::optional<QString> part;
    for (const OpcRelationship& relationship : m_package.opc()->relationships(std::nullopt)) {
        if (!relationship.isExternal && relationship.type == PptxRelationshipTypes::extendedProperties
            && !relationship.target.isEmpty() && relationship.targetEntry)
            part = relationship.targetEntry;
    }
    // A package without this part is left without one.
    if (!part || !m_package.contains(*part) || isRemoved(*part))
        return;
    if (XElement* root = openPart(*part).root())
        PptxAppProperties::patch(*root, m_baseline, m_current);
}

} // namespace pellavo::formats
