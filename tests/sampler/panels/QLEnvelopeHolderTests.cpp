/*
 * Tests the holder that stacks envelope editors in a scrolling view, with a ruler, a column of
 * controls and a gear menu around them. The fixture gives it two LFO editors and one timed editor,
 * a temporary support folder and a layer for slot 2. Tests set currentEnvelopeIndex, call
 * showEnvelope or envelopeMenuItemChosen, and then check the bounds, the parameter tree, the
 * editor's points or the control queue. Menu contents are checked by flattening the built menu, so
 * no window is needed except in the one test that really pops it up. The application's folder
 * override, the control queue and the clipboard are shared between tests, so the fixture resets
 * the first two and tests set the clipboard text they depend on.
 */
#include "SoundHoldersTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/pages/envelope/QLEnvelopePoints.h"
#include "sampler/panels/sound/QLEnvelopeHolder.h"
#include "sampler/panels/sound/QLVSEControls.h"
#include "sampler/panels/sound/VSEPitchRangeSlider.h"
#include "waveform/timeline/QLOverviewTimeline.h"
#include "waveform/timeline/QLTimelineAdjuster.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <unistd.h>

namespace
{
using HolderEnvelopePoint = std::tuple<float, float, float>;

// Turns an editor's points into plain tuples of x, y and curve, so that two editors can be
// compared with one equality check that also covers number and order.
std::vector<HolderEnvelopePoint> holderEnvelopePoints (const QLEnvelopeComponent& editor)
{
    std::vector<HolderEnvelopePoint> points;
    for (int i = 0; i < editor.getNumPoints(); ++i)
    {
        const auto* p = editor.getPoint (i);
        points.emplace_back (p->x, p->y, p->curve);
    }
    return points;
}

/** One item of a menu, sub-menus flattened in order. */
struct GearMenuEntry
{
    int id;
    juce::String text;
    bool enabled, ticked, header, separator;
};

// An item is added before the contents of its sub-menu, so "Presets" comes directly before the
// built-in waves it holds.
void flattenGearMenu (const juce::PopupMenu& menu, std::vector<GearMenuEntry>& out)
{
    // The iterator stays on one level by default, which is why sub-menus are entered by recursion
    // below, and each item is listed once.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
        if (item.subMenu != nullptr)
            flattenGearMenu (*item.subMenu, out);
    }
}

struct EnvelopeHolderFixture : ::testing::Test
{
    // The program keeps the font registry for its whole run; so do the holders' tests.
    QLFreeType::Ptr freeType = QLFreeType::getInstance();
    // Held for the whole test so that the shapes stay registered while the holder exists and is
    // drawn.
    QLCustomization::Ptr shapes = qlsamplertest::addSoundHolderShapes();

    EnvelopeHolderFixture()
    {
        // The override goes in before the application instance is taken, so the instance never
        // starts out with the real support folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        // The queue is one instance for the whole process; records left by an earlier test would
        // otherwise turn up in the test that drains it.
        QLSamplerControlQueue::getInstance().clear();

        holder = std::make_unique<QLEnvelopeHolder> (&layer);
        // The order of adding fixes the indices that currentEnvelopeIndex uses: 0 for lfoOne, 1
        // for lfoTwo and 2 for timed.
        for (auto* editor : { &lfoOne, &lfoTwo, &timed })
        {
            editor->setDefaultLevel (0.5f);
            // One counter serves all three editors, so it tells how many notifications came but
            // not from which editor.
            editor->onChange = [this] { ++changes; };
            holder->addEnvelope (editor);
        }
        holder->setSize (600, 250);
    }

