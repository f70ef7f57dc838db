#include "ConversionTestFixtures.h"

#include "ExternalTool.h"

#include "app/preferences/QLApplication.h"

using namespace conversiontest;

// The rate converter's response, judged from outside: a 96 kHz sweep and sines made by sox,
// converted to 48 kHz by a transfer and by libsamplerate's own fastest sinc converter
// (sndfile-resample -c 2), both decoded by sox, their spectra compared by numpy
// (tools/rate_response.py): the same passband up to 18 kHz, and no more aliasing than the
// reference lets through for anything from 24 kHz up.
namespace
{
bool runResponseTool (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    return qltest::runToolOrFail (arguments, output, 300000);
}

struct ResponseFixture : public ::testing::Test
{
    QLApplication::Ptr application { QLApplication::getInstance() };
    ConversionFolders folders;

    /** The source transferred to 48 kHz floats, and the same source through the reference,
        both as raw floats; false when either could not be made. */
    bool convertBoth (const juce::File& source, const juce::File& ours, const juce::File& theirs)
    {
        auto options = defaultOptions();
        options.setProperty ("sampleRate", 48000, nullptr);
        options.setProperty ("bitDepth", 32, nullptr);
        options.setProperty ("embedMetadataOnXfers", false, nullptr);
        QLFileConversion conversion (true, options);
        if (conversion.setupSound (source.getFullPathName(), recordOf (source), folders.folderPath(), QLFileConversion::overwrite) != "")
            return false;
        if (conversion.runAndWait (nullptr) <= 0 || conversion.getTransferredFiles().isEmpty())
            return false;

        const auto reference = folders.temp.child ("reference.wav");
        return runResponseTool ({ "sndfile-resample", "-to", "48000", "-c", "2", source.getFullPathName(), reference.getFullPathName() })
               && runResponseTool ({ "sox", "-D", conversion.getTransferredFiles()[0], "-t", "f32", "-L", ours.getFullPathName() })
               && runResponseTool ({ "sox", "-D", reference.getFullPathName(), "-t", "f32", "-L", theirs.getFullPathName() });
    }

    void judge (const juce::StringArray& arguments)
    {
        const auto script = qltest::testPath ("source") + "/conversion/tools/rate_response.py";
        // Debian's interpreter, which python3-numpy goes with.
        juce::StringArray command { "/usr/bin/python3", script };
        command.addArray (arguments);
        const auto run = qltest::runExternalTool (command,
                                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 300000);
        std::printf ("%s\n", run.output.toRawUTF8());
        EXPECT_TRUE (run.finished && run.exitCode == 0) << run.output;
    }
};
}

TEST_F (ResponseFixture, A96To48kHzTransferHasTheFastestSincConvertersResponseAndNoMoreAliasing)
{
    // Six channels of sines (the converter runs them side by side, as for a surround file).
    const juce::StringArray tones { "1000", "10000", "18000", "25000", "30000", "40000" };
    const auto sines = folders.temp.child ("sources/Sines.wav");
    sines.getParentDirectory().createDirectory();
    juce::StringArray make { "sox", "-D", "-r", "96000", "-n", "-b", "32", "-e", "floating-point", "-c", "6",
                             sines.getFullPathName(), "synth", "2" };
    for (const auto& tone : tones)
        make.addArray ({ "sine", tone });
    make.addArray ({ "gain", "-6" });
    ASSERT_TRUE (runResponseTool (make));

    const auto ours = folders.temp.child ("ours.f32"), theirs = folders.temp.child ("theirs.f32");
    ASSERT_TRUE (convertBoth (sines, ours, theirs));
    judge ({ ours.getFullPathName(), theirs.getFullPathName(), "48000", "sines", tones.joinIntoString (","), "6" });

    // A linear sweep over the whole band, one channel.
    folders.folder.deleteRecursively();
    folders.folder.createDirectory();
    const auto sweep = folders.temp.child ("sources/Sweep.wav");
    ASSERT_TRUE (runResponseTool ({ "sox", "-D", "-r", "96000", "-n", "-b", "32", "-e", "floating-point", "-c", "1",
                            sweep.getFullPathName(), "synth", "8", "sine", "20-47000", "gain", "-6" }));
    ASSERT_TRUE (convertBoth (sweep, ours, theirs));
    judge ({ ours.getFullPathName(), theirs.getFullPathName(), "48000", "sweep", "20", "47000", "8" });
}
