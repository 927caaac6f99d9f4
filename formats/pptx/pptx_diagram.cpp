/*
 * Finds the drawing part that holds the ready-made shapes of a diagram frame, counts those shapes
 * and rewrites their elements as PresentationML. The search goes from the frame to its data model
 * part, which may name the drawing's relationship, and otherwise settles for the only drawing
 * relationship there is. drawingPartOf builds on drawingRelationship and adds the check that the
 * part exists as XML.
 */
#include "formats/pptx/pptx_diagram.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_xml.h"

namespace pellavo::formats {

namespace {

const XElement* firstDescendant(const XElement& root, QStringView namespaceUri, QStringView localName)
{
    for (const XElement* e : root.descendants())
        if (e->isNamed(namespaceUri, localName))
            return e;
    return nullptr;
}

// What the data model part says of the drawing: nothing (no data model, or
// none that names it), a relationship id, or that it cannot be read.
struct DataModelLookup {
    // Kept apart from an absent id because the two lead to different results: an absent id allows
    // the search by type, an unreadable data model ends the search.
    bool unreadable = false;
    std::optional<QString> drawingId;
};

// Follows relIds and its dm id to the data model part, then reads relId from dataModelExt there. A
// break in the chain before the part is opened gives an empty lookup, not an error.
DataModelLookup drawingIdOfDataModel(Package& package, const OrderedTextMap<OpcRelationship>& relationships,
                                     const XElement& frame)
{
    const XElement* relIds = firstDescendant(frame, PptxNamespaces::dgm, u"relIds");
    if (!relIds)
        return {};
    const auto dataModelId = relIds->relationshipAttr(u"dm");
    const OpcRelationship* dataModel = dataModelId ? relationships.find(*dataModelId) : nullptr;
    if (!dataModel || dataModel->isExternal || !dataModel->targetEntry || !package.contains(*dataModel->targetEntry)
        || !package.isXmlEntry(*dataModel->targetEntry))
        return {};
    try {
        const XmlPart part = package.readXml(*dataModel->targetEntry);
        const XElement* root = part.root();
        const XElement* ext = root ? firstDescendant(*root, PptxNamespaces::dsp, u"dataModelExt") : nullptr;
        return {false, ext ? ext->attr(u"relId") : std::nullopt};
    } catch (const std::exception&) {
        // A failed read is turned into a result here, so a damaged data model costs the diagram
        // its drawing but does not abort the caller.
        return {true, std::nullopt};
    }
}

} // namespace

std::optional<OpcRelationship> PptxDiagrams::drawingRelationship(Package& package,
                                                                 const OrderedTextMap<OpcRelationship>& relationships,
                                                                 const XElement& frame)
{
    const DataModelLookup lookup = drawingIdOfDataModel(package, relationships, frame);
    if (lookup.unreadable)
        return std::nullopt;
    const OpcRelationship* candidate = nullptr;
    if (lookup.drawingId) {
        // A named id is final: if it matches no relationship, the result is none, without trying
        // the search by type.
        candidate = relationships.find(*lookup.drawingId);
    } else {
        int found = 0;
        for (const auto& [id, relationship] : relationships) {
            if (relationship.type == PptxRelationshipTypes::diagramDrawing) {
                ++found;
                candidate = &relationship;
            }
        }
        // With two diagrams on one slide there are two drawing relationships and nothing to tell
        // which belongs to this frame, so none is taken.
        if (found != 1)
            candidate = nullptr;
    }
    // Needed for the named candidate too, whose type has not been checked yet. A returned
    // relationship therefore has a targetEntry, which drawingPartOf dereferences without testing.
    if (!candidate || candidate->type != PptxRelationshipTypes::diagramDrawing || candidate->isExternal
        || !candidate->targetEntry)
        return std::nullopt;
    return *candidate;
}

std::optional<QString> PptxDiagrams::drawingPartOf(Package& package,
                                                   const OrderedTextMap<OpcRelationship>& relationships,
                                                   const XElement& frame)
{
    const auto relationship = drawingRelationship(package, relationships, frame);
    if (!relationship || !package.contains(*relationship->targetEntry)
        || !package.isXmlEntry(*relationship->targetEntry))
        return std::nullopt;
    return relationship->targetEntry;
}

bool PptxDiagrams::isDiagramGraphicData(const XElement& element)
{
    return element.isNamed(PptxNamespaces::a, u"graphicData") && element.attr(u"uri") == PptxNamespaces::dgm;
}

// Groups count as well as their members, so a grpSp holding two sp elements adds 3.
int64_t countDrawingShapes(const XElement& element)
{
    int64_t count = 0;
    for (const XElement* e : element.descendants()) {
        if (e->namespaceUri() != PptxNamespaces::dsp)
            continue;
        const QStringView name = e->localName();
        if (name == u"sp" || name == u"grpSp" || name == u"cxnSp" || name == u"pic")
            ++count;
    }
    return count;
}

// Builds a separate deep copy and leaves the source tree untouched. Only elements and text are
// carried over; other node kinds are dropped.
XElementPtr drawingToPresentationMl(const XElement& element)
{
    // Recursion is bounded by the depth limit every part was read under.
    std::vector<XNodePtr> children;
    for (const auto& node : element.childNodes()) {
        if (const XElement* child = node->tryAs<XElement>())
            children.push_back(drawingToPresentationMl(*child));
        else if (const XText* text = node->tryAs<XText>())
            children.push_back(makeNode<XText>(text->value().toString()));
    }
    XElement::AttributeList attributes;
    for (const XAttribute& attribute : element.attributes())
        attributes.emplace_back(attribute.name(), attribute.currentValue().toString());
    QString name = element.name();
    QString namespaceUri = element.namespaceUri();
    // Only the dsp namespace is renamed, whatever prefix it had: its sp becomes p:sp. Elements of
    // other namespaces, such as DrawingML fills and text, keep their names, and attributes are
    // copied unchanged.
    if (namespaceUri == PptxNamespaces::dsp) {
        name = QStringLiteral("p:") + element.localName().toString();
        namespaceUri = PptxNamespaces::p;
    }
    return makeNode<XElement>(std::move(name), std::move(namespaceUri), std::move(attributes),
                                      std::move(children));
}

} // namespace pellavo::formats
