// Tables patched cell by cell, or rewritten whole when their grid changed.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/patch/odp_table_patch.h"
#include "formats/odp/write/odp_part_writer.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/text/text_body.h"

namespace pellavo::formats {

namespace {

OdpTablePatch::Context tableContext(OdpAnchors& anchors, OdpPartWriter& writer, const XElement& frame)
{
    OdpTablePatch::Context context;
    context.anchors = &anchors;
    context.writer = &writer;
    context.inContent = !anchors.isInStyles(frame);
    return context;
}

} // namespace

void OdpPatcher::patchTable(const model::TableObject& before, const model::TableObject& after, XElement& frame,
                            OdpPartWriter& writer)
{
    AutoStylePool& pool = *writer.scope().pool;
    OdpTablePatch::Context context = tableContext(*m_anchors, writer, frame);
    // The callback releases one element without its subtree, into the same pool the writer works
    // with.
    context.release = [&pool](const XElement& element) { release(element, pool); };
    context.paragraphs = [&](const QString& key, XElement& cell, const model::TextBody& old, const model::TextBody& now,
                             int row, int column) {
        // The text is resolved from the new table, so row and column count in the grid of after.
        // Execution must not go on past unsupported, as the result is dereferenced below.
        const model::Ref<model::ResolvedBody> resolved = writer.tableCellBody(after, row, column);
        if (!resolved)
            unsupported(after.id(), model::facetName(model::Facet::content));
        patchParagraphs(key, cell, &old, now, *resolved, writer, pool);
    };
    // A false result is reported as unsupported content; there is no fallback to rewriteTable
    // here.
    if (!OdpTablePatch::patch(context, before, after, frame))
        unsupported(after.id(), model::facetName(model::Facet::content));
}

// Passes no old table and sets no paragraphs callback, so OdpTablePatch::rewrite is given nothing
// to match the former cell texts against.
void OdpPatcher::rewriteTable(const model::TableObject& after, XElement& frame, const OdpTableAnchor& /*anchor*/,
                              OdpPartWriter& writer)
{
    AutoStylePool& pool = *writer.scope().pool;
    OdpTablePatch::Context context = tableContext(*m_anchors, writer, frame);
    context.release = [&pool](const XElement& element) { release(element, pool); };
    OdpTablePatch::rewrite(context, after, frame);
}

void OdpPatcher::anchorTable(const QString& tableId, XElement& frame)
{
    OdpTablePatch::anchor(*m_anchors, tableId, frame);
}

void OdpPatcher::dropCellAnchors(const QString& tableId)
{
    OdpTablePatch::dropCellAnchors(*m_anchors, tableId);
}

void OdpPatcher::dropFallbackImages(XElement& frame, AutoStylePool& pool)
{
    // The images are copied out before the loop because it removes children of the frame. Styles
    // are released while the image is still attached and its attributes can be read; after the
    // removal the element may be gone.
    for (XElement* image : frame.elements(kOdfDrawNs, u"image").toVector()) {
        releaseTree(*image, pool);
        frame.remove(*image);
    }
}

} // namespace pellavo::formats
