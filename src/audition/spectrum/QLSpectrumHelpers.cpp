#include "audition/spectrum/QLSpectrumHelpers.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "widgets/picturecodec/QLImageResizing.h"
#include "protocol/codec/QLProtoCodec.h"
#include "spectrums.ql.h"

#include <cmath>
#include <optional>

namespace
{
using Entry = SpectrumData_SpectralFFT;

/** The widest and tallest thumbnail a cache row may hold (the program writes 173 x 44). */
constexpr juce::uint32 maxThumbnailSide = 4096;
/** A stored bitmap is 4096 x 1024 one-byte pixels; a stream may inflate to no more. */
constexpr std::size_t maxBitmapBytes = (std::size_t) 4096 * 1024;

// The first entry of the wanted kind in a complete SpectrumData; nothing when the bytes do not
// parse (an entry without data, a FeatureData without its required field ...) or hold none.
std::optional<Entry> firstEntry (const void* data, std::size_t size, bool thumbnail)
{
    if (data == nullptr || size == 0)
        return std::nullopt;

    SpectrumData message;
    if (! QLProtoCodec::parse (message, data, size))
        return std::nullopt;

    for (auto& entry : *message.mutable_spectral_fft())
        if (entry.thumbnail() == thumbnail)
            return std::move (entry);
    return std::nullopt;
}
}

QLSpectrumHelpers::Block QLSpectrumHelpers::encodeThumbnail (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    const int width = image.getWidth();
    const int height = image.getHeight();
    jassert (width < 256);

    std::string pixels ((std::size_t) width * (std::size_t) height, '\0');
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<juce::uint8*> (&pixels[(std::size_t) y * (std::size_t) width]);
        if (image.getFormat() == juce::Image::SingleChannel)
            std::memcpy (row, bitmap.getLinePointer (y), (std::size_t) width);
        else
            // A colour picture is stored by its brightness (JUCE's own conversion would keep alpha).
            for (int x = 0; x < width; ++x)
                row[x] = (juce::uint8) juce::roundToInt (bitmap.getPixelColour (x, y).getBrightness() * 255.0f);
    }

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
    const auto entry = firstEntry (data, size, true);
    if (! entry.has_value())
        return {};

    // A thumbnail is one byte a pixel: its stream may inflate to no more than its size says, and
    // a size past any thumbnail's is no thumbnail.
    if (entry->width() == 0 || entry->height() == 0 || entry->width() > maxThumbnailSide || entry->height() > maxThumbnailSide)
        return {};

    if (entry->encoding() == Entry::ZLIB)
    {
        const auto pixels = zlibDecompressBytes (entry->data().data(), entry->data().size(),
                                                 (std::size_t) entry->width() * (std::size_t) entry->height());
        if (pixels == nullptr)
            return {};
        return makeThumbnailImage (pixels->getData(), pixels->getSize(), (int) entry->width(), (int) entry->height());
    }
    return makeThumbnailImage (entry->data().data(), entry->data().size(), (int) entry->width(), (int) entry->height());
}

QLSpectrumHelpers::Block QLSpectrumHelpers::encodeBitmap (const void* pixels, std::size_t size)
{
    if (pixels == nullptr || size == 0)
        return {};

    const auto compressed = zlibCompressBytes (pixels, size);

    SpectrumData message;
    auto* entry = message.add_spectral_fft();
    entry->set_encoding (Entry::ZLIB);
    entry->set_data (compressed->getData(), compressed->getSize());
    return QLProtoCodec::serialize (message);
}

QLSpectrumHelpers::Block QLSpectrumHelpers::decodeBitmap (const void* data, std::size_t size)
{
    const auto entry = firstEntry (data, size, false);
    if (! entry.has_value())
        return {};

    jassert (entry->width() == 4096 && entry->height() == 1024 && entry->encoding() == Entry::ZLIB);

    // A bitmap entry is inflated whatever its encoding says, to no more than a bitmap holds.
    return Block (zlibDecompressBytes (entry->data().data(), entry->data().size(), maxBitmapBytes).release());
}

juce::Image QLSpectrumHelpers::makeThumbnailImage (const void* pixels, std::size_t size, int width, int height)
{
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

QLSpectrumHelpers::Block QLSpectrumHelpers::makeThumbnailBytes (const Block& bitmap)
{
    auto thumbnail = resizeToThumbnail (bitmap.get());
    return Block (thumbnail.release());
}

namespace
{
// Brightness rises twice as fast as the level; past full brightness the colour bleaches to
// white as the level nears 1.
juce::Colour spectrumSchemeRamp (float level, float hue, float gain, float bleach)
{
    float brightness = gain * level;
    float saturation = 1.0f;
    if (brightness > 1.0f)
    {
        brightness = 1.0f;
        saturation = juce::jlimit (0.0f, 1.0f, 1.0f - (std::sqrt (level) - 0.707f) * bleach);
    }
    return juce::Colour (hue, saturation, brightness, 1.0f);
}

juce::Colour spectrumSchemeA (float level, float hue) { return spectrumSchemeRamp (level, hue, 2.0f, 3.413f); }
juce::Colour spectrumSchemeB (float level, float hue) { return spectrumSchemeRamp (level, hue, 1.44837f, 3.01999f); }
juce::Colour spectrumSchemeC (float level, float hue) { return juce::Colour (hue, 1.0f, level, 1.0f); }
juce::Colour spectrumSchemeD (float level, float)     { return juce::Colour::greyLevel (level); }
}

QLSpectrumHelpers::ColourScheme QLSpectrumHelpers::colourScheme (int spectrumColour)
{
    switch (spectrumColour)
    {
        case 2:  return { 0.971f, spectrumSchemeB };
        case 3:  return { 0.781f, spectrumSchemeB };
        case 4:  return { 0.372f, spectrumSchemeB };
        case 5:  return { 0.15134f, spectrumSchemeC };
        case 6:  return { 0.0f, spectrumSchemeD };
        default: return { 0.666f, spectrumSchemeA };
    }
}

juce::Image QLSpectrumHelpers::colourise (const juce::Image& grey, float hue, ColourFunction function)
{
    if (! grey.isValid() || function == nullptr)
    {
        jassertfalse;    // a grey image with no pixels is a caller error
        return {};
    }

    const int width = grey.getWidth(), height = grey.getHeight();
    juce::Image result (juce::Image::RGB, width, height, false);
    const bool single = grey.getFormat() == juce::Image::SingleChannel;
    const juce::Image::BitmapData in (grey, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float level = single ? (float) *in.getPixelPointer (x, y) / 255.0f
                                       : in.getPixelColour (x, y).getBrightness();
            out.setPixelColour (x, y, function (level, hue));
        }
    return result;
}
