/*
 * Exercises a strip's channel picker: how a record's metadata turns into labelled leg buttons, how
 * clicks and stored settings alter the chosen set, and what the strip emits as that happens. Most
 * tests load a record built by legFile into a LegStrip, drive its picker, and compare both the
 * chosen set and one ordered log. The log keeps growing across steps, so a test clears it before
 * the step it wants to judge. Triggered clicks are posted and fades run over time, so those checks
 * pump messages first. The animation juggler is shared, which lets one test block the picker with
 * an unrelated animation.
 */
#include "QLTestSupport.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/overview/QLAdditionalOverview.h"

#include <boost/make_shared.hpp>

#include <cstdlib>

namespace
{
    // Every record gets sourceType 0, so recID and the layout strings are what tell two sounds
    // apart. The layout keys are written only when their argument is non-empty; by default they
    // are absent from the dictionary, not present with an empty value. Each call makes its own
    // dictionary, so a test may edit one record's metadata without touching another's.
    playerAttributes legFile (int recID, int channels, const juce::String& layout = {}, const juce::String& ixml = {})
    {
        playerAttributes record;
        record.sourceType = 0;
        record.currentRecID = recID;
        record.metadata = boost::make_shared<QLCFDictionary>();
        record.metadata->setInt (channels, "Channels");
        if (layout.isNotEmpty())
            record.metadata->setString (layout, "ChannelLayout");
        if (ixml.isNotEmpty())
            record.metadata->setString (ixml, "ixmlTrackLayout");
        return record;
    }

    // An empty list gives a zero set, which is the expected value when nothing is chosen.
    juce::BigInteger legSet (std::initializer_list<int> legs)
    {
        juce::BigInteger set;
        for (int leg : legs)
            set.setBit (leg);
        return set;
    }

    /** A strip recording both picker signals, in order, in one log. */
    struct LegStrip
    {
        // Both handlers capture this, so a LegStrip has to stay where it was constructed and must
        // not be copied or moved.
        LegStrip()
        {
            strip.setSize (700, 30);
            strip.channelToggled.connect ([this] (int c, bool on, bool byUser, bool exclusive)
            {
                // One entry per signal: leg number, new state, then a word for each flag that is
                // set. A plain click that turns leg 2 off reads "2 off user exclusive"; a leg
                // chosen by a stored matrix reads just "0 on".
                log.add (juce::String (c) + (on ? " on" : " off") + (byUser ? " user" : "") + (exclusive ? " exclusive" : ""));
            });
            strip.monitorMatrixFound.connect ([this] { log.add ("reset"); });
        }

        LegPicker& picker()  { return strip.getPicker(); }

        // Brings the picker to a known selection through real clicks. A ctrl click flips its leg
        // and keeps the others, so a leg listed twice would end up off again.
        void choose (std::initializer_list<int> legs)
        {
            // Two plain clicks on leg 0 leave nothing chosen (the second turns the lone leg off).
            picker().clickLeg (0, {});
            picker().clickLeg (0, {});
            for (int leg : legs)
                picker().clickLeg (leg, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
            // The setup clicks emit as well; clearing here leaves the log with only what the test
            // does next.
            log.clear();
        }

        // The two trees stand before the strip because members are constructed in declaration
        // order and the strip's initializer uses both.
        juce::ValueTree settings { "ovPrefs" };
        juce::ValueTree colours { "colours" };
        QLAdditionalOverview strip { settings, colours };
        juce::StringArray log;
    };

    // Paints the button into a transparent image and samples it three pixels from the left at half
    // height, clear of the centred text, so the result is the pill's fill. Since nothing lies
    // beneath, the sampled alpha is the pill's own.
    juce::Colour legPixel (QLTrackRoundedTextButton& button, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, false);
        return image.getPixelAt (3, button.getHeight() / 2);
    }
}

