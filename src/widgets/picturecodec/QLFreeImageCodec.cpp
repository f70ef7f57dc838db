#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "platform/files/FileReplacement.h"

#include "widgets/images/QLFreeImage.h"
#include "widgets/picturecodec/QLGuardedPictureReaders.h"

#include <FreeImage.h>

namespace
{
constexpr unsigned freeImageRedMask = 0x00ff0000, freeImageGreenMask = 0x0000ff00, freeImageBlueMask = 0x000000ff;

/** The first bytes of a picture, enough for the fixed fields of every header read below. */
constexpr size_t pictureHeaderBytes = 256 * 1024;

bool picturePixelsAccepted (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && width * height <= maxDecodedPicturePixels;
}

juce::uint32 bigEndian32 (const juce::uint8* p)     { return juce::ByteOrder::bigEndianInt (p); }
juce::uint16 bigEndian16 (const juce::uint8* p)     { return juce::ByteOrder::bigEndianShort (p); }
juce::uint16 littleEndian16 (const juce::uint8* p)  { return juce::ByteOrder::littleEndianShort (p); }

/** GIF: the logical screen, and the first image's descriptor past the colour table and the
    extension blocks before it (FreeImage allocates the larger of the two). */
bool gifSizeAccepted (const juce::uint8* bytes, size_t size)
{
    if (size < 13)
        return false;
    const auto screenWidth = littleEndian16 (bytes + 6), screenHeight = littleEndian16 (bytes + 8);
    size_t at = 13;
    if ((bytes[10] & 0x80) != 0)
        at += 3u << ((bytes[10] & 7) + 1);
    while (at < size)
    {
        if (bytes[at] == 0x2c)
        {
            if (at + 9 >= size)
                return false;
            const auto width = littleEndian16 (bytes + at + 5), height = littleEndian16 (bytes + at + 7);
            return picturePixelsAccepted (screenWidth, screenHeight)
                && picturePixelsAccepted (juce::jmax (width, screenWidth), juce::jmax (height, screenHeight));
        }
        if (bytes[at] != 0x21 || at + 2 >= size)
            return false;
        at += 2;   // the introducer and the label, then data blocks up to an empty one
        while (at < size && bytes[at] != 0)
            at += 1u + bytes[at];
        ++at;
    }
    return false;
}

/** A JPEG 2000 codestream's SIZ segment: the reference grid less its offset. */
bool j2kSizeAccepted (const juce::uint8* bytes, size_t size)
{
    if (size < 24 || bigEndian16 (bytes) != 0xff4f || bigEndian16 (bytes + 2) != 0xff51)
        return false;
    const auto width = (juce::int64) bigEndian32 (bytes + 8) - (juce::int64) bigEndian32 (bytes + 16);
    const auto height = (juce::int64) bigEndian32 (bytes + 12) - (juce::int64) bigEndian32 (bytes + 20);
    return picturePixelsAccepted (width, height);
}

/** A JP2 file's image header box (inside its header box), and the codestream's when it comes
    first. */
bool jp2SizeAccepted (const juce::uint8* bytes, size_t size)
{
    size_t at = 0, end = size;
    while (at + 8 <= end)
    {
        auto length = (juce::uint64) bigEndian32 (bytes + at);
        const auto type = bigEndian32 (bytes + at + 4);
        size_t body = at + 8;
        if (length == 1)
        {
            if (at + 16 > end)
                return false;
            length = ((juce::uint64) bigEndian32 (bytes + at + 8) << 32) | bigEndian32 (bytes + at + 12);
            body = at + 16;
        }
        else if (length == 0)
            length = end - at;
        if (length < body - at)
            return false;

        if (type == 0x6a703268)        // "jp2h": its boxes are read next
        {
            end = (size_t) juce::jmin ((juce::uint64) end, (juce::uint64) at + length);
            at = body;
            continue;
        }
        if (type == 0x69686472)        // "ihdr"
            return body + 8 <= end && picturePixelsAccepted (bigEndian32 (bytes + body + 4), bigEndian32 (bytes + body));
        if (type == 0x6a703263)        // "jp2c" before any header
            return j2kSizeAccepted (bytes + body, end - body);
        if (length > (juce::uint64) (end - at))
            return false;
        at += (size_t) length;
    }
    return false;
}

/** The fixed fields that give the size of a picture whose header FreeImage cannot read before
    its pixels; false for a format not read here, or a header that is cut short. */
bool fixedHeaderSizeAccepted (FREE_IMAGE_FORMAT format, const juce::uint8* bytes, size_t size)
{
    switch (format)
    {
        case FIF_GIF:  return gifSizeAccepted (bytes, size);
        case FIF_J2K:  return j2kSizeAccepted (bytes, size);
        case FIF_JP2:  return jp2SizeAccepted (bytes, size);
        case FIF_DDS:  // "DDS ", the header's size, flags, height and width
            return size >= 20 && picturePixelsAccepted (juce::ByteOrder::littleEndianInt (bytes + 16), juce::ByteOrder::littleEndianInt (bytes + 12));
        case FIF_SGI:  // magic, storage, bytes per channel, dimension, x size, y size
            return size >= 12 && picturePixelsAccepted (bigEndian16 (bytes + 6), bigEndian16 (bytes + 8));
        case FIF_PICT: // the 512-byte file header, the picture's size, then its frame: top, left, bottom, right
            return size >= 522
                && picturePixelsAccepted ((juce::int16) bigEndian16 (bytes + 520) - (juce::int64) (juce::int16) bigEndian16 (bytes + 516),
                                          (juce::int16) bigEndian16 (bytes + 518) - (juce::int64) (juce::int16) bigEndian16 (bytes + 514));
        default:
            return false;
    }
}

/** Whether the picture is of a size the codec decodes. FreeImage allocates a bitmap of the size
    a header claims (200 MB for a 118-byte BMP file): the header is read alone first
    (FIF_LOAD_NOPIXELS) where FreeImage can read it so; for GIF, JPEG 2000, DDS, SGI and PICT,
    whose headers are a few fixed fields, those are read from the picture's first bytes. Any
    other format whose header FreeImage cannot read alone is not decoded at all. */
template <typename LoadHeader>
bool freeImageSizeAccepted (FREE_IMAGE_FORMAT format, const juce::uint8* firstBytes, size_t size, LoadHeader&& loadHeader)
{
    if (format == FIF_UNKNOWN)
        return false;
    if (! FreeImage_FIFSupportsNoPixels (format))
        return fixedHeaderSizeAccepted (format, firstBytes, size);
    FIBITMAP* header = loadHeader();
    if (header == nullptr)
        return false;
    const auto width = (juce::int64) FreeImage_GetWidth (header), height = (juce::int64) FreeImage_GetHeight (header);
    FreeImage_Unload (header);
    return picturePixelsAccepted (width, height);
}
}

