// The state of one ODP generation, shared by the files that write its parts.
#pragma once

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odp_embedded.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace pellavo::model {
class DeckTheme;
class Layout;
class NamedStyle;
class Slide;
struct TextLevelStyle;
} // namespace pellavo::model

namespace pellavo::formats {

// One master page to write: a master's own page or a layout's.
// The date declarations of content.xml are (text, name) pairs; a date that
// follows the day is marked in its text, which holds the date of the save.
struct OdpDateDecls {
    // The mark is a U+0000 character placed before the text, which isAutomatic looks for and shown
    // strips again. XML does not allow that character, so a marked text has to pass through shown
    // before it is written out. An empty text is not automatic, and shown returns an unmarked text
    // unchanged.
    [[nodiscard]] static QString automatic(const QString& today) { return QChar(0) + today; }
    [[nodiscard]] static bool isAutomatic(const QString& text) { return text.startsWith(QChar(0)); }
    [[nodiscard]] static QString shown(const QString& text) { return isAutomatic(text) ? text.mid(1) : text; }
};

// The layout decides whose page this is, so code that reads it has to test for null before using
// it. The master is filled in for both cases, since a layout's page still belongs to a master.
struct OdpMasterPageInfo {
    QString name;
    QString displayName;
    model::Ref<model::Master> master;
    model::Ref<model::Layout> layout; // null for the master's own page
};

// The document is held by value and the writers by unique_ptr. Members are destroyed in reverse
// order of declaration, so styleWriter goes first, then defs, and the names and the document after
// them; keep that order if one of them comes to refer to another.
struct OdpGenerator::State {
    model::Presentation document;
    MediaBytes mediaBytes;
    std::optional<QByteArray> thumbnail;
    std::map<QString, QString> fixedMediaPaths;
    bool built = false;

    OdfNames names;
    std::vector<CodecLoss> losses;
    std::map<QString, QString> mediaPaths;
    // A vector of pairs rather than a map, so the entries keep the order in which they were added
    // instead of being sorted by path.
    std::vector<std::pair<QString, QByteArray>> entryBytes;
    std::map<QString, ImageProbeInfo> imageSizes;
    std::vector<OdpMasterPageInfo> pages;
    std::map<QString, QString> masterPages;
    std::map<QString, QString> masterDisplayNames;
    std::map<QString, QString> layoutPages;
    std::map<QString, QString> pageNames;
    std::map<QString, std::pair<QString, QString>> namedStyleNames;
    std::set<QString> presentationStylesDone;
    std::map<QString, std::map<QString, QString>> classMaps;
    bool standardWritten = false;
    std::map<QString, QString> xmlIds;
    OdpCollectedParts embedded;

    model::Ref<model::DeckTheme> theme;
    model::ThemeColors themeColors = model::ThemeColors::office();
    model::ColorMap colorMap;

    // The method that goes with this element is called officeStyles_, with the underscore, because
    // a C++ class cannot have a field and a method of the same name.
    XElementPtr officeStyles;
    std::unique_ptr<OdpNamedDefs> defs;
    std::unique_ptr<OdpStyleWriter> styleWriter;
    XElementPtr fragmentRoot;

    State(model::Presentation doc, MediaBytes bytes, std::optional<QByteArray> thumb, std::map<QString, QString> fixed);

    // Building steps.
    void collectMedia();
    void collectPages();
    void collectPageNames();
    void useTheme(const model::Master* master, const model::Entity* entity);
    // An xml:id must be a valid XML name and unique within its document, which a model id need not
    // be; hence the step from one to the other.
    QString xmlId(const QString& modelId);
    // The pool is passed by reference and stays the caller's. The part writer asks the scope's
    // pool for style names while it builds elements, so the pool has to live as long as the scope
    // does.
    std::unique_ptr<OdpWriteScope> scopeFor(AutoStylePool& pool, const QString& layer);
    XElementPtr partRoot(QStringView localName, std::vector<XNodePtr> children);
    // The part writer calls the result with a media id and takes a missing answer as size unknown.
    // A cropped picture then loses its crop, because the cut is written as lengths and not as
    // fractions.
    ImageInfoLookup imageInfo();

    // styles.xml
    void officeStyles_();
    void presentationStyles(const OdpMasterPageInfo& page);
    class PageStyles;
    void levelText(StyleSpec& spec, const model::TextLevelStyle& level, bool list);
    void fillOpenOutlineProperties(std::vector<model::Ref<model::TextLevelStyle>>& levels);
    XNodePtr outlineListLevel(int i, const model::ParagraphProps& p);
    // The text level every default, standard and presentation style starts from.
    model::Ref<model::TextLevelStyle> baselineLevel();
    StyleSpec namedStyleSpec(const model::NamedStyle& style, std::optional<QString> parent);
    const std::map<QString, QString>& classMap(const OdpMasterPageInfo& page);
    // Has the form of the scope's classStyle callback, where no value sends
    // OdpPartWriter::graphicStyle on to the default graphic parent.
    std::optional<QString> classStyleOf(const model::SlideObject& object);
    std::optional<std::pair<QString, QString>> classTarget(const model::SlideObject& object);
    QString presentationClassOf(const model::SlideObject& object);
    XElementPtr masterPage(const OdpMasterPageInfo& page, OdpPartWriter& writer, AutoStylePool& pool);
    std::vector<model::Ref<model::SlideObject>> sharedMasterObjects(const OdpMasterPageInfo& page);
    XElementPtr themeElement(const model::Master& master);
    XElementPtr fontFaceDecls();
    XElementPtr notesPage(const model::TextBody* body, OdpPartWriter& writer, AutoStylePool& pool,
                          const QString& styleName, std::optional<int> pageNumber,
                          const model::ResolvedBody* resolved);
    XElementPtr meta();

    // content.xml
    XElementPtr drawingPage(const model::Slide& slide, int position, OdpPartWriter& writer, AutoStylePool& pool,
                            std::vector<std::pair<QString, QString>>& footers,
                            std::vector<std::pair<QString, QString>>& dates);

    QByteArray thumbnailPng() const;
};

} // namespace pellavo::formats
