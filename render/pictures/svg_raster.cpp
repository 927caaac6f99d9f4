// PictureDecoder::rasterizeSvg: sanitised SVG drawn by librsvg into a Qt image.
#include "render/pictures/picture_decoder.h"

#include "render/vector/svg_sanitizer.h"

#include "model/svg/svg_size.h"

// GLib headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo::render {

namespace {

struct GObjectRelease {
    void operator()(void* object) const { g_object_unref(object); }
};
struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

QString takeError(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("librsvg");
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

QImage PictureDecoder::rasterizeSvg(const QByteArray& bytes, int side)
{
    const QByteArray clean = SvgSanitizer::sanitize(bytes).svg.toUtf8();

    // No base file: librsvg then loads nothing from outside, whatever the text says.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, GObjectRelease> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(clean.constData()), gsize(clean.size()), &error));
    if (!handle)
        throw PictureCodecError(takeError(error));

    double pw = 0;
    double ph = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &pw, &ph) || !std::isfinite(pw) ||
        !std::isfinite(ph)) {
        pw = 0;
        ph = 0;
    }

    int naturalWidth = 512;
    int naturalHeight = 512;
    if (const auto pixels = model::SvgSize::pixels(bytes)) {
        naturalWidth = pixels->first;
        naturalHeight = pixels->second;
    } else if (pw > 0 && ph > 0) {
        naturalWidth = int(std::min(std::round(pw), 2147483647.0));
        naturalHeight = int(std::min(std::round(ph), 2147483647.0));
    }
    const double w = std::max(1, naturalWidth);
    const double h = std::max(1, naturalHeight);
    const double k = std::min(std::max(1, side), kMaxVectorSide) / std::max(w, h);
    const int outWidth = std::max(1, int(std::round(w * k)));
    const int outHeight = std::max(1, int(std::round(h * k)));

    QImage image(outWidth, outHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw PictureCodecError(QStringLiteral("sem memória para a imagem"));
    image.fill(Qt::transparent);
    // Qt's premultiplied ARGB32 and cairo's ARGB32 are the same native-endian words.
    std::unique_ptr<cairo_surface_t, CairoSurfaceRelease> surface(cairo_image_surface_create_for_data(
        image.bits(), CAIRO_FORMAT_ARGB32, outWidth, outHeight, int(image.bytesPerLine())));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw PictureCodecError(QStringLiteral("cairo: superfície recusada"));
    std::unique_ptr<cairo_t, CairoRelease> cr(cairo_create(surface.get()));
    RsvgRectangle viewport{0, 0, double(outWidth), double(outHeight)};
    if (pw > 0 && ph > 0) {
        cairo_scale(cr.get(), outWidth / pw, outHeight / ph);
        viewport = RsvgRectangle{0, 0, pw, ph};
    }
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
        throw PictureCodecError(takeError(error));
    cairo_surface_flush(surface.get());
    return image;
}

} // namespace pellavo::render
