// Document-wide edits written into the parts of an opened ODP package: the
// metadata of meta.xml, the snap lines of settings.xml, the slide size kept in
// the page layouts of styles.xml and the theme fonts.
//
// Each step edits a parsed part in place and touches nothing else in it, so an
// unchanged value leaves the part byte for byte as read. A step that cannot
// place its change (a missing part or element) says so by its result and
// changes nothing; the patcher turns that into a refusal.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo::model {
struct DocumentMetadata;
struct SlideGuide;
struct ThemeFontSpec;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfStyleSheet;
class XElement;
class XmlPart;

class OdpDocumentPatch {
public:
    // Writes the fields that differ between before and after into office:meta.
    // False, with nothing changed, when the part or its office:meta is missing.
    static bool metadata(XmlPart* meta, const model::DocumentMetadata& before, const model::DocumentMetadata& after);

    // Stores the guides in the "SnapLinesDrawing" item of settings.xml, adding
    // the item to the first view entry when there is none. False when there is
    // neither an item nor a "Views" entry to put one in.
    static bool snapLines(XElement& settingsRoot, const std::vector<model::SlideGuide>& guides);

    // Sets page width, height and print orientation on every page layout that a
    // master page of office:master-styles uses, each layout once. False when
    // styles.xml has no office:master-styles.
    static bool pageSize(XElement& stylesRoot, int64_t width, int64_t height);

    // The heading and body fonts of the theme: every element of the roots whose
    // own font mark names a changed slot gets the new family and loses its
    // style:font-name, and the masters record keeps both slots per master page
    // name. False when the meta part or its office:meta is missing; true,
    // changing nothing, when neither font changed.
    static bool themeFonts(const model::ThemeFontSpec& newHeading, const model::ThemeFontSpec& newBody,
                           const model::ThemeFontSpec& oldHeading, const model::ThemeFontSpec& oldBody,
                           XmlPart* meta, const std::vector<XElement*>& roots, const QStringList& masterNames);
};

} // namespace pellavo::formats
