/*
 * Checks region editing around an overview: FerriteRegionList keeps one FerriteRegion widget for
 * each child of a regions tree, and QLOverviewContainer loads, clears and converts that tree.
 * Handle drags, menu items and sound metadata change the tree, and the widgets are then compared
 * with it. RegionContainerFixture works on the "regions" node under the application's temp tree,
 * which outlives a single test, so it empties the node before building its container and again
 * after destroying it. Positions are fractions of the container's width, from 0 to 1. Loading and
 * resetting mark the tree with a "recall" property for as long as they change it.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/markers/QLIdentAudioDisplay.h"
#include "waveform/regions/FerriteRegionList.h"

#include <boost/make_shared.hpp>

namespace
{
    /** A 1000 x 200 overview container over the shared regions, emptied first; the application
        model is held so that its temp tree outlives the test. */
    struct RegionContainerFixture
    {
        RegionContainerFixture()
        {
            // Emptied before the container is built, so that its list starts with no widgets left
            // by an earlier test.
            regions().removeAllChildren (nullptr);
            regions().removeProperty ("recall", nullptr);
            container = std::make_unique<QLOverviewContainer> (juce::ValueTree ("ovPrefs"), juce::ValueTree ("colours"));
            container->setSize (1000, 200);
        }

        ~RegionContainerFixture()
        {
            // The container goes first, so that its list is no longer following the tree while the
            // children are removed.
            container.reset();
            regions().removeAllChildren (nullptr);
        }

        juce::ValueTree regions()  { return app->temp.getOrCreateChildWithName ("regions", nullptr); }

        FerriteRegion* widget (int index) const  { return container->getRegionList()->objects[index]; }

        juce::String regionsText()
        {
            juce::StringArray parts;
            // Values that come from floats are not exact as doubles, 0.2f being about 0.200000003,
            // so two decimals make them comparable. The order is that of the tree.
            for (const auto& r : regions())
                parts.add ("(" + juce::String ((float) (double) r["in"], 2) + ", " + juce::String ((float) (double) r["out"], 2) + ")");
            return parts.joinIntoString (" ");
        }

        /** Drags a handle so that its pressed point goes to container x `to`. */
        void dragHandleTo (FerriteRegion::RegionMarker& handle, float to)
        {
            // A mouse event is relative to the handle, which moves with the region, so the offset
            // is worked out anew each time: a handle at x 200 sent to 300 gets a local x of 100.
            const float local = to - (float) container->getLocalPoint (&handle, juce::Point<int>()).x;
            handle.mouseDrag (qlmousetest::at (handle, local, 5.0f));
        }

        void setMetadata (const juce::String& key, const juce::String& value)
        {
            if (attributes.metadata == nullptr)
                attributes.metadata = boost::make_shared<QLCFDictionary>();
            attributes.metadata->setString (value, key);
        }

        QLApplication::Ptr app { QLApplication::getInstance() };
        std::unique_ptr<QLOverviewContainer> container;
        playerAttributes attributes;
    };

    // Makes a span with "inpoint" and "outpoint", the names used by identified spans and marks;
    // the regions themselves use "in" and "out".
    juce::ValueTree regionSpan (const char* type, double in, double out)
    {
        juce::ValueTree t (type);
        t.setProperty ("inpoint", in, nullptr);
        t.setProperty ("outpoint", out, nullptr);
        return t;
    }
}

TEST (RegionModel, AddedRegionsGoBeforeTheFirstThatStartsAtOrAfterThem)
{
    RegionContainerFixture f;
    auto* list = f.container->getRegionList();
    list->addRegion (0.5f, 0.7f);
    list->addRegion (0.2f, 0.3f);
    // Starts where the first one does, so it goes in front of it: an equal start counts as "at or
    // after".
    list->addRegion (0.5f, 0.6f);

    EXPECT_EQ (f.regionsText(), "(0.20, 0.30) (0.50, 0.60) (0.50, 0.70)");
    ASSERT_EQ (list->getNumRegions(), 3);
    // ValueTree's == asks for the same node, not equal contents, so this ties each widget to its
    // own child.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (f.widget (i)->state, f.regions().getChild (i)) << i;   // widgets in the children's order
}

