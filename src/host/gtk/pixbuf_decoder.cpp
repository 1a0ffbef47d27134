/*
 * Decodes an image held in memory into tightly packed 8-bit RGBA and, the other way round, puts
 * such pixels into a pixbuf. Decoding feeds all the bytes to one gdk-pixbuf loader, whose signals
 * run inside the write and close calls and fill a LoadState on the decoder's stack. That state
 * brings back a refused size and a record of the rows filled, and the decoder looks at it only
 * after closing the loader. The pixels are copied out once the errors, the rows, the pixel layout
 * and the final size have all been checked.
 */
#include "host/gtk/pixbuf_decoder.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <vector>

#include "host/gtk/callback_guard.hpp"
#include "host/gtk/gobject_ptr.hpp"
#include "host/rules/image_format.hpp"

namespace veloria::host::gtk {
namespace {

// Naming the loader keeps gdk-pixbuf from guessing the type from the data: bytes of another format
// fail instead of choosing a different loader.
const char* loader_type(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "png";
        case ImageFormat::Jpeg: return "jpeg";
        case ImageFormat::Gif: return "gif";
        case ImageFormat::Bmp: return "bmp";
        case ImageFormat::Ico: return "ico";
    }
    return "png";
}

// Passed by address to both signal handlers, so it has to stay in place until the loader is
// closed.
struct LoadState {
    std::uint64_t max_pixel_bytes = 0;
    std::optional<Error> refused;
    // Rows the loader has filled in. Some loaders end a cut-off image
    // without an error; one with rows never filled is not an image.
    std::vector<bool> rows;
};

// The loaders report the header's dimensions before they allocate: a size
// of 0 x 0 tells them to stop there.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    guarded("image size", [&] {
        auto* state = static_cast<LoadState*>(data);
        // A negative number would become a huge one in the unsigned casts below.
        if (width < 0 || height < 0) width = height = 0;
        if (auto fits = check_image_size(static_cast<std::uint64_t>(width),
                                         static_cast<std::uint64_t>(height), state->max_pixel_bytes);
            !fits) {
            // Kept for the decoder, which returns this error ahead of whatever the loader reports
            // after being told to stop.
            state->refused = fits.error();
            gdk_pixbuf_loader_set_size(loader, 0, 0);
            return;
        }
        state->rows.assign(static_cast<std::size_t>(height), false);
    });
}

void on_area_updated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
    guarded("image rows", [&] {
        auto& rows = static_cast<LoadState*>(data)->rows;
        // The range is clipped to the image: y = -2 with height 5 marks rows 0 to 2. Before a size
        // has been accepted the list is empty and nothing is marked. An update that covers only
        // part of a row marks the whole row.
        for (int row = y < 0 ? 0 : y; row < y + height && static_cast<std::size_t>(row) < rows.size(); ++row) {
            rows[static_cast<std::size_t>(row)] = true;
        }
    });
}

// Takes over the error and frees it, so the text is copied first. The fallback serves when there
// is no error or it has no message.
std::string message_of(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    return text;
}

RgbaImage to_rgba(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    // The cast makes the whole product a size_t; in int, a large image could overflow it.
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so each start is computed from the stride: 5 pixels of 3 channels
        // take 15 bytes, but the next row commonly starts at byte 16. The output has no such gaps.
        const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, out += 4) {
            const guint8* in = row + static_cast<std::size_t>(x) * channels;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Three channels mean no alpha, so the pixel is written as fully opaque.
            out[3] = channels == 4 ? in[3] : 0xFF;
        }
    }
    return image;
}

}  // namespace

Result<RgbaImage> decode_with_pixbuf(ImageFormat format, std::span<const std::uint8_t> bytes,
                                     std::uint64_t max_pixel_bytes) {
    GError* error = nullptr;
    auto loader = adopt(gdk_pixbuf_loader_new_with_type(loader_type(format), &error));
    if (!loader) return make_error(message_of(error, "no decoder for this format"));
    LoadState state{max_pixel_bytes, std::nullopt};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &state);
    g_signal_connect(loader.get(), "area-updated", G_CALLBACK(on_area_updated), &state);

    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
    // A loader must be closed whatever happened; its error matters only when
    // the data went in.
    GError* close_error = nullptr;
    // Closing can still emit both signals, as some loaders do their decoding only here; the state
    // is therefore read after this call and not before.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &close_error : nullptr);
    if (state.refused) {
        if (error) g_error_free(error);
        if (close_error) g_error_free(close_error);
        // Comes before the other checks because a loader stopped at 0 x 0 may report an error of
        // its own, which would hide the real reason. Both errors are freed here, since message_of
        // never gets them.
        return *state.refused;
    }
    if (!written) return make_error(message_of(error, "the data is not a valid image"));
    if (!closed) return make_error(message_of(close_error, "the image data ends early"));

    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf == nullptr) return make_error("the data holds no image");
    for (bool filled : state.rows) {
        if (!filled) return make_error("the image data ends early");
    }
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        return make_error("unsupported pixel layout");
    }
    // The first check saw the header's size; this one sees the finished pixbuf's, which is what
    // to_rgba allocates from.
    if (auto fits = check_image_size(static_cast<std::uint64_t>(gdk_pixbuf_get_width(pixbuf)),
                                     static_cast<std::uint64_t>(gdk_pixbuf_get_height(pixbuf)),
                                     max_pixel_bytes);
        !fits) {
        return fits.error();
    }
    return to_rgba(pixbuf);
}

GdkPixbuf* pixbuf_from(const RgbaImage& image) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    // The pixel data must match the size exactly, as the pixbuf reads by stride and height alone:
    // a 2 x 3 image has a stride of 8 and needs 24 bytes.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != stride * image.height) {
        return nullptr;
    }
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                  static_cast<int>(image.width),
                                                  static_cast<int>(image.height),
                                                  static_cast<int>(stride));
    // The pixbuf holds its own reference to the bytes, which are a copy, so it does not depend on
    // the image afterwards.
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace veloria::host::gtk
