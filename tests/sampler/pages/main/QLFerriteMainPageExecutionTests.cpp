/*
 * Runs the page's commands through to their effects: files written or moved, alerts and choosers
 * shown, prompts answered, hooks called and slots filled. The support class supplies a chooser,
 * alerts and a launcher that record what they are asked, and the first two reply at once with an
 * answer that must be set before the command is invoked. In confirmations answer 0 goes ahead and
 * 1 cancels. Prompts in a call-out are driven through their resultCallback, and a test waits for
 * the box to close before it opens the next.
 */
#include "SamplerPageCommandTestSupport.h"

#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/pages/prompts/ControllerPrompt.h"
#include "sampler/pages/prompts/RenamePrompt.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/presets/naming/QLFerriteNaming.h"
#include "scanning/gateway/QLAudioScanner.h"

namespace
{
using qlsamplertest::RecordingSpotter;

struct PageExecutionFixture : public ::testing::Test, public qlsamplertest::PageCommandSupport
{
    // Only builds the path. The folder is there once an export has run or a test has created it.
    juce::File processed() const  { return support.child ("Ferrite/Processed"); }
};

// Only the last extension is replaced, so "door.close.wav" becomes "door.close.flac". As that name
// is taken, the export goes to "door.close-1.flac" and must leave the existing file's content
// alone.
TEST_F (PageExecutionFixture, ExportToFlacNumbersTakenNamesEmbedsTheMetadataAndReveals)
{
    addSound (0, "door.close.wav");
    // Made by hand because the taken file has to exist before the export, which otherwise creates
    // the folder itself.
    processed().createDirectory();
    processed().getChildFile ("door.close.flac").replaceWithText ("taken");

    EXPECT_TRUE (invoke (16397));
    const auto written = processed().getChildFile ("door.close-1.flac");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (processed().getChildFile ("door.close.flac").loadFileAsString(), "taken");

    // Reads the result back from disk, so both the embedded metadata and the length of the audio
    // are checked on the file itself.
    QLAudioScanner scanner (written);
    auto metadata = scanner.getMetadata();
    ASSERT_NE (metadata, nullptr);
    EXPECT_EQ (metadata->getString ("Description"), "closing door");
    EXPECT_EQ (scanner.getTotalFrames(), 4410);
    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ written }));
}

TEST_F (PageExecutionFixture, ExportBaseNamesAreTheLastPartOfTheFilenameMadeLegal)
{
    struct Case { const char* filename; const char* written; };
    // Both kinds of slash separate folders, whatever the platform. A name without an extension is
    // kept whole, the illegal '?' is dropped, and "..", which leaves nothing usable, falls back to
    // "sound".
    const Case cases[] = {
        { "../escape.wav", "escape.flac" },
        { "a/b/c.aif", "c.flac" },
        { "..\\windows.wav", "windows.flac" },
        { "no extension", "no extension.flac" },
        { "..", "sound.flac" },
        { "what?.wav", "what.flac" },
    };
    for (const auto& c : cases)
    {
        // Empties the slot so that the export works on this case's sound and not on the one
        // before.
        engine->clearSlot (0);
        addSound (0, c.filename);
        const auto file = page->exportCurrentSoundToFlac();
        EXPECT_EQ (file, processed().getChildFile (c.written)) << c.filename;
        EXPECT_TRUE (file.existsAsFile()) << c.filename;
    }
    // Searches the whole support folder, not just Processed. The expected names all differ, so one
    // file per case means that no path part of a filename led elsewhere within it.
    EXPECT_EQ (support.get().findChildFiles (juce::File::findFiles, true, "*.flac").size(), (int) std::size (cases))
        << "nothing outside Processed";

    engine->clearSlot (0);
    // Forgets the files revealed by the loop, so the last check is about the empty slot alone.
    launcher.clear();
    EXPECT_EQ (page->exportCurrentSoundToFlac(), juce::File()) << "a slot without a sound exports nothing";
    EXPECT_TRUE (launcher.revealedFiles().isEmpty());
}