TEST (RegionModel, ARegionLiesOverTheContainersTopTwentyPixelsFromItsStartToItsEnd)
{
    RegionContainerFixture f;
    f.container->getRegionList()->addRegion (0.25f, 0.5f);
    EXPECT_EQ (f.widget (0)->getBounds(), juce::Rectangle<int> (250, 0, 250, 20));

    // The widget follows its tree, and the container's resize places it again.
    f.regions().getChild (0).setProperty ("out", 0.75, nullptr);
    EXPECT_EQ (f.widget (0)->getBounds(), juce::Rectangle<int> (250, 0, 500, 20));
    f.container->setSize (2000, 200);
    EXPECT_EQ (f.widget (0)->getBounds(), juce::Rectangle<int> (500, 0, 1000, 20));
    auto* in = f.widget (0)->getInHandle();
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (in->getBounds(), juce::Rectangle<int> (0, 0, 7, 20));
    // The end handle is flush with the right edge: 1000 - 7 = 993.
    EXPECT_EQ (f.widget (0)->getOutHandle()->getBounds(), juce::Rectangle<int> (993, 0, 7, 20));
}

TEST (RegionModel, DraggingTheStartHandlePastTheEndSwapsTheHandlesRoles)
{
    RegionContainerFixture f;
    f.container->getRegionList()->addRegion (0.2f, 0.4f);
    auto region = f.regions().getChild (0);
    auto* start = f.widget (0)->getInHandle();
    auto* end = f.widget (0)->getOutHandle();

    start->mouseDown (qlmousetest::at (*start, 0.0f, 5.0f));
    f.dragHandleTo (*start, 300.0f);
    EXPECT_FLOAT_EQ ((float) (double) region["in"], 0.3f);

    f.dragHandleTo (*start, 450.0f);   // crosses the end: the region closes on it
    EXPECT_FLOAT_EQ ((float) (double) region["in"], 0.4f);
    EXPECT_FLOAT_EQ ((float) (double) region["out"], 0.4f);
    // The drag to 0.45 passed the end at 0.4, so both values stop at 0.4 and the handles change
    // places: `start` now writes "out", and `end` has taken role 0.
    EXPECT_EQ (start->getRole(), 1);
    EXPECT_EQ (start->getProperty(), juce::Identifier ("out"));
    EXPECT_EQ (end->getRole(), 0);

    // Now the end handle: its right edge gives the fraction.
    f.dragHandleTo (*start, 593.0f);
    EXPECT_FLOAT_EQ ((float) (double) region["in"], 0.4f);
    EXPECT_FLOAT_EQ ((float) (double) region["out"], 0.6f);

    end->mouseDown (qlmousetest::at (*end, 0.0f, 5.0f));
    // Asks for -0.05, which is held at 0.
    f.dragHandleTo (*end, -50.0f);
    EXPECT_FLOAT_EQ ((float) (double) region["in"], 0.0f);
}

TEST (RegionModel, AHandleOutsideAnOverviewContainerWritesNothing)
{
    juce::ValueTree regions ("regions");
    juce::Component plain;
    plain.setSize (1000, 100);
    // The list is editable and so has handles, but its parent is a plain component, so the drag
    // below must not reach the tree. Taken as a fraction of the width, 100 pixels would have moved
    // the start to 0.3.
    FerriteRegionList list (regions, &plain, true);
    list.addRegion (0.2f, 0.4f);
    auto* start = list.objects[0]->getInHandle();

    start->mouseDown (qlmousetest::at (*start, 0.0f, 5.0f));
    start->mouseDrag (qlmousetest::at (*start, 100.0f, 5.0f));
    EXPECT_FLOAT_EQ ((float) (double) regions.getChild (0)["in"], 0.2f);
}

