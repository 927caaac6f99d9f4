/*
 * Turns an opened ODF package into a finished presentation plus the anchors a later save works
 * from. The static entry builds one reader whose state holds the parsed parts, the style sheet,
 * the ids already given, the collected entities and the compatibility items. The main pass runs in
 * a fixed order: parts, styles, ids for named styles, masters, ids for slides, pages, connectors,
 * and the document root last. Only then are the entities built into a presentation, which needs
 * two more passes, one for connectors and one for line spacing. The anchors are completed from
 * that final result and leave the reader together with it.
 */
#include "formats/odp/read/odp_reader.h"

#include "formats/codec/actor_failure.h"
#include "formats/codec/drawn_face_lines.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_guides.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "formats/zip/package_problem.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_table.h"
#include "model/table/table_model.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/text/paragraph_props.h"
#include "model/text/text_body.h"
#include "model/base/safe_file_name.h"
#include "model/text/text_ops.h"
#include "model/theme/deck_theme.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

namespace {

const QString kOdpContentEntry = QStringLiteral("content.xml");
const QString kOdpStylesEntry = QStringLiteral("styles.xml");
const QString kOdpMetaEntry = QStringLiteral("meta.xml");

// Decides which named styles get a model style id. Styles of other families stay in the sheet but
// receive no id in the main pass.
bool odpIsObjectStyleFamily(QStringView family)
{
    return family == u"graphic" || family == u"presentation" || family == u"paragraph";
}

} // namespace

OdpReader::OdpReader(Package& package, CancelCheck cancelled)
    : m(std::make_unique<State>(package, std::move(cancelled)))
{
}

OdpReader::~OdpReader() = default;

OdpDocument OdpReader::read(Package& package, CancelCheck cancelled)
{
    // The reader and its state end with this call; the anchors survive because the returned
    // document shares ownership of them.
    OdpReader reader(package, std::move(cancelled));
    return reader.run();
}

// The predicate tells the id source which candidates are taken, and the chosen id joins the taken
// set at once. Ids depend on the order of calls, so moving a call changes the ids handed out after
// it.
QString OdpReader::nextId(model::IdKind kind)
{
    QString id = m->ids->next(kind, [this](const QString& candidate) { return m->takenIds.count(candidate) > 0; });
    m->takenIds.insert(id);
    return id;
}

void OdpReader::record(CompatLevel level, const QString& feature, std::optional<QString> slideId,
                       std::optional<QString> entityId)
{
    m->compatItems.push_back(CompatItem{level, feature, std::move(slideId), std::move(entityId)});
}

// Null covers both an absent entry and one that is not XML, so callers test for null before asking
// for the root. An XML entry that cannot be parsed is not caught here.
std::shared_ptr<const XmlPart> OdpReader::optionalPart(const QString& name)
{
    if (!m->package.contains(name) || !m->package.isXmlEntry(name))
        return nullptr;
    return std::make_shared<const XmlPart>(m->package.readXml(name));
}

bool OdpReader::pellavoFile()
{
    // The answer is worked out on the first call and kept. The meta part must therefore be loaded
    // before that call, or a false answer would stick for the rest of the read.
    if (!m->pellavoFile) {
        const XElement* officeMeta = m->meta ? m->meta->root()->element(kOdfOfficeNs, u"meta") : nullptr;
        const XElement* generator = officeMeta ? officeMeta->element(kOdfMetaNs, u"generator") : nullptr;
        m->pellavoFile = generator && generator->text().startsWith(u"Pellavo/");
    }
    return *m->pellavoFile;
}

// Cleaning comes before the cut, so n counts the units of the cleaned text. A missing text gives
// an empty string.
QString OdpReader::limitText(const std::optional<QString>& text, qsizetype n)
{
    // Never half a surrogate pair: a cut that would split one keeps one unit fewer.
    return model::cutText(model::TextOps::clean(text.value_or(QString())), n);
}