    // The order matters: menus close while the holder still exists, the holder goes before the
    // queue is emptied so that nothing it sends late is left behind, and the folder override is
    // lifted only after the application has been released.
    ~EnvelopeHolderFixture() override
    {
        qltest::closePopupMenus();
        holder.reset();
        QLSamplerControlQueue::getInstance().clear();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Only names the folder. It does not exist until a test creates it, and the menu test relies
    // on that to see no user presets.
    juce::File envelopesFolder() const  { return support.get().getChildFile ("Ferrite").getChildFile ("Envelopes"); }

    // Builds a fresh menu on each call. The files array is filled along with it: an item with id
    // 300 + i stands for files[i], so ids and array must come from the same call.
    std::vector<GearMenuEntry> menuEntries (juce::Array<juce::File>& files) const
    {
        std::vector<GearMenuEntry> entries;
        flattenGearMenu (holder->createEnvelopeMenu (files), entries);
        return entries;
    }

    qltest::TempFolder support;
    QLApplication::Ptr app;
    // The 2 is the slot number that later appears in the control queue's records.
    QLLayerParameterHolder layer { 2, nullptr };
    // The editors belong to the fixture and are only lent to the holder, so they are declared
    // before it and outlive it.
    QLEnvelopeComponent lfoOne { "LFO One" }, lfoTwo { "LFO Two" }, timed { "TSE Amp" };
    std::unique_ptr<QLEnvelopeHolder> holder;
    int changes = 0;
};

TEST_F (EnvelopeHolderFixture, StacksTheEditorsOneViewHeightApartAndShowsTheCurrentOne)
{
    EXPECT_EQ (holder->indexOfEnvelope (&lfoTwo), 1);
    // Null and an editor that was never added both give -1, the same value that later stands for
    // no current editor.
    EXPECT_EQ (holder->indexOfEnvelope (nullptr), -1);
    QLEnvelopeComponent stranger ("x");
    EXPECT_EQ (holder->indexOfEnvelope (&stranger), -1);
    EXPECT_EQ (lfoOne.getParentComponent(), &holder->getContent());

    auto& viewport = holder->getViewport();
    const int v = viewport.getWidth(), h = viewport.getHeight();
    EXPECT_EQ (h, holder->getViewHeight());
    EXPECT_EQ (viewport.getX(), 22) << "2 of margin and 20 of room for the gear button";
    EXPECT_EQ (viewport.getBottom(), 250 - 2 - 15) << "the label row under the body";
    // Each editor is exactly one view height tall, so scrolling by whole multiples of h shows one
    // editor at a time, and 3 pixels at the right stay free.
    EXPECT_EQ (lfoOne.getBounds(), juce::Rectangle<int> (0, 0, v - 3, h));
    EXPECT_EQ (lfoTwo.getBounds(), juce::Rectangle<int> (0, h, v - 3, h));
    EXPECT_EQ (timed.getBounds(), juce::Rectangle<int> (0, 2 * h, v - 3, h));
    EXPECT_EQ (holder->getGearButton().getBounds(), juce::Rectangle<int> (2, 226, 20, 20));
    EXPECT_EQ (holder->getContent().getY(), 0);

    // Setting the index alone moves nothing; the layout reads it, so resized() must follow. Index
    // 1 shifts the content up by one view height.
    holder->currentEnvelopeIndex = 1;
    holder->resized();
    EXPECT_EQ (holder->getContent().getBounds(), juce::Rectangle<int> (0, -h, v, 3 * h));
    EXPECT_EQ (holder->getScrollY(), h);

    viewport.setViewPosition (5, 0);
    holder->setScrollY (2 * h);
    EXPECT_EQ (holder->getScrollY(), 2 * h);

    EXPECT_FALSE (holder->getWantsKeyboardFocus());
    // Both start as the opposite of what is expected, so a call that left them untouched would
    // fail. The holder lets clicks through itself while its children still receive them.
    bool self = true, children = false;
    holder->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_EQ (holder->getGearButton().getName(), "envmenu");
    EXPECT_EQ (holder->getGearButton().getStyle().toggledOnColour, 0xffffff00);
}

TEST_F (EnvelopeHolderFixture, ShowEnvelopeConfiguresTheControlsByPrefix)
{
    juce::ValueTree tree ("params");
    // Only these three properties exist, so everything else the loop below expects comes from
    // defaults.
    tree.setProperty ("tsepanrnddir", true, nullptr);
    tree.setProperty ("tseamploop", true, nullptr);
    tree.setProperty ("tseamprelease", 1, nullptr);
    auto& controls = holder->getControls();

    holder->showEnvelope (false, tree, {});
    EXPECT_EQ (holder->getTimeline().getHeight(), 0);
    EXPECT_EQ (controls.getWidth(), 0);

    // The range columns mean something only where rangeShown is true; in the other rows they are
    // zeros that are never compared.
    struct Case { const char* prefix; bool rangeShown; double value, minimum, maximum; bool directionShown, directionOn; };
    const Case cases[] = {
        { "tsepitch", true, 0, 0, 60, false, false },
        { "tsedoppler", true, 8, 1, 24, false, false },
        { "tsepan", false, 0, 0, 0, true, true },
        { "tsedirection", false, 0, 0, 0, true, false },
        { "tseamp", false, 0, 0, 0, false, false },
        { "tsetimelinea", false, 0, 0, 0, false, false },
    };
    for (const auto& c : cases)
    {
        // One holder goes through all the prefixes in turn, so anything left from the previous one
        // would show. The tsedirection row follows tsepan and must find the random direction
        // button switched off again.
        holder->showEnvelope (true, tree, c.prefix);
        EXPECT_EQ (holder->getTimeline().getHeight(), 15) << c.prefix;
        EXPECT_EQ (controls.getWidth(), 95) << c.prefix;
        auto& range = controls.getRangeSlider();
        EXPECT_EQ (range.isVisible(), c.rangeShown) << c.prefix;
        if (c.rangeShown)
        {
            EXPECT_EQ (range.getValue(), c.value) << c.prefix;
            EXPECT_EQ (range.getMinimum(), c.minimum) << c.prefix;
            EXPECT_EQ (range.getMaximum(), c.maximum) << c.prefix;
        }
        EXPECT_EQ (controls.getRandomDirectionButton().isVisible(), c.directionShown) << c.prefix;
        EXPECT_EQ (controls.getRandomDirectionButton().getToggleState(), c.directionOn) << c.prefix;
        EXPECT_FLOAT_EQ (controls.duration, 3.0f) << "the default duration";
    }

    holder->showEnvelope (true, tree, "tsepitch");
    // With no range stored the pitch slider sits at 0, the bottom of its 0 to 60, and that value
    // is shown as a word instead of a number.
    EXPECT_EQ (controls.getRangeSlider().getTextFromValue (controls.getRangeSlider().getValue()), "WIDE");
    holder->showEnvelope (true, tree, "tseamp");
    EXPECT_TRUE (controls.getLoopButton().getToggleState());
    EXPECT_TRUE (controls.getReleaseButton().getToggleState());
    // Directly after tseamp, which had loop on, a prefix without any properties has to clear the
    // button and not keep its state.
    holder->showEnvelope (true, tree, "tsehpf");
    EXPECT_FALSE (controls.getLoopButton().getToggleState()) << "a missing property reads false";

    // Back to an LFO: the ruler and the controls collapse again.
    holder->showEnvelope (false, tree, {});
    EXPECT_EQ (holder->getTimeline().getHeight(), 0);
    EXPECT_EQ (controls.getWidth(), 0);
    // The collapsed ruler gives 2 + 2 + 0 + 2 = 6; with the ruler 15 pixels tall the view starts
    // at 21 instead.
    EXPECT_EQ (holder->getViewport().getY(), 2 + 2 + 0 + 2) << "the collapsed ruler's row keeps its margin";
}

TEST_F (EnvelopeHolderFixture, TheControlsWriteTheLastEnvelopeShownWithinLimits)
{
    juce::ValueTree tree ("params");
    auto& controls = holder->getControls();
    // Two envelopes are shown one after the other, so that a write going to the earlier prefix
    // would be noticed.
    holder->showEnvelope (true, tree, "tsehpf");
    holder->showEnvelope (true, tree, "tsepitch");

    struct Case { float entered, stored; };
    // Durations are limited to 0.5 to 300: 0.2 is raised to 0.5, 500 is lowered to 300 and 42
    // passes unchanged. The control's own duration takes the limited value, not the one entered.
    for (const auto& c : { Case { 0.2f, 0.5f }, Case { 500.0f, 300.0f }, Case { 42.0f, 42.0f } })
    {
        controls.onDurationChanged (c.entered);
        EXPECT_DOUBLE_EQ ((double) tree["tsepitchduration"], (double) c.stored) << c.entered;
        EXPECT_FLOAT_EQ (controls.duration, c.stored);
    }
    EXPECT_FALSE (tree.hasProperty ("tsehpfduration")) << "only the envelope shown last is written";

    // The callbacks are called directly, in place of a user working the controls.
    controls.onLoopChanged (true);
    controls.onReleaseChanged (true);
    controls.onRandomDirectionChanged (true);
    // The range is stored as a whole number by cutting off the fraction, so 12.7 becomes 12 and
    // not 13.
    controls.onRangeChanged (12.7f);
    EXPECT_TRUE ((bool) tree["tsepitchloop"]);
    EXPECT_TRUE ((bool) tree["tsepitchrelease"]);
    EXPECT_TRUE ((bool) tree["tsepitchrnddir"]);
    EXPECT_TRUE (tree["tsepitchrange"].isInt());
    EXPECT_EQ ((int) tree["tsepitchrange"], 12);

    // The ruler's adjuster nudges by a quarter second, never below half a second.
    auto& adjust = holder->getTimelineAdjuster().onAdjust;
    ASSERT_TRUE (adjust != nullptr);
    // Down from 0.6 would be 0.35, which the lower limit turns into 0.5; the step up then starts
    // from the stored 0.5 and gives 0.75.
    tree.setProperty ("tsepitchduration", 0.6, nullptr);
    adjust (false);
    EXPECT_DOUBLE_EQ ((double) tree["tsepitchduration"], 0.5);
    adjust (true);
    EXPECT_DOUBLE_EQ ((double) tree["tsepitchduration"], 0.75);
    // With the property gone, the step starts from the default of 3 and writes the property anew.
    tree.removeProperty ("tsepitchduration", nullptr);
    adjust (true);
    EXPECT_DOUBLE_EQ ((double) tree["tsepitchduration"], 3.25) << "from the default of 3";
    EXPECT_FLOAT_EQ (controls.duration, 3.25f);
}

TEST_F (EnvelopeHolderFixture, ATimedEnvelopeShowsTheRulerBesideItsAdjusterAndTheControlsAtTheRight)
{
    juce::ValueTree tree ("params");
    tree.setProperty ("tsepitchduration", 12.0, nullptr);
    tree.setProperty ("tsepitchrange", 12, nullptr);
    tree.setProperty ("tsepitchloop", true, nullptr);
    // Set before showEnvelope, which lays the holder out and scrolls to this index; the content
    // then sits two view heights up.
    holder->currentEnvelopeIndex = 2;
    holder->showEnvelope (true, tree, "tsepitch");

    EXPECT_EQ (holder->getTimelineAdjuster().getBounds(), juce::Rectangle<int> (2, 4, 20, 15));
    // The ruler starts after the 2 of margin and the 20 of the adjuster and ends where the
    // controls begin, at 600 - 2 - 95 = 503, so it is 481 wide. The view below has the same x and
    // width, which keeps the ruler's scale in line with the envelope.
    EXPECT_EQ (holder->getTimeline().getBounds(), juce::Rectangle<int> (22, 4, 600 - 2 - 95 - 22, 15));
    EXPECT_EQ (holder->getControls().getBounds(), juce::Rectangle<int> (600 - 2 - 95, 2, 95, 250 - 4 - 15));
    EXPECT_EQ (holder->getViewport().getBounds(), juce::Rectangle<int> (22, 21, 600 - 2 - 95 - 22, 250 - 2 - 15 - 21));
    EXPECT_FLOAT_EQ (holder->getControls().duration, 12.0f);
    // The view height is read anew here because the ruler's 15 pixels have made the view shorter,
    // 212 in place of 227.
    EXPECT_EQ (holder->getContent().getY(), -2 * holder->getViewHeight());

    // Gives the editor a curve to draw in the snapshot; the check itself looks only at the control
    // column.
    timed.addPoint (0.0f, 0.8f, 0.0f, false);
    timed.addPoint (0.5f, 0.2f, 0.5f, false);
    timed.addPoint (1.0f, 0.6f, 0.0f, false);
    const auto drawn = qlsamplertest::snapshot (*holder, "envelope-holder-timed");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 600 - 2 - 95 + 28, 2 + 27, 40, 10 }, juce::Colour (0xff8ce8fc), 60))
        << "LOOP ON in cyan";
}

