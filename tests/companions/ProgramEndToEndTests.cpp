#include "CompanionTestSupport.h"

#include "audition/io/QLReWireOutput.h"
#include "spotting/connectors/QLDAWConnections.h"

/*
    The companions driven by the program's own ends of their links, as a user's spot or audition
    reaches them: the REAPER and Nuendo spotters over the extension pipes, and the ReWire output
    streaming an audition into the device inside a stand-in host.
*/
namespace
{
using companiontest::CompanionEnvironment;
using companiontest::HostProcess;
using companiontest::callsMatching;

/** A mono 48 kHz WAV of the given length, silent. */
juce::File writeSound (const juce::File& folder, const juce::String& name, int frames)
{
    auto file = folder.getChildFile (name);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    juce::AudioBuffer<float> silence (1, frames);
    silence.clear();
    writer->writeFromAudioSampleBuffer (silence, 0, frames);
    return file;
}

juce::StringArray callsOf (const juce::StringArray& lines)
{
    juce::StringArray calls;
    for (auto& line : lines)
        if (line.startsWith ("call "))
            calls.add (line.substring (5));
    return calls;
}

TEST (ProgramSpotters, TheReaperSpotterPlacesARegionAtTheCursorAndReadsTheProjectPath)
{
    CompanionEnvironment environment;
    const auto sound = writeSound (environment.root(), juce::String::fromUTF8 ("T\xc3\xbcr zu.wav"), 48000);

    HostProcess host (companiontest::builtHost ("FakeReaperHost"),
                      { companiontest::builtCompanion ("reaper_quillonx64_extension.so").getFullPathName() },
                      environment.variables());
    ASSERT_EQ (host.waitForLine ("exports"), "exports entry dispatch juce-hidden");
    host.send ("file 1 48000 " + sound.getFullPathName());
    host.send ("track");
    host.send ("selecttrack 0");
    host.send ("cursor 4");
    host.send ("projectpath /projects/Show");
    host.send ("load 526");
    ASSERT_EQ (host.waitForLine ("entry"), "entry 1 lookups 35");

    QLReaperInterconnection::resetVersionCheck();
    QLReaperSpot spotter;   // connects and checks the extension's version
    ASSERT_TRUE (spotter.getConnection()->isConnected());

    // A region of a quarter to three quarters of a second: placed at the cursor, half a second
    // long, a quarter second into its source, and the cursor moves to its end.
    spotter.setSourceFile (sound);
    EXPECT_EQ (spotter.spot ("Door", 12000, 36000, 0, 0, 0), 0);
    const auto calls = callsOf (host.linesUntilMark());
    EXPECT_EQ (callsMatching (calls, "PCM_Source_CreateFromFile"), "PCM_Source_CreateFromFile \"" + sound.getFullPathName() + "\"");
    EXPECT_EQ (callsMatching (calls, "SetMediaItemPosition"), "SetMediaItemPosition item1 4 1");
    EXPECT_EQ (callsMatching (calls, "SetMediaItemLength"), "SetMediaItemLength item1 0.5 1");
    EXPECT_TRUE (callsMatching (calls, "SetMediaItemTakeInfo_Value").contains ("D_STARTOFFS 0.25")) << calls.joinIntoString ("\n");
    EXPECT_EQ (callsMatching (calls, "SetEditCurPos"), "SetEditCurPos 4.5 1 0");

    EXPECT_EQ (spotter.getSessionPath(), "/projects/Show");
}

TEST (ProgramSpotters, TheNuendoSpotterPlacesARegionOnTheSelectedTrackAndReadsTheSession)
{
    CompanionEnvironment environment;
    const auto sound = writeSound (environment.root(), "rain.wav", 96000);

    HostProcess host (companiontest::builtHost ("FakeSkiHost"),
                      { companiontest::builtCompanion ("quillonski.so").getFullPathName() },
                      environment.variables());
    ASSERT_EQ (host.waitForLine ("exports"), "exports complete juce-hidden");
    const auto ask = [&host] (const juce::String& command)
    {
        host.send (command);
        return host.waitForLine (command.upToFirstOccurrenceOf (" ", false, false));
    };
    ASSERT_EQ (ask ("init"), "init 1");
    ASSERT_TRUE (ask ("factory").startsWith ("factory same 1"));
    ASSERT_EQ (ask ("create"), "create 0");
    host.send ("project 48000 24");
    host.send ("pool");
    host.send ("poolfolder /projects/Show/Audio");
    host.send ("frames 96000");
    host.send ("position 12.5");
    host.send ("tree t0 t1");
    ASSERT_EQ (ask ("initialize"), "initialize 0");

    QLNuendoSKI::resetVersionCheck();
    QLNuendoSKISpotter spotter;
    ASSERT_TRUE (spotter.connect());

    spotter.setSourceFile (sound);
    EXPECT_EQ (spotter.spot ("Rain", 24000, 72000, 0, 0, 0), 0);
    const auto calls = callsOf (host.linesUntilMark());
    EXPECT_EQ (callsMatching (calls, "setFile"), "setFile " + sound.getFullPathName());
    EXPECT_EQ (callsMatching (calls, "makeNode node"), "makeNode node2");
    EXPECT_EQ (callsMatching (calls, "setEventLength"), "setEventLength event2 1 0");
    EXPECT_EQ (callsMatching (calls, "setEventOffset"), "setEventOffset event2 0.5 0");
    EXPECT_EQ (callsMatching (calls, "insertEvent"), "insertEvent event2");

    float rate = 0;
    int depth = 0;
    juce::String folder;
    spotter.requestSessionPath ([&] (float r, int d, const juce::String& f) { rate = r; depth = d; folder = f; });
    EXPECT_EQ (rate, 48000.0f);
    EXPECT_EQ (depth, 24);
    EXPECT_EQ (folder, "/projects/Show/Audio");
}

/** An audition that counts up by one per sample from 1 on both channels. */
class RampSource : public juce::AudioProcessor
{
public:
    RampSource() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ramp += 1.0f;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, ramp);
        }
    }

    const juce::String getName() const override  { return "Ramp"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override  { return 0; }
    bool acceptsMidi() const override  { return false; }
    bool producesMidi() const override  { return false; }
    juce::AudioProcessorEditor* createEditor() override  { return nullptr; }
    bool hasEditor() const override  { return false; }
    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    float ramp = 0.0f;
};

