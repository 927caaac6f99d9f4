// The schema order of the children of the PPTX elements that writers complete
// and patchers edit in place.
//
// A reader may reject a part whose children stand out of order, so every
// element added to an existing tree goes through XParent::insertOrdered with
// one of these lists. Names missing from a list keep their place and a new
// element of such a name is appended, so a list only needs the names we add or
// must keep an added element clear of.
//
// Each list is built once, on first use, and only read afterwards (from any
// thread).
#pragma once

#include "formats/xml/xml_tree.h"

#include <QStringView>

#include <initializer_list>
#include <vector>

namespace pellavo::formats {

class PptxOrder {
public:
    // Lists made of local names, all in the PresentationML, respectively the
    // DrawingML main, namespace.
    [[nodiscard]] static std::vector<XName> presentationNames(std::initializer_list<QStringView> localNames);
    [[nodiscard]] static std::vector<XName> drawingOrder(std::initializer_list<QStringView> localNames);

    // p:sld: cSld, clrMapOvr, mc:AlternateContent, transition, timing, extLst.
    [[nodiscard]] static XOrder slide();
    [[nodiscard]] static XOrder presentation();
    [[nodiscard]] static XOrder cSld();
    // p:sldLayout and p:sldMaster.
    [[nodiscard]] static XOrder layout();
    [[nodiscard]] static XOrder master();
    [[nodiscard]] static XOrder txStyles();

    // Shapes (PresentationML): p:sp, p:cxnSp, p:pic.
    [[nodiscard]] static XOrder sp();
    [[nodiscard]] static XOrder cxnSp();
    [[nodiscard]] static XOrder pic();
    // p:nvPr mixes PresentationML and DrawingML children.
    [[nodiscard]] static XOrder nvPr();
    [[nodiscard]] static XOrder cNvPr();
    [[nodiscard]] static XOrder cNvCxnSpPr();

    // Shape properties (DrawingML).
    [[nodiscard]] static XOrder spPr();
    [[nodiscard]] static XOrder grpSpPr();
    [[nodiscard]] static XOrder xfrm();
    [[nodiscard]] static XOrder ln();

    // Text (DrawingML): p:txBody and a:txBody, a:bodyPr, a:lstStyle, a:pPr
    // and the level paragraph properties, a:rPr, a:defRPr and a:endParaRPr.
    [[nodiscard]] static XOrder txBody();
    [[nodiscard]] static XOrder bodyPr();
    [[nodiscard]] static XOrder lstStyle();
    [[nodiscard]] static XOrder pPr();
    [[nodiscard]] static XOrder rPr();

    // Pictures (DrawingML): p:blipFill and a:blipFill, a:blip.
    [[nodiscard]] static XOrder blipFill();
    [[nodiscard]] static XOrder blip();

    // Themes (DrawingML): a:clrScheme, and a font collection (a:majorFont,
    // a:minorFont).
    [[nodiscard]] static XOrder clrScheme();
    [[nodiscard]] static XOrder themeFont();
};

} // namespace pellavo::formats