// Takes one page through two saves that work and two that do not. The bubble text keeps its last
// value, so an unchanged text after a failure shows that no new bubble appeared.
TEST_F (PageExecutionFixture, SaveShowsWhereOnlyWhenTheSaveSucceeded)
{
    addSound (0, "kick.wav");
    const auto preset = library.child ("kit.ferrite");
    engine->setPresetName (preset.getFullPathName());
    EXPECT_TRUE (invoke (16400));
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_EQ (page->getLastBubbleText(), "Saved to:kit.ferrite");
    EXPECT_EQ (alerts.count(), 0);

    // The extension is compared without case, as opening does.
    const auto upper = library.child ("LOUD.FE88");
    engine->setPresetName (upper.getFullPathName());
    EXPECT_TRUE (page->saveCurrentFile());
    EXPECT_TRUE (upper.existsAsFile());
    EXPECT_EQ (page->getLastBubbleText(), "Saved to:LOUD.FE88");

    // A patch path that is a folder cannot be written: no bubble, a "Write Error".
    const auto blocked = library.child ("blocked.fe88");
    // Creating a file inside it makes "blocked.fe88" a folder with content, which a patch file
    // cannot replace.
    blocked.getChildFile ("keep").create();
    engine->setPresetName (blocked.getFullPathName());
    qltest::LogCapture log;
    EXPECT_FALSE (page->saveCurrentFile());
    EXPECT_EQ (page->getLastBubbleText(), "Saved to:LOUD.FE88");
    EXPECT_EQ (alertTitles(), juce::StringArray ("Write Error"));
    EXPECT_TRUE (log.contains ("Write Error"));

    // Another extension saves nothing and is logged.
    engine->setPresetName (library.child ("notes.txt").getFullPathName());
    // Cleared so that the message looked for below can only come from the save with the wrong
    // extension.
    log.clear();
    EXPECT_FALSE (page->saveCurrentFile());
    EXPECT_FALSE (library.child ("notes.txt").exists());
    EXPECT_TRUE (log.contains ("no preset or patch"));
}

// Goes through four saves: outside the library and cancelled, outside and confirmed, inside the
// library, and a cancelled chooser. Agreeing once is not remembered; the path alone decides
// whether to ask.
TEST_F (PageExecutionFixture, SaveAsOutsideTheLibraryAsksEveryTime)
{
    addSound (0, "kick.wav");
    qltest::TempFolder elsewhere;
    const auto outside = elsewhere.child ("mine.ferrite");
    chooser.setAnswer ({ outside });
    alerts.setAnswer (1); // Cancel

    // invoke reports that the command was handled and not that a file was saved, so it is true
    // here even though the save is cancelled.
    EXPECT_TRUE (invoke (16431));
    ASSERT_EQ (chooser.count(), 1);
    const auto first = chooser.requests()[0];
    EXPECT_EQ (first.title, "Save Preset");
    EXPECT_EQ (first.patterns, "*.ferrite");
    EXPECT_EQ (first.mode, QLChooserRequest::Mode::save);
    EXPECT_TRUE (first.warnAboutOverwriting);
    // With no earlier save path the chooser starts in the library.
    EXPECT_EQ (first.initialLocation, library.get());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Save path outside of Library Path");
    EXPECT_EQ (alerts.alerts()[0].text, "You have chosen a place outside of your Ferrite library path.  Would you like to continue?");
    EXPECT_FALSE (outside.exists()) << "cancelled";
    // The folder is stored once it has been chosen, even though the save was then cancelled at the
    // alert.
    EXPECT_EQ (app->ferritePrefs["lastSavePath"].toString(), elsewhere.get().getFullPathName());

    // The next save starts there, and still asks.
    alerts.clear();
    alerts.setAnswer (0);
    EXPECT_TRUE (invoke (16431));
    EXPECT_EQ (chooser.requests()[1].initialLocation, elsewhere.get());
    EXPECT_EQ (alerts.count(), 1);
    EXPECT_TRUE (outside.existsAsFile());

    // Inside the library nothing is asked.
    alerts.clear();
    const auto inside = library.child ("kit.ferrite");
    chooser.setAnswer ({ inside });
    EXPECT_TRUE (invoke (16431));
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_TRUE (inside.existsAsFile());

    // Cancelling the chooser saves nothing.
    chooser.setAnswer ({});
    // An empty answer stands for a cancelled chooser. The command still counts as handled, and the
    // path check with its alert is never reached.
    EXPECT_TRUE (invoke (16431));
    EXPECT_EQ (alerts.count(), 0);
}

