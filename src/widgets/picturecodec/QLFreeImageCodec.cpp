#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "platform/files/FileReplacement.h"

#include "widgets/images/QLFreeImage.h"

#include <FreeImage.h>

namespace
{
constexpr unsigned freeImageRedMask = 0x00ff0000, freeImageGreenMask = 0x0000ff00, freeImageBlueMask = 0x000000ff;

/** Whether the picture whose header the loader reads (FIF_LOAD_NOPIXELS) is of a size the codec
    decodes. FreeImage allocates a bitmap of the size a header claims (200 MB for a 118-byte BMP
    file): the header is read alone first, and a format whose header FreeImage cannot read alone
    is not decoded at all. */
template <typename LoadHeader>
bool freeImageSizeAccepted (FREE_IMAGE_FORMAT format, LoadHeader&& loadHeader)
{
    if (format == FIF_UNKNOWN || ! FreeImage_FIFSupportsNoPixels (format))
        return false;
    FIBITMAP* header = loadHeader();
    if (header == nullptr)
        return false;
    const auto width = (juce::int64) FreeImage_GetWidth (header), height = (juce::int64) FreeImage_GetHeight (header);
    FreeImage_Unload (header);
    return width > 0 && height > 0 && width * height <= maxDecodedPicturePixels;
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
    if (! freeImageSizeAccepted (format, [&] { return FreeImage_Load (format, path.toRawUTF8(), FIF_LOAD_NOPIXELS); }))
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
        const bool accepted = freeImageSizeAccepted (format, [&]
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
