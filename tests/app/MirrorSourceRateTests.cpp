/*
 * Runs the Mirror command on five sounds of differing rate and depth and checks each FLAC it
 * writes with soxi. The sounds are made with sox and lame before the program starts, and all rows
 * are selected before the command is invoked. A timer object then plays the user: it finds the
 * controls by walking the component tree, sets them over several ticks and presses OK. The test
 * body meanwhile waits for the output files, then reads what the timer noted.
 */
#include "CommandSweep.h"

#include "ExternalTool.h"

#include "transfer/mirror/QLMirrorComponent.h"

namespace
{
struct MirrorSourceRate : public sweep::CommandSweep
{
    // Depth-first search: a child is tested before its own descendants, and `parent` itself is not
    // tested. Callers name Type explicitly, since it cannot be deduced from a lambda passed as a
    // std::function.
    template <typename Type>
    static Type* find (juce::Component& parent, const std::function<bool (Type&)>& wanted)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child); found != nullptr && wanted (*found))
                return found;
            if (auto* found = find<Type> (*child, wanted))
                return found;
        }
        return nullptr;
    }
};

juce::String soxi (const char* option, const juce::File& file)
{
    // The tool ends its answer with a newline, so it is trimmed to let the tests compare it as an
    // exact string such as "44100".
    return qltest::runExternalTool ({ "soxi", option, file.getFullPathName() }).output.trim();
}

// Mirror to FLAC with "Use Source SR/Bit Depth" ticked, as the user sets it in the Mirror
// window: a WAV keeps its rate and depth; a 44.1 kHz MP3, whose stored depth is its bit rate,
// keeps its own rate and takes the window's depth, and is not resampled to the window's rate.
TEST_F (MirrorSourceRate, UseSourceRateKeepsAnMP3sRateAndGivesItTheConfiguredDepth)
{
    closesModalWindows = false;
    qltest::TempFolder made, out;
    // The tone is made outside `sounds`, so that only the MP3 encoded from it becomes a row, not
    // the WAV as well.
    ASSERT_TRUE (qltest::runExternalTool ({ "sox", "-n", "-r", "44100", "-b", "16", made.child ("tone.wav").getFullPathName(),
                                            "synth", "1", "sine", "440", "gain", "-12" }).exitCode == 0);
    ASSERT_TRUE (qltest::runExternalTool ({ "lame", "--quiet", "-b", "128", made.child ("tone.wav").getFullPathName(),
                                            sounds.child ("horn.mp3").getFullPathName() }).exitCode == 0);
    ASSERT_TRUE (qltest::runExternalTool ({ "sox", "-n", "-r", "96000", "-b", "24", sounds.child ("bell.wav").getFullPathName(),
                                            "synth", "1", "sine", "660", "gain", "-12" }).exitCode == 0);
    // The horn and the bell made above, plus three other sounds, which the last branch of the
    // final loop checks.
    expectedRows = 5;
    ASSERT_NO_FATAL_FAILURE (start());
    auto* table = content->getResultsTable();
    table->selectRangeOfRows (0, table->getNumRows() - 1);
    chooser.setAnswer ({ out.get() });

    // The user in the Mirror window: FLAC, the source's rate and depth, OK.
    struct User : private juce::Timer
    {
        // Each tick starts afresh from whatever window is modal, so a step not yet possible is
        // simply tried again 300 ms later.
        User()  { startTimer (300); }
        ~User() override  { stopTimer(); }
        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (modal != nullptr && modal->getName() == "Mirror Log Viewer")
            {
                // Closing the viewer and noting it lets the test report the failure through the
                // expectation below.
                failuresShown = true;
                modal->exitModalState (0);
                return;
            }
            auto* panel = dynamic_cast<QLMirrorComponent*> (modal);
            if (panel == nullptr || ! panel->isShowing())
                return;
            auto* type = MirrorSourceRate::find<juce::ChoicePropertyComponent> (*panel, [] (auto& row) { return row.getName() == "Final File Type:"; });
            auto* source = MirrorSourceRate::find<juce::BooleanPropertyComponent> (*panel, [] (auto& row) { return row.getName() == "Use Source SR/Bit Depth:"; });
            if (type == nullptr || source == nullptr)
                return;
            if (auto* box = MirrorSourceRate::find<juce::ComboBox> (*type, [] (auto&) { return true; }))
                for (int i = 0; i < box->getNumItems(); ++i)
                    if (box->getItemText (i).equalsIgnoreCase ("flac"))
                        box->setSelectedItemIndex (i, juce::sendNotificationSync);
            auto* tick = MirrorSourceRate::find<juce::ToggleButton> (*source, [] (auto&) { return true; });
            // triggerClick only posts the click, so the toggle state changes after this callback
            // returns; OK is therefore pressed on a later tick, once both settings are seen to
            // hold.
            if (tick != nullptr && ! tick->getToggleState())
                tick->triggerClick();
            if (tick != nullptr && tick->getToggleState() && panel->getSettingsTree()["fileType"].toString() == "flac")
            {
                typeChosen = true;
                panel->getOkButton()->triggerClick();
            }
        }
        bool typeChosen = false, failuresShown = false;
    } user;

    ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8367, true));
    juce::Array<juce::File> written;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        // The list from the last poll is kept, and is the one checked below.
        written = out.get().findChildFiles (juce::File::findFiles, true, "*.flac");
        return written.size() == 5;
    }, 120.0)) << written.size() << " " << alerts.last();
    EXPECT_TRUE (user.typeChosen);
    EXPECT_FALSE (user.failuresShown);

    for (auto& file : written)
    {
        const auto name = file.getFileNameWithoutExtension();
        if (name.startsWith ("horn"))
        {
            EXPECT_EQ (soxi ("-r", file), "44100") << file.getFullPathName();
            // 24 is the window's depth, not the source's: the MP3 came from a 16-bit tone.
            EXPECT_EQ (soxi ("-b", file), "24") << file.getFullPathName();
        }
        else if (name.startsWith ("bell"))
        {
            EXPECT_EQ (soxi ("-r", file), "96000") << file.getFullPathName();
            EXPECT_EQ (soxi ("-b", file), "24") << file.getFullPathName();
        }
        else
        {
            EXPECT_EQ (soxi ("-r", file), "48000") << file.getFullPathName();
            EXPECT_EQ (soxi ("-b", file), "16") << file.getFullPathName();
        }
    }
}
}