// Removes one obstacle at a time: first release trigger and looping together, then looping alone,
// then neither. The render count stays at 0 until the last step, so both checks come before any
// rendering.
TEST_F (PageExecutionFixture, SpotToDawRendersAndSpotsTheFileThenActivates)
{
    // The release-trigger alert wins over the looping one, and nothing renders.
    addSound (1, "loop.wav");
    addSound (2, "release.wav");
    setLayerValue (1, "layer_looptype", 1.0f);
    engine->getSlot (2)->getHolder().effectTree.setProperty ("layer_reltrigger", true, nullptr);
    // Both conditions have to hold here, or the single alert below would say nothing about which
    // one takes precedence.
    ASSERT_TRUE (engine->anySlotLooping());
    ASSERT_TRUE (engine->anySlotReleaseTriggered());
    EXPECT_TRUE (invoke (16414));
    EXPECT_EQ (alertTitles(), juce::StringArray ("Release Trigger"));
    EXPECT_EQ (alerts.alerts()[0].text, "One of your slots has release triggers enabled which makes this function incompatible");
    EXPECT_EQ (renders, 0);

    engine->getSlot (2)->getHolder().effectTree.setProperty ("layer_reltrigger", false, nullptr);
    alerts.clear();
    EXPECT_TRUE (invoke (16414));
    EXPECT_EQ (alertTitles(), juce::StringArray ("Looping on"));
    EXPECT_EQ (renders, 0);

    setLayerValue (1, "layer_looptype", 0.0f);
    alerts.clear();
    // Slot 0 was empty until now. Its sound supplies the metadata handed to the render.
    addSound (0, "door.wav");
    EXPECT_TRUE (invoke (16414));
    EXPECT_EQ (alerts.count(), 0);
    ASSERT_EQ (renders, 1);
    ASSERT_NE (renderedWith, nullptr) << "the render is given a copy of slot 0's sound metadata";
    EXPECT_EQ (renderedWith->getString ("Filename"), "door.wav");
    // The list keeps the order of the calls, so this also checks that the file is spotted before
    // the DAW is activated.
    EXPECT_EQ (RecordingSpotter::calls(), juce::StringArray ({ "spot render1.wav render1 0 4410 0 0 0", "activate" }));

    // A chosen DAW that is not running gives way to the first running one: no spot.
    RecordingSpotter::calls().clear();
    app->valuePrefs.setProperty ("daw", "Not Running DAW", nullptr);
    page->spotToDaw();
    // The render is made all the same; only the spotting and the activation are left out.
    EXPECT_EQ (renders, 2);
    EXPECT_TRUE (RecordingSpotter::calls().isEmpty());
}

// Uses two kinds of bad row: "gone.wav" has settings but no file, and "plain.wav" has a file but
// no settings. Each command is aimed at the row that lacks what it needs.
TEST_F (PageExecutionFixture, TransferCommandsOnBadSelectionsSayWhy)
{
    const auto gone = addTransfer ("gone.wav", true, false);
    addTransfer ("plain.wav", false);
    struct Case { int row; juce::CommandID command; const char* title; const char* text; };
    // Renaming needs the file and recalling needs the stored settings, so 16415 is tried on row 0
    // and 16424 on row 1.
    const Case cases[] = {
        { 0, 16415, "File not found", "The file is no longer available, double check the transfer drive is mounted" },
        { 1, 16424, "No Settings Saved", "The file was made before settings were written into the transfer database" },
    };
    for (const auto& c : cases)
    {
        alerts.clear();
        transferRow (c.row).setSelected (true, true);
        EXPECT_TRUE (invoke (c.command));
        ASSERT_EQ (alerts.count(), 1) << c.title;
        EXPECT_EQ (alerts.alerts()[0].title, c.title);
        EXPECT_EQ (alerts.alerts()[0].text, c.text);
        EXPECT_EQ (findCallOut(), nullptr) << "no prompt";
    }

    // Re-embedding both logs what is wrong with each, in selection order.
    transferRow (0).setSelected (true, true);
    // Passing false adds this row to the selection, so the next commands see both rows.
    transferRow (1).setSelected (true, false);
    qltest::LogCapture log;
    EXPECT_TRUE (invoke (16425));
    EXPECT_TRUE (log.contains ("File not found:" + gone.getFullPathName()));
    EXPECT_TRUE (log.contains ("no metadata to embed"));

    // Scanning passes on the files that exist.
    juce::StringArray scanned;
    // Scanning needs only a file on disk, so the row without settings is passed on and the missing
    // file is left out without stopping the rest.
    page->scanFilesHook = [&] (const juce::StringArray& files) { scanned = files; };
    EXPECT_TRUE (invoke (16417));
    EXPECT_EQ (scanned, juce::StringArray (recordings.child ("plain.wav").getFullPathName()));
}

