// PictureDecoder::rasterizeSvg: sanitised SVG drawn by librsvg into a Qt image.
#include "render/pictures/picture_decoder.h"

#include "render/vector/svg_sanitizer.h"

#include "model/svg/svg_size.h"

// GLib headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo::render {

namespace {

constexpr const char* kRsvgLibrary = "librsvg-2.so.2";

// librsvg and what it brings (cairo, pango, GdkPixbuf, libxml2: some twenty
// libraries) are loaded with the first SVG drawn: most runs draw none, and
// every program start paid for mapping and binding them.
struct Rsvg {
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSize = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&cairo_image_surface_create_for_data) surfaceForData = nullptr;
    decltype(&cairo_surface_status) surfaceStatus = nullptr;
    decltype(&cairo_surface_flush) surfaceFlush = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_scale) scale = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
};

// The library's entry points, or none when it cannot be loaded. Never unloaded.
const Rsvg* rsvg()
{
    static const Rsvg* const loaded = []() -> const Rsvg* {
        void* library = dlopen(kRsvgLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        auto entries = std::make_unique<Rsvg>();
        bool complete = true;
        // Found in the library or in those it loaded (GObject, GLib, cairo).
        const auto take = [&](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
            complete = complete && entry;
        };
        take(entries->newFromData, "rsvg_handle_new_from_data");
        take(entries->intrinsicSize, "rsvg_handle_get_intrinsic_size_in_pixels");
        take(entries->renderDocument, "rsvg_handle_render_document");
        take(entries->objectUnref, "g_object_unref");
        take(entries->errorFree, "g_error_free");
        take(entries->surfaceForData, "cairo_image_surface_create_for_data");
        take(entries->surfaceStatus, "cairo_surface_status");
        take(entries->surfaceFlush, "cairo_surface_flush");
        take(entries->surfaceDestroy, "cairo_surface_destroy");
        take(entries->create, "cairo_create");
        take(entries->scale, "cairo_scale");
        take(entries->destroy, "cairo_destroy");
        return complete ? entries.release() : nullptr;
    }();
    return loaded;
}

QString takeError(const Rsvg& lib, GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("librsvg");
    if (error)
        lib.errorFree(error);
    return text;
}

} // namespace


QImage PictureDecoder::rasterizeSvg(const QByteArray& bytes, int side)
{
    const QByteArray clean = SvgSanitizer::sanitize(bytes).svg.toUtf8();
    const Rsvg* lib = rsvg();
    if (!lib)
        throw PictureCodecError(QStringLiteral("librsvg não pôde ser carregada"));
    const auto unref = [lib](RsvgHandle* handle) { lib->objectUnref(handle); };
    const auto destroySurface = [lib](cairo_surface_t* surface) { lib->surfaceDestroy(surface); };
    const auto destroyContext = [lib](cairo_t* cr) { lib->destroy(cr); };

    // No base file: librsvg then loads nothing from outside, whatever the text says.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, decltype(unref)> handle(
        lib->newFromData(reinterpret_cast<const guint8*>(clean.constData()), gsize(clean.size()), &error), unref);
    if (!handle)
        throw PictureCodecError(takeError(*lib, error));

    double pw = 0;
    double ph = 0;
    if (!lib->intrinsicSize(handle.get(), &pw, &ph) || !std::isfinite(pw) ||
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
    std::unique_ptr<cairo_surface_t, decltype(destroySurface)> surface(
        lib->surfaceForData(image.bits(), CAIRO_FORMAT_ARGB32, outWidth, outHeight, int(image.bytesPerLine())),
        destroySurface);
    if (lib->surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw PictureCodecError(QStringLiteral("cairo: superfície recusada"));
    std::unique_ptr<cairo_t, decltype(destroyContext)> cr(lib->create(surface.get()), destroyContext);
    RsvgRectangle viewport{0, 0, double(outWidth), double(outHeight)};
    if (pw > 0 && ph > 0) {
        lib->scale(cr.get(), outWidth / pw, outHeight / ph);
        viewport = RsvgRectangle{0, 0, pw, ph};
    }
    if (!lib->renderDocument(handle.get(), cr.get(), &viewport, &error))
        throw PictureCodecError(takeError(*lib, error));
    lib->surfaceFlush(surface.get());
    return image;
}

} // namespace pellavo::render
