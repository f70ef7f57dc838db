/*
 * Converts each generated source twice with the same options and edits, once allowed to read
 * straight from the file and once made to pass through every stage, and requires the same output
 * bytes. The sources come from a fixed seed, so a difference can be reproduced. Whether direct
 * reading is allowed is static state shared by all conversions: it is set before each run and
 * turned back on when a test ends. Each case also states whether direct reading should apply, so a
 * fast path that silently stopped being used fails too.
 */
#include "ConversionTestFixtures.h"

#include "app/preferences/QLApplication.h"
#include "network/metrics/QLMetrics.h"
#include "transfer/conversion/QLFileTransfer.h"

#include <limits>
#include <random>

using namespace conversiontest;

namespace
{
/** A 32-bit integer PCM WAV file (the framework's writer makes 32-bit files float). */
bool writeInteger32Wav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    const int channels = buffer.getNumChannels(), frames = buffer.getNumSamples();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // For 2 channels of 48333 frames this is 2 x 48333 x 4 = 386,664 bytes. The product is taken
    // in int, so it has to fit one.
    const auto dataBytes = (juce::uint32) (channels * frames * 4);
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36, plus the samples. writeInt and writeShort write little-endian,
    // as WAV needs.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format tag 1 is integer PCM, which is what sets this file apart from a 32-bit float one.
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // The buffer holds values such as 1.5 and -2.0, and converting a double beyond the
            // range of int is undefined, so they are clamped first.
            const double value = juce::jlimit (-1.0, 1.0, (double) buffer.getSample (c, i));
            // Plants the two extremes by frame number: frame 3 is odd and gets the lowest int,
            // frame 32 is even and gets the highest. Scaling alone reaches only -2147483647, never
            // the lowest value.
            out.writeInt (i % 29 == 3 ? (i % 2 == 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min())
                                      : (int) (value * 2147483647.0));
        }
    return out.getStatus().wasOk();
}

/** A source of the given depth (0: 32-bit float) whose samples reach every corner a conversion
    can meet: noise at every level, full scale and beyond it, zeros of both signs, denormals and,
    in a float file, values that are not numbers. */
bool writeDirectReadSource (const juce::File& file, int channels, int bits, int frames, double rate)
{
    file.getParentDirectory().createDirectory();
    // Output streams open an existing file at its end, so an old file has to go first or the new
    // one would be appended to it.
    file.deleteFile();
    const bool floats = bits == 0;
    juce::AudioBuffer<float> buffer (channels, frames);
    std::mt19937 random (1234u + (unsigned) (channels * 100 + bits));
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float specials[] = { 1.0f, -1.0f, 0.99999994f, -0.99999994f, 1.5f, -2.0f, 0.0f, -0.0f,
                               std::numeric_limits<float>::denorm_min(), -1.0e-40f, 1.0e-30f, 0.9f, 0.95f,
                               std::numeric_limits<float>::quiet_NaN() };
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            // Seven levels in turn, 20 dB apart, from full scale down to -120 dB.
            float value = noise (random) * std::pow (10.0f, -(float) (i % 7));
            // Every 13th frame from frame 5 takes a special value, shifted by one for each
            // channel: frame 5 gets 1.0 in channel 0 and -1.0 in channel 1. The 14 values come
            // round every 182 frames.
            if (i % 13 == 5)
                value = specials[(size_t) (i / 13 + c) % std::size (specials)];
            // Not-a-number has no integer counterpart, so only float sources keep it.
            if (! floats && std::isnan (value))
                value = 0.5f;
            buffer.setSample (c, i, value);
        }

    if (bits == 32)
        return writeInteger32Wav (file, buffer, rate);

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (file.hasFileExtension ("aif"))
        writer.reset (juce::AiffAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    else if (file.hasFileExtension ("flac"))
        writer.reset (juce::FlacAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 5));
    else
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, floats ? 32 : bits, {}, 0));
    if (writer == nullptr)
        return false;
    // A writer that was created owns the stream and deletes it. Releasing only after the null
    // check leaves the stream with its first owner when creation fails.
    stream.release();
    // The writer is destroyed on return, which completes the header and closes the file before
    // anyone reads it.
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

struct DirectReadFixture : public ::testing::Test
{
    QLApplication::Ptr application { QLApplication::getInstance() };
    ConversionFolders folders;

    void SetUp() override
    {
        // Dropping the instance first keeps a metrics object opened earlier from staying in use
        // with its old store.
        QLMetrics::deleteInstance();
        QLMetrics::setStoreFileOverride (folders.temp.child ("metrics.sqlite"));
    }

    void TearDown() override
    {
        // The last conversion of a test may have left this false, which would keep later tests off
        // the direct path.
        QLFileTransfer::directReadingAllowed = true;
        QLMetrics::deleteInstance();
        QLMetrics::setStoreFileOverride ({});
    }