QString OdpReader::decodeStyleName(const QString& name)
{
    // Compiled once and shared by later calls. Only lower-case hex digits match, one to six of
    // them between underscores.
    static const QRegularExpression escape(QStringLiteral("_([0-9a-f]{1,6})_"));
    QString out;
    qsizetype position = 0;
    auto matches = escape.globalMatch(name);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the plain text between the previous escape and this one. For "Title_20_1" that is
        // "Title"; then hex 20 is 32, a space, and the tail "1" follows after the loop, giving
        // "Title 1".
        out += QStringView(name).mid(position, match.capturedStart() - position);
        bool ok = false;
        const uint code = match.captured(1).toUInt(&ok, 16);
        // Zero, surrogate halves and values above 0x10FFFF are not characters that can stand in a
        // name, so such an escape stays as written: "_d800_" comes out unchanged.
        if (ok && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t character = code;
            out += QString::fromUcs4(&character, 1);
        } else {
            out += match.capturedView(0);
        }
        position = match.capturedEnd();
    }
    out += QStringView(name).mid(position);
    return out;
}

QString OdpReader::masterDisplayName(const XElement& masterPage)
{
    // A display name is used as it stands; only the internal name carries escapes and goes through
    // decoding.
    if (auto display = styleAttr(&masterPage, u"display-name"))
        return *display;
    return decodeStyleName(styleAttr(&masterPage, u"name").value_or(QString()));
}

model::DocumentMetadata OdpReader::metadata() const
{
    model::DocumentMetadata data;
    const XElement* officeMeta = m->meta ? m->meta->root()->element(kOdfOfficeNs, u"meta") : nullptr;
    if (!officeMeta)
        return data;
    // Tells a missing element from an empty one: missing gives nothing, empty gives an empty
    // string. The fallbacks below apply only to missing elements.
    const auto text = [officeMeta](const QString& ns, QStringView name) -> std::optional<QString> {
        const XElement* element = officeMeta->element(ns, name);
        return element ? std::optional<QString>(element->text()) : std::nullopt;
    };
    data.title = text(kOdfDcNs, u"title").value_or(QString());
    // The first author is preferred, and the last editor stands in only when the file names no
    // first author.
    data.author = text(kOdfMetaNs, u"initial-creator").value_or(text(kOdfDcNs, u"creator").value_or(QString()));
    data.subject = text(kOdfDcNs, u"subject").value_or(QString());
    QStringList keywords;
    for (const XElement* keyword : officeMeta->elements(kOdfMetaNs, u"keyword"))
        keywords.append(keyword->text());
    data.keywords = keywords.join(QStringLiteral(", "));
    // Both dates are passed on as the file's own text, without parsing, and stay unset when the
    // element is missing.
    data.created = text(kOdfMetaNs, u"creation-date");
    data.modified = text(kOdfDcNs, u"date");
    return data;
}

