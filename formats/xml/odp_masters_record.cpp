/*
 * Edits a small JSON record that sits as text inside elements of the meta part. Each operation
 * follows the same path: find the candidate elements, decode their text into a detached JSON
 * value, change that value, then write the whole text back into the element it came from. No state
 * is kept between calls, so every call parses again and sees earlier edits through the tree. A
 * change to the JSON has no effect until it is written back. The operations differ in which
 * elements they accept when several exist or some do not decode.
 */
#include "formats/xml/odp_masters_record.h"

#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"

#include <vector>

namespace pellavo::formats {

namespace {

const QString kOfficeNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
// Spelled exactly as in odfStandardPrefixes(), because odfAttr finds the fallback prefix "meta" by
// comparing this URI.
const QString kMetaNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");

using Json = OdpMastersRecord::Json;

// The "pellavo:masters" elements of the meta part, in order.
std::vector<XElement*> recordElements(const XmlPart* meta)
{
    // A null part, a part without a root and a root without office:meta all give an empty list, so
    // callers can loop over the result without checks of their own.
    std::vector<XElement*> out;
    if (!meta || !meta->root())
        return out;
    XElement* office = meta->root()->element(kOfficeNamespace, u"meta");
    if (!office)
        return out;
    for (XElement* e : office->elements(kMetaNamespace, u"user-defined"))
        if (e->odfAttr(kMetaNamespace, u"name") == OdpMastersRecord::recordName)
            out.push_back(e);
    return out;
}

// The element's text as JSON; discarded when it is not JSON, is too long or
// nests too deep. What lies too deep is dropped while parsing, never built.
Json decode(const XElement& e)
{
    // The length is checked before parsing, so oversized text costs no JSON tree.
    const QString text = e.text();
    if (text.size() > OdpMastersRecord::kMaxTextLength)
        return Json(Json::value_t::discarded);
    bool tooDeep = false;
    // The parser passes depth 0 for the outermost container, so with a limit of 32 the containers
    // at depths 0 to 31 are kept and one starting at depth 32 is refused.
    const auto keep = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth >= OdpMastersRecord::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    // The last argument turns exceptions off: malformed text comes back as a discarded value
    // instead of a throw.
    Json value = Json::parse(text.toStdString(), keep, false);
    // Refusing a container only drops that container, and the rest would still look like a valid
    // record. The flag rejects the whole value, since writing back the trimmed one would lose
    // data.
    if (tooDeep)
        return Json(Json::value_t::discarded);
    return value;
}

bool isLayoutList(const Json& master)
{
    // The key is tested before it is read: operator[] on a const JSON object requires that the key
    // exists.
    return master.is_object() && master.contains("layouts") && master["layouts"].is_array();
}

// Applies change to every layout entry of the page; whether any changed.
template <class Change>
bool forEachLayoutOf(Json& record, const std::string& page, Change&& change)
{
    // Besides guarding the type, contains() keeps operator[] from adding a null "masters" to a
    // record that has none.
    if (!record.contains("masters") || !record["masters"].is_array())
        return false;
    bool changed = false;
    for (Json& master : record["masters"]) {
        if (!isLayoutList(master))
            continue;
        // The change is called before "changed" is consulted. With the operands swapped, the first
        // success would short-circuit the rest, and later entries of the same page would stay
        // unedited.
        for (Json& layout : master["layouts"])
            if (layout.is_object() && layout.contains("page") && layout["page"] == page)
                changed = change(layout) || changed;
    }
    return changed;
}

void writeBack(XElement& element, const Json& record)
{
    // The ordered JSON type keeps members in the order they were read, so an edit does not shuffle
    // the rest of the record.
    element.setText(QString::fromStdString(record.dump()));
}

} // namespace

const QString OdpMastersRecord::ownNamespace = QStringLiteral("urn:quorvane:names:pellavo:1.0");
const QString OdpMastersRecord::recordName = QStringLiteral("pellavo:masters");

std::optional<std::pair<XElement*, Json>> OdpMastersRecord::read(const XmlPart* meta)
{
    // The result pairs an element still owned by the part's tree with a JSON value separate from
    // it. The comparison with 1 is numeric, so 1.0 passes too, while the string "1" does not.
    for (XElement* e : recordElements(meta)) {
        Json value = decode(*e);
        if (value.is_discarded())
            return std::nullopt;
        if (value.is_object() && value.contains("v") && value["v"].is_number() && value["v"] == 1)
            return std::make_pair(e, std::move(value));
    }
    return std::nullopt;
}

std::optional<int64_t> OdpMastersRecord::sharedCount(const XmlPart* meta, const QString& pageName)
{
    auto record = read(meta);
    if (!record)
        return std::nullopt;
    const Json& json = record->second;
    if (!json.contains("masters") || !json["masters"].is_array())
        return std::nullopt;
    const std::string page = pageName.toStdString();
    // An entry lacking a usable "shared" does not end the search: if the first entry of a page has
    // none and the second has 3, the result is 3.
    for (const Json& master : json["masters"]) {
        if (!isLayoutList(master))
            continue;
        for (const Json& layout : master["layouts"])
            if (layout.is_object() && layout.contains("page") && layout["page"] == page && layout.contains("shared")
                && layout["shared"].is_number_integer())
                return layout["shared"].get<int64_t>();
    }
    return std::nullopt;
}

void OdpMastersRecord::setSharedCount(const XmlPart* meta, const QString& pageName, int64_t count)
{
    auto record = read(meta);
    if (!record)
        return;
    // The type is tested as well as the value: a stored 3.0 with count 3 is replaced by the
    // integer 3, because sharedCount reads integers only.
    const bool changed = forEachLayoutOf(record->second, pageName.toStdString(), [count](Json& layout) {
        if (layout.contains("shared") && layout["shared"].is_number_integer() && layout["shared"] == count)
            return false;
        layout["shared"] = count;
        return true;
    });
    if (changed)
        writeBack(*record->first, record->second);
}

bool OdpMastersRecord::renameLayout(const XmlPart* meta, const QString& newName, XElement& pageElement,
                                    const QString& pageName)
{
    bool done = false;
    // The attribute is looked for by namespace and also by the prefix "pellavo", which covers
    // pages built in memory.
    if (pageElement.attribute(ownNamespace, u"master")
        || pageElement.findMemoryAttribute(ownNamespace, u"master", u"pellavo")) {
        try {
            pageElement.setAttribute(ownNamespace, u"layout-name", newName, u"pellavo");
            done = true;
        } catch (const XmlArgumentError&) {
            // "pellavo" means something else here and no prefix names our own
            // namespace: the page keeps its attribute; the record may still rename.
        }
    }
    const std::string page = pageName.toStdString();
    const std::string name = newName.toStdString();
    // Unlike read(), this loop passes over an undecodable record and goes on, so one bad element
    // does not keep the others from being renamed.
    for (XElement* e : recordElements(meta)) {
        Json value = decode(*e);
        if (value.is_discarded() || !value.is_object())
            continue;
        // Returning true for each match makes the result mean "found" rather than "differs":
        // giving a layout the name it already has still rewrites the record and reports success.
        const bool matched = forEachLayoutOf(value, page, [&](Json& layout) {
            layout["name"] = name;
            return true;
        });
        if (matched) {
            writeBack(*e, value);
            done = true;
        }
    }
    return done;
}

bool OdpMastersRecord::setThemeFonts(const XmlPart* meta, const std::vector<QString>& masterNames,
                                     const Json& heading, const Json& body)
{
    XElement* office = meta && meta->root() ? meta->root()->element(kOfficeNamespace, u"meta") : nullptr;
    if (!office)
        return false;
    XElement* target = nullptr;
    Json record = Json::object();
    XElement* malformed = nullptr;
    // Each element falls into one of three groups: a version 1 object becomes the target, a value
    // that is no object (discarded ones included) is only a candidate for replacement, and an
    // object of another version is in neither group. Later elements override earlier ones.
    for (XElement* e : recordElements(meta)) {
        Json value = decode(*e);
        if (value.is_object() && value.contains("v") && value["v"].is_number() && value["v"] == 1) {
            target = e;
            record = std::move(value);
        } else if (!value.is_object()) {
            malformed = e;
        }
    }
    // With no malformed element either, target stays null here, and the fresh record gets a new
    // element at the end.
    if (!target) {
        target = malformed;
        record = Json::object();
        record["v"] = 1;
    }
    // Works on a copy that starts empty when "themes" is missing or is no object. Each entry is
    // treated the same way, so its members other than "heading" and "body" survive. An empty list
    // of names still leaves a "themes" object in the record.
    Json themes = record.contains("themes") && record["themes"].is_object() ? record["themes"] : Json::object();
    for (const QString& name : masterNames) {
        const std::string key = name.toStdString();
        Json entry = themes.contains(key) && themes[key].is_object() ? themes[key] : Json::object();
        entry["heading"] = heading;
        entry["body"] = body;
        themes[key] = std::move(entry);
    }
    record["themes"] = std::move(themes);
    if (target) {
        writeBack(*target, record);
        return true;
    }
    // An empty prefix means the meta namespace is the default one. That cannot serve the name
    // attribute, since unprefixed attributes belong to no namespace, so "meta" is then declared on
    // the new element itself. With the namespace bound to "m", the element becomes m:user-defined
    // with m:name and needs no declaration.
    const std::optional<QString> bound = office->prefixOf(kMetaNamespace);
    const QString prefix = bound && !bound->isEmpty() ? *bound : QStringLiteral("meta");
    XElement::AttributeList attributes;
    if (!bound || bound->isEmpty())
        attributes.emplace_back(QStringLiteral("xmlns:meta"), kMetaNamespace);
    attributes.emplace_back(prefix + QStringLiteral(":name"), recordName);
    XElementPtr element =
        makeNode<XElement>(prefix + QStringLiteral(":user-defined"), kMetaNamespace, std::move(attributes));
    writeBack(*element, record);
    office->append(std::move(element));
    return true;
}

} // namespace pellavo::formats
