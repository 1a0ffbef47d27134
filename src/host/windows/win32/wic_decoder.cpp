/*
 * Turns an encoded image held in memory into straight RGBA bytes with the Windows Imaging
 * Component. decode_with_wic wraps the bytes in a stream, has container_of choose the decoder for
 * the declared format, lets pick_frame choose the frame, and checks the size before it allocates
 * the pixels. Then it converts the frame and copies it out. A step that fails ends the decode with
 * an Error from wic_error that names the step. The COM apartment has to be entered before the
 * first object is created and outlive the last one.
 */
#include "host/windows/win32/wic_decoder.hpp"

#include <windows.h>
#include <wincodec.h>

#include <limits>
#include <utility>

#include "host/rules/image_format.hpp"
#include "host/windows/win32/com.hpp"
#include "host/windows/win32/win32_error.hpp"

namespace veloria::host::win32 {
namespace {

// The text joins step and code, so making a stream that fails with E_FAIL reads "making a stream
// failed (0x80004005)".
Error wic_error(const char* step, HRESULT code, SourceLocation where = SourceLocation::current()) {
    return make_error(std::string(step) + " failed (" + hex_code(code) + ")", where);
}

// The container is passed to CreateDecoder, so the declared format picks the decoder, not the look
// of the bytes. The references are to constants that live as long as the process. The return after
// the switch serves a value outside the listed enumerators.
const GUID& container_of(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return GUID_ContainerFormatPng;
        case ImageFormat::Jpeg: return GUID_ContainerFormatJpeg;
        case ImageFormat::Gif: return GUID_ContainerFormatGif;
        case ImageFormat::Bmp: return GUID_ContainerFormatBmp;
        case ImageFormat::Ico: return GUID_ContainerFormatIco;
    }
    return GUID_ContainerFormatPng;
}

// The frame to decode: the first, or for an icon the one with most pixels.
Result<UINT> pick_frame(IWICBitmapDecoder* decoder, ImageFormat format) {
    UINT count = 0;
    if (HRESULT hr = decoder->GetFrameCount(&count); FAILED(hr)) return wic_error("reading the frames", hr);
    if (count == 0) return make_error("the data holds no image");
    // Other formats use frame 0, so an animated GIF gives its first picture.
    if (format != ImageFormat::Ico) return UINT{0};
    UINT best = 0;
    std::uint64_t best_area = 0;
    // An icon holding 16x16, 48x48 and 32x32 has areas 256, 2304 and 1024, so index 1 wins. The
    // comparison is strict: of equal sizes the earlier frame stays. A frame that cannot be read is
    // skipped; if that happens to all of them, index 0 is returned and the caller's own GetFrame
    // or GetSize reports the error.
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IWICBitmapFrameDecode> frame;
        UINT width = 0, height = 0;
        if (FAILED(decoder->GetFrame(i, frame.put())) || FAILED(frame->GetSize(&width, &height))) continue;
        // Widened before multiplying, since two 32-bit sides can overflow a 32-bit product.
        if (std::uint64_t{width} * height > best_area) {
            best_area = std::uint64_t{width} * height;
            best = i;
        }
    }
    return best;
}

}  // namespace

Result<RgbaImage> decode_with_wic(ImageFormat format, std::span<const std::uint8_t> bytes,
                                  std::uint64_t max_pixel_bytes) {
    // The stream takes its length as a DWORD; without this check the cast below would cut a larger
    // size short.
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return make_error("the image data is too large");
    // COM for the length of one decode, on whatever thread runs it; a thread
    // already in an apartment keeps it.
    ComApartment com(COINIT_MULTITHREADED);
    // Declared after the apartment, like the COM pointers below, so that on every return they are
    // destroyed before it.
    ComPtr<IWICImagingFactory> factory;
    if (HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, factory.put_void());
        FAILED(hr)) {
        return wic_error("starting the imaging component", hr);
    }
    ComPtr<IWICStream> stream;
    if (HRESULT hr = factory->CreateStream(stream.put()); FAILED(hr)) return wic_error("making a stream", hr);
    // The stream reads the caller's memory in place and makes no copy, so bytes must stay valid
    // until the pixels are copied. The cast is there because the parameter is not const.
    if (HRESULT hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                  static_cast<DWORD>(bytes.size()));
        FAILED(hr)) {
        return wic_error("reading the data", hr);
    }
    ComPtr<IWICBitmapDecoder> decoder;
    if (HRESULT hr = factory->CreateDecoder(container_of(format), nullptr, decoder.put()); FAILED(hr)) {
        return wic_error("finding a decoder", hr);
    }
    if (HRESULT hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand); FAILED(hr)) {
        return wic_error("reading the image header", hr);
    }
    auto index = pick_frame(decoder.get(), format);
    if (!index) return index.error();
    ComPtr<IWICBitmapFrameDecode> frame;
    if (HRESULT hr = decoder->GetFrame(*index, frame.put()); FAILED(hr)) return wic_error("reading the frame", hr);
    UINT width = 0, height = 0;
    if (HRESULT hr = frame->GetSize(&width, &height); FAILED(hr)) return wic_error("reading the size", hr);
    // The header's dimensions, checked before a pixel is allocated.
    if (auto fits = check_image_size(width, height, max_pixel_bytes); !fits) return fits.error();

    ComPtr<IWICFormatConverter> converter;
    if (HRESULT hr = factory->CreateFormatConverter(converter.put()); FAILED(hr)) {
        return wic_error("making a converter", hr);
    }
    // Straight (not premultiplied) RGBA; converters that lack it offer BGRA.
    bool swap_red_blue = false;
    // The converter is only set up here; the pixels are produced when CopyPixels asks for them.
    HRESULT hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeCustom);
    // Second try with red and blue exchanged; the flag has the bytes put in order after the copy.
    if (FAILED(hr)) {
        swap_red_blue = true;
        hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
    }
    if (FAILED(hr)) return wic_error("converting to RGBA", hr);

    RgbaImage image{width, height, {}};
    // Four bytes a pixel with no padding between rows: a 3x2 image has a stride of 12 and 24 bytes
    // in all. The null rectangle passed to CopyPixels means the whole frame.
    image.pixels.resize(std::size_t{width} * height * 4);
    if (HRESULT copied = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.pixels.size()),
                                               image.pixels.data());
        FAILED(copied)) {
        return wic_error("decoding the pixels", copied);
    }
    if (swap_red_blue) {
        // BGRA bytes 10, 20, 30, 255 become 30, 20, 10, 255; green and alpha stay in place.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
    }
    return image;
}

}  // namespace veloria::host::win32