OdpDocument OdpReader::run()
{
    if (!m->package.contains(kOdpContentEntry))
        throw PackageRejected(PackageProblem::corrupted, kOdpContentEntry);
    m->content = std::make_shared<const XmlPart>(m->package.readXml(kOdpContentEntry));
    m->styles = optionalPart(kOdpStylesEntry);
    m->meta = optionalPart(kOdpMetaEntry);
    // The anchors share the parsed parts, so the elements they point back to stay alive after the
    // reader is gone.
    m->anchors = std::make_shared<OdpAnchors>(m->content, m->meta, m->sheet, m->styles);
    // Where each page lies in the bytes, so that a save can leave the
    // untouched ones unparsed.
    m->anchors->pages = OdpContentPages::read(m->content);

    const XElement* contentRoot = m->content->root();
    const XElement* stylesRoot = m->styles ? m->styles->root() : nullptr;
    // Passes a missing parent on as null, so a package without styles.xml goes through the same
    // loading steps as one that has it.
    const auto child = [](const XElement* parent, QStringView name) {
        return parent ? parent->element(kOdfOfficeNs, name) : nullptr;
    };
    m->sheet->loadFontFaces(child(stylesRoot, u"font-face-decls"));
    m->sheet->loadFontFaces(child(contentRoot, u"font-face-decls"));
    // Automatic styles of styles.xml and of content.xml are separate sets in ODF, and the same
    // name may stand for a different style in each. The scope given with each load keeps them
    // apart.
    m->sheet->loadScope(child(stylesRoot, u"styles"), OdfStyleScope::named);
    m->sheet->loadScope(child(stylesRoot, u"automatic-styles"), OdfStyleScope::stylesAuto);
    m->sheet->loadScope(child(contentRoot, u"automatic-styles"), OdfStyleScope::contentAuto);
    const XElement* body = contentRoot ? contentRoot->element(kOdfOfficeNs, u"body") : nullptr;
    const XElement* presentation = body ? body->element(kOdfOfficeNs, u"presentation") : nullptr;
    // Other ODF kinds, such as text documents, also have a content.xml, so this is reported as the
    // wrong kind of document and not as a damaged one.
    if (!presentation)
        throw PackageRejected(PackageProblem::notPresentation, kOdpContentEntry);

    const std::vector<XElement*> pages = presentation->elements(kOdfDrawNs, u"page").toVector();
    const XElement* masterStyles = stylesRoot ? stylesRoot->element(kOdfOfficeNs, u"master-styles") : nullptr;
    std::vector<const XElement*> masterPageElements;
    if (masterStyles)
        for (const XElement* page : masterStyles->elements(kOdfStyleNs, u"master-page"))
            masterPageElements.push_back(page);
    const model::SlideSize size = slideSize(masterPageElements);

    std::set<QString> usedNames;
    for (const XElement* page : pages)
        usedNames.insert(drawAttr(page, u"master-page-name").value_or(QString()));
    // Ids are given to the named styles before masters and styles are read, so a reference can be
    // settled whatever order the styles come in.
    for (const auto& [key, style] : m->sheet->namedStyles())
        if (odpIsObjectStyleFamily(style.family))
            m->styleIds.insert(key, nextId(model::IdKind::style));
    const QStringList masterIds = readMasters(masterStyles, usedNames);
    readNamedStyles();

    // Slide ids first, so that links can name pages read later.
    QStringList slideIds;
    for (const XElement* page : pages) {
        const QString id = nextId(model::IdKind::slide);
        slideIds.append(id);
        // When two pages share a name, the first one keeps it and links by that name lead there.
        if (const auto name = drawAttr(page, u"name"); name && !m->pageIds.contains(*name))
            m->pageIds.insert(*name, id);
    }
    // Adds page1, page2 and so on as fallback link targets. This needs its own loop after all real
    // names are in: if the second of three pages is named "page3", that name keeps leading to the
    // second slide and the third gets no alias.
    for (qsizetype n = 1; n <= slideIds.size(); ++n) {
        const QString alias = QStringLiteral("page") + QString::number(n);
        if (!m->pageIds.contains(alias))
            m->pageIds.insert(alias, slideIds[n - 1]);
    }
    const FooterDeclarations footers = footerDeclarations(*presentation);
    for (qsizetype i = 0; i < qsizetype(pages.size()); ++i) {
        // Cancelling is noticed between pages, not inside one. An empty callback means the read
        // cannot be cancelled.
        if (m->cancelled && m->cancelled())
            throw ActorFailure(ActorErrorCode::cancelled);
        readPage(*pages[size_t(i)], slideIds[i], footers);
    }
    // Has to follow the page loop, since a connector may be glued to an object read after it, and
    // has to come before the entities are built into a presentation.
    attachConnectors();

    bool macro = false;
    bool embeddedFonts = false;
    for (const auto& entry : m->package.index().entries()) {
        macro = macro || entry.name.startsWith(u"Basic/") || entry.name.startsWith(u"Scripts/");
        // The bare folder entry "Fonts/" does not count as a font, while "Fonts/a.ttf" does. The
        // flags are gathered over all entries first, so that each feature is recorded once,
        // however many entries show it.
        embeddedFonts = embeddedFonts || (entry.name.startsWith(u"Fonts/") && !entry.name.endsWith(u'/'));
    }
    if (macro)
        record(CompatLevel::refused, CompatFeatures::macro);
    if (embeddedFonts)
        record(CompatLevel::preserved, CompatFeatures::embeddedFont);

    const model::DocumentDefaults defaults = m->sheet->documentDefaults(documentStyleContext());
    std::vector<model::FontDeclaration> fonts;
    for (const auto& [name, family] : m->sheet->fontFaces())
        fonts.push_back(model::FontDeclaration{name, family});
    std::vector<model::SlideGuide> guides;
    if (const auto settings = optionalPart(QStringLiteral("settings.xml")); settings && settings->root())
        guides = OdpGuides::read(*settings->root(), size);
    // The root comes last because it gathers what the earlier steps produced: slide and master ids
    // in order, defaults, fonts and guides.
    m->entities.push_back(model::makeRef<model::DocumentRoot>(size, metadata(), slideIds, masterIds, defaults,
                                                              model::FormatDefaults::odf(), std::move(fonts), 1,
                                                              std::move(guides)));

    // Taken after masters, pages, macros and fonts have been gone through, since those steps add
    // compatibility items.
    m->anchors->inventory = CompatInventory(m->compatItems);
    // Optional so that the presentation can be built inside the try block and still be used after
    // it.
    std::optional<model::Presentation> built;
    try {
        built.emplace(model::Presentation::fromEntities(m->entities));
    } catch (const model::ChangeIntegrityException&) {
        throw PackageRejected(PackageProblem::corrupted, kOdpContentEntry);
    }
    // Both passes need the finished presentation. Connectors are settled first, and the line
    // spacing pass works on their result.
    model::Presentation resolved = keepFontIndependentLines(resolveConnectors(*built));
    // Indexed from the resolved presentation and not from the one first built, so that the glue
    // matches the deck that is returned.
    m->anchors->glue = OdpGlueIndex::of(resolved);
    m->anchors->groupByPage();
    return OdpDocument{std::move(resolved), m->anchors};
}