// The page recognises the control by its component name, which lets one local component stand for
// several controls.
TEST_F (PageExecutionFixture, AssigningAParameterNeedsAPluginMacroUnderTheMouse)
{
    juce::Component knob;
    // Replaces the real mouse lookup, so the test does not depend on where the pointer is.
    page->componentUnderMouse = [&] { return &knob; };
    // Each name misses part of what is needed: "macro1" has no plug-in prefix, "plugina_gain" is
    // not a macro, and the other two have neither.
    for (const auto* name : { "layer_gain", "macro1", "plugina_gain", "" })
    {
        alerts.clear();
        knob.setName (name);
        EXPECT_TRUE (invoke (16434));
        ASSERT_EQ (alerts.count(), 1) << name;
        EXPECT_EQ (alerts.alerts()[0].title, "Not over correct control");
        EXPECT_EQ (alerts.alerts()[0].text, "To use this function roll over a plugin macro parameter.");
    }

    // A macro with no plug-in parameter moved assigns nothing and says nothing.
    alerts.clear();
    knob.setName ("plugina_macro1");
    EXPECT_TRUE (invoke (16434));
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_TRUE (page->getLastNoticeText().isEmpty());

    page->componentUnderMouse = [] { return nullptr; };
    EXPECT_TRUE (invoke (16434));
    EXPECT_EQ (alerts.count(), 0) << "nothing under the mouse: nothing happens";
}

TEST_F (PageExecutionFixture, TargetingNamesTheParameterAndHandsItToThePlayer)
{
    // The component's name is the parameter id that the page reads from under the mouse.
    juce::Component knob ("layer_gain");
    page->addAndMakeVisible (knob);
    knob.setBounds (10, 100, 20, 20);
    page->componentUnderMouse = [&] { return &knob; };
    page->setCurrentSlot (2);
    qltest::deliverPostedMessages();

    // Slot -1 marks that the hook has not been called, as 0 would be a valid slot.
    std::pair<int, juce::String> targeted { -1, {} };
    page->targetParameterHook = [&] (int slot, const juce::String& id) { targeted = { slot, id }; };
    EXPECT_TRUE (invoke (16411));
    EXPECT_EQ (targeted.first, 2);
    EXPECT_EQ (targeted.second, "layer_gain");
    EXPECT_TRUE (page->getLastNoticeText().startsWith ("Targeting...\r\r"));
    // Slots count from 0 but the notice counts from 1, so slot 2 is shown as Layer:3.
    EXPECT_TRUE (page->getLastNoticeText().endsWith ("\r on Layer:3")) << page->getLastNoticeText();

    // Reset so that the values from the first call cannot pass for a second one.
    targeted = { -1, {} };
    knob.setName ("not_a_parameter");
    EXPECT_TRUE (invoke (16411));
    EXPECT_EQ (targeted.first, -1);
}

TEST_F (PageExecutionFixture, RenamingMovesTheFileAndTheRowFollows)
{
    const auto file = addTransfer ("QLRec_1.wav", false);
    transferRow (0).setSelected (true, true);
    EXPECT_TRUE (invoke (16415));
    // The prompt belongs to the call-out and goes with it, so the pointer must be looked up again
    // after the box has closed.
    auto* prompt = findCallOutContent<RenamePrompt>();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getOriginalFile(), file);
    EXPECT_EQ (prompt->getWidth(), 300);
    EXPECT_EQ (prompt->getHeight(), 100);

    const auto renamed = recordings.child ("snare.wav");
    // Calling the callback stands for confirming the prompt. It only hands over the new name; the
    // page then moves the file and updates the row's path.
    prompt->resultCallback (true, renamed);
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (page->transferList.getChild (0)["file_path"].toString(), renamed.getFullPathName());
    // The box closes some time after the callback returns. Without the wait, the next lookup could
    // still find the old prompt.
    ASSERT_TRUE (qltest::waitUntil ([&] { return findCallOut() == nullptr; })) << "the box closes";

    // Cancelling moves nothing.
    EXPECT_TRUE (invoke (16415));
    prompt = findCallOutContent<RenamePrompt>();
    ASSERT_NE (prompt, nullptr);
    prompt->resultCallback (false, {});
    EXPECT_TRUE (renamed.existsAsFile());
    ASSERT_TRUE (qltest::waitUntil ([&] { return findCallOut() == nullptr; }));
}

