/*
 * Exercises the marker strip through its container: marks are kept in a value tree, changes to
 * that tree post one update, and the update sorts the marks, rebuilds the items and announces the
 * change. Tests therefore edit first, call settle() to deliver the update, and then look at order,
 * positions and the announcement count. With a 500-pixel container an in point of 0.2 lands at x
 * 100. Renaming goes through a modal prompt that blocks its caller, so the answer has to be posted
 * before the prompt is opened.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/container/QLMarkerPrompt.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/markers/QLMarkerDisplay.h"
#include "waveform/markers/QLWaveMarkerItem.h"

#include <boost/make_shared.hpp>

#include <cstdlib>

namespace
{
    /** A 500-pixel container whose marker strip counts its announcements. */
    struct MarkerFixture
    {
        // Both handlers capture this, so the fixture has to stay where it was built. A click is
        // recorded as its position and y, for example "0.4 -1".
        MarkerFixture()
        {
            container.setSize (500, 120);
            strip = container.getMarkerDisplay();
            strip->markersChanged.connect ([this] (const juce::ValueTree&) { ++announced; });
            container.positionClicked.connect ([this] (float p, int y) { clicks.add (juce::String (p) + " " + juce::String (y)); });
        }

        ~MarkerFixture()
        {
            app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        }

        // An empty list leaves "_MarkerList" out of the metadata instead of storing an empty
        // string. setString takes the value first and the key second.
        static playerAttributes sound (const juce::String& path, const juce::String& markerList = {})
        {
            playerAttributes s;
            s.sourcePath = path;
            s.metadata = boost::make_shared<QLCFDictionary>();
            if (markerList.isNotEmpty())
                s.metadata->setString (markerList, "_MarkerList");
            return s;
        }

        // Reads the ids in tree order, so it shows the sorting as well as the names.
        juce::StringArray ids() const
        {
            juce::StringArray names;
            for (const auto& mark : strip->getMarkerList())
                names.add (mark.getProperty ("id").toString());
            return names;
        }

        /** Delivers the strip's posted update. */
        void settle()  { EXPECT_TRUE (qltest::deliverPostedMessages()); }

        QLApplication::Ptr app { QLApplication::getInstance() };
        QLOverviewContainer container { juce::ValueTree ("ovPrefs"), juce::ValueTree() };
        QLMarkerDisplay* strip = nullptr;
        int announced = 0;
        juce::StringArray clicks;
    };

    /** Answers the next marker prompt from inside its modal loop with `typed` and Return. */
    void answerMarkerPrompt (juce::String typed, juce::String& initiallySelected)
    {
        juce::MessageManager::callAsync ([typed, &initiallySelected]
        {
            // Posting a second time puts the answer behind messages that were already queued when
            // the loop began, so the form is up by the time it is looked for.
            juce::MessageManager::callAsync ([typed, &initiallySelected]
            {
                auto* form = dynamic_cast<QLMarkerPrompt*> (juce::Component::getCurrentlyModalComponent());
                if (form == nullptr)
                    return;
                initiallySelected = form->getEditor().getHighlightedText();
                // The insertion replaces the highlighted text, so an empty string clears the
                // suggested name instead of leaving it in place.
                form->getEditor().insertTextAtCaret (typed);
                form->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            });
        });
    }
}

TEST (MarkerDisplay, MarksAddedInOneMessageAreSortedAndAnnouncedOnce)
{
    MarkerFixture f;
    f.container.setSound (MarkerFixture::sound ("/sounds/a.wav"));
    f.strip->addMarker ("b", 0.5f);
    f.strip->addMarker ("a", 0.2f);
    // This mark has no in point and goes straight into the tree, past addMarker. It sorts as if it
    // were at 0 and still brings about an update.
    juce::ValueTree unplaced ("mark");
    unplaced.setProperty ("id", "start", nullptr);
    f.strip->getMarkerList().appendChild (unplaced, nullptr);
    f.settle();

    EXPECT_EQ (f.ids(), juce::StringArray ({ "start", "a", "b" }));
    // Setting the sound and adding three marks all happened before settle(), and together they
    // give one announcement.
    EXPECT_EQ (f.announced, 1);
    ASSERT_EQ (f.strip->getItems().size(), 3);
    EXPECT_EQ (f.strip->getItems()[0]->getX(), 0);
    EXPECT_EQ (f.strip->getItems()[1]->getX(), 100);
    EXPECT_EQ (f.strip->getHeight(), 15);   // the container gave the strip its height

    // "dirty" asks for the same update and is taken off at once.
    f.strip->getMarkerList().getChild (2).setProperty ("dirty", true, nullptr);
    EXPECT_FALSE (f.strip->getMarkerList().getChild (2).hasProperty ("dirty"));
    f.settle();
    EXPECT_EQ (f.announced, 2);
}

