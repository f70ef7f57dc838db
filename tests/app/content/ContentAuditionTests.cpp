#include "ContentTestSupport.h"

#include "app/results/QLArtworkThumbnails.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "QLRecordingSamplerPage.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "search/browser/QLMetadataView.h"
#include "widgets/components/lyrics/LyricWindow.h"
#include "widgets/components/controls/QLPitchSlider.h"

#include <cmath>

namespace
{
using qltest::ContentFixture;

/** A player with a sampler page and a ReWire output the test switches. */
class SamplerTestPlayer : public qltest::ContentTestPlayer
{
public:
    // The page stays a member of the player and is lent out as a plain pointer; null stands for a
    // player that has no sampler editor.
    juce::Component* getSamplerEditor() override  { return offersEditor ? &page : nullptr; }
    bool isReWireOutput() const noexcept override  { return onReWire; }
    void setSamplerWindowShown (bool shown) override  { windowShown.add (shown); }
    void restoreRackState() override  { ++rackRestores; }

    qltest::RecordingSamplerPage page;
    bool offersEditor = true, onReWire = false;
    // One entry per call, repeated values included, so a test can check how often the content
    // reported as well as what it reported.
    juce::Array<bool> windowShown;
    int rackRestores = 0;
};

class ContentAudition : public ContentFixture
{
public:
    ContentAudition()
    {
        auto& hooks = TrellisContentHooks::get();
        hooks.setPitch = [this] (float ratio) { pitches.add (ratio); };
        hooks.setAuditionVolume = [this] (float volume) { volumes.add (volume); };
    }

    juce::Array<float> pitches, volumes;
};

//==============================================================================
TEST_F (ContentAudition, NotesSetThePitchOneSemitoneEachWithinTheSlidersRange)
{
    auto& content = make();
    auto& slider = *content.getPitchSlider();

    struct Case { int note; double ratio; };
    // The ratio is 2 to the power of (note - 60) / 12: note 66 gives 2^0.5, about 1.414, and note
    // 48 gives 0.5. Note 84 would give 4 and is held at 2.
    for (const auto& c : { Case { 60, 1.0 }, Case { 66, std::sqrt (2.0) }, Case { 72, 2.0 }, Case { 84, 2.0 }, Case { 48, 0.5 } })
    {
        SCOPED_TRACE (c.note);
        content.handleNoteOn (nullptr, 1, c.note, 0.7f);
        EXPECT_NEAR (slider.getValue(), c.ratio, 1e-9);
    }

    // The slider reached the controller's pitch operation; note 84 is clamped to the maximum.
    ASSERT_FALSE (pitches.isEmpty());
    // Note 48 is the last case above, so the last ratio handed on is 0.5.
    EXPECT_FLOAT_EQ (pitches.getLast(), 0.5f);
    EXPECT_TRUE (pitches.contains (2.0f));
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 2.0);

    // Drops the volumes reported so far, so that the comparison sees this one change. The
    // synchronous notification runs the listener before setValue returns.
    volumes.clear();
    content.getVolumeSlider()->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (volumes, juce::Array<float> ({ 0.25f }));
}

TEST_F (ContentAudition, WithoutAReWireHostTheReWireButtonStaysOff)
{
    auto& content = make();
    auto& button = *content.getRewireButton();
    // The preference starts as true, so the last check proves that the click writes false back and
    // doesn't just leave a default alone.
    app().valuePrefs.setProperty ("useRewire", true, nullptr);

    // A real click flips the button before its listener is called. The state is set silently here
    // so that buttonClicked runs once, from the next line.
    button.setToggleState (true, juce::dontSendNotification);
    content.buttonClicked (&button);

    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE ((bool) app().valuePrefs["useRewire"]);
}