// Both commands open the same kind of prompt, but the results go to different places: 16412 sets
// the engine's target controller, and 16413 stores a number in the preferences under
// "controllers".
TEST_F (PageExecutionFixture, LearnedControllersGoToTheTargetOrTheLoadSetting)
{
    EXPECT_TRUE (invoke (16412));
    auto* prompt = findCallOutContent<ControllerPrompt>();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getWidth(), 400);
    EXPECT_EQ (prompt->getHeight(), 150);
    prompt->resultCallback (true, 21);
    EXPECT_EQ (engine->getTargetController(), 21);
    ASSERT_TRUE (qltest::waitUntil ([&] { return findCallOut() == nullptr; }));

    EXPECT_TRUE (invoke (16412));
    ASSERT_NE (prompt = findCallOutContent<ControllerPrompt>(), nullptr);
    // false with 0 is how the prompt reports CLEAR. The engine then holds -1, since 0 is itself a
    // valid MIDI controller number.
    prompt->resultCallback (false, 0);
    EXPECT_EQ (engine->getTargetController(), -1) << "CLEAR forgets the controller";
    ASSERT_TRUE (qltest::waitUntil ([&] { return findCallOut() == nullptr; }));

    EXPECT_TRUE (invoke (16413));
    ASSERT_NE (prompt = findCallOutContent<ControllerPrompt>(), nullptr);
    prompt->resultCallback (true, 74);
    EXPECT_EQ ((int) app->ferritePrefs.getChildWithName ("controllers")["loadcc"], 74);
    ASSERT_TRUE (qltest::waitUntil ([&] { return findCallOut() == nullptr; }));
}

// Goes through the whole copy and paste between slots 0 and 3, then repeats the paste with a block
// that cannot be read.
TEST_F (PageExecutionFixture, ParametersAreCopiedIntoAnotherSlot)
{
    setLayerValue (0, "layer_gain", 3.0f);
    // Takes the value as the slot holds it, so the comparison does not assume that 3.0 is stored
    // unchanged.
    const float copied = (float) engine->getSlot (0)->getHolder().effectTree["layer_gain"];
    EXPECT_TRUE (invoke (16422));
    ASSERT_NE (page->parameterClipboard, nullptr);
    EXPECT_GT (page->parameterClipboard->getSize(), 0u);

    page->setCurrentSlot (3);
    qltest::deliverPostedMessages();
    EXPECT_TRUE (invoke (16423));
    // The pasted values go through the control queue, so the slot's parameters are read only after
    // the queue has been drained.
    engine->drainControlQueue();
    EXPECT_NEAR (engine->getLayerParameter ("layer_gain", 3), copied, 1.0e-4f);

    // A clipboard that does not parse changes nothing.
    setLayerValue (3, "layer_gain", 0.0f);
    // Read after the gain was set to 0, so a paste that still got through would show up as a
    // difference.
    const float before = engine->getLayerParameter ("layer_gain", 3);
    page->parameterClipboard = std::make_unique<juce::MemoryBlock> ("\xff\xff\xff", 3);
    EXPECT_TRUE (invoke (16423));
    engine->drainControlQueue();
    EXPECT_NEAR (engine->getLayerParameter ("layer_gain", 3), before, 1.0e-6f);
}