TEST (ProgramReWireOutput, StreamsAnAuditionIntoTheHostSampleExactAndDisconnectsOnClose)
{
    CompanionEnvironment environment;
    auto variables = environment.variables();
    variables.set ("QL_PROGRAM_FILES", companiontest::builtHost ("programfiles").getFullPathName());
    HostProcess host (companiontest::builtHost ("FakeReWireHost"),
                      { companiontest::builtCompanion ("quillonrewire64.so").getFullPathName() }, variables);
    ASSERT_EQ (host.waitForLine ("exports"), "exports complete juce-hidden");
    const auto ask = [&host] (const juce::String& command)
    {
        host.send (command);
        return host.waitForLine (command.upToFirstOccurrenceOf (" ", false, false));
    };
    ASSERT_EQ (ask ("open 48000"), "open 1");

    QLReWireOutput output;
    ASSERT_EQ (output.start(), "");
    EXPECT_TRUE (output.isConnected());
    EXPECT_EQ (ask ("panel"), "panel 1");

    RampSource ramp;
    output.setSource (&ramp);   // starts the host's transport
    const auto result = ask ("stream 512 200");
    juce::StringArray words;
    words.addTokens (result, " ", "");
    ASSERT_GE (words.size(), 13) << result;
    EXPECT_GT (words[2].getIntValue(), 0) << result;        // silent while the device buffers
    EXPECT_GT (words[4].getIntValue(), 50000) << result;    // then the audition
    // Counting up from the ramp's first sample; on a loaded machine the host thread may run dry
    // now and then, each time a silent block and at most one jump where the stream resumes. The
    // program's end runs one more thread hop than the device test's link, so this checks that
    // the stream keeps up, not how well the machine schedules: most blocks carry audio.
    EXPECT_EQ (words[6], "1") << result;
    EXPECT_LE (words[8].getIntValue(), words[10].getIntValue()) << result;
    EXPECT_LT (words[10].getIntValue(), 50) << result;

    // Closing tells the device, which stops counting the program as connected.
    output.close();
    EXPECT_TRUE (qltest::waitUntil ([&] { return ask ("panel") == "panel 0"; }));
    EXPECT_TRUE (qltest::waitUntil ([&] { return environment.logFile ("ReWireLog.txt").loadFileAsString().contains ("Client disconnect"); }));
}
}