TEST_F (ContentAudition, TheTransferButtonRevealsOnARightClickAndAsksForAFolderOnALeftClick)
{
    auto& content = make();
    juce::TemporaryFile current, chosen;
    current.getFile().createDirectory();
    chosen.getFile().createDirectory();
    app().valuePrefs.setProperty ("xferPath", current.getFile().getFullPathName(), nullptr);

    QLRecordingLauncher launcher;
    QLScopedLauncher scopedLauncher (launcher);
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    chooser.setAnswer ({ chosen.getFile() });

    // currentModifiers is one static for the whole process; it is kept here and put back after the
    // second click so that other tests don't inherit a pressed button.
    const auto kept = juce::ModifierKeys::currentModifiers;
    // buttonClicked gets no mouse event, so the mouse button can be told to it only through this
    // global state.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    content.buttonClicked (content.getSetTransferButton());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ current.getFile() }));
    // A right click only reveals the present folder: no chooser opens and the stored path stays as
    // it was.
    EXPECT_EQ (chooser.count(), 0);
    EXPECT_EQ (app().valuePrefs["xferPath"].toString(), current.getFile().getFullPathName());

    content.buttonClicked (content.getSetTransferButton());
    juce::ModifierKeys::currentModifiers = kept;

    // The left click opens the chooser at the present folder, and the answer prepared above goes
    // both into the preference and onto the label.
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Please choose your new transfer path.");
    EXPECT_EQ (chooser.requests()[0].initialLocation, current.getFile());
    EXPECT_EQ (app().valuePrefs["xferPath"].toString(), chosen.getFile().getFullPathName());
    EXPECT_EQ (content.getXferPathLabel()->getText(), chosen.getFile().getFullPathName());

    current.getFile().deleteRecursively();
    chosen.getFile().deleteRecursively();
}

//==============================================================================
class ContentSampler : public ContentAudition
{
public:
    ContentSampler()
    {
        TrellisContentHooks::get().player = [this] { return &samplerPlayer; };
        // Copies of a ValueTree share one node, so a property that a test sets on state later is
        // seen through this hook too.
        TrellisContentHooks::get().controllerState = [this] { return state; };
    }

    // The content asks its hooks for the player as it goes, so it goes before the player here.
    ~ContentSampler() override  { content = nullptr; }

    SamplerTestPlayer samplerPlayer;
    juce::ValueTree state { "temp" };
};

TEST_F (ContentSampler, OpensTheSamplerWindowAtItsStoredBoundsAndTogglesIt)
{
    // Set before the window is made, because the new page is expected to start out paused.
    state.setProperty ("pauseState", true, nullptr);
    auto& content = make();

    // With false the call shows the window and leaves a visible one alone; with true it toggles.
    // That is why the second false below changes nothing and the true after it hides the window.
    content.showSamplerWindow (false);
    auto* window = content.getSamplerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Quillon Sampler");
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getPage(), &samplerPlayer.page);
    EXPECT_TRUE (samplerPlayer.page.isPaused());
    EXPECT_EQ (samplerPlayer.rackRestores, 1);
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 250);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 90);
    EXPECT_EQ (window->getWidth(), 1200);
    EXPECT_LE (window->getHeight(), 800);

    content.showSamplerWindow (false);
    EXPECT_TRUE (window->isVisible());
    content.showSamplerWindow (true);
    EXPECT_FALSE (window->isVisible());
    // Hiding keeps the window: the same object comes back and can be shown again.
    EXPECT_EQ (content.getSamplerWindow(), window);
    // Each of the three calls is reported, even the second, which found the window already
    // visible.
    EXPECT_EQ (samplerPlayer.windowShown, juce::Array<bool> ({ true, true, false }));

    // Closing hides it.
    content.showSamplerWindow (true);
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
}

TEST_F (ContentSampler, OverReWireOrWithoutAnEditorThereIsNoSamplerWindow)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    auto& content = make();

    samplerPlayer.onReWire = true;
    content.showSamplerWindow (false);
    EXPECT_EQ (content.getSamplerWindow(), nullptr);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "ReWire");
    EXPECT_EQ (alerts.alerts()[0].text, "Due to latency and cpu issues, Ferrite does not work over ReWire");

    samplerPlayer.onReWire = false;
    samplerPlayer.offersEditor = false;
    // Not even a toggle makes a window when the player has no editor. The player hears nothing in
    // either case, so windowShown stays empty.
    content.showSamplerWindow (true);
    EXPECT_EQ (content.getSamplerWindow(), nullptr);
    EXPECT_TRUE (samplerPlayer.windowShown.isEmpty());
}