// Checks that a cancelled question leaves the slot and its modulation alone and that a confirmed
// one clears them, and then what happens when a hook or a handler is absent.
TEST_F (PageExecutionFixture, ClearingAsksFirstAndMissingHooksAreLogged)
{
    addSound (0, "kick.wav");
    alerts.setAnswer (1);
    EXPECT_TRUE (invoke (16386));
    EXPECT_EQ (alertTitles(), juce::StringArray ("Clear All Slots"));
    EXPECT_TRUE (engine->getSlot (0)->hasSound()) << "cancelled";

    auto modulation = engine->getSlot (0)->getHolder().modSettings;
    invoke (16433);
    // At least one item must exist, otherwise the cancelled and the confirmed clear would look the
    // same.
    const int items = modulation.getNumChildren();
    ASSERT_GT (items, 0);
    alerts.clear();
    EXPECT_TRUE (invoke (16421));
    EXPECT_EQ (alertTitles(), juce::StringArray ("Clear Modulation"));
    EXPECT_EQ (modulation.getNumChildren(), items);
    alerts.setAnswer (0);
    EXPECT_TRUE (invoke (16421));
    EXPECT_EQ (modulation.getNumChildren(), 0);
    // Clearing takes away the items, while the modulation node stays with its "active" property
    // true.
    EXPECT_TRUE ((bool) modulation["active"]);

    EXPECT_TRUE (invoke (16406));
    EXPECT_FALSE (engine->getSlot (0)->hasSound());

    // A double-clicked recording without the player's hook: logged, nothing thrown.
    const auto file = addTransfer ("QLRec_2.wav", false);
    auto* root = dynamic_cast<SamplerTransferTreeViewItem*> (page->getTransferTree().getRootItem());
    ASSERT_NE (root, nullptr);
    qltest::LogCapture log;
    root->fileCallback (file.getFullPathName());
    EXPECT_TRUE (log.contains ("openTransferredFile is not set"));

    page->recallSettingsHook = nullptr;
    // false means the command was not handled, unlike a handled command that merely had nothing to
    // do.
    EXPECT_FALSE (invoke (16390)) << "an id the page does not handle";
}
}

namespace
{
// The page is not on screen here, so the panel opens and closes within the call and its height can
// be read straight away.
TEST_F (PageExecutionFixture, ThePresetPanelOpensToItsStoredShareAndKeepsItWhenClosed)
{
    app->ferritePrefs.removeProperty ("presetGrow", nullptr);
    ASSERT_FALSE (page->isPresetPanelOpen());
    EXPECT_TRUE (invoke (16385));
    EXPECT_TRUE (page->isPresetPanelOpen());
    EXPECT_GT (page->getPresetBrowser()->getHeight(), 0);
    // Kept as the height at the default share, to compare with the larger share at the end.
    const auto openHeight = page->getPresetBrowser()->getHeight();

    EXPECT_TRUE (invoke (16385));
    EXPECT_FALSE (page->isPresetPanelOpen());
    // The preference was removed at the start, so 0.3 is the share used when none is stored.
    // Closing the panel writes it back.
    EXPECT_NEAR ((double) app->ferritePrefs["presetGrow"], 0.3, 1.0e-6);
    EXPECT_EQ (page->getPresetBrowser()->getHeight(), 0);

    // Set while the panel is closed, so the next opening has to read the stored value.
    app->ferritePrefs.setProperty ("presetGrow", 0.6, nullptr);
    EXPECT_TRUE (invoke (16385));
    EXPECT_GT (page->getPresetBrowser()->getHeight(), openHeight) << "a larger share";
}
}

namespace
{
TEST_F (PageExecutionFixture, RecallAndReembedUseTheSettingsStoredWithARecording)
{
    // A real audio file is needed this time, because the settings get embedded in it.
    const auto file = writeWav (recordings.child ("QLRec_9.wav"), 4410);
    auto settings = boost::make_shared<QLCFDictionary>();
    settings->setString ("recorded take", "Description");
    // Adds the row through the engine, which stores the settings with it, so the commands find
    // what they need.
    engine->addRecording (file, settings);
    ASSERT_EQ (page->transferList.getNumChildren(), 1);
    const auto row = page->transferList.getChild (0);
    ASSERT_TRUE (row.hasProperty ("metadata")) << row.toXmlString();
    transferRow (0).setSelected (true, true);

    boost::shared_ptr<QLCFDictionary> recalled;
    page->recallSettingsHook = [&] (boost::shared_ptr<QLCFDictionary> record) { recalled = record; };
    EXPECT_TRUE (invoke (16424));
    ASSERT_NE (recalled, nullptr);
    EXPECT_EQ (recalled->getString ("Description"), "recorded take");

    juce::Array<juce::File> opened;
    page->openTransferredFile = [&] (const juce::File& f) { opened.add (f); };
    EXPECT_TRUE (invoke (16425));
    // After embedding, the file is handed to the player's hook again.
    EXPECT_EQ (opened, juce::Array<juce::File> ({ file }));
    QLAudioScanner scanner (file);
    // Read from the file on disk, so it shows that the stored settings were really written into
    // the audio file.
    auto metadata = scanner.getMetadata();
    ASSERT_NE (metadata, nullptr);
    EXPECT_EQ (metadata->getString ("Description"), "recorded take");

    // Without the player's hooks both are logged, not thrown.
    page->recallSettingsHook = nullptr;
    page->openTransferredFile = nullptr;
    qltest::LogCapture log;
    EXPECT_TRUE (invoke (16424));
    EXPECT_TRUE (invoke (16425));
    EXPECT_TRUE (log.contains ("recallSettingsHook is not set"));
    EXPECT_TRUE (log.contains ("openTransferredFile is not set"));
}
}