TEST (RegionModel, LoadingRegionsReplacesThemUnderRecallAndSkipsEmptyOnes)
{
    RegionContainerFixture f;
    f.container->getRegionList()->addRegion (0.7f, 0.8f);

    struct RecallWatch : juce::ValueTree::Listener
    {
        void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree&) override        { note (p, "add"); }
        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree&, int) override { note (p, "remove"); }
        void note (juce::ValueTree& p, const char* what)
        {
            // Tree listeners are called within the change itself, so this records whether "recall"
            // was set at that moment.
            events.add (juce::String (what) + (p.hasProperty ("recall") ? " under recall" : " plain"));
        }
        juce::StringArray events;
    } watch;
    auto regions = f.regions();
    regions.addListener (&watch);

    f.setMetadata ("_Regions", "<regions><region in=\"0\" out=\"0\"/><region in=\"0\" out=\"0.5\"/></regions>");
    f.container->setSound (f.attributes);
    regions.removeListener (&watch);

    EXPECT_EQ (f.regionsText(), "(0.00, 0.50)");
    // One removal for the 0.7 region and one addition: the region from 0 to 0 is dropped before it
    // reaches the tree.
    EXPECT_EQ (watch.events.joinIntoString (", "), "remove under recall, add under recall");
    EXPECT_FALSE (regions.hasProperty ("recall"));
    EXPECT_EQ (f.container->getRegionList()->getNumRegions(), 1);
}

TEST (RegionModel, RegionsThatAreNotXmlOrAreMissingLeaveTheSharedRegionsAlone)
{
    const char* texts[] = { "not xml <<", nullptr };
    for (auto* text : texts)
    {
        RegionContainerFixture f;
        f.container->getRegionList()->addRegion (0.1f, 0.2f);
        // Another key makes sure that the dictionary exists, so the second case is about a missing
        // entry and not about missing metadata.
        f.setMetadata ("Description", "rain");
        if (text != nullptr)
            f.setMetadata ("_Regions", text);
        f.container->setSound (f.attributes);
        EXPECT_EQ (f.regionsText(), "(0.10, 0.20)") << (text != nullptr ? text : "missing");
    }
}

TEST (RegionModel, AResetEmptiesTheSharedRegionsUnderRecallAndRebuildsAnEditableList)
{
    RegionContainerFixture f;
    f.container->getRegionList()->addRegion (0.1f, 0.2f);
    // Gives the reset something to clear; without it the checks on position and selection further
    // down would pass anyway.
    f.container->setPlayPosition (0.5f);
    f.container->setInPoint (0.3f);

    bool recallSeen = false;
    struct RemovalWatch : juce::ValueTree::Listener
    {
        explicit RemovalWatch (bool& seen) : recall (seen) {}
        // Runs only on a removal, so the flag turning true also proves that the child was taken
        // out.
        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree&, int) override  { recall = p.hasProperty ("recall"); }
        bool& recall;
    } watch (recallSeen);
    auto regions = f.regions();
    regions.addListener (&watch);
    f.container->clearSound();
    regions.removeListener (&watch);

    EXPECT_TRUE (recallSeen);
    EXPECT_EQ (regions.getNumChildren(), 0);
    EXPECT_FALSE (regions.hasProperty ("recall"));
    EXPECT_TRUE (f.container->getRegionList()->isEditable());
    EXPECT_EQ (f.container->getRegionList()->getRegionsTree(), regions);
    EXPECT_EQ (f.container->getPlayPosition(), 0.0f);
    EXPECT_FALSE (f.container->hasSelection());
    EXPECT_EQ (f.container->getIdentDisplay()->getIdentTree().getNumChildren(), 0);
}