//==============================================================================
juce::MemoryBlock contentPicturePNG()
{
    // The picture is 40 by 30, neither square nor 128 wide, so a cached file of 128 by 128 can't
    // be a plain copy of it. The records hold the encoded PNG bytes.
    juce::Image picture (juce::Image::ARGB, 40, 30, true);
    juce::Graphics (picture).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

bool showsArtwork (QLMetadataView& view)
{
    // Either cast may give null: a button of another kind, or one without a normal image, counts
    // as showing no artwork.
    auto* button = dynamic_cast<juce::DrawableButton*> (&view.getArtworkButton());
    auto* drawable = button != nullptr ? dynamic_cast<juce::DrawableImage*> (button->getNormalImage()) : nullptr;
    return drawable != nullptr && drawable->getImage().isValid();
}

using ContentRecordDisplay = ContentFixture;

TEST_F (ContentRecordDisplay, ArtworkNeedsAHashAndIsCachedAsAThumbnailReadBackWithoutDecoding)
{
    auto& content = make();
    auto& view = *content.getMetadataView();
    const auto thumbs = QLArtworkThumbnails::getFolder();
    // The folder has to be there first; the next test shows that a thumbnail isn't written into a
    // missing one.
    thumbs.createDirectory();

    auto record = boost::make_shared<QLCFDictionary>();
    record->setData (contentPicturePNG(), "Picture");
    record->setString ("Some words", "Lyrics");
    // This record has a picture but no hash yet, so the artwork stays hidden while the lyrics are
    // still shown.
    content.showArtworkOrLyrics (record);
    EXPECT_FALSE (showsArtwork (view));
    EXPECT_EQ (content.getLyricWindow()->getText(), "Some words");

    record->setString ("abc_12-3", "hash");
    content.showArtworkOrLyrics (record);
    EXPECT_TRUE (showsArtwork (view));
    // The file name is the hash followed by 128128, so "abc_12-3" is cached as
    // "abc_12-3128128.png".
    const auto thumbnail = thumbs.getChildFile ("abc_12-3128128.png");
    ASSERT_TRUE (thumbnail.existsAsFile());
    const auto cached = juce::ImageFileFormat::loadFrom (thumbnail);
    EXPECT_EQ (cached.getWidth(), 128);
    EXPECT_EQ (cached.getHeight(), 128);

    // The second time the thumbnail is read: the picture is not decoded any more.
    auto second = boost::make_shared<QLCFDictionary>();
    second->setString ("abc_12-3", "hash");
    // These 13 bytes can't be decoded as an image. Artwork that still appears must come from the
    // file cached under the same hash.
    second->setData (juce::MemoryBlock ("not a picture", 13), "Picture");
    content.showArtworkOrLyrics (second);
    EXPECT_TRUE (showsArtwork (view));

    // A null record clears both the artwork and the lyrics of the record before it.
    content.showArtworkOrLyrics (nullptr);
    EXPECT_FALSE (showsArtwork (view));
    EXPECT_EQ (content.getLyricWindow()->getText(), "");
}

TEST_F (ContentRecordDisplay, AHashThatIsNoPlainNameNeverReachesTheDiskAndAnUnwritableCacheStillShows)
{
    auto& content = make();
    auto& view = *content.getMetadataView();
    const auto thumbs = QLArtworkThumbnails::getFolder();
    thumbs.deleteRecursively();   // a missing folder: the write fails

    auto record = boost::make_shared<QLCFDictionary>();
    record->setData (contentPicturePNG(), "Picture");
    record->setString ("plain", "hash");
    content.showArtworkOrLyrics (record);
    EXPECT_TRUE (showsArtwork (view));
    EXPECT_FALSE (thumbs.getChildFile ("plain128128.png").exists());

    thumbs.createDirectory();
    // The hash "../../x" joined to the folder would name this file two levels up. A leftover from
    // an earlier run is deleted first, since it would make the check fail.
    const auto outside = thumbs.getParentDirectory().getParentDirectory().getChildFile ("x128128.png");
    outside.deleteFile();
    record->setString ("../../x", "hash");
    content.showArtworkOrLyrics (record);
    EXPECT_TRUE (showsArtwork (view));
    EXPECT_FALSE (outside.exists());
    // The folder exists this time, so an empty one shows that the hash was refused outright and
    // not stored under some altered name.
    EXPECT_EQ (thumbs.getNumberOfChildFiles (juce::File::findFiles), 0);
}

//==============================================================================
using ContentOverviewHooks = ContentFixture;

TEST_F (ContentOverviewHooks, OverlaySelectionSetsAndClearsBitsAndReachesTheController)
{
    juce::Array<juce::BigInteger> handed;
    TrellisContentHooks::get().setRegionSelection = [&] (const juce::BigInteger& set) { handed.add (set); };
    auto& content = make();

    // Bits 3 and 1 give 1010; positions 40 and -1 change nothing; clearing bit 3 leaves 10 in
    // binary.
    content.overlaySelectionChanged (3, true, false);
    content.overlaySelectionChanged (1, true, false);
    content.overlaySelectionChanged (40, false, false);   // beyond the highest bit: ignored
    content.overlaySelectionChanged (-1, false, false);
    content.overlaySelectionChanged (3, false, false);
    EXPECT_EQ (content.getOverviewSelection().toString (2), "10");

    // The last argument makes the choice exclusive: bit 1 goes and bit 5 stands alone, which reads
    // 100000.
    content.overlaySelectionChanged (5, true, true);
    EXPECT_EQ (content.getOverviewSelection().toString (2), "100000");
    // Five calls above and the exclusive one make six, so the calls that changed no bit were
    // handed to the controller as well.
    ASSERT_EQ (handed.size(), 6);
    EXPECT_EQ (handed.getLast(), content.getOverviewSelection());
}

TEST_F (ContentOverviewHooks, AnUnlistedSoundDeselectsTheResultsAndPlaysAfterTheCurrentEvent)
{
    int cleared = 0, played = 0;
    TrellisContentHooks::get().clearSelectionLink = [&] { ++cleared; };
    auto& content = make();

    // The selection is cleared before the call returns, while the sound itself waits for the
    // message loop, so played is still 0 until settle().
    content.playUnlistedSound ([&] { ++played; });
    EXPECT_EQ (cleared, 1);
    EXPECT_EQ (played, 0);
    settle();
    EXPECT_EQ (played, 1);
}

TEST_F (ContentOverviewHooks, RecordsAreReadOnlyForExistingFilesTheScannerTakes)
{
    // A void value, a relative path and a missing file each give an empty dictionary and not null,
    // so the result can be asked for its count straight away.
    EXPECT_EQ (TrellisContent::readRecordForPath (juce::var())->count(), 0);
    EXPECT_EQ (TrellisContent::readRecordForPath ("relative/name.wav")->count(), 0);
    EXPECT_EQ (TrellisContent::readRecordForPath ("/no/such/file.wav")->count(), 0);

    juce::TemporaryFile text (".txt");
    text.getFile().replaceWithText ("not a sound");
    EXPECT_EQ (TrellisContent::readRecordForPath (text.getFile().getFullPathName())->count(), 0);
}
}

#include "audition/player/QLAudioPlayer.h"

namespace
{
using ContentRealPlayer = ContentFixture;

TEST_F (ContentRealPlayer, TheAuditionPlayerOffersOneSamplerPageForTheSamplerWindow)
{
    app().setPreference ("testOutputDevice", "Null");
    // Comes before the player is asked for its editor, because the cast below expects the
    // recording page.
    qltest::RecordingSamplerPage::install();
    QLAudioPlayer player;
    auto* editor = player.getSamplerEditor();
    ASSERT_NE (dynamic_cast<qltest::RecordingSamplerPage*> (editor), nullptr);
    // A second request gives the same page, so the window can ask again without getting another
    // one.
    EXPECT_EQ (player.getSamplerEditor(), editor);

    player.samplerEditorVisibilityChanged (true);
    EXPECT_TRUE (static_cast<qltest::RecordingSamplerPage*> (editor)->isShownByWindow());
    player.setSamplerWindowShown (true);
    EXPECT_TRUE (player.isSamplerWindowShown());
    EXPECT_FALSE (player.isReWireOutput());
}
}
