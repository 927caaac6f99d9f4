// The state one ODP read shares between the reader's source files. Private to
// formats/odp.
#pragma once

#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_list_styles.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"
#include "model/objects/layout.h"
#include "model/chart/chart_model.h"
#include "model/geometry/vec2.h"
#include "model/media/image_probe.h"
#include "model/objects/slide_object.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

#include <QHash>
#include <QSet>

namespace pellavo::formats {

// The page whose objects are being read.
struct OdpPageContext {
    bool inContent = true; // a slide of content.xml; false for master and layout pages
    QString masterName;    // the slide's master page name, or the master page's own
    OdfStyleContext styleContext;
    std::optional<QString> slideId;
    bool isLayout = false;
    std::vector<model::Ref<model::SlideObject>> layoutPlaceholders;
    std::vector<model::Ref<model::SlideObject>> masterPlaceholders;
    int nextBodyIndex = 1; // the index of the next body placeholder without its own
    int64_t objectCount = 0; // objects read on this page, group members included
    bool objectLimitNoted = false;
};

// One master page of styles.xml.
struct OdpMasterPage {
    const XElement* element = nullptr;
    QString name{};
    std::optional<QString> masterName{}; // a layout page: its master's style:name
    std::optional<QString> layoutName{};
    model::LayoutRole role = model::LayoutRole::other;
    int64_t shared = 0; // leading objects of a layout page that repeat the master's
    QString masterId{};
    QString layoutId{};
    std::vector<model::Ref<model::SlideObject>> placeholders{};
};

// What the builders of one object's base see.
struct OdpObjectInput {
    const XElement* element = nullptr;
    QString id;
    QString parentId;
    std::optional<model::PlaceholderLink> link;
    const OdfStyle* automaticStyle = nullptr;
    const OdfStyle* namedStyle = nullptr;
};

// What a paragraph's own style gives it.
struct OdpParagraphStyle {
    model::Ref<model::ParagraphProps> props = model::ParagraphProps::empty();
    model::Ref<model::RunProps> runDefaults = model::RunProps::empty();
    std::optional<QString> styleId;
    // Whether its lines are set by the font size rather than the face's heights;
    // none when its styles do not say.
    std::optional<bool> fontIndependent;
};

// A connector that names the shapes it is glued to; its ends are settled
// after every page is read.
struct OdpReader::PendingConnector {
    QString connectorId;
    std::optional<QString> startShape;
    std::optional<QString> endShape;
    std::optional<int64_t> startGlue;
    std::optional<int64_t> endGlue;
    std::optional<int64_t> startSite; // the program's own site index, kept while it fits the glue
    std::optional<int64_t> endSite;
    model::Vec2 startPoint;
    model::Vec2 endPoint;
};

struct OdpReader::State {
    State(Package& package, CancelCheck cancelled)
        : package(package), cancelled(std::move(cancelled)),
          ids(model::RandomIdSource::seeded(OdpReader::kIdSeed))
    {
    }

    Package& package;
    CancelCheck cancelled;
    std::unique_ptr<model::RandomIdSource> ids;
    std::vector<model::EntityRef> entities;
    std::set<QString> takenIds{QStringLiteral("doc")};
    std::vector<CompatItem> compatItems;
    std::shared_ptr<OdpAnchors> anchors;
    std::shared_ptr<OdfStyleSheet> sheet = std::make_shared<OdfStyleSheet>();
    // Common style key to the id of its named style.
    QHash<QString, QString> styleIds;
    QHash<QString, model::Ref<model::NamedStyle>> namedStylesById;
    OdpClassTextCache classTexts;
    std::shared_ptr<const XmlPart> content;
    std::shared_ptr<const XmlPart> styles;
    std::shared_ptr<const XmlPart> meta;

    // Master pages by style:name, in document order.
    std::vector<OdpMasterPage> masterPages;
    QHash<QString, size_t> masterPageIndex;
    [[nodiscard]] OdpMasterPage* masterPage(const QString& name)
    {
        const auto found = masterPageIndex.constFind(name);
        return found == masterPageIndex.cend() ? nullptr : &masterPages[*found];
    }

    // Page names (draw:name and "page" + number) to slide ids.
    QHash<QString, QString> pageIds;
    // draw:id / xml:id to the id of the first object read from such an element.
    QHash<QString, QString> elementIds;
    QHash<QString, model::Ref<model::SlideObject>> objects;
    std::vector<PendingConnector> pendingConnectors;
    std::optional<QString> defaultLayoutId;
    // Picture entries to their media ids (nothing: refused), probed once.
    QHash<QString, std::optional<QString>> mediaIdsByHref;
    QHash<QString, std::optional<model::ImageProbe>> imageProbes;
    QSet<QString> svgMedia;
    // Audio and video entries to their media ids.
    QHash<QString, std::optional<QString>> mediaByEntry;
    // Embedded chart directories to their charts (null: unreadable), read once.
    QHash<QString, model::Ref<model::ChartModel>> charts;
    // Per text owner and body (a shape's own id, or a table cell's text id), the keys
    // of the paragraphs whose lines are set by the font size.
    std::map<QString, std::map<QString, std::vector<int>>> fontIndependentParagraphs;
    QHash<QString, std::vector<QString>> chartDetails; // what each read chart's model leaves out
    std::optional<bool> pellavoFile;
    // The appearance read from an automatic style, by scope, family, name and
    // whether for a picture, with the page colours it was read under: the
    // objects of one style share one value.
    struct KeptAppearance {
        std::optional<model::ThemeColors> themeColors;
        model::ColorMap colorMap;
        model::Ref<model::AppearanceProps> appearance;
    };
    QHash<QString, KeptAppearance> appearances;

    // The document-wide theme colours and colour map: the first master with
    // theme colours of its own sets both.
    std::optional<model::ThemeColors> themeColors;
    model::ColorMap colorMap;
    // From the masters record, by master page display name.
    QHash<QString, model::ColorMap> metaColorMaps;
    QHash<QString, QString> metaMasterIds;
};

} // namespace pellavo::formats