TEST (RegionModel, RemoveAllRegionsAsksAndRemovesEveryRegionAndWidgetOnlyOnOk)
{
    RegionContainerFixture f;
    f.container->getRegionList()->addRegion (0.1f, 0.2f);
    f.container->getRegionList()->addRegion (0.3f, 0.4f);
    QLRecordingAlertPresenter alerts;
    // Puts the recorder in place of real alerts for this scope; it is declared after the recorder,
    // so it goes first.
    QLScopedAlertPresenter scoped (alerts);

    alerts.setAnswer (1);   // Cancel
    f.widget (0)->performMenuItem (2);
    EXPECT_EQ (f.regions().getNumChildren(), 2);
    ASSERT_EQ (alerts.count(), 1);
    const auto asked = alerts.alerts()[0];
    EXPECT_EQ (asked.title, "Remove All Regions");
    EXPECT_EQ (asked.text, "This will remove all the regions, are you sure?");
    EXPECT_EQ (asked.icon, QLAlert::Icon::none);

    alerts.setAnswer (0);   // OK
    f.widget (0)->performMenuItem (2);
    EXPECT_EQ (f.regions().getNumChildren(), 0);
    EXPECT_EQ (f.container->getRegionList()->getNumRegions(), 0);
    // Looks through the container's children too, since an emptied list alone would not show a
    // widget left behind in the container.
    for (auto* child : f.container->getChildren())
        EXPECT_EQ (dynamic_cast<FerriteRegion*> (child), nullptr);
}

TEST (RegionModel, RemoveRegionRemovesOnlyThatRegionAndItsWidget)
{
    RegionContainerFixture f;
    f.container->getRegionList()->addRegion (0.1f, 0.2f);
    f.container->getRegionList()->addRegion (0.3f, 0.4f);
    f.widget (0)->performMenuItem (1);
    EXPECT_EQ (f.regionsText(), "(0.30, 0.40)");
    EXPECT_EQ (f.container->getRegionList()->getNumRegions(), 1);
    // The removed region's widget was at index 0; the remaining one has to move up and still match
    // its tree child.
    EXPECT_EQ (f.widget (0)->state, f.regions().getChild (0));
}

TEST (RegionModel, ASamplerRegionHasNoHandlesFillsGreenAndIgnoresTheRightButton)
{
    qltest::prepareXServer();
    juce::ValueTree regions ("regions");
    juce::Component plain;
    plain.setSize (1000, 100);
    FerriteRegionList fixed (regions, &plain, false);
    // 0.1 of 1000 pixels gives a widget 100 wide, the size of the image it is painted into.
    fixed.addRegion (0.0f, 0.1f);
    auto* region = fixed.objects[0];
    EXPECT_EQ (region->getInHandle(), nullptr);
    EXPECT_EQ (region->getNumChildComponents(), 0);

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (image);
        region->paintEntireComponent (g, false);
    }
    const auto pixel = image.getPixelAt (50, 10);
    const juce::Colour expected (0xaf35ae13);
    // ARGB images store colours multiplied by alpha, so values read back may be off by a step or
    // two.
    EXPECT_NEAR (pixel.getAlpha(), expected.getAlpha(), 1);
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2);

    // A right press on an editable region opens its menu window; on this one nothing opens.
    juce::Component window;
    window.setSize (1000, 100);
    window.addToDesktop (0);
    // Shares the tree with the fixed list and gets its widget from the child that is already
    // there.
    FerriteRegionList editable (regions, &window, true);
    // Counted after the window is on the desktop, so that the window itself does not add to the
    // later count.
    const int before = juce::Desktop::getInstance().getNumComponents();
    const auto rightPress = [] (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                 juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, { 5.0f, 5.0f }, now, 1, false);
    };
    region->mouseDown (rightPress (*region));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
    auto* shown = editable.objects[0];
    shown->mouseDown (rightPress (*shown));
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), before);
    // An open menu would otherwise outlast the window and the lists it was opened for.
    qltest::closePopupMenus();
}

