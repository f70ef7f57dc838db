/*
 * Checks how spectrum pictures are packed into SpectrumData messages and read back. Such a message
 * can hold a small thumbnail with its size and a full bitmap as a zlib stream, and each decoder
 * has to find its own kind of entry. Small helpers build images, entries and byte strings, so that
 * the tests can compare pixels before and after a round trip, and also hand the decoders messages
 * the encoders would not make. Malformed input has to give an invalid image or a null block, and
 * inflating has to stop at the size the picture allows.
 */
#include "QLTestSupport.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "audition/spectrum/QLSpectrumHelpers.h"
#include "spectrums.ql.h"

using qltest::bytes;
using qltest::hex;
using qltest::hexOf;

namespace
{
using Entry = SpectrumData_SpectralFFT;

// The image is created uncleared because the loop writes each pixel. The pattern differs along
// both axes, (1, 0) being 7 and (0, 1) being 13, so swapped axes or a wrong row length change the
// result. Values wrap at 256: x = 37 in the first row gives 259, stored as 3.
juce::Image thumbnailImage (int width, int height)
{
    juce::Image image (juce::Image::SingleChannel, width, height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.getLinePointer (y)[x] = (juce::uint8) ((x * 7 + y * 13) & 0xFF);
    return image;
}

// Copies row by row, since an image's lines may be padded beyond its width. It takes one byte per
// pixel and so fits single-channel images.
std::string pixelsOf (const juce::Image& image)
{
    std::string out;
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        out.append ((const char*) bitmap.getLinePointer (y), (std::size_t) image.getWidth());
    return out;
}

// Leaves the encoding unset, which reads back as RAW.
Entry thumbnailEntry (const std::string& pixels, int width, int height)
{
    Entry entry;
    entry.set_width ((juce::uint32) width);
    entry.set_height ((juce::uint32) height);
    entry.set_data (pixels);
    entry.set_thumbnail (true);
    return entry;
}

// Sets neither size nor thumbnail flag; their absence is what makes this entry a bitmap for the
// decoders.
Entry rasterEntry (const std::string& pixels)
{
    Entry entry;
    entry.set_encoding (Entry::ZLIB);
    entry.set_data (qltest::stringOf (*zlibCompressBytes (pixels.data(), pixels.size())));
    return entry;
}

std::string rasterBytesOf (const QLSpectrumHelpers::Block& block)
{
    // A null block becomes an empty string, so a failed decode shows up as a mismatch instead of a
    // crash.
    return block == nullptr ? std::string() : std::string ((const char*) block->getData(), block->getSize());
}
}

TEST (QLSpectrumHelpers, EncodesSchemaFieldsAsTheReferenceBytes)
{
    Entry dataOnly;
    dataOnly.set_data (bytes ("01 02"));
    // 22 is field 4 with a length-delimited value (4 x 8 + 2 = 34, hex 22), followed by the length
    // 2 and the two bytes.
    EXPECT_EQ (hexOf (dataOnly), "22 02 01 02");

    Entry read;
    ASSERT_TRUE (QLProtoCodec::parse (read, bytes ("22 02 01 02").data(), 4));
    // Fields absent from the message read as their schema defaults, and those describe a full
    // bitmap, not a thumbnail.
    EXPECT_EQ (read.encoding(), Entry::RAW);
    EXPECT_EQ (read.width(), 4096u);
    EXPECT_EQ (read.height(), 1024u);
    EXPECT_FALSE (read.thumbnail());

    FeatureData_FeatureStats stats;
    stats.set_value_1 (1.0f);
    stats.set_value_2 (2.0f);
    stats.set_value_3 (3.0f);
    // 0D, 15 and 1D are fields 1, 2 and 3 as 32-bit values (1 x 8 + 5 = 13, hex 0D). The floats
    // are little-endian: 1.0 is 3F800000 and is stored as 00 00 80 3F.
    EXPECT_EQ (hexOf (stats), "0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40");
}

TEST (QLSpectrumHelpers, ThumbnailOfResultsListSizeRoundTrips)
{
    const auto image = thumbnailImage (173, 44);
    const auto encoded = QLSpectrumHelpers::encodeThumbnail (image);
    ASSERT_NE (encoded, nullptr);

    SpectrumData message;
    ASSERT_TRUE (QLProtoCodec::parse (message, encoded->getData(), encoded->getSize()));
    ASSERT_EQ (message.spectral_fft_size(), 1);
    const auto& entry = message.spectral_fft (0);
    EXPECT_EQ (entry.data().size(), 7612u);
    EXPECT_EQ (entry.width(), 173u);
    EXPECT_EQ (entry.height(), 44u);
    EXPECT_TRUE (entry.has_thumbnail() && entry.thumbnail());
    // The pixels are stored raw, and that is expressed by leaving the encoding out.
    EXPECT_FALSE (entry.has_encoding());
    EXPECT_EQ (entry.data(), pixelsOf (image));

    const auto decoded = QLSpectrumHelpers::decodeThumbnail (encoded->getData(), encoded->getSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (pixelsOf (decoded), pixelsOf (image));

    EXPECT_EQ (QLSpectrumHelpers::encodeThumbnail (juce::Image()), nullptr);
}

TEST (QLSpectrumHelpers, ThumbnailEncodingTakesWideAndColourImagesToo)
{
    // Has to exist before the encoding below for the assertion to be captured.
    qltest::LogCapture log;
    const auto wide = thumbnailImage (300, 2);
    const auto encoded = QLSpectrumHelpers::encodeThumbnail (wide);
    ASSERT_NE (encoded, nullptr);
    EXPECT_TRUE (log.contains ("QLSpectrumHelpers")) << "a thumbnail 256 or more pixels wide is a logged assertion";
    // The assertion is only a report: the wide image is still encoded and comes back unchanged.
    EXPECT_EQ (pixelsOf (QLSpectrumHelpers::decodeThumbnail (encoded->getData(), encoded->getSize())), pixelsOf (wide));

    // Created cleared, so the third pixel, which is not set, is black and gives the final 00.
    juce::Image colour (juce::Image::RGB, 3, 1, true);
    colour.setPixelAt (0, 0, juce::Colours::white);
    colour.setPixelAt (1, 0, juce::Colour (0xff808080));
    const auto grey = QLSpectrumHelpers::encodeThumbnail (colour);
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (hex (pixelsOf (QLSpectrumHelpers::decodeThumbnail (grey->getData(), grey->getSize()))), "FF 80 00");
}

TEST (QLSpectrumHelpers, BitmapIsStoredAsZlibAndRoundTrips)
{
    std::string raster (4096 * 1024, '\0');
    // Fills each row with its own number modulo 255, so row 254 holds 254 and row 255 starts again
    // at 0. Rows moved or shortened on the way would be noticed.
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = (char) ((i / 4096) % 255);

    const auto encoded = QLSpectrumHelpers::encodeBitmap (raster.data(), raster.size());
    ASSERT_NE (encoded, nullptr);

    SpectrumData message;
    ASSERT_TRUE (QLProtoCodec::parse (message, encoded->getData(), encoded->getSize()));
    ASSERT_EQ (message.spectral_fft_size(), 1);
    const auto& entry = message.spectral_fft (0);
    EXPECT_EQ (entry.encoding(), Entry::ZLIB);
    // The size is left out because the defaults, 4096 by 1024, already state it.
    EXPECT_FALSE (entry.has_width() || entry.has_height() || entry.has_thumbnail());
    // 78 is the usual first byte of a zlib stream, which shows the data is compressed and not raw.
    EXPECT_EQ ((unsigned char) entry.data()[0], 0x78);

    EXPECT_EQ (rasterBytesOf (QLSpectrumHelpers::decodeBitmap (encoded->getData(), encoded->getSize())), raster);
    EXPECT_EQ (QLSpectrumHelpers::encodeBitmap (nullptr, 0), nullptr);
}

TEST (QLSpectrumHelpers, DecodersTakeTheFirstEntryOfTheirKindInAnyOrder)
{
    const auto image = thumbnailImage (4, 2);
    const auto thumbnail = thumbnailEntry (pixelsOf (image), 4, 2);
    // Five bytes are far less than a full bitmap; the decoder returns what the stream holds
    // without asking for 4096 x 1024.
    const auto raster = rasterEntry (bytes ("01 02 03 04 05"));

    for (bool thumbnailFirst : { false, true })
    {
        SpectrumData message;
        *message.add_spectral_fft() = thumbnailFirst ? thumbnail : raster;
        *message.add_spectral_fft() = thumbnailFirst ? raster : thumbnail;
        // Partial serialising writes the message without insisting on required fields.
        const auto encoded = message.SerializePartialAsString();

        const auto decoded = QLSpectrumHelpers::decodeThumbnail (encoded.data(), encoded.size());
        ASSERT_TRUE (decoded.isValid()) << thumbnailFirst;
        EXPECT_EQ (pixelsOf (decoded), pixelsOf (image)) << thumbnailFirst;
        EXPECT_EQ (hex (rasterBytesOf (QLSpectrumHelpers::decodeBitmap (encoded.data(), encoded.size()))),
                   "01 02 03 04 05") << thumbnailFirst;
    }
}

TEST (QLSpectrumHelpers, UnreadableOrMismatchedMessagesGiveNoPicture)
{
    const auto pixels = pixelsOf (thumbnailImage (4, 2));
    // Built with empty data first, then given its encoding and compressed pixels: a thumbnail may
    // be stored as zlib too.
    auto compressedThumbnail = thumbnailEntry ("", 4, 2);
    compressedThumbnail.set_encoding (Entry::ZLIB);
    compressedThumbnail.set_data (qltest::stringOf (*zlibCompressBytes (pixels.data(), pixels.size())));

    // Builds the encoded input for the table below. Feature data without field 100 is incomplete,
    // and partial serialising is what lets such a message be written at all.
    auto message = [] (std::vector<Entry> entries, bool withFeatureData = false, bool feature100 = true)
    {
        SpectrumData m;
        for (auto& e : entries)
            *m.add_spectral_fft() = e;
        if (withFeatureData)
        {
            auto* features = m.mutable_feature_data();
            features->add_stats()->set_value_1 (1.0f);
            if (feature100)
                features->set_value_100 (1);
        }
        return m.SerializePartialAsString();
    };

    struct Case { const char* what; std::string input; bool thumbnail; bool bitmap; };
    // A few rows need explaining. 3 x 2 calls for 6 pixels where 8 are stored, so the size check
    // refuses them. Feature data lacking field 100 makes both decoders give nothing, although the
    // two entries are sound. The bytes 1A 02 28 01 are an entry with field 5 set to 1 and no field
    // 4, the data.
    const Case cases[] = {
        { "no entries", message ({}), false, false },
        { "thumbnail entry only", message ({ thumbnailEntry (pixels, 4, 2) }), true, false },
        { "raster entry only", message ({ rasterEntry (pixels) }), false, true },
        { "zlib thumbnail", message ({ compressedThumbnail }), true, false },
        { "pixel count not width x height", message ({ thumbnailEntry (pixels, 3, 2) }), false, false },
        { "feature data complete", message ({ thumbnailEntry (pixels, 4, 2), rasterEntry (pixels) }, true, true), true, true },
        { "feature data without field 100", message ({ thumbnailEntry (pixels, 4, 2), rasterEntry (pixels) }, true, false), false, false },
        { "entry without data", bytes ("1A 02 28 01"), false, false },
        { "raster that is no zlib stream", message ({ [] { Entry e; e.set_data ("xyz"); return e; }() }), false, false },
        { "no bytes", "", false, false },
    };
    qltest::LogCapture assertionLog;
    for (const auto& c : cases)
    {
        // Both decoders run on the same input, so a row also shows that an entry of one kind is
        // not taken for the other.
        EXPECT_EQ (QLSpectrumHelpers::decodeThumbnail (c.input.data(), c.input.size()).isValid(), c.thumbnail) << c.what;
        EXPECT_EQ (QLSpectrumHelpers::decodeBitmap (c.input.data(), c.input.size()) != nullptr, c.bitmap) << c.what;
    }
}

TEST (QLSpectrumHelpers, StreamsInflateNoFurtherThanTheirPictureHolds)
{
    // Zeros: a few kilobytes that inflate to many megabytes.
    auto zlibOfZeros = [] (std::size_t size)
    {
        const std::string zeros (size, '\0');
        return qltest::stringOf (*zlibCompressBytes (zeros.data(), zeros.size()));
    };
    auto decodedThumbnail = [] (const Entry& entry)
    {
        SpectrumData message;
        *message.add_spectral_fft() = entry;
        const auto encoded = message.SerializePartialAsString();
        return QLSpectrumHelpers::decodeThumbnail (encoded.data(), encoded.size());
    };

    struct Case { juce::uint32 width, height; std::size_t inflated; bool decodes; };
    // 173 x 44 is 7612 bytes, so a stream of 7613 is refused. The last row's stream does match its
    // stated size, 64 MiB, so it is the dimensions that have to rule it out.
    const Case cases[] = {
        { 173, 44, 173 * 44, true },
        { 173, 44, 173 * 44 + 1, false },              // more than the size says
        { 4096, 4096, 4096 * 4096, true },             // the largest thumbnail
        { 16384, 4096, 16384 * 4096, false },          // no thumbnail is this wide
    };
    for (const auto& c : cases)
    {
        auto entry = thumbnailEntry ("", (int) c.width, (int) c.height);
        // The size is stated in the message while the stream's true length is known only by
        // inflating it; the two are set separately here so that they can disagree.
        entry.set_width (c.width);
        entry.set_encoding (Entry::ZLIB);
        entry.set_data (zlibOfZeros (c.inflated));
        EXPECT_EQ (decodedThumbnail (entry).isValid(), c.decodes) << c.width << " x " << c.height << ", " << c.inflated;
    }

    // A bitmap is 4096 x 1024: a stream of a byte more is no bitmap.
    for (const auto& [size, decodes] : { std::pair<std::size_t, bool> { 4096 * 1024, true }, { 4096 * 1024 + 1, false } })
    {
        SpectrumData message;
        auto* entry = message.add_spectral_fft();
        entry->set_encoding (Entry::ZLIB);
        // No width or height is set, so the limit comes from the fixed bitmap size: 4194304 bytes
        // decode and 4194305 do not.
        entry->set_data (zlibOfZeros (size));
        const auto encoded = message.SerializePartialAsString();
        EXPECT_EQ (QLSpectrumHelpers::decodeBitmap (encoded.data(), encoded.size()) != nullptr, decodes) << size;
    }
}