model::Presentation OdpReader::appliedAtOpen(const model::Presentation& presentation,
                                             std::vector<model::EntityOp> ops)
{
    if (ops.empty())
        return presentation;
    try {
        // All operations travel in one change, so they succeed or are dropped together.
        return presentation.apply(model::Change(std::move(ops), model::ChangeName(model::EditName::open, 1)));
    } catch (const model::ChangeIntegrityException&) {
        return presentation;
    }
}

namespace {

// The body with each listed paragraph's proportional spacing scaled so that its lines,
// set at the face's own height, stand as far apart as the file sets them by the font
// size; null when no paragraph changes.
model::Ref<model::TextBody> withFontSizeLines(const model::TextBody& text, const model::ResolvedBody& resolved,
                                              const std::vector<int>& keys, const std::optional<QString>& themeFamily)
{
    const model::TextContent::ParagraphList& own = text.content->paragraphs;
    // Own and resolved paragraphs are paired by position, so with different counts there is no
    // sound pairing and the body is left alone.
    if (own.size() != resolved.paragraphs.size())
        return nullptr;
    model::TextContent::ParagraphList paragraphs = own;
    bool changed = false;
    for (size_t i = 0; i < own.size(); ++i) {
        if (std::find(keys.begin(), keys.end(), own[i]->props->key) == keys.end())
            continue;
        const model::ResolvedParagraph& settled = *resolved.paragraphs[i];
        // Read from the resolved paragraph, so inherited spacing counts too. A paragraph without a
        // percentage, or whose face lines cannot be found, keeps its spacing.
        const std::optional<int> percent = settled.props->lineSpacing.percent;
        const std::optional<ParagraphFaceLines> lines = paragraphFaceLines(settled, themeFamily);
        if (!percent || !lines)
            continue;
        model::ParagraphProps props = *own[i]->props->props;
        // Dividing takes out the face's own line height. With 100 percent and a face whose lines
        // are 1.25 times the font size, 100 / 1.25 gives 80 percent. The result is set on the
        // paragraph itself, even where the percentage was inherited.
        props.lineSpacing = model::TextSpacing::ofPercent(int(std::lround(*percent / lines->overFontSizeLines())));
        model::ParagraphAttrs attrs = *own[i]->props;
        attrs.props = model::makeRef<model::ParagraphProps>(std::move(props));
        paragraphs[i] = model::Paragraph::make(model::makeRef<model::ParagraphAttrs>(std::move(attrs)), own[i]->runs);
        changed = true;
    }
    if (!changed)
        return nullptr;
    model::TextBody body = text;
    body.content = model::TextContent::make(std::move(paragraphs));
    return model::makeRef<model::TextBody>(std::move(body));
}

} // namespace

