/*
 * Decodes JPEG and PNG bytes in memory into JUCE images in two stages. A row decoder drives
 * libjpeg or libpng and fills plain byte vectors; the public reader that called it owns those
 * vectors and copies their rows into an image. A library error leaves by longjmp into the row
 * decoder, which frees the library's structures and returns false, and the reader answers with a
 * null image. The image is created only once the row decoder has returned true, since only then
 * are the width, height and pixel layout known.
 */
#include "widgets/picturecodec/QLGuardedPictureReaders.h"

#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
// FreeImage.h names one of its save flags as libpng names a setting (both in a unity build).
#undef PNG_Z_DEFAULT_COMPRESSION
#include <png.h>

namespace
{
// The manager has to stay the first member: libjpeg hands back a pointer to it, and jpegErrorExit
// casts that pointer to the whole struct to reach the jump buffer.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return; its standard one ends the process.
void jpegErrorExit (j_common_ptr info)     { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1); }
void jpegOutputMessage (j_common_ptr)      {}
// Drops warnings and trace messages, so libjpeg carries on after them; what goes through
// error_exit ends the decode.
void jpegEmitMessage (j_common_ptr, int)   {}

/** The decode itself, with no object of its own that has a destructor (the buffers are the
    caller's): a jump out of libjpeg lands here and the decompressor is destroyed. Fills pixels (RGB rows, or CMYK rows when cmyk is set). */
bool decodeJpegRows (const unsigned char* data, unsigned long size, juce::int64 maxPixels,
                     std::vector<unsigned char>& pixels, int& width, int& height, bool& cmyk)
{
    // Zeroed first, so that destroying it is harmless even if creating it fails.
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.output_message = jpegOutputMessage;
    errors.manager.emit_message = jpegEmitMessage;
    // The jump target must be set before the first libjpeg call that can raise an error. setjmp
    // gives 0 here and 1 when jpegErrorExit jumps back.
    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, data, size);
    // The pixel count is worked out in 64 bits and before anything is allocated for the pixels:
    // 60000 x 60000 is 3,600,000,000, more than a 32-bit int holds.
    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK
        || info.image_width == 0 || info.image_height == 0
        || (juce::int64) info.image_width * (juce::int64) info.image_height > maxPixels)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so four-channel pictures stay
    // CMYK here and readGuardedJpeg converts them.
    cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress (&info);
    width = (int) info.output_width;
    height = (int) info.output_height;
    // Three or four bytes a pixel: a CMYK row 100 pixels wide takes 400 bytes.
    const size_t stride = (size_t) width * (size_t) info.output_components;
    pixels.resize (stride * (size_t) height);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        if (jpeg_read_scanlines (&info, &row, 1) != 1)
            break;   // no more data: the rest stays as it is, as the framework's reader leaves it
    }
    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);
    return true;
}

// The read position in the caller's bytes. It never passes size, because pngRead checks before it
// advances, so size - at cannot wrap round.
struct PngSource
{
    const unsigned char* data;
    size_t size, at;
};

void pngRead (png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
    // Compared with what is left rather than by adding to the position, so a huge count cannot
    // overflow: with 100 bytes and the position at 90, a request for 20 exceeds the 10 left.
    // png_error does not return, so the copy below runs only when the bytes are there.
    if (count > source->size - source->at)
        png_error (png, "cut short");
    std::memcpy (out, source->data + source->at, count);
    source->at += count;
}

// Lands at the setjmp in decodePngRows; libpng, too, requires that its error handler does not
// return.
void pngError (png_structp png, png_const_charp)   { png_longjmp (png, 1); }
void pngWarning (png_structp, png_const_charp)     {}