TEST_F (EnvelopeHolderFixture, ATimedEnvelopeWithoutPrefixIsAnAssertion)
{
    qltest::LogCapture log;
    juce::ValueTree tree ("params");
    holder->showEnvelope (true, tree, {});
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    // The assertion does not stop the call: the controls still open to their full width.
    EXPECT_EQ (holder->getControls().getWidth(), 95);
}

TEST_F (EnvelopeHolderFixture, TheGearMenuListsItsItemsInOrder)
{
    // Plain text on the clipboard, so the Paste item has to come out disabled whatever an earlier
    // test had copied.
    juce::SystemClipboard::copyTextToClipboard ("nothing here");
    layer.effectTree.setProperty ("lfoone_retrigger", 1.0, nullptr);
    layer.effectTree.setProperty ("lfotwo_retrigger", 0.0, nullptr);

    juce::Array<juce::File> files;
    const auto entries = menuEntries (files);
    std::vector<std::pair<int, juce::String>> shown;
    // Separators are written as -1 to tell them apart from the "Presets" parent item, whose id is
    // 0.
    for (const auto& e : entries)
        shown.emplace_back (e.separator ? -1 : e.id, e.text);
    // The ids fall into groups: 1 to 4 edit the current envelope, 100 to 103 are the built-in
    // waves and 200 and 201 the LFO retriggers. User presets would start at 300.
    const std::vector<std::pair<int, juce::String>> expected {
        { 0, "Presets" }, { 100, "Sine Wave" }, { 101, "Square Wave" }, { 102, "Triangle Wave" }, { 103, "Sawtooth Wave" },
        { 2, "Invert Current Envelope" }, { -1, "" }, { 1, "Reset Current Envelope" }, { -1, "" },
        { 3, "Copy Current Envelope" }, { 4, "Paste Current Envelope" }, { -1, "" },
        { 200, "Retrigger LFO 1" }, { 201, "Retrigger LFO 2" } };
    EXPECT_EQ (shown, expected);
    EXPECT_TRUE (files.isEmpty()) << "no Envelopes folder, no user presets";

    // Returns a copy of the first entry with the given id, which must be in the list.
    auto find = [] (const std::vector<GearMenuEntry>& list, int id)
    {
        return *std::find_if (list.begin(), list.end(), [id] (const GearMenuEntry& e) { return e.id == id; });
    };
    EXPECT_FALSE (find (entries, 4).enabled) << "Paste needs envelopes on the clipboard";
    EXPECT_TRUE (find (entries, 200).ticked);
    EXPECT_FALSE (find (entries, 201).ticked);

    // The clipboard is looked at when the menu is built, so a new menu is needed to see Paste
    // enabled.
    juce::SystemClipboard::copyTextToClipboard (lfoOne.createStateTree().toXmlString());
    EXPECT_TRUE (find (menuEntries (files), 4).enabled);
}

