/*
 * Resamples pixels through QLLanczosResampler, which works on plain byte buffers. For an image,
 * the rows are packed into one buffer, resampled into a second one and copied into a new image;
 * the spectrum thumbnail needs no packing, as its source already is such a buffer.
 */
#include "widgets/picturecodec/QLImageResizing.h"

#include "platform/images/QLLanczosResampler.h"

#include <vector>

juce::Image resizeImage (const juce::Image& image, int newWidth, int newHeight)
{
    if (! image.isValid() || newWidth <= 0 || newHeight <= 0)
        return {};

    int channels = 0;
    switch (image.getFormat())
    {
        case juce::Image::ARGB:           channels = 4; break;
        case juce::Image::RGB:            channels = 3; break;
        case juce::Image::SingleChannel:  channels = 1; break;
        default:                          return {};
    }

    const int width = image.getWidth();
    const int height = image.getHeight();
    // The resampler is told no line length, so the rows must follow one another without the
    // padding an image's lines may have: an RGB row 5 pixels wide takes exactly 15 bytes here.
    std::vector<std::uint8_t> packed ((size_t) width * (size_t) height * (size_t) channels);
    {
        // The block ends the read access to the source before the resampling starts.
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (packed.data() + (size_t) y * (size_t) width * (size_t) channels,
                         in.getLinePointer (y), (size_t) width * (size_t) channels);
    }

    std::vector<std::uint8_t> resized ((size_t) newWidth * (size_t) newHeight * (size_t) channels);
    if (! QLLanczosResampler::resample (packed.data(), width, height, channels, resized.data(), newWidth, newHeight))
        return {};

    // The source's format again, since the resampled bytes still have its channel count and order.
    juce::Image result (image.getFormat(), newWidth, newHeight, true);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < newHeight; ++y)
        std::memcpy (out.getLinePointer (y), resized.data() + (size_t) y * (size_t) newWidth * (size_t) channels,
                     (size_t) newWidth * (size_t) channels);
    return result;
}

std::unique_ptr<juce::MemoryBlock> resizeToThumbnail (const juce::MemoryBlock* source)
{
    constexpr int sourceWidth = 4096, sourceHeight = 1024, thumbWidth = 173, thumbHeight = 44;
    // One byte a pixel makes 4,194,304 bytes; a shorter block would be read past its end and gives
    // null, and bytes beyond that are ignored.
    if (source == nullptr || source->getSize() < (size_t) sourceWidth * sourceHeight)
        return nullptr;

    auto thumb = std::make_unique<juce::MemoryBlock> ((size_t) thumbWidth * thumbHeight, true);
    QLLanczosResampler::resample (static_cast<const std::uint8_t*> (source->getData()), sourceWidth, sourceHeight, 1,
                                  static_cast<std::uint8_t*> (thumb->getData()), thumbWidth, thumbHeight);
    return thumb;
}