QString OdpReader::cellTextId(const QString& tableId, int row, int column)
{
    // Row 2, column 0 of table "t1" gives "cell:t1:2:0". The spacing pass finds a cell's
    // paragraphs by this key, so whatever stores them must build the key the same way.
    return QStringLiteral("cell:") + tableId + u':' + QString::number(row) + u':' + QString::number(column);
}

model::Presentation OdpReader::keepFontIndependentLines(const model::Presentation& presentation) const
{
    if (m->fontIndependentParagraphs.empty())
        return presentation;
    model::Resolver resolver(presentation);
    std::vector<model::EntityOp> ops;
    for (const auto& [ownerId, bodies] : m->fontIndependentParagraphs) {
        const auto object = presentation.find<model::SlideObject>(ownerId);
        // Objects that are not in the deck or cannot be resolved are skipped, and their spacing
        // stays as read.
        const auto resolved = object ? resolver.resolveObject(ownerId) : nullptr;
        if (!resolved)
            continue;
        const std::optional<QString> themeFamily = themeBodyFamily(presentation, ownerId);
        if (object->kind() == model::EntityKind::shapeObject) {
            const auto shape = std::static_pointer_cast<const model::ShapeObject>(object);
            // A shape has one body, filed under the shape's own id; the cells of a table are filed
            // under their cell keys instead.
            const auto keys = bodies.find(ownerId);
            if (!shape->text() || !resolved->body || keys == bodies.end())
                continue;
            if (const auto text = withFontSizeLines(*shape->text(), *resolved->body, keys->second, themeFamily))
                ops.push_back(model::EntityOp{ownerId, shape, shape->withText(text)});
        } else if (object->kind() == model::EntityKind::tableObject) {
            const auto table = std::static_pointer_cast<const model::TableObject>(object);
            const auto settled = resolved->table();
            if (!settled)
                continue;
            // Copies the row lists, but the cells in them are still shared with the old table. A
            // changed cell is therefore replaced by a new one and not edited in place.
            std::vector<model::TableModel::Row> rows = table->model()->rows;
            bool changed = false;
            for (const model::ResolvedTableCellAt& at : settled->cells()) {
                const auto keys = bodies.find(cellTextId(ownerId, at.row, at.column));
                // Positions come from the resolved table but index the model's own rows, so they
                // are checked against those rows first.
                if (keys == bodies.end() || size_t(at.row) >= rows.size() || size_t(at.column) >= rows[at.row].size())
                    continue;
                const model::Ref<model::TableCellData>& cell = rows[size_t(at.row)][size_t(at.column)];
                if (const auto text = withFontSizeLines(*cell->body, *at->body, keys->second, themeFamily)) {
                    model::TableCellData copy = *cell;
                    copy.body = text;
                    rows[size_t(at.row)][size_t(at.column)] = model::makeRef<model::TableCellData>(std::move(copy));
                    changed = true;
                }
            }
            // One operation per table, holding all its changed cells. Separate operations per cell
            // would each start from the old table and lose the others' changes.
            if (changed)
                ops.push_back(model::EntityOp{ownerId, table,
                                              table->withModel(table->model()->copyWith({.rows = std::move(rows)}))});
        }
    }
    return appliedAtOpen(presentation, std::move(ops));
}

} // namespace pellavo::formats