TEST_F (EnvelopeHolderFixture, UserPresetsKeepTheirPositionsAndALinkLoopEndsTheSearch)
{
    auto folder = envelopesFolder();
    ASSERT_TRUE (folder.createDirectory());
    // An editor outside the holder supplies valid preset text and later serves as the expected
    // result of loading it.
    QLEnvelopeComponent source ("source");
    source.setSize (100, 100);
    source.addPoint (0.0f, 0.25f, 0.0f, false);
    source.addPoint (1.0f, 0.75f, 0.3f, false);
    const auto xml = source.createStateTree().toXmlString();
    for (const char* name : { "a.xml", ".b.xml", "c.xml" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (xml));
    // Unreadable XML and XML with a foreign root are still listed, since the menu goes by file
    // name; notes.txt holds a valid envelope but is left out for its extension.
    ASSERT_TRUE (folder.getChildFile ("bad.xml").replaceWithText ("this is not xml <"));
    ASSERT_TRUE (folder.getChildFile ("other.xml").replaceWithText ("<something/>"));
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText (xml));
    // The link points back to the folder that contains it, so a search that followed links without
    // a check would find the same files again and again.
    ASSERT_EQ (symlink (folder.getFullPathName().toRawUTF8(), folder.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);

    juce::Array<juce::File> files;
    const auto entries = menuEntries (files);
    // The five are a, .b, c, bad and other. The hidden file is counted here although it gets no
    // menu item.
    ASSERT_EQ (files.size(), 5) << "each xml file once; the loop is not followed round";

    std::vector<juce::String> userItems;
    bool afterHeader = false;
    // A user item is collected only while the run after the header lasts. Any other entry outside
    // 100 to 103 ends that run, so a preset placed elsewhere in the menu would be missing from the
    // comparison below.
    for (const auto& e : entries)
    {
        if (e.header)
        {
            EXPECT_EQ (e.text, "User Presets");
            afterHeader = true;
        }
        else if (afterHeader && e.id >= 300)
        {
            const auto& file = files.getReference (e.id - 300);
            EXPECT_EQ (file.getFileNameWithoutExtension(), e.text);
            userItems.push_back (e.text);
        }
        else if (e.id < 100 || e.id > 103)
        {
            afterHeader = false;
        }
    }
    // Sorted because the order in which a folder search returns files is not fixed.
    std::sort (userItems.begin(), userItems.end());
    EXPECT_EQ (userItems, (std::vector<juce::String> { "a", "bad", "c", "other" }));
    // Positions are not closed up around the hidden file: if the array ran a, .b, c, then c would
    // keep id 302 and 301 would go unused.
    const int hiddenId = 300 + files.indexOf (folder.getChildFile (".b.xml"));
    EXPECT_TRUE (std::none_of (entries.begin(), entries.end(), [&] (const GearMenuEntry& e) { return e.id == hiddenId; }))
        << "the hidden file keeps its number but gets no item";

    // Choosing a preset loads it into the current editor; bad or foreign files change nothing.
    holder->currentEnvelopeIndex = 1;
    lfoTwo.setSize (100, 100);
    // Both files are in the menu, so it is the loading step that has to turn them down, without
    // clearing points or notifying.
    holder->envelopeMenuItemChosen (300 + files.indexOf (folder.getChildFile ("bad.xml")), files);
    holder->envelopeMenuItemChosen (300 + files.indexOf (folder.getChildFile ("other.xml")), files);
    EXPECT_EQ (lfoTwo.getNumPoints(), 0);
    EXPECT_EQ (changes, 0);
    holder->envelopeMenuItemChosen (300 + files.indexOf (folder.getChildFile ("c.xml")), files);
    EXPECT_EQ (holderEnvelopePoints (lfoTwo), holderEnvelopePoints (source));
    // Loading two points sends one notification, not one for each point.
    EXPECT_EQ (changes, 1);

    // A file gone since the menu was built, or a position past the list, is ignored.
    lfoTwo.reset();
    // Zeroed after the reset, so only notifications from the two choices below are counted.
    changes = 0;
    folder.getChildFile ("a.xml").deleteFile();
    // The array still holds the deleted file's entry, so the id is valid but the file can no
    // longer be read. The next call uses 305, the first position past the five files.
    holder->envelopeMenuItemChosen (300 + files.indexOf (folder.getChildFile ("a.xml")), files);
    holder->envelopeMenuItemChosen (300 + files.size(), files);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (lfoTwo.getNumPoints(), 0);
}

TEST_F (EnvelopeHolderFixture, PresetsReplaceThePointsAndNotify)
{
    lfoOne.setSize (200, 100);
    // A point that belongs to no preset, so the exact comparison below proves that the old points
    // are removed and not merged.
    lfoOne.addPoint (0.3f, 0.3f, 0.0f, false);
    holder->envelopeMenuItemChosen (101);
    // The square wave stays at 1 up to x 0.5 and drops to 0 by 0.51: its edge is a steep line
    // between two points, since the points run from left to right.
    EXPECT_EQ (holderEnvelopePoints (lfoOne), (std::vector<HolderEnvelopePoint> { { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.51f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }));
    // Only at least one notification is required, because building a preset may send several.
    EXPECT_GE (changes, 1);

    // Checks the number of points and the first one only, enough to tell the three waves apart.
    struct Case { int id; size_t count; HolderEnvelopePoint first; };
    for (const auto& c : { Case { 100, 5, { 0.0f, 0.0f, 0.85f } }, Case { 102, 3, { 0.0f, 0.0f, 0.0f } },
                           Case { 103, 4, { 0.0f, 0.5f, 0.0f } } })
    {
        changes = 0;
        holder->envelopeMenuItemChosen (c.id);
        const auto points = holderEnvelopePoints (lfoOne);
        ASSERT_EQ (points.size(), c.count) << c.id;
        EXPECT_EQ (points.front(), c.first) << c.id;
        EXPECT_GE (changes, 1) << c.id;
    }
}

TEST_F (EnvelopeHolderFixture, ResetInvertCopyAndPasteWorkOnTheCurrentEditor)
{
    holder->currentEnvelopeIndex = 2;
    timed.setSize (200, 100);
    timed.addPoint (0.0f, 0.2f, 0.5f, false);
    timed.addPoint (1.0f, 0.6f, 0.0f, false);
    const auto before = holderEnvelopePoints (timed);

    // Copied first, so the clipboard holds the points as they were before the inversion and the
    // reset.
    holder->envelopeMenuItemChosen (3);
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (copied.contains ("envelopes"));

    holder->envelopeMenuItemChosen (2);
    ASSERT_EQ (timed.getNumPoints(), 2);
    // Inverting mirrors the level, 1 - 0.2 = 0.8, and negates the curve, so the bend is mirrored
    // along with the points.
    EXPECT_FLOAT_EQ (timed.getPoint (0)->y, 0.8f);
    EXPECT_FLOAT_EQ (timed.getPoint (0)->curve, -0.5f);

    holder->envelopeMenuItemChosen (1);
    EXPECT_EQ (timed.getNumPoints(), 0);

    changes = 0;
    holder->envelopeMenuItemChosen (4);
    EXPECT_EQ (holderEnvelopePoints (timed), before) << "Copy then Paste restores the same points";
    EXPECT_EQ (changes, 1);

    // Clipboard text that is not an envelope leaves the editor as it is.
    for (const char* text : { "not xml at all", "<envelopesx><envpoint x=\"0\"/></envelopesx>", "<other envelopes=\"1\"/>" })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        changes = 0;
        holder->envelopeMenuItemChosen (4);
        EXPECT_EQ (holderEnvelopePoints (timed), before) << text;
        EXPECT_EQ (changes, 0) << text;
    }
}

TEST_F (EnvelopeHolderFixture, WithoutACurrentEditorTheItemsDoNothing)
{
    lfoOne.setSize (100, 100);
    lfoOne.addPoint (0.5f, 0.5f, 0.0f, false);
    juce::SystemClipboard::copyTextToClipboard ("left alone");
    // Below the first index, exactly one past the last of the three editors, and far beyond it.
    for (int index : { -1, 3, 99 })
    {
        holder->currentEnvelopeIndex = index;
        // Covers the ids that act on an editor, 300 without a file list, and numbers that no item
        // uses. The retrigger ids 200 and 201 are left out because they work without an editor.
        for (int id : { 1, 2, 3, 4, 100, 101, 102, 103, 300, 0, -1, 7, 150 })
            holder->envelopeMenuItemChosen (id);
    }
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (lfoOne.getNumPoints(), 1);
    // Copy is among the ids tried, so unchanged text shows that it wrote nothing for a missing
    // editor.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "left alone");
}

TEST_F (EnvelopeHolderFixture, RetriggerItemsFlipTheLayerParameterThroughTheQueue)
{
    layer.effectTree.setProperty ("lfoone_retrigger", 1.0, nullptr);
    // 0.2 counts as off, so flipping it gives 1.0 and not 0.8; the other parameter goes from 1.0
    // to 0.0.
    layer.effectTree.setProperty ("lfotwo_retrigger", 0.2, nullptr);
    holder->currentEnvelopeIndex = 42;   // the retrigger items need no editor
    holder->envelopeMenuItemChosen (200);
    holder->envelopeMenuItemChosen (201);

    std::vector<std::tuple<int, int, float, int>> records;
    // Draining takes the records in the order they were sent; each names its parameter by the hash
    // of its id and not by text.
    QLSamplerControlQueue::getInstance().drain ([&] (const QLSamplerControlQueue::Record& r)
    {
        records.emplace_back (r.slot, r.idHash, r.value, r.notify);
    });
    const std::vector<std::tuple<int, int, float, int>> expected {
        { 2, juce::String ("lfoone_retrigger").hashCode(), 0.0f, 0 },
        { 2, juce::String ("lfotwo_retrigger").hashCode(), 1.0f, 0 } };
    EXPECT_EQ (records, expected);
}

TEST_F (EnvelopeHolderFixture, TheMenuPopsUpFromTheGearButton)
{
    holder->addToDesktop (0);
    holder->setVisible (true);
    // A menu whose process has no focused window closes itself at its first tick, which on a
    // loaded machine came before the wait below had looked: the holder's window takes the focus.
    holder->toFront (true);
    ASSERT_TRUE (qltest::waitUntil ([this] { return holder->getPeer() != nullptr && holder->getPeer()->isFocused(); }));
    // The click is delivered through the message loop and not during this call, so the menu's
    // appearance has to be waited for.
    holder->getGearButton().triggerClick();
    EXPECT_TRUE (qltest::waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
    qltest::closePopupMenus();
    // Waits until the menu is really gone, so that no modal component is carried over into the
    // next test.
    EXPECT_TRUE (qltest::waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F (EnvelopeHolderFixture, TheTitleNeedsMoreThan110Pixels)
{
    const auto tall = qlsamplertest::snapshot (*holder, "envelope-holder");
    EXPECT_TRUE (qlsamplertest::areaHasBrightPixel (tall, { 3, 10, 17, 230 })) << "ENVELOPES up the left edge";
    EXPECT_TRUE (qlsamplertest::areaHolds (tall, { 0, 100, 2, 20 }, juce::Colour (0xff464557), 10));
    EXPECT_TRUE (qlsamplertest::areaHolds (tall, { 300, 4, 10, 4 }, juce::Colour (0xff323232), 2));

    // 110 is the largest height without the title. The strip looked at shrinks with the holder, to
    // 80 and 30 pixels, so that it stays above the bottom row.
    for (int height : { 110, 60 })
    {
        holder->setSize (600, height);
        const auto low = qlsamplertest::snapshot (*holder, "envelope-holder-" + juce::String (height));
        EXPECT_FALSE (qlsamplertest::areaHasBrightPixel (low, { 3, 10, 17, height - 30 })) << height;
    }
    holder->setSize (600, 111);
    // One pixel more and the title is back; the strip is the same 80 pixels tall as at 110, so
    // only the holder's height makes the difference.
    EXPECT_TRUE (qlsamplertest::areaHasBrightPixel (qlsamplertest::snapshot (*holder, "x"), { 3, 10, 17, 80 }));
}
}