juce::Image fiBitmapToImage (FIBITMAP* bitmap)
{
    jassert (bitmap != nullptr);
    if (bitmap == nullptr)
        return {};

    const int width = (int) FreeImage_GetWidth (bitmap);
    const int height = (int) FreeImage_GetHeight (bitmap);
    juce::Image image (juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    FreeImage_ConvertToRawBits (out.data, bitmap, out.lineStride, 32,
                                freeImageRedMask, freeImageGreenMask, freeImageBlueMask, TRUE);
    // A picture without alpha leaves the alpha bytes as FreeImage wrote them: make it opaque.
    if (FreeImage_GetBPP (bitmap) != 32)
        for (int y = 0; y < height; ++y)
        {
            auto* line = out.getLinePointer (y);
            for (int x = 0; x < width; ++x)
                line[x * 4 + 3] = 0xff;
        }
    return image;
}

FIBITMAP* imageToFIBitmap (const juce::Image& image)
{
    if (! image.isValid())
        return nullptr;

    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    return FreeImage_ConvertFromRawBits (in.data, image.getWidth(), image.getHeight(), in.lineStride,
                                         (unsigned) (in.pixelStride * 8), freeImageRedMask, freeImageGreenMask,
                                         freeImageBlueMask, TRUE);
}

juce::Image scaleFIBitmap (FIBITMAP* bitmap, int maxWidth, int maxHeight, int filter)
{
    QLFreeImage::getInstance();
    if (bitmap == nullptr || maxWidth <= 0 || maxHeight <= 0)
        return {};

    const int w = (int) FreeImage_GetWidth (bitmap);
    const int h = (int) FreeImage_GetHeight (bitmap);
    if (w <= maxWidth && h <= maxHeight && (w == maxWidth || h == maxHeight))
        return fiBitmapToImage (bitmap);

    const float aspect = (float) w / (float) h;
    const float heightForWidth = (float) maxWidth / aspect;
    int newWidth = maxWidth, newHeight = maxHeight;
    if ((float) maxHeight >= heightForWidth)
        newHeight = (int) heightForWidth;
    else
        newWidth = (int) ((float) maxHeight * aspect);

    FIBITMAP* scaled = FreeImage_Rescale (bitmap, juce::jmax (1, newWidth), juce::jmax (1, newHeight), (FREE_IMAGE_FILTER) filter);
    if (scaled == nullptr)
        return {};
    auto image = fiBitmapToImage (scaled);
    FreeImage_Unload (scaled);
    return image;
}

namespace
{
    // FreeImage reads the juce image's pixel rows as they are; ARGB gives it 32 bits a pixel.
    FIBITMAP* freeImageBitmapOf (const juce::Image& image)
    {
        jassert (image.isValid());
        if (! image.isValid())
            return nullptr;
        QLFreeImage::getInstance();
        return imageToFIBitmap (image.getFormat() != juce::Image::ARGB ? image.convertedToFormat (juce::Image::ARGB) : image);
    }
}

juce::Image imageToFIBitmap (const juce::Image& image, int maxWidth, int maxHeight, int filter)
{
    auto* bitmap = freeImageBitmapOf (image);
    if (bitmap == nullptr)
        return {};
    auto result = scaleFIBitmap (bitmap, maxWidth, maxHeight, filter);
    FreeImage_Unload (bitmap);
    return result;
}

juce::Image scaleImage (const juce::Image& image, int width, int height, int filter)
{
    if (width <= 0 || height <= 0)
        return {};
    auto* bitmap = freeImageBitmapOf (image);
    if (bitmap == nullptr)
        return {};
    juce::Image result;
    if (auto* scaled = FreeImage_Rescale (bitmap, width, height, (FREE_IMAGE_FILTER) filter))
    {
        result = fiBitmapToImage (scaled);
        FreeImage_Unload (scaled);
    }
    FreeImage_Unload (bitmap);
    return result;
}

juce::Image loadAndScaleImage (const juce::File& file, int maxWidth, int maxHeight)
{
    QLFreeImage::getInstance();
    if (! file.existsAsFile())
        return {};
    const auto path = file.getFullPathName();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType (path.toRawUTF8(), 0);
    juce::MemoryBlock head (pictureHeaderBytes);
    size_t headSize = 0;
    if (juce::FileInputStream in (file); in.openedOk())
        headSize = (size_t) juce::jmax (0, in.read (head.getData(), (int) head.getSize()));
    if (! freeImageSizeAccepted (format, static_cast<const juce::uint8*> (head.getData()), headSize,
                                 [&] { return FreeImage_Load (format, path.toRawUTF8(), FIF_LOAD_NOPIXELS); }))
        return {};
    FIBITMAP* bitmap = FreeImage_Load (format, path.toRawUTF8(), 0);
    if (bitmap == nullptr)
        return {};
    auto result = scaleFIBitmap (bitmap, maxWidth, maxHeight, FILTER_BILINEAR);
    FreeImage_Unload (bitmap);
    return result;
}

std::unique_ptr<juce::MemoryBlock> imageToPNGData (const juce::Image& image)
{
    jassert (image.isValid());
    if (! image.isValid())
        return nullptr;
    auto block = std::make_unique<juce::MemoryBlock>();
    {
        juce::MemoryOutputStream stream (*block, false);
        if (! juce::PNGImageFormat().writeImageToStream (image, stream))
            return nullptr;
    }
    return block;
}

bool saveImageAsPNG (const juce::File& file, const juce::Image& image)
{
    jassert (image.isValid());
    if (! image.isValid())
        return false;

    // A file output stream opens an existing file at its end; writing a fresh file beside it and
    // moving that over it replaces the old picture whole.
    return writeFileWhole (file, [&image] (juce::OutputStream& out)
    {
        return juce::PNGImageFormat().writeImageToStream (image, out);
    }).wasOk();
}

juce::Image decodeAndScaleImage (const juce::MemoryBlock& data, int maxWidth, int maxHeight)
{
    QLFreeImage::getInstance();
    if (data.getSize() == 0)
        return {};

    juce::Image result;
    try
    {
        FIMEMORY* memory = FreeImage_OpenMemory (static_cast<BYTE*> (const_cast<void*> (data.getData())), (DWORD) data.getSize());
        if (memory == nullptr)
            return {};

        const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory (memory, 0);
        const bool accepted = freeImageSizeAccepted (format, static_cast<const juce::uint8*> (data.getData()), data.getSize(), [&]
        {
            auto* header = FreeImage_LoadFromMemory (format, memory, FIF_LOAD_NOPIXELS);
            FreeImage_SeekMemory (memory, 0, SEEK_SET);
            return header;
        });
        if (accepted)
            if (FIBITMAP* bitmap = FreeImage_LoadFromMemory (format, memory, 0))
            {
                result = scaleFIBitmap (bitmap, maxWidth, maxHeight, FILTER_LANCZOS3);
                FreeImage_Unload (bitmap);
            }
        FreeImage_CloseMemory (memory);
    }
    catch (int code)
    {
        juce::Logger::writeToLog ("decodeAndScaleImage Exception caught:" + juce::String (code));
        return {};
    }
    catch (...)
    {
        return {};
    }
    return result;
}

namespace
{
/** The bitmap as the framework's readers give a picture: RGB, or premultiplied ARGB when it has
    transparency (an alpha channel, or a transparent palette entry). */
juce::Image framedImageOf (FIBITMAP* bitmap)
{
    const bool transparent = FreeImage_IsTransparent (bitmap) != FALSE
                          || (FreeImage_GetImageType (bitmap) == FIT_BITMAP && FreeImage_GetBPP (bitmap) == 32)
                          || FreeImage_GetImageType (bitmap) == FIT_RGBA16 || FreeImage_GetImageType (bitmap) == FIT_RGBAF;
    FIBITMAP* standard = FreeImage_GetImageType (bitmap) == FIT_BITMAP ? bitmap : FreeImage_ConvertToStandardType (bitmap, TRUE);
    if (standard == nullptr)
        return {};
    FIBITMAP* argb = FreeImage_ConvertTo32Bits (standard);
    if (standard != bitmap)
        FreeImage_Unload (standard);
    if (argb == nullptr)
        return {};

    const int width = (int) FreeImage_GetWidth (argb), height = (int) FreeImage_GetHeight (argb);
    juce::Image image (transparent ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            // FreeImage keeps its rows bottom-up, each pixel as blue, green, red, alpha bytes.
            const auto* in = FreeImage_GetScanLine (argb, height - 1 - y);
            auto* line = out.getLinePointer (y);
            for (int x = 0; x < width; ++x, in += 4)
            {
                if (transparent)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (line + x * out.pixelStride);
                    pixel->setARGB (in[FI_RGBA_ALPHA], in[FI_RGBA_RED], in[FI_RGBA_GREEN], in[FI_RGBA_BLUE]);
                    pixel->premultiply();
                }
                else
                    reinterpret_cast<juce::PixelRGB*> (line + x * out.pixelStride)->setARGB (0xff, in[FI_RGBA_RED], in[FI_RGBA_GREEN], in[FI_RGBA_BLUE]);
            }
        }
    }
    FreeImage_Unload (argb);
    return image;
}
}