TEST (RegionModel, RegionsFromSelectionAndFromIdentifiedSpansKeepInsideTheSelection)
{
    RegionContainerFixture f;
    auto& c = *f.container;

    c.addRegionFromSelection();   // no selection: nothing
    c.setInPoint (0.2f);
    c.setOutPoint (0.6f);
    c.addRegionFromSelection();
    EXPECT_EQ (f.regionsText(), "(0.20, 0.60)");
    f.regions().removeAllChildren (nullptr);

    juce::ValueTree ident ("ident");
    ident.appendChild (regionSpan ("span", 0.1, 0.3), nullptr);    // starts before the selection
    ident.appendChild (regionSpan ("span", 0.2, 0.4), nullptr);
    ident.appendChild (regionSpan ("span", 0.5, 0.7), nullptr);    // ends after it
    juce::ValueTree openEnded ("span");
    openEnded.setProperty ("inpoint", 0.45, nullptr);             // "outpoint" missing reads 1
    ident.appendChild (openEnded, nullptr);
    // Of these four just 0.2 to 0.4 lies wholly inside 0.2 to 0.6; starting exactly on the in
    // point is allowed.
    c.getIdentDisplay()->setIdentTree (ident);
    c.addIdentRegionsInSelection();
    EXPECT_EQ (f.regionsText(), "(0.20, 0.40)");

    // An out point of 0 stands for the end of the sound.
    f.regions().removeAllChildren (nullptr);
    c.setInPoint (0.4f);
    c.getOutPointValue() = 0.0;
    c.addIdentRegionsInSelection();
    // With the selection now 0.4 to 1, the open-ended span fits as well. It comes first although
    // it was listed last, because regions are inserted by their start.
    EXPECT_EQ (f.regionsText(), "(0.45, 1.00) (0.50, 0.70)");
}

TEST (RegionModel, ConvertingWavRegionsReplacesTheRegionsOnlyWhenSomeMarkConverts)
{
    // Marks: two WAV regions, one marker (an "inpoint" alone). The selection is [0, 0.5].
    struct Case { const char* what; const char* marks; const char* regionsAfter; const char* result; };
    const Case cases[] = {
        { "markers only keep the regions",
          "<markerlist><mark inpoint=\"0.1\"/></markerlist>",
          "(0.70, 0.80)", "This function converts wav regions, not markers" },
        { "regions outside the selection keep the regions",
          "<markerlist><mark inpoint=\"0.6\" outpoint=\"0.9\"/></markerlist>",
          "(0.70, 0.80)", "This function converts wav regions, not markers" },
        { "regions replace them",
          "<markerlist><mark inpoint=\"0.3\" outpoint=\"0.4\"/><mark inpoint=\"0.1\" outpoint=\"0.2\"/></markerlist>",
          "(0.10, 0.20) (0.30, 0.40)", "" },
        { "a mixed list replaces them and names the skipped markers",
          "<markerlist><mark inpoint=\"0.1\" outpoint=\"0.2\"/><mark inpoint=\"0.3\"/></markerlist>",
          "(0.10, 0.20)", "This function converts wav regions, not markers" },
        { "a list that is not XML changes nothing", "<<<", "(0.70, 0.80)", "" },
    };

    for (const auto& c : cases)
    {
        RegionContainerFixture f;
        f.setMetadata ("_MarkerList", c.marks);
        // The marks arrive with the sound. The region added next lies outside the selection and
        // shows the outcome: it survives only if nothing was converted.
        f.container->setSound (f.attributes);
        f.container->getRegionList()->addRegion (0.7f, 0.8f);
        f.container->setInPoint (0.0f);
        f.container->setOutPoint (0.5f);

        // The message and the replacement are independent: a mixed list converts what it can and
        // still returns the text about markers.
        EXPECT_EQ (f.container->convertWavRegions(), c.result) << c.what;
        EXPECT_EQ (f.regionsText(), c.regionsAfter) << c.what;
        EXPECT_EQ (f.container->getRegionList()->getNumRegions(), f.regions().getNumChildren()) << c.what;
    }
}
