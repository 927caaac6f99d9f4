// Fuzzes the XML part reader and the writer behind it.
//
// Beyond "no crash, no sanitizer report", it checks the round-trip contract:
// an unedited part writes back exactly the bytes it was read from, and a part
// edited through the tree writes out text that reads again with the edit in it.
#include "formats/zip/package_problem.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree_reader.h"
#include "formats/xml/xml_write.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace pellavo::formats;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The decoders on their own, over whatever text the bytes make.
    const QString loose = QString::fromLatin1(bytes);
    (void)XmlTreeReader::decodeText(loose);
    (void)XmlTreeReader::decodeAttribute(loose);

    std::optional<XmlPart> read;
    try {
        read.emplace(XmlPart::parse(QStringLiteral("fuzz.xml"), bytes));
    } catch (const PackageRejected&) {
        return 0;
    }
    XmlPart& part = *read;
    check(!part.changed());
    check(part.bytes() == bytes);
    check(part.source().encode(part.document().toXmlString()) == bytes);

    XElement* root = part.root();
    check(root != nullptr);
    (void)root->text();
    std::vector<XElement*> all{root};
    for (XElement* e : root->descendants())
        all.push_back(e);

    // Edit: a value taken from the input on the root, every second element
    // loses its first live attribute, and text goes into the last element.
    const QString value = QString::fromUtf8(bytes.left(16));
    root->setAttribute(u"", u"fz", value);
    for (size_t i = 1; i < all.size(); i += 2) {
        for (const auto& a : all[i]->attributes()) {
            if (!a.isNamespaceDeclaration()) {
                all[i]->removeAttribute(a.namespaceUri(), a.localName());
                break;
            }
        }
    }
    all.back()->append(makeNode<XText>(QStringLiteral("<&>\r")));
    // The input once more, as a snippet under the root: its nodes come from
    // another arena and must outlive the part that read them.
    if (auto snippet = parseFragmentIn(part.source().text, *root)) {
        auto copy = snippet->copy();
        root->append(snippet);
        root->append(copy);
    }
    check(part.changed());

    const QByteArray edited = part.bytes();
    try {
        const XmlPart again = XmlPart::parse(QStringLiteral("again.xml"), edited);
        check(again.root()->name() == root->name());
        // Characters XML forbids are dropped on the way out.
        check(again.root()->attribute(u"", u"fz") == xmlSafeCodeUnits(root->attribute(u"", u"fz").value()));
        check(again.bytes() == edited);
    } catch (const PackageRejected&) {
        std::abort(); // what we write must read again
    }
    return 0;
}