TEST (MarkerDisplay, RegionsGetABoxAsLongAsTheRegionAndMarkersAreAsWideAsTheirLabel)
{
    qltest::prepareXServer();
    MarkerFixture f;
    f.container.setSound (MarkerFixture::sound ("/sounds/a.wav",
        "<markerlist><mark id=\"R\" inpoint=\"0.1\" outpoint=\"0.3\"/>"
        "<mark id=\"A rather long marker name\" inpoint=\"0.6\"/></markerlist>"));
    f.container.resized();
    ASSERT_EQ (f.strip->getItems().size(), 2);

    auto* region = f.strip->getItems()[0];
    // 0.1 x 500 is x 50, and the region's length of 0.2 x 500 is 100 pixels. The width is a lower
    // bound.
    EXPECT_EQ (region->getX(), 50);
    EXPECT_GE (region->getWidth(), 100);
    EXPECT_EQ (region->getHeight(), f.strip->getHeight());
    auto* marker = f.strip->getItems()[1];
    EXPECT_EQ (marker->getX(), 300);
    // Without an out point there is no length to draw, so the label alone decides the width.
    EXPECT_EQ (marker->getWidth(), (int) marker->getLabelRight());
    EXPECT_GT (marker->getWidth(), 60);

    // The colour is set on the container, and the item's line picks it up from there.
    f.container.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    const auto picture = region->createComponentSnapshot (region->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (picture.getPixelAt (80, 7).getARGB(), 0xff555555u);   // the box
    // The bare box has a brightness of 0x55 / 255, about 0.33, so a value over 0.6 needs the line
    // at this pixel.
    EXPECT_GT (picture.getPixelAt (0, 7).getBrightness(), 0.6f);      // the white line at alpha 0.5

    if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"))
    {
        f.container.setSize (500, 60);
        juce::FileOutputStream png (juce::File (dir).getChildFile ("markers.png"));
        png.setPosition (0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream (f.container.createComponentSnapshot (f.container.getLocalBounds(), true, 2.0f), png);
    }
}

TEST (MarkerDisplay, TheMenuRenamesOnlyToANewNameAndRemovesAndADoubleClickReportsThePosition)
{
    qltest::prepareXServer();
    MarkerFixture f;
    f.container.addToDesktop (0);
    f.container.setVisible (true);
    f.container.setSound (MarkerFixture::sound ("/sounds/a.wav", "<markerlist><mark id=\"Door\" inpoint=\"0.4\"/></markerlist>"));

    // The items exist as soon as setSound returns, so no settle() is needed first.
    auto* item = f.strip->getItems()[0];
    const auto menu = item->buildMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "-" : juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "1 Rename Marker(Door)", "-", "2 Remove Marker(Door)" }));

    // The item starts at x 200, so the click falls on pixel 202, which would be 0.404. The
    // reported 0.4 is the mark's own in point, and the y is -1.
    item->mouseDoubleClick (qlmousetest::at (*item, 2.0f, 2.0f));
    EXPECT_EQ (f.clicks, juce::StringArray ({ "0.4 -1" }));

    struct Case { const char* typed; int announcements; const char* name; };
    // The cases share one strip, so the real rename comes last: the two before it expect the mark
    // to be called "Door" still. An unchanged or empty name announces nothing.
    for (const auto& c : { Case { "Door", 0, "Door" }, Case { "", 0, "Door" }, Case { "Slam", 1, "Slam" } })
    {
        f.announced = 0;
        juce::String selected;
        answerMarkerPrompt (c.typed, selected);
        // The item is fetched again in each round, because an update may have replaced the one
        // held in item.
        f.strip->getItems()[0]->performMenuItem (1);
        f.settle();
        EXPECT_EQ (selected, c.typed == juce::String ("") ? "Door" : selected) << c.typed;
        EXPECT_EQ (f.announced, c.announcements) << c.typed;
        EXPECT_EQ (f.ids(), juce::StringArray ({ c.name })) << c.typed;
    }

    f.announced = 0;
    // 2 is the id of the menu's remove entry, as 1 above is that of its rename entry.
    f.strip->getItems()[0]->performMenuItem (2);
    f.settle();
    EXPECT_EQ (f.strip->getMarkerList().getNumChildren(), 0);
    EXPECT_TRUE (f.strip->getItems().isEmpty());
    EXPECT_EQ (f.announced, 1);
    // A strip without marks takes no height.
    EXPECT_EQ (f.strip->getHeight(), 0);
}

