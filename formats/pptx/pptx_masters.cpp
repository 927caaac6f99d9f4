// Masters, layouts and themes of a PPTX package.
#include "formats/pptx/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/master.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"

namespace pellavo::formats {

namespace {

// The caller chooses the id, so a master made right after can name this theme before either is
// looked up. Colours are the office set and the two fonts are fixed; the list of fills is empty.
model::Ref<model::DeckTheme> defaultTheme(const QString& id)
{
    return model::makeRef<model::DeckTheme>(id, QString(), model::ThemeColors::office(),
                                            model::ThemeFontSpec{QStringLiteral("Calibri Light")},
                                            model::ThemeFontSpec{QStringLiteral("Calibri")}, std::nullopt,
                                            std::vector<model::Ref<model::Fill>>{}, 0);
}

} // namespace

// Each call adds a new theme and master pair to entities under fresh ids, so two calls never share
// a theme. The theme goes in ahead of the master that refers to it by id; the id returned is the
// master's.
QString PptxReader::addDefaultMaster()
{
    const QString themeId = newId(model::IdKind::theme);
    const QString masterId = newId(model::IdKind::master);
    entities.push_back(defaultTheme(themeId));
    entities.push_back(model::makeRef<model::Master>(masterId, QString(), themeId, model::ColorMap()));
    return masterId;
}

QString PptxReader::readMaster(PptxPart& /*part*/, const model::Ref<model::TextLevels>& /*notesLevels*/)
{
    return addDefaultMaster();
}

// A layout adds no entity: it resolves to the id of its master, so whatever refers to the layout
// ends up at that master.
QString PptxReader::readLayout(PptxPart& /*part*/, const QString& masterId, const PptxStyleLists* /*themeFormat*/,
                               const QString& /*themePart*/)
{
    return masterId;
}

std::pair<QString, const PptxStyleLists*> PptxReader::readTheme(PptxPart& /*part*/)
{
    // The style lists pointer is null here, so test it before use.
    return {QString(), nullptr};
}

const std::map<model::LayoutRole, QString>& PptxReader::layoutTypes()
{
    static const std::map<model::LayoutRole, QString> types;
    return types;
}

model::ColorMap readColorMap(const XElement* /*element*/)
{
    return model::ColorMap();
}

std::optional<model::ColorMap> readColorMapOverride(const XElement* /*element*/)
{
    return std::nullopt;
}

} // namespace pellavo::formats