TEST (LegPicker, LabelsFontsAndLayoutFollowTheChannelsAndLayoutStrings)
{
    LegPicker picker;
    picker.setSize (400, 26);

    // The ixml names are laid over the channel layout leg by leg. Here "Kick" and "Snare" replace
    // L and C, while the blank middle entry lets R show through.
    picker.setCurrentFile (legFile (1, 3, "L/R/C", "Kick,,Snare"));
    EXPECT_EQ (picker.getLabels(), juce::StringArray ({ "Kick", "R", "Snare" }));

    // With neither layout string the legs fall back to numbered names.
    picker.setCurrentFile (legFile (2, 7));
    EXPECT_EQ (picker.getLabels(), juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6", "Track 7" }));
    EXPECT_FLOAT_EQ (picker.getLegButtons()[6]->getFont().getHeight(), 10.0f);

    // The pager starts at 48 and takes what is left of the 400 pixel width, hence 352.
    EXPECT_EQ (picker.getPager().getBounds(), juce::Rectangle<int> (48, 0, 352, 26));
    int x = 0;
    for (auto* button : picker.getLegButtons())
    {
        // A leg is as wide as its text plus 15, cut down to a whole pixel, so the expected value
        // must truncate in the same way instead of rounding.
        const int width = (int) (button->getGlyphBox().getWidth() + 15.0f);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (x, 3, width, 20)) << button->getButtonText();
        EXPECT_FALSE (button->getWantsKeyboardFocus());
        x += width + 8;
    }
    // The holder's width includes the 8 pixel gap after the last leg, because x has already moved
    // past it.
    EXPECT_EQ (picker.getHolder().getWidth(), x);
    EXPECT_EQ (picker.getExpandButton()->getBounds(), juce::Rectangle<int> (0, 5, 20, 20));
    EXPECT_EQ (picker.getRememberButton()->getBounds(), juce::Rectangle<int> (20, 5, 30, 20));
    EXPECT_EQ (picker.getRememberButton()->getTooltip(), "Remember channel selections");

    // The pill: off is the pale blue darkened unless highlighted, on is yellow at 0.4 (1.0 highlighted).
    auto& pill = *picker.getLegButtons()[0];
    EXPECT_EQ (legPixel (pill, false), juce::Colour (0xffdee7f9).darker (0.7f));
    EXPECT_EQ (legPixel (pill, true), juce::Colour (0xffdee7f9));
    // Sets the state for painting only; without a notification no listener treats it as a pick.
    pill.setToggleState (true, juce::dontSendNotification);
    // Only alpha is compared here: ARGB images store premultiplied pixels, so the colour channels
    // of a translucent fill can come back rounded. The opaque cases can be compared whole.
    EXPECT_EQ (legPixel (pill, false).getAlpha(), juce::Colours::yellow.withMultipliedAlpha (0.4f).getAlpha());
    EXPECT_EQ (legPixel (pill, true), juce::Colours::yellow);

    // Runs only when the variable is set and asserts nothing; it writes a picture to look at.
    if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"))
    {
        picker.setCurrentFile (legFile (3, 4, "L/R/C"));
        picker.clickLeg (1, {});
        picker.clickLeg (3, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        // Loading a file starts a fade, so the shot waits until the legs have their final opacity.
        qltest::waitUntil ([&] { return ! picker.isFadingIn(); });
        juce::Image shot (juce::Image::ARGB, 400, 26, true);
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (0xff303030));
        picker.paintEntireComponent (g, true);
        // A FileOutputStream opens an existing file at its end, so an old picture has to go first
        // or the new PNG would be appended to it.
        juce::File (dir).getChildFile ("legpicker.png").deleteFile();
        juce::FileOutputStream png (juce::File (dir).getChildFile ("legpicker.png"));
        juce::PNGImageFormat().writeImageToStream (shot, png);
    }
}

TEST (LegPicker, TheSameSoundKeepsItsLegsAndASoundWithoutChannelsHasNone)
{
    LegStrip s;
    s.strip.setCurrentFile (legFile (7, 4, "L/R/C/S"));
    s.picker().clickLeg (2, {});
    // Keeps the button's address, so the check below can tell an untouched button from a rebuilt
    // one with the same label.
    auto* kept = s.picker().findLegButton (2);

    // Same type and record id, same layouts: nothing is rebuilt, the choice stays.
    s.strip.setCurrentFile (legFile (7, 4, "L/R/C/S"));
    EXPECT_EQ (s.picker().findLegButton (2), kept);
    EXPECT_EQ (s.picker().getSelectedLegs(), legSet ({ 2 }));

    // Another layout string of the same record rebuilds.
    s.strip.setCurrentFile (legFile (7, 4, "L/R/C/S", "A,B"));
    EXPECT_TRUE (s.picker().getSelectedLegs().isZero());
    EXPECT_EQ (s.picker().getLabels()[0], "A");

    // Three ways to have no channels: no dictionary, no "Channels" key, and a count of zero. Each
    // must empty the buttons and labels left by the previous file and shrink the holder to
    // nothing.
    auto noMetadata = legFile (8, 4);
    noMetadata.metadata = nullptr;
    auto noChannels = legFile (9, 4);
    noChannels.metadata->removeValue ("Channels");
    for (const auto& record : { noMetadata, noChannels, legFile (10, 0) })
    {
        s.strip.setCurrentFile (record);
        EXPECT_TRUE (s.picker().getLegButtons().isEmpty());
        EXPECT_TRUE (s.picker().getLabels().isEmpty());
        EXPECT_EQ (s.picker().getHolder().getWidth(), 0);
    }
}