/** As decodeJpegRows (rows is the caller's too, so that a jump skips no destructor): RGBA rows at 8 bits a channel, and whether the picture has transparency. */
bool decodePngRows (const unsigned char* data, size_t size, juce::int64 maxPixels, std::vector<unsigned char>& pixels,
                    std::vector<png_bytep>& rows, int& width, int& height, bool& transparent)
{
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return false;
    }
    // Set once both structures exist, so the landing code can free both. Failures while creating
    // them show as null pointers instead.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return false;
    }

    PngSource source { data, size, 0 };
    png_set_read_fn (png, &source, pngRead);
    png_read_info (png, info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &w, &h, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || (juce::int64) w * (juce::int64) h > maxPixels)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return false;
    }
    // Asked before the conversions below, which give every picture a fourth channel. Palette and
    // grey pictures can carry their transparency in a tRNS chunk without having an alpha channel.
    transparent = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    // From here to the update, every PNG kind is brought to one layout of four bytes a pixel:
    // palettes, low bit depths and tRNS are expanded, 16-bit channels cut to 8, grey spread to
    // RGB.
    png_set_expand (png);
    png_set_strip_16 (png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb (png);
    // Adds an opaque alpha only where the picture has none of its own.
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    // Must be asked for before the update; png_read_image then merges the passes of an interlaced
    // picture into the same rows.
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    // The buffer is sized for exactly four bytes a pixel, so any other row length would not match
    // it.
    if (png_get_rowbytes (png, info) != (size_t) w * 4)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return false;
    }
    width = (int) w;
    height = (int) h;
    pixels.resize ((size_t) w * 4 * (size_t) h);
    rows.resize ((size_t) h);
    // The pixel buffer has its final size by now, so these pointers stay valid. For a width of
    // 100, row 2 starts at byte 800.
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + (size_t) y * w * 4;
    png_read_image (png, rows.data());
    // Reads the chunks after the pixels too, so data that ends before the closing chunk also
    // fails.
    png_read_end (png, nullptr);
    png_destroy_read_struct (&png, &info, nullptr);
    return true;
}
}

juce::Image readGuardedJpeg (const void* data, size_t size, juce::int64 maxPixels)
{
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    bool cmyk = false;
    // unsigned long has 32 bits on some platforms, Windows among them; the limit keeps the cast
    // from cutting the size.
    if (data == nullptr || size == 0 || size > 0xffffffffu
        || ! decodeJpegRows (static_cast<const unsigned char*> (data), (unsigned long) size, maxPixels, pixels, width, height, cmyk))
        return {};

    // Not cleared on creation, because the loops write every pixel.
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const int components = cmyk ? 4 : 3;
    for (int y = 0; y < height; ++y)
    {
        const auto* in = pixels.data() + (size_t) y * (size_t) width * (size_t) components;
        auto* line = out.getLinePointer (y);
        for (int x = 0; x < width; ++x, in += components)
        {
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + x * out.pixelStride);
            // Inverted means that 255 is no ink, so each colour is simply scaled by the black
            // channel: 200 with black at 128 gives 200 * 128 / 255 = 100.
            if (cmyk)   // Adobe's inverted CMYK, as the picture writers store it
                pixel->setARGB (0xff, (juce::uint8) (in[0] * in[3] / 255), (juce::uint8) (in[1] * in[3] / 255), (juce::uint8) (in[2] * in[3] / 255));
            else
                pixel->setARGB (0xff, in[0], in[1], in[2]);
        }
    }
    return image;
}

juce::Image readGuardedPng (const void* data, size_t size, juce::int64 maxPixels)
{
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    int width = 0, height = 0;
    bool transparent = false;
    if (data == nullptr || size == 0
        || ! decodePngRows (static_cast<const unsigned char*> (data), size, maxPixels, pixels, rows, width, height, transparent))
        return {};

    juce::Image image (transparent ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* in = pixels.data() + (size_t) y * (size_t) width * 4;
        auto* line = out.getLinePointer (y);
        for (int x = 0; x < width; ++x, in += 4)
        {
            if (transparent)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (line + x * out.pixelStride);
                // libpng delivers straight alpha while JUCE keeps ARGB premultiplied, so red 255
                // at alpha 128 ends up at about half.
                pixel->setARGB (in[3], in[0], in[1], in[2]);
                pixel->premultiply();
            }
            else
                reinterpret_cast<juce::PixelRGB*> (line + x * out.pixelStride)->setARGB (0xff, in[0], in[1], in[2]);
        }
    }
    return image;
}
