/*
 * Sets texts onto an RGB image with cairo. The whole image is copied into a cairo surface, the
 * texts are drawn over it and the pixels are copied back, so that smoothed glyph edges blend with
 * the picture beneath. Measuring and drawing share selectFont, which keeps a measured width in
 * agreement with the drawn text.
 */
#include "report/map_text.h"

#include <cairo.h>

#include <cstdint>
#include <new>

namespace velidor::host {

namespace {

void selectFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

}  // namespace

double mapTextWidth(const std::string& text, double size, bool bold) {
    // Measuring needs a context but no room to draw, so a single pixel is enough.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    selectFont(cr, size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The advance, unlike the inked width, includes the space around the glyphs and trailing
    // blanks.
    return extents.x_advance;
}

void drawMapText(Image& image, const std::vector<MapText>& texts) {
    if (texts.empty() || image.width <= 0 || image.height <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    // On failure cairo returns a surface in an error state, not null, and that one has to be
    // released too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::bad_alloc();
    }
    // Rows are stepped in bytes by the stride, which may exceed 4 * width.
    const int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                static_cast<std::size_t>(y) * stride) + x;
    };
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty after they
    // are changed.
    cairo_surface_flush(surface);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Packed as 0xRRGGBB: (255, 128, 0) becomes 0xFF8000.
            const std::array<unsigned char, 3> c = image.at(x, y);
            *pixel(x, y) = (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
        }
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    for (const MapText& t : texts) {
        selectFont(cr, t.size, t.bold);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, t.text.c_str(), &extents);
        cairo_set_source_rgb(cr, t.colour[0] / 255.0, t.colour[1] / 255.0, t.colour[2] / 255.0);
        // A right-aligned text at x 200 with an advance of 60 starts at 140.
        cairo_move_to(cr, t.alignRight ? t.x - extents.x_advance : t.x, t.y);
        cairo_show_text(cr, t.text.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t v = *pixel(x, y);
            unsigned char* out = &image.rgb[3 * (static_cast<std::size_t>(y) * image.width + x)];
            out[0] = static_cast<unsigned char>(v >> 16);
            out[1] = static_cast<unsigned char>(v >> 8);
            out[2] = static_cast<unsigned char>(v);
        }
    cairo_surface_destroy(surface);
}

}  // namespace velidor::host