TEST (LegPicker, ClicksEmitOnTheStripAndShiftFillsTowardsTheNearestChosenLeg)
{
    LegStrip s;
    // Ten legs, so that the table below can click as far up as leg 8 and the loop can look at legs
    // 0 to 9.
    s.strip.setCurrentFile (legFile (1, 10));

    // A plain click on a chosen leg, with others chosen, leaves nothing chosen.
    s.choose ({ 0, 2 });
    s.picker().clickLeg (2, {});
    // Leg 0 goes off too but gets no entry of its own; the exclusive flag on the single signal has
    // to tell a listener that the other legs are cleared.
    EXPECT_EQ (s.log, juce::StringArray ({ "2 off user exclusive" }));
    EXPECT_TRUE (s.picker().getSelectedLegs().isZero());
    EXPECT_TRUE (s.picker().getSelectedLabels().isEmpty());

    s.choose ({ 4 });
    // A ctrl click touches just its own leg, so its signal carries no exclusive flag.
    s.picker().clickLeg (4, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (s.log, juce::StringArray ({ "4 off user" }));

    struct Case { std::initializer_list<int> before; int clicked; std::initializer_list<int> after; };
    // With 4 and 6 chosen, a shift click on 1 finds 4 nearest (3 away against 5), so 1 to 3 are
    // added. With 2 and 8 chosen, a click on 5 is 3 away from both; the tie goes to the higher
    // leg, giving 5, 6 and 7. With nothing chosen, only the clicked leg comes on.
    const Case cases[] = {
        { { 4, 6 }, 1, { 1, 2, 3, 4, 6 } },
        { { 3, 5 }, 8, { 3, 4, 5, 6, 7, 8 } },
        { {}, 5, { 5 } },
        { { 5 }, 5, {} },            // the first chosen leg itself: a flip
        { { 2, 8 }, 5, { 2, 5, 6, 7, 8 } },
    };
    for (const auto& c : cases)
    {
        s.choose (c.before);
        s.picker().clickLeg (c.clicked, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (s.picker().getSelectedLegs(), legSet (c.after)) << "clicked " << c.clicked;
        // The chosen set and the buttons' toggle states are separate, so each leg is checked for
        // agreement between them.
        for (int leg = 0; leg < 10; ++leg)
            EXPECT_EQ (s.picker().findLegButton (leg)->getToggleState(), legSet (c.after)[leg]) << leg;
        EXPECT_EQ (s.picker().getRememberedLabels(), s.picker().getSelectedLabels());
    }
}

TEST (LegPicker, AMouseDownWithModifiersPicksThroughTheToggle)
{
    qltest::prepareXServer();
    LegStrip s;
    s.strip.setCurrentFile (legFile (1, 4));
    auto* button = s.picker().findLegButton (1);
    ASSERT_NE (button, nullptr);
    // Gives the button a known size, so that the press at (5, 5) falls inside it.
    button->setSize (40, 20);

    const auto press = [button] (juce::ModifierKeys mods)
    {
        // What the window's peer does with a real press: the current modifiers first, then the event.
        juce::ModifierKeys::currentModifiers = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                  juce::ModifierKeys::currentModifiers, 1.0f, 0, 0, 0, 0, button, button, now,
                                  { 5.0f, 5.0f }, now, 1, false);
        // Called through the base class because juce::Button declares its mouseDown protected; the
        // call is virtual, so the button's own handler still runs.
        static_cast<juce::Component*> (button)->mouseDown (e);
        // The current modifiers are static, so they are put back or they would leak into the next
        // press and into later tests.
        juce::ModifierKeys::currentModifiers = {};
    };

    // The ctrl press adds leg 1. The plain press then meets it as the lone chosen leg and turns it
    // off.
    press (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    press ({});
    EXPECT_EQ (s.log, juce::StringArray ({ "1 on user", "1 off user exclusive" }));
}

TEST (LegPicker, AStoredMatrixResetsThenChoosesItsRowsAndAnIdentityOrUnreadableOneOnlyResets)
{
    LegStrip s;
    QLMonitorMatrixSettings matrix;
    matrix.clear();
    matrix.setRoute (0, 0);
    matrix.setRoute (3, 3);

    auto file = legFile (1, 4);
    file.metadata->setString (matrix.toXmlText(), "_monitormatrix");
    s.strip.setCurrentFile (file);
    // The reset comes before the rows, so a listener can drop its old routing first. The entries
    // lack "user" because the file made the choice, not a click.
    EXPECT_EQ (s.log, juce::StringArray ({ "reset", "0 on", "3 on" }));
    EXPECT_EQ (s.picker().getSelectedLegs(), legSet ({ 0, 3 }));

    QLMonitorMatrixSettings identity;
    identity.reset();
    // A fresh id for each pass makes each record a different sound; with the same id and layouts
    // the picker would keep what it has.
    int recID = 2;
    for (const auto& text : { identity.toXmlText(), juce::String ("<not xml"), juce::String() })
    {
        s.log.clear();
        auto other = legFile (recID++, 4);
        other.metadata->setString (text, "_monitormatrix");
        s.strip.setCurrentFile (other);
        EXPECT_EQ (s.log, juce::StringArray ({ "reset" })) << text;
        EXPECT_TRUE (s.picker().getSelectedLegs().isZero());
    }

    // Outside a strip the picker still chooses, and tells nobody.
    LegPicker alone;
    alone.setCurrentFile (file);
    EXPECT_EQ (alone.getSelectedLegs(), legSet ({ 0, 3 }));
    alone.clickLeg (1, {});
    // The plain click replaces the legs 0 and 3 that came from the matrix.
    EXPECT_EQ (alone.getSelectedLegs(), legSet ({ 1 }));
}

TEST (LegPicker, RememberedLabelsComeBackIgnoringCaseOnlyWithoutAMatrix)
{
    LegStrip s;
    s.strip.setCurrentFile (legFile (1, 3, {}, "KICK,snare,Hat"));
    s.picker().clickLeg (0, {});
    s.picker().clickLeg (1, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // triggerClick posts its click, so the setting changes only once messages are delivered; the
    // next line waits for that.
    s.picker().getRememberButton()->triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return s.picker().getRememberSelection(); }));

    s.log.clear();
    s.strip.setCurrentFile (legFile (2, 4, {}, "Tom,Snare,Kick,Room"));
    // Snare is leg 1 and Kick leg 2 in the new file. The signals come in the new file's leg order,
    // not in the order the legs were picked, and count as the user's choice.
    EXPECT_EQ (s.log, juce::StringArray ({ "1 on user", "2 on user" }));

    // A stored matrix wins over the remembered labels.
    QLMonitorMatrixSettings identity;
    identity.reset();
    // The labels are the same as in the first file, so they would match the remembered ones; a
    // lone "reset" shows that they were not applied.
    auto withMatrix = legFile (3, 3, {}, "KICK,snare,Hat");
    withMatrix.metadata->setString (identity.toXmlText(), "_monitormatrix");
    s.log.clear();
    s.strip.setCurrentFile (withMatrix);
    EXPECT_EQ (s.log, juce::StringArray ({ "reset" }));
}

