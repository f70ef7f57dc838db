/*
 * Packs spectrum pictures into a SpectrumData message and unpacks them again, in two forms. A
 * thumbnail goes in as plain bytes with its size and a thumbnail flag; a bitmap goes in
 * zlib-compressed with its size fields left unset. Each decoder parses the message, picks the
 * first entry with the matching flag and turns its bytes back into an image or a memory block.
 * Empty or unparsable input gives an empty result.
 */
#include "protocol/spectrums/QLSpectrumHelpers.h"

#include "protocol/codec/QLProtoCodec.h"
#include "protocol/codec/QLZlibStreams.h"
#include "spectrums.ql.h"

namespace
{
using Entry = SpectrumData_SpectralFFT;

// The returned pointer refers into the message, so it must not outlive it.
const Entry* firstEntry (const SpectrumData& message, bool thumbnail)
{
    for (const auto& entry : message.spectral_fft())
        if (entry.thumbnail() == thumbnail)
            return &entry;
    return nullptr;
}
}

QLSpectrumHelpers::Block QLSpectrumHelpers::encodeThumbnail (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    const auto grey = image.getFormat() == juce::Image::SingleChannel ? image
                                                                      : image.convertedToFormat (juce::Image::SingleChannel);
    const int width = grey.getWidth();
    const int height = grey.getHeight();
    jassert (width < 256);

    // The message holds width * height bytes without padding, while an image may pad its lines, so
    // rows are copied one at a time: in a picture 150 wide, row 2 starts at byte 300.
    std::string pixels ((std::size_t) width * (std::size_t) height, '\0');
    const juce::Image::BitmapData bitmap (grey, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        std::memcpy (&pixels[(std::size_t) y * (std::size_t) width], bitmap.getLinePointer (y), (std::size_t) width);

    SpectrumData message;
    auto* entry = message.add_spectral_fft();
    entry->set_width ((juce::uint32) width);
    entry->set_height ((juce::uint32) height);
    entry->set_data (std::move (pixels));
    entry->set_thumbnail (true);
    return QLProtoCodec::serialize (message);
}

juce::Image QLSpectrumHelpers::decodeThumbnail (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    SpectrumData message;
    if (! QLProtoCodec::parse (message, data, size))
        return {};

    const auto* entry = firstEntry (message, true);
    if (entry == nullptr)
        return {};

    // encodeThumbnail stores plain pixels, but a compressed entry is accepted too and inflated
    // before its size is checked.
    if (entry->encoding() == Entry::ZLIB)
    {
        const auto pixels = QLZlibStreams::inflate (entry->data().data(), entry->data().size());
        return makeThumbnailImage (pixels.getData(), pixels.getSize(), (int) entry->width(), (int) entry->height());
    }
    return makeThumbnailImage (entry->data().data(), entry->data().size(), (int) entry->width(), (int) entry->height());
}

QLSpectrumHelpers::Block QLSpectrumHelpers::encodeBitmap (const void* pixels, std::size_t size)
{
    if (pixels == nullptr || size == 0)
        return {};

    const auto compressed = QLZlibStreams::compress (pixels, size);

    SpectrumData message;
    auto* entry = message.add_spectral_fft();
    entry->set_encoding (Entry::ZLIB);
    entry->set_data (compressed.getData(), compressed.getSize());
    return QLProtoCodec::serialize (message);
}

QLSpectrumHelpers::Block QLSpectrumHelpers::decodeBitmap (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    SpectrumData message;
    if (! QLProtoCodec::parse (message, data, size))
        return {};

    const auto* entry = firstEntry (message, false);
    if (entry == nullptr)
        return {};

    // encodeBitmap sets neither width nor height, so for its messages these are the schema's
    // defaults. Another size is flagged in debug builds but does not stop the decoding.
    jassert (entry->width() == 4096 && entry->height() == 1024 && entry->encoding() == Entry::ZLIB);

    // A bitmap entry is inflated whatever its encoding says.
    auto pixels = QLZlibStreams::inflate (entry->data().data(), entry->data().size());
    if (pixels.getSize() == 0)
        return {};
    return Block (new juce::MemoryBlock (std::move (pixels)));
}

juce::Image QLSpectrumHelpers::makeThumbnailImage (const void* pixels, std::size_t size, int width, int height)
{
    // The row copy below relies on the byte count, so a mismatch is refused: 200 by 50 needs
    // exactly 10000 bytes.
    if (pixels == nullptr || size == 0 || width <= 0 || height <= 0
        || size != (std::size_t) width * (std::size_t) height)
        return {};

    juce::Image image (juce::Image::SingleChannel, width, height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    const auto* bytes = static_cast<const juce::uint8*> (pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy (bitmap.getLinePointer (y), bytes + (std::size_t) y * (std::size_t) width, (std::size_t) width);
    return image;
}