TEST (MarkerDisplay, OnlyAnotherSoundReplacesTheListAndItsUndoHistory)
{
    MarkerFixture f;
    const auto door = MarkerFixture::sound ("/sounds/door.wav", "<markerlist><mark id=\"Slam\" inpoint=\"0.25\"/></markerlist>");
    f.container.setSound (door);
    f.strip->addMarker ("Bang", 0.5f);
    f.settle();
    EXPECT_TRUE (f.strip->getUndoManager().canUndo());

    // The record still lists "Slam" alone, so reading it again would drop "Bang". The same source
    // path keeps the edited list and its undo steps.
    f.container.setSound (door);
    EXPECT_EQ (f.ids(), juce::StringArray ({ "Slam", "Bang" }));
    EXPECT_TRUE (f.strip->getUndoManager().canUndo());

    // Text that does not parse gives an empty "markerlist" tree rather than an invalid one, so
    // marks can still be added to it.
    f.container.setSound (MarkerFixture::sound ("/sounds/rain.wav", "not < xml"));
    EXPECT_EQ (f.strip->getMarkerList().getNumChildren(), 0);
    EXPECT_TRUE (f.strip->getMarkerList().hasType ("markerlist"));
    EXPECT_FALSE (f.strip->getUndoManager().canUndo());

    // A tree that is not one of the marks: the count assertion is logged and the strip rebuilds.
    qltest::LogCapture log;
    f.strip->addMarker ("Kept", 0.1f);
    f.settle();
    // The new tree has the right type but is not a child of the list, so nothing is removed and
    // "Kept" keeps its item.
    f.strip->removeMarker (juce::ValueTree ("mark"));
    EXPECT_TRUE (log.contains ("was not one of the markers"));
    EXPECT_EQ (f.strip->getItems().size(), 1);
}

TEST (MarkerPrompt, TheFocusGoesBackToItsEarlierOwnerAfterThePrompt)
{
    qltest::prepareXServer();
    MarkerFixture f;
    juce::Component window;
    window.setSize (600, 200);
    juce::TextEditor earlier;
    earlier.setBounds (0, 150, 100, 20);
    window.addAndMakeVisible (earlier);
    f.container.setBounds (0, 0, 600, 120);
    // addAndMakeVisible takes no ownership. The fixture was declared before the window and so
    // outlives it.
    window.addAndMakeVisible (f.container);
    window.addToDesktop (0);
    window.setVisible (true);
    // The window has the focus once the window system has mapped it; ask until it has.
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        if (! earlier.hasKeyboardFocus (false))
            earlier.grabKeyboardFocus();
        return earlier.hasKeyboardFocus (false);
    }));

    // Filled while the prompt is open, because its frame is gone once promptMarkerName returns. It
    // stays invalid if no frame was found.
    juce::Image shot;
    // Posted ahead of the blocking call below, and twice for the same reason as in
    // answerMarkerPrompt.
    juce::MessageManager::callAsync ([&shot]
    {
        juce::MessageManager::callAsync ([&shot]
        {
            auto* form = dynamic_cast<QLMarkerPrompt*> (juce::Component::getCurrentlyModalComponent());
            if (form == nullptr)
                return;
            if (auto* frame = form->findParentComponentOfClass<juce::DocumentWindow>())
                shot = frame->createComponentSnapshot (frame->getLocalBounds(), true, 1.0f);
            form->getEditor().insertTextAtCaret ("Door slam");
            form->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        });
    });
    EXPECT_EQ (f.container.promptMarkerName(), "Door slam");
    // The window system hands the focus back once the form's window has gone.
    EXPECT_TRUE (qltest::waitUntil ([&] { return earlier.hasKeyboardFocus (false); }));

    if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"); dir != nullptr && shot.isValid())
    {
        juce::FileOutputStream png (juce::File (dir).getChildFile ("prompt.png"));
        png.setPosition (0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, png);
    }
}