TEST (LegPicker, TheExpandToggleWaitsForEveryRunningFade)
{
    LegStrip s;
    s.strip.setCurrentFile (legFile (1, 2));
    // Loading the file starts a fade of its own, which would hold the toggle back just as the
    // added animation does below.
    qltest::waitUntil ([&] { return ! s.picker().isFadingIn(); });
    ASSERT_TRUE (s.picker().isExpanded());

    // Another animation on the pickers' juggler: the toggle is ignored and shows the state again.
    // The animation is long, to be running whatever the machine's pace, and is ended below.
    auto juggler = LegPicker::Juggler::getInstance();
    juce::Component other;
    auto* fade = new QLAnimatable<juce::Component> (&other, 60.0, QLEasing::linear);
    // The setter and getter refer to the local component, so the animation has to be taken off the
    // juggler before that component goes away; removeAll below does so.
    fade->addProperty ([&other] (float a) { other.setAlpha (a); }, [&other] { return other.getAlpha(); }, 0.0f);
    juggler->add (fade);
    juggler->restart();
    s.picker().getExpandButton()->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_TRUE (s.picker().isExpanded());
    EXPECT_TRUE (s.picker().getExpandButton()->getToggleState());

    juggler->removeAll();
    EXPECT_FALSE (juggler->isRunning());
    s.picker().getExpandButton()->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_FALSE (s.picker().isExpanded());
    EXPECT_FALSE (s.picker().getRememberButton()->isVisible());   // at once
    EXPECT_GT (s.picker().getHolder().getAlpha(), 0.0f);          // the fade takes 0.2 s
    // The pager's visibility and the holder's enabled state are checked only after the juggler has
    // stopped, when the fade has run to its end.
    qltest::waitUntil ([&] { return ! juggler->isRunning(); });
    EXPECT_FLOAT_EQ (s.picker().getHolder().getAlpha(), 0.0f);
    EXPECT_FALSE (s.picker().getPager().isVisible());
    EXPECT_FALSE (s.picker().getHolder().isEnabled());
}