namespace
{
TEST_F (PageExecutionFixture, PresetFilesAreOpenedAndDeletedOnlyAsConfirmed)
{
    // "Open Patch / Preset" asks for either kind; cancelling opens nothing.
    EXPECT_TRUE (invoke (16427));
    // No answer has been set yet, so the chooser returns nothing, which counts as cancelling.
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Please choose a preset");
    EXPECT_EQ (chooser.requests()[0].patterns, "*.fe88;*.ferrite");
    EXPECT_EQ (chooser.requests()[0].initialLocation, juce::File());
    EXPECT_TRUE (engine->getPresetName().isEmpty());

    addSound (0, "kick.wav");
    const auto patch = library.child ("Drums/kick.fe88");
    patch.getParentDirectory().createDirectory();
    // Saves a real patch, since this one is opened again below.
    ASSERT_TRUE (page->savePatch (patch).wasOk());
    // Cleared so that the name found after opening can only come from the command.
    engine->setPresetName ({});
    chooser.setAnswer ({ patch });
    EXPECT_TRUE (invoke (16427));
    EXPECT_EQ (engine->getPresetName(), patch.getFullPathName());

    auto* browser = page->getPresetBrowser();
    browser->rescanLibrary();
    juce::TreeViewItem* drums = nullptr;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        // Reset on each pass, so that an item from a tree the scan has since replaced is not kept.
        drums = nullptr;
        if (auto* root = browser->getPresetRoot())
            for (int i = 0; i < root->getNumSubItems(); ++i)
                if (browser->getPresetRoot()->getSubItem (i)->getUniqueName().contains ("Drums"))
                    drums = root->getSubItem (i);
        return drums != nullptr;
    }));
    drums->setSelected (true, true);
    // The same answer serves any alert that follows, so it is changed to 0 below before the
    // deletion is confirmed.
    alerts.setAnswer (1);
    EXPECT_TRUE (invoke (16398));
    EXPECT_EQ (alertTitles(), juce::StringArray ("Delete Folder"));
    EXPECT_EQ (alerts.alerts()[0].text, "Are you sure you want to delete this folder and all presets within it?");
    EXPECT_TRUE (patch.existsAsFile()) << "cancelled";

    alerts.setAnswer (0);
    EXPECT_TRUE (invoke (16398));
    EXPECT_FALSE (patch.getParentDirectory().exists());
}

// Of the four fields given, "Filename" and "TotalFrames" are left out and the other two are
// offered in their original order.
TEST_F (PageExecutionFixture, NamingOptionsOfferTheFieldsThatAreNotTechnical)
{
    juce::Array<juce::var> fields { "Description", "Filename", "Category", "TotalFrames" };
    app->temp.setProperty ("fieldList", fields, nullptr);
    EXPECT_TRUE (invoke (16418));
    auto* naming = findCallOutContent<QLFerriteNaming>();
    ASSERT_NE (naming, nullptr);
    EXPECT_EQ (*naming->getFieldList(), juce::StringArray ({ "Description", "Category" }));
    EXPECT_EQ (naming->getWidth(), 600);
    EXPECT_EQ (naming->getHeight(), 305);
    // This content is not answered through a callback, so the call-out is dismissed directly
    // before the test goes on.
    findCallOut()->dismiss();
    ASSERT_TRUE (qltest::waitUntil ([&] { return findCallOut() == nullptr; }));

    // Loading into the current slot is the load controls' request.
    int requested = -1;
    // The connection is declared after the variable its handler writes to, so it is cut first when
    // the test ends.
    boost::signals2::scoped_connection connection = engine->loadControllerSignal.connect ([&] (int slot) { requested = slot; });
    page->setCurrentSlot (5);
    qltest::deliverPostedMessages();
    EXPECT_TRUE (invoke (16389));
    EXPECT_EQ (requested, 5);
}
}

