/*
 * Turns lists of child names into ordered vectors of namespace and local name pairs, one list per
 * element kind. Lists with a single namespace go through presentationNames or drawingOrder, which
 * share one helper; lists that mix namespaces spell out their pairs. The functions share no state
 * and can be called in any order. Rank comes from position alone, so moving an entry changes where
 * an added element lands.
 */
#include "formats/pptx/pptx_order.h"

#include "formats/pptx/pptx_xml.h"

namespace pellavo::formats {

namespace {

// Pairs every local name with the one namespace and keeps the given order: u"bg", u"spTree" under
// the p namespace become p:bg, then p:spTree. An empty list gives an empty vector.
std::vector<XName> pptxOrderNames(const QString& namespaceUri, std::initializer_list<QStringView> localNames)
{
    std::vector<XName> names;
    names.reserve(localNames.size());
    // toString() copies the text, so the names do not depend on the views after the call.
    for (QStringView local : localNames)
        names.push_back(XName{namespaceUri, local.toString()});
    return names;
}

} // namespace

std::vector<XName> PptxOrder::presentationNames(std::initializer_list<QStringView> localNames)
{
    return pptxOrderNames(PptxNamespaces::p, localNames);
}

std::vector<XName> PptxOrder::drawingOrder(std::initializer_list<QStringView> localNames)
{
    return pptxOrderNames(PptxNamespaces::a, localNames);
}

XOrder PptxOrder::slide()
{
    // Written out as pairs because AlternateContent is in the mc namespace. Its place before
    // transition puts a plain p:transition after such a block and still ahead of timing.
    static const std::vector<XName> names{
        {PptxNamespaces::p, QStringLiteral("cSld")},       {PptxNamespaces::p, QStringLiteral("clrMapOvr")},
        {PptxNamespaces::mc, QStringLiteral("AlternateContent")}, {PptxNamespaces::p, QStringLiteral("transition")},
        {PptxNamespaces::p, QStringLiteral("timing")},     {PptxNamespaces::p, QStringLiteral("extLst")},
    };
    return names;
}

XOrder PptxOrder::presentation()
{
    // The notes and handout master lists rank between the slide masters and the slide ids, so one
    // added to an existing presentation goes ahead of sldIdLst, not at the end.
    static const auto names = presentationNames(
        {u"sldMasterIdLst", u"notesMasterIdLst", u"handoutMasterIdLst", u"sldIdLst", u"sldSz", u"notesSz",
         u"smartTags", u"embeddedFontLst", u"custShowLst", u"photoAlbum", u"custDataLst", u"kinsoku",
         u"defaultTextStyle", u"modifyVerifier", u"extLst"});
    return names;
}

XOrder PptxOrder::cSld()
{
    static const auto names = presentationNames({u"bg", u"spTree", u"custDataLst", u"controls", u"extLst"});
    return names;
}

XOrder PptxOrder::layout()
{
    // A layout has clrMapOvr where a master has clrMap, so the two lists cannot stand in for each
    // other.
    static const auto names =
        presentationNames({u"cSld", u"clrMapOvr", u"transition", u"timing", u"hf", u"extLst"});
    return names;
}

XOrder PptxOrder::master()
{
    static const auto names = presentationNames(
        {u"cSld", u"clrMap", u"sldLayoutIdLst", u"transition", u"timing", u"hf", u"txStyles", u"extLst"});
    return names;
}

XOrder PptxOrder::txStyles()
{
    static const auto names = presentationNames({u"titleStyle", u"bodyStyle", u"otherStyle", u"extLst"});
    return names;
}

XOrder PptxOrder::sp()
{
    // These children are PresentationML even where their own content is DrawingML: p:spPr is
    // ranked here, its a:xfrm by spPr().
    static const auto names = presentationNames({u"nvSpPr", u"spPr", u"style", u"txBody", u"extLst"});
    return names;
}

XOrder PptxOrder::cxnSp()
{
    static const auto names = presentationNames({u"nvCxnSpPr", u"spPr", u"style", u"extLst"});
    return names;
}

XOrder PptxOrder::pic()
{
    // Here blipFill is p:blipFill and comes before spPr; the a:blipFill ranked by spPr() is a
    // shape's picture fill, a different name to a lookup.
    static const auto names = presentationNames({u"nvPicPr", u"blipFill", u"spPr", u"style", u"extLst"});
    return names;
}

XOrder PptxOrder::nvPr()
{
    // The DrawingML media elements sit between p:ph and p:custDataLst, which a list with one
    // namespace could not express.
    static const std::vector<XName> names{
        {PptxNamespaces::p, QStringLiteral("ph")},
        {PptxNamespaces::a, QStringLiteral("audioCd")},
        {PptxNamespaces::a, QStringLiteral("wavAudioFile")},
        {PptxNamespaces::a, QStringLiteral("audioFile")},
        {PptxNamespaces::a, QStringLiteral("videoFile")},
        {PptxNamespaces::a, QStringLiteral("quickTimeFile")},
        {PptxNamespaces::p, QStringLiteral("custDataLst")},
        {PptxNamespaces::p, QStringLiteral("extLst")},
    };
    return names;
}

XOrder PptxOrder::cNvPr()
{
    static const auto names = drawingOrder({u"hlinkClick", u"hlinkHover", u"extLst"});
    return names;
}

XOrder PptxOrder::cNvCxnSpPr()
{
    static const auto names = drawingOrder({u"cxnSpLocks", u"stCxn", u"endCxn", u"extLst"});
    return names;
}

XOrder PptxOrder::spPr()
{
    // The two geometries, and likewise the fills from noFill to grpFill, are alternatives in the
    // schema. The list only ranks them, so putting in a gradFill does not by itself displace a
    // solidFill already there.
    static const auto names =
        drawingOrder({u"xfrm", u"custGeom", u"prstGeom", u"noFill", u"solidFill", u"gradFill", u"blipFill",
                      u"pattFill", u"grpFill", u"ln", u"effectLst", u"effectDag", u"scene3d", u"sp3d", u"extLst"});
    return names;
}

XOrder PptxOrder::grpSpPr()
{
    // Unlike spPr(), this has no geometry, ln or sp3d, which the schema does not allow on a group.
    static const auto names =
        drawingOrder({u"xfrm", u"noFill", u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill",
                      u"effectLst", u"effectDag", u"scene3d", u"extLst"});
    return names;
}

XOrder PptxOrder::xfrm()
{
    static const auto names = drawingOrder({u"off", u"ext", u"chOff", u"chExt"});
    return names;
}

XOrder PptxOrder::ln()
{
    // The groups run fill, dash, join, line ends: a new prstDash goes after solidFill and before
    // round.
    static const auto names =
        drawingOrder({u"noFill", u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill", u"prstDash",
                      u"custDash", u"round", u"bevel", u"miter", u"headEnd", u"tailEnd", u"extLst"});
    return names;
}

XOrder PptxOrder::txBody()
{
    // Paragraphs repeat, so p is last and a bodyPr or lstStyle added later still precedes the
    // first of them.
    static const auto names = drawingOrder({u"bodyPr", u"lstStyle", u"p"});
    return names;
}

XOrder PptxOrder::bodyPr()
{
    static const auto names = drawingOrder({u"prstTxWarp", u"noAutofit", u"normAutofit", u"spAutoFit",
                                            u"scene3d", u"sp3d", u"flatTx", u"extLst"});
    return names;
}

XOrder PptxOrder::lstStyle()
{
    static const auto names =
        drawingOrder({u"defPPr", u"lvl1pPr", u"lvl2pPr", u"lvl3pPr", u"lvl4pPr", u"lvl5pPr", u"lvl6pPr",
                      u"lvl7pPr", u"lvl8pPr", u"lvl9pPr", u"extLst"});
    return names;
}

XOrder PptxOrder::pPr()
{
    // Bullet parts run colour, size, font, then the bullet itself, so buClr added beside an
    // existing buChar must land before it.
    static const auto names =
        drawingOrder({u"lnSpc", u"spcBef", u"spcAft", u"buClrTx", u"buClr", u"buSzTx", u"buSzPct", u"buSzPts",
                      u"buFontTx", u"buFont", u"buNone", u"buAutoNum", u"buChar", u"buBlip", u"tabLst",
                      u"defRPr", u"extLst"});
    return names;
}

XOrder PptxOrder::rPr()
{
    // Outline and fill come before the fonts and the link after them: solidFill, latin,
    // hlinkClick. The hover link is hlinkMouseOver here but hlinkHover in cNvPr().
    static const auto names = drawingOrder(
        {u"ln", u"noFill", u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill", u"effectLst",
         u"effectDag", u"highlight", u"uLnTx", u"uLn", u"uFillTx", u"uFill", u"latin", u"ea", u"cs", u"sym",
         u"hlinkClick", u"hlinkMouseOver", u"rtl", u"extLst"});
    return names;
}

XOrder PptxOrder::blipFill()
{
    // The children are DrawingML under p:blipFill as well, so one list serves both parents.
    static const auto names = drawingOrder({u"blip", u"srcRect", u"tile", u"stretch"});
    return names;
}

XOrder PptxOrder::blip()
{
    static const auto names =
        drawingOrder({u"alphaBiLevel", u"alphaCeiling", u"alphaFloor", u"alphaInv", u"alphaMod", u"alphaModFix",
                      u"alphaRepl", u"biLevel", u"blur", u"clrChange", u"clrRepl", u"duotone", u"fillOverlay",
                      u"grayscl", u"hsl", u"lum", u"tint", u"extLst"});
    return names;
}

XOrder PptxOrder::clrScheme()
{
    // Dark and light alternate (dk1, lt1, dk2, lt2) rather than being grouped by kind.
    static const auto names =
        drawingOrder({u"dk1", u"lt1", u"dk2", u"lt2", u"accent1", u"accent2", u"accent3", u"accent4",
                      u"accent5", u"accent6", u"hlink", u"folHlink", u"extLst"});
    return names;
}

XOrder PptxOrder::themeFont()
{
    // The font entries, one per script, repeat after the three fixed slots.
    static const auto names = drawingOrder({u"latin", u"ea", u"cs", u"font", u"extLst"});
    return names;
}

} // namespace pellavo::formats