    /** Converts the source into its own folder, reading straight from the file or through every
        stage; the written files' bytes, and whether the chain read straight from the file. */
    std::pair<juce::MemoryBlock, bool> convert (const juce::File& source, const juce::ValueTree& options,
                                                std::function<void (QLCFDictionary&)> edit, bool allowDirect, const juce::String& name)
    {
        QLFileTransfer::directReadingAllowed = allowDirect;
        const auto folder = folders.temp.child (name);
        // Every case uses the same two folder names, so the files of the case before are removed.
        folder.deleteRecursively();
        folder.createDirectory();

        // The record is read anew for each run, so both start from the same state and the edit is
        // applied once to each.
        auto record = recordOf (source);
        if (edit != nullptr)
            edit (*record);
        QLFileConversion conversion (false, options);
        // These checks are EXPECT because a fatal ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_EQ (conversion.setupSound (source.getFullPathName(), record, folder.getFullPathName(), 0), "");
        EXPECT_GT (conversion.runAndWait (nullptr), 0);

        juce::MemoryBlock bytes;
        for (const auto& path : conversion.getTransferredFiles())
        {
            juce::MemoryBlock file;
            EXPECT_TRUE (juce::File (path).loadFileAsData (file)) << path;
            // A split result is several files, joined here in the order the conversion lists them,
            // so one comparison covers the whole set.
            bytes.append (file.getData(), file.getSize());
        }
        // Has to be asked while the conversion still exists. Having no chain counts as not reading
        // directly.
        const bool direct = conversion.readChain != nullptr && conversion.readChain->isReadingDirectly();
        return { bytes, direct };
    }
};
} // namespace

TEST_F (DirectReadFixture, ReadingStraightFromTheFileWritesTheSameBytesAsTheWholeChain)
{
    struct Case
    {
        const char* name;
        const char* extension;
        int channels, sourceBits, outputBits;   // source bits 0: 32-bit float
        const char* fileType;
        bool interleaved;
        // The edit changes the record and configure changes the options; an empty one leaves them
        // as they are.
        std::function<void (QLCFDictionary&)> edit;
        std::function<void (juce::ValueTree&)> configure;
        bool direct;   // whether the fast path applies
    };

    const auto region = [] (QLCFDictionary& r) { r.setDouble (0.23, "InPoint"); r.setDouble (0.81, "OutPoint"); };
    const auto channelMap = [] (QLCFDictionary& r)
    {
        r.setString ("<monitormatrix><element leg=\"0\" volume=\"1\">2</element>"
                     "<element leg=\"1\" volume=\"0.5\">10</element></monitormatrix>", "_monitormatrix");
    };
    // The fade and the speed change are the two settings here that rule out direct reading.
    // Regions, picked channels and splitting are expected to keep it.
    const auto fade = [] (juce::ValueTree& o) { o.setProperty ("autoFadeOut", 0.05, nullptr); };
    const auto halfSpeed = [] (QLCFDictionary& r) { r.setDouble (0.5, "Pitch"); };

    const Case cases[] = {
        { "mono 16 to 16", "wav", 1, 16, 16, "wav", true, {}, {}, true },
        { "stereo 24 to 24", "wav", 2, 24, 24, "wav", true, {}, {}, true },
        { "6 channels 24 to 16", "wav", 6, 24, 16, "wav", true, {}, {}, true },
        { "stereo 32-bit integer to 24", "wav", 2, 32, 24, "wav", true, {}, {}, true },
        { "stereo 16 to 24 with a region", "wav", 2, 16, 24, "wav", true, region, {}, true },
        { "6 channels float to float", "wav", 6, 0, 32, "wav", true, {}, {}, true },
        // (32-bit integers at 32 bits differ by design: straight from the file they stay exact,
        // through the chain's floats they are rounded; WholeSoundFixture holds the exact copy.)
        { "mono float to float with a region", "wav", 1, 0, 32, "wav", true, region, {}, true },
        { "stereo float to 24 with a region", "wav", 2, 0, 24, "wav", true, region, {}, true },
        { "6 channels 24, two of them picked", "wav", 6, 24, 24, "wav", true, channelMap, {}, true },
        { "6 channels 24 split", "wav", 6, 24, 24, "wav", false, region, {}, true },
        { "stereo AIFF 24 to FLAC", "aif", 2, 24, 24, "flac", true, {}, {}, true },
        { "stereo FLAC 16 to AIFF", "flac", 2, 16, 16, "aif", true, region, {}, true },
        { "stereo 24 with a fade-out", "wav", 2, 24, 24, "wav", true, {}, fade, false },
        { "stereo 24 at half speed", "wav", 2, 24, 24, "wav", true, halfSpeed, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = folders.temp.child (juce::String ("sources/") + c.name + "." + c.extension);
        // An odd length, so that the last block is a short one.
        ASSERT_TRUE (writeDirectReadSource (source, c.channels, c.sourceBits, 48000 + 333, 48000.0));

        auto options = defaultOptions();
        options.setProperty ("embedMetadataOnXfers", false, nullptr);
        options.setProperty ("fileType", c.fileType, nullptr);
        options.setProperty ("interleaved", c.interleaved, nullptr);
        options.setProperty ("bitDepth", c.outputBits, nullptr);
        // The same rate as every source, so no case asks for a rate conversion.
        options.setProperty ("sampleRate", 48000, nullptr);
        if (c.configure != nullptr)
            c.configure (options);

        const auto [directBytes, direct] = convert (source, options, c.edit, true, "direct");
        const auto [chainBytes, chain] = convert (source, options, c.edit, false, "chain");
        // Without this check the bytes could match merely because both runs went through the whole
        // chain.
        EXPECT_EQ (direct, c.direct);
        EXPECT_FALSE (chain);
        // Two empty results would also be equal, so the output must have some size before the
        // comparison means anything.
        EXPECT_GT (chainBytes.getSize(), 1000u);
        EXPECT_TRUE (directBytes == chainBytes) << directBytes.getSize() << " bytes against " << chainBytes.getSize();
    }
}