juce::Image decodeImage (const void* data, size_t size)
{
    QLFreeImage::getInstance();
    if (data == nullptr || size == 0 || size > 0x7fffffffu)
        return {};

    juce::Image result;
    try
    {
        FIMEMORY* memory = FreeImage_OpenMemory (static_cast<BYTE*> (const_cast<void*> (data)), (DWORD) size);
        if (memory == nullptr)
            return {};

        // FreeImage's JPEG and PNG error handlers return into the library or throw through it,
        // which damaged pictures turn into wild jumps: those two formats have readers of our own.
        const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory (memory, 0);
        if (format == FIF_JPEG || format == FIF_PNG)
        {
            FreeImage_CloseMemory (memory);
            return format == FIF_JPEG ? readGuardedJpeg (data, size, maxDecodedPicturePixels)
                                      : readGuardedPng (data, size, maxDecodedPicturePixels);
        }
        const bool accepted = freeImageSizeAccepted (format, static_cast<const juce::uint8*> (data), size, [&]
        {
            auto* header = FreeImage_LoadFromMemory (format, memory, FIF_LOAD_NOPIXELS);
            FreeImage_SeekMemory (memory, 0, SEEK_SET);
            return header;
        });
        if (accepted)
            if (FIBITMAP* bitmap = FreeImage_LoadFromMemory (format, memory, 0))
            {
                if (picturePixelsAccepted (FreeImage_GetWidth (bitmap), FreeImage_GetHeight (bitmap)))
                    result = framedImageOf (bitmap);
                FreeImage_Unload (bitmap);
            }
        FreeImage_CloseMemory (memory);
    }
    catch (...)
    {
        return {};
    }
    return result;
}

std::unique_ptr<juce::MemoryBlock> imageToJPEGData (const juce::Image& image)
{
    jassert (image.isValid());
    if (! image.isValid())
        return nullptr;

    // JPEG has no alpha: the colour values are written as stored, whatever their transparency.
    juce::Image opaque (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    {
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (opaque, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto* p = in.getPixelPointer (x, y);
                auto* q = out.getPixelPointer (x, y);
                if (image.getFormat() == juce::Image::SingleChannel)
                    q[0] = q[1] = q[2] = p[0];
                else
                    q[0] = p[0], q[1] = p[1], q[2] = p[2];
            }
    }

    juce::MemoryOutputStream stream (256);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.8f);
    if (! jpeg.writeImageToStream (opaque, stream))
        return nullptr;
    return std::make_unique<juce::MemoryBlock> (stream.getData(), stream.getDataSize());
}
