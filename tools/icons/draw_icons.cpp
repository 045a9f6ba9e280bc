// Draws the application icon at every size the icon group holds and writes the committed files:
// <output dir>/icon.ico (the six images) and <output dir>/icon.png (the largest image).
//
//   tressival_draw_icons <bold sans-serif font file> <output dir>
//
// The design: a square split on its lower-left to upper-right diagonal, light amber above, orange
// below, with a bold near-black capital "T" in the middle; every pixel opaque. The letter is drawn
// from the font file given, without hinting, so the same font gives the same pixels on every machine.
#include "icons/icon_codec.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using tressival::icons::RgbaImage;

struct Colour {
    double red, green, blue;
};

constexpr Colour amber{255 / 255.0, 176 / 255.0, 0 / 255.0};
constexpr Colour orange{255 / 255.0, 122 / 255.0, 0 / 255.0};
constexpr Colour letter{26 / 255.0, 19 / 255.0, 0 / 255.0};

constexpr std::array<std::uint32_t, 6> sizes{16, 32, 48, 64, 128, 256};

// The letter's cap height as a share of the square's side.
constexpr double cap_height_share = 0.62;

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

// Draws one square image; nothing when cairo fails.
std::optional<RgbaImage> draw(cairo_font_face_t* face, std::uint32_t size) {
    const int side = static_cast<int>(size);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);

    set_colour(cr, amber);
    cairo_paint(cr);
    set_colour(cr, orange);
    cairo_move_to(cr, 0, side);
    cairo_line_to(cr, side, side);
    cairo_line_to(cr, side, 0);
    cairo_close_path(cr);
    cairo_fill(cr);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_face(cr, face);
    // Measure at one size, then scale so that the letter's ink is the chosen share of the square.
    cairo_set_font_size(cr, 100.0);
    cairo_text_extents_t probe;
    cairo_text_extents(cr, "T", &probe);
    cairo_set_font_size(cr, 100.0 * cap_height_share * side / probe.height);
    cairo_text_extents_t ink;
    cairo_text_extents(cr, "T", &ink);
    // Centre the letter's ink, not its advance box, from a whole-pixel origin so that the letter's
    // top edge stays sharp at the smallest sizes.
    cairo_move_to(cr, std::round((side - ink.width) / 2.0 - ink.x_bearing),
                  std::round((side - ink.height) / 2.0 - ink.y_bearing));
    cairo_text_path(cr, "T");
    set_colour(cr, letter);
    cairo_fill(cr);

    cairo_surface_flush(surface);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    std::optional<RgbaImage> image;
    if (ok) {
        image = RgbaImage{size, size, {}};
        image->pixels.reserve(static_cast<std::size_t>(size) * size * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < side; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < side; ++x) {
                // Native-endian premultiplied ARGB; every pixel is opaque, so it is also straight RGBA.
                const std::uint32_t argb = row[x];
                image->pixels.push_back(static_cast<std::uint8_t>(argb >> 16));
                image->pixels.push_back(static_cast<std::uint8_t>(argb >> 8));
                image->pixels.push_back(static_cast<std::uint8_t>(argb));
                image->pixels.push_back(static_cast<std::uint8_t>(argb >> 24));
            }
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

bool every_pixel_opaque(const RgbaImage& image) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        if (image.pixels[i] != 255) {
            return false;
        }
    }
    return true;
}

int fail(const std::string& message) {
    std::cerr << "tressival_draw_icons: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <bold sans-serif font file> <output dir>\n";
        return 2;
    }
    const std::string font_file = argv[1];
    const std::string out_dir = argv[2];

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return fail("cannot start FreeType");
    }
    FT_Face ft_face = nullptr;
    if (FT_New_Face(library, font_file.c_str(), 0, &ft_face) != 0) {
        FT_Done_FreeType(library);
        return fail("cannot load the font " + font_file);
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft_face, 0);

    std::vector<tressival::icons::SquarePng> pngs;
    std::string error;
    for (std::uint32_t size : sizes) {
        const auto image = draw(face, size);
        if (!image) {
            error = "cannot draw the " + std::to_string(size) + "-pixel image";
            break;
        }
        if (!every_pixel_opaque(*image)) {
            error = "the " + std::to_string(size) + "-pixel image is not opaque";
            break;
        }
        auto stream = tressival::icons::encode_png(*image);
        if (!stream) {
            error = stream.error().debug_description();
            break;
        }
        pngs.push_back({size, std::move(*stream)});
    }

    // cairo may keep the face in its caches; it must be gone before FreeType's face is.
    cairo_font_face_destroy(face);
    cairo_debug_reset_static_data();
    FT_Done_Face(ft_face);
    FT_Done_FreeType(library);
    if (!error.empty()) {
        return fail(error);
    }

    const auto icon_file = tressival::icons::write_icon_file(pngs);
    if (!icon_file) {
        return fail(icon_file.error().debug_description());
    }
    for (const auto& written : {tressival::icons::write_file(out_dir + "/icon.ico", *icon_file),
                                tressival::icons::write_file(out_dir + "/icon.png", pngs.back().stream)}) {
        if (!written) {
            return fail(written.error().debug_description());
        }
    }
    for (const auto& png : pngs) {
        std::cout << png.size << " pixels: " << png.stream.size() << " bytes\n";
    }
    return 0;
}