namespace
{
// The counterpart to the test of a page that is not on screen: here the command only starts the
// movement, so the end states have to be waited for.
TEST_F (PageExecutionFixture, OnAShowingPageThePresetPanelAnimatesOpenAndTheTickFollows)
{
    app->ferritePrefs.setProperty ("presetGrow", 0.4, nullptr);
    page->setVisible (true);
    // A component counts as showing only when it is visible and has a native window, so both steps
    // are needed.
    page->addToDesktop (0);
    ASSERT_TRUE (page->isShowing());

    EXPECT_TRUE (invoke (16385));
    // The flag changes at the end of the animation, so the command's tick also stays off until
    // then.
    EXPECT_FALSE (page->isPresetPanelOpen()) << "open once the animation has ended";
    ASSERT_TRUE (qltest::waitUntil ([&] { return page->isPresetPanelOpen(); }));
    EXPECT_GT (page->getPresetBrowser()->getHeight(), 0);
    juce::ApplicationCommandInfo info (16385);
    page->getCommandInfo (16385, info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isTicked, 0);

    EXPECT_TRUE (invoke (16385));
    // Waits for the height to reach 0, as that marks the end of the closing movement.
    ASSERT_TRUE (qltest::waitUntil ([&] { return page->getPresetBrowser()->getHeight() == 0; }));
    EXPECT_FALSE (page->isPresetPanelOpen());
    page->removeFromDesktop();
}
}

namespace
{
// The command needs a provider that can answer and the extension among the running DAWs. The test
// leaves out one at a time, then tries an empty answer and finally a full one.
TEST_F (PageExecutionFixture, LoadingFromReaperNeedsTheExtensionAndASoundAndLoadsItIntoTheCurrentSlot)
{
    // Replaces the conversion of the file with a fixed buffer of 2 channels and 480 samples, so
    // loading does not depend on real decoding. The converter is static and has to be taken out
    // again at the end.
    QLSynthLoaderThread::setBufferConverter ([] (const juce::String&, boost::shared_ptr<QLCFDictionary>,
                                                 std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree&,
                                                 const QLSynthLoaderThread::ProgressFunction&) -> QLSharedAudio
    {
        return std::make_shared<juce::AudioBuffer<float>> (2, 480);
    });
    auto isActive = [this]
    {
        juce::ApplicationCommandInfo info (16426);
        page->getCommandInfo (16426, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };
    const auto source = writeWav (sources.child ("selected.wav"), 4410);
    int asked = 0;
    playerAttributes answer;

    // Without a provider nothing can answer, running extension or not.
    QLDAWSpot::setRunningDAWs ({ dawName, "Quillon Reaper Extension" });
    EXPECT_FALSE (isActive());

    // Captures the answer by reference, so filling in its fields later changes what the next call
    // returns. The counter shows whether the provider was asked at all.
    engine->dawSoundProvider = [&] { ++asked; return answer; };
    EXPECT_TRUE (isActive());
    QLDAWSpot::setRunningDAWs ({ dawName });
    EXPECT_FALSE (isActive()) << "the extension is not running";
    QLDAWSpot::setRunningDAWs ({ dawName, "Quillon Reaper Extension" });

    // Nothing selected in REAPER: nothing loads.
    page->setCurrentSlot (4);
    qltest::deliverPostedMessages();
    // The provider is asked but returns a default answer, so the command is handled and the slot
    // stays empty.
    EXPECT_TRUE (invoke (16426));
    EXPECT_EQ (asked, 1);
    qltest::deliverPostedMessages();
    EXPECT_FALSE (engine->getSlot (4)->hasSound());

    answer.sourceFile = source;
    answer.sourcePath = source.getFullPathName();
    answer.sourceType = 6;
    answer.metadata = boost::make_shared<QLCFDictionary>();
    answer.metadata->setFloat (0.25f, "InPoint");
    EXPECT_TRUE (invoke (16426));
    // Loading ends on a later message, so posted messages are delivered on each pass while
    // waiting.
    ASSERT_TRUE (qltest::waitUntil ([&] { qltest::deliverPostedMessages (0.05); return engine->getSlot (4)->hasSound(); }));
    EXPECT_EQ (engine->getSlot (4)->getSoundForIndex (-1)->sourcePath, source.getFullPathName());
    // The other slots are checked as well, to show that the sound went to the current slot alone.
    for (int slot : { 0, 1, 2, 3, 5, 6, 7 })
        EXPECT_FALSE (engine->getSlot (slot)->hasSound()) << slot;

    // The provider refers to local variables of this test, so it is removed before they go out of
    // scope.
    engine->dawSoundProvider = nullptr;
    QLSynthLoaderThread::setBufferConverter (nullptr);
}
}
