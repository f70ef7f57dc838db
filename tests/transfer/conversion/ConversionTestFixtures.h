#pragma once

#include "ExternalTool.h"
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/conversion/QLFileConversion.h"

#include <boost/make_shared.hpp>

#include <cmath>

/** What the conversion engine's tests share: sound files of any channel count, the transfer
    options the program's defaults give, and a conversion set up over them. */
namespace conversiontest
{
/** A WAV file of sines (a different frequency per channel), 16 bits. */
inline bool writeWav (const juce::File& file, int channels, int frames, double rate = 48000.0, float amplitude = 0.25f,
                      const juce::StringPairArray& fields = {})
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, amplitude * std::sin ((float) i * 0.01f * (float) (c + 1)));

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                                           16, fields, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** Runs a program and says whether it ended with 0; what it printed goes to the caller. */
inline bool runTool (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    return qltest::runToolOrFail (arguments, output);
}

/** A second of sines at full level to the very last frame (a hard ending), one frequency per
    channel, made by sox; integer PCM unless bits is 32, which is floating point. */
inline bool soxSource (const juce::File& file, int rate, int bits, int channels, double seconds = 1.0, const char* gain = "-1")
{
    file.getParentDirectory().createDirectory();
    juce::StringArray arguments { "sox", "-D", "-n", "-r", juce::String (rate), "-b", juce::String (bits), "-c", juce::String (channels) };
    if (bits == 32)
        arguments.addArray ({ "-e", "floating-point" });
    arguments.addArray ({ file.getFullPathName(), "synth", juce::String (seconds) });
    const char* tones[] = { "997", "1499", "661", "2203", "331", "3001" };
    for (int c = 0; c < channels; ++c)
        arguments.addArray ({ "sine", tones[c % 6] });
    arguments.addArray ({ "gain", gain });
    return runTool (arguments);
}

/** Frames in a file, as soxi counts them. */
inline juce::int64 soxiFrames (const juce::File& file)
{
    juce::String out;
    if (! runTool ({ "soxi", "-s", file.getFullPathName() }, &out))
        return -1;
    return out.trim().getLargeIntValue();
}

/** The transfer options of a fresh preferences model, with a WAV transfer of 48 kHz 16 bits. */
inline juce::ValueTree defaultOptions()
{
    juce::ValueTree options ("valuePrefs");
    options.setProperty ("bitDepth", 16, nullptr);
    options.setProperty ("sampleRate", 48000, nullptr);
    options.setProperty ("daw", "Pro Tools", nullptr);
    options.setProperty ("referenceOriginal", false, nullptr);
    options.setProperty ("fileType", "wav", nullptr);
    options.setProperty ("interleaved", true, nullptr);
    options.setProperty ("filenameLimit", 31, nullptr);
    options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
    options.setProperty ("useMonoExtension", false, nullptr);
    options.setProperty ("spotAsRegion", false, nullptr);
    options.setProperty ("handleSize", 0, nullptr);
    options.setProperty ("alteredTag", "MOD", nullptr);
    options.setProperty ("alteredPosition", "2", nullptr);
    options.setProperty ("embedMetadataOnXfers", true, nullptr);
    options.setProperty ("vstTail", 1, nullptr);
    options.setProperty ("decodeMS", true, nullptr);
    options.setProperty ("xferOption", 0, nullptr);
    return options;
}

/** The record the scanner reads from the file. */
inline boost::shared_ptr<QLCFDictionary> recordOf (const juce::File& file)
{
    auto record = QLAudioScanner (file).getMetadata();
    return record != nullptr ? boost::make_shared<QLCFDictionary> (*record) : boost::make_shared<QLCFDictionary>();
}

/** A source file and a transfer folder in a temporary folder. */
struct ConversionFolders
{
    qltest::TempFolder temp;
    juce::File source = temp.child ("sources/Door Slam.wav");
    juce::File folder = temp.child ("xfer");

    ConversionFolders()  { folder.createDirectory(); }
    juce::String folderPath() const  { return folder.getFullPathName(); }
};

/** A test of whole conversions: the folders, the default options, and the metrics store (the
    transfer log) in the test's own folder. */
struct TransferFixture : public ::testing::Test
{
    QLApplication::Ptr application { QLApplication::getInstance() };
    ConversionFolders folders;
    juce::ValueTree options = defaultOptions();

    void SetUp() override
    {
        QLMetrics::deleteInstance();
        QLMetrics::setStoreFileOverride (folders.temp.child ("metrics.sqlite"));
    }

    void TearDown() override
    {
        QLMetrics::deleteInstance();
        QLMetrics::setStoreFileOverride ({});
    }
};
}
