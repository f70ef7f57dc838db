/*
 * Tests the artwork grid from its thumbnail model up to the cells and the tabs around them. Asking
 * the model for a cell queues that cell's key; a background thread then fetches the bytes from the
 * image provider and stores a scaled thumbnail, or a black square when there is no usable picture.
 * Both the queue and the thumbnail store are bounded and drop their oldest entries. The tests
 * therefore ask for cells first and wait for the queue or the thumbnail count before checking
 * images.
 */
#include "BrowserTestSupport.h"

#include "search/browser/AlbumViewComponent.h"
#include "search/browser/AlbumViewModel.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "widgets/posters/QLPosterViewComponentViewport.h"

#include <boost/make_shared.hpp>

#include <atomic>

namespace
{
boost::shared_ptr<juce::MemoryBlock> encodeArtwork (juce::ImageFileFormat& format, int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    picture.clear (picture.getBounds(), colour);
    auto bytes = boost::make_shared<juce::MemoryBlock>();
    // The stream is still open at the return. Its destructor then trims the block to the bytes
    // written, and the returned pointer keeps that block alive.
    juce::MemoryOutputStream out (*bytes, false);
    format.writeImageToStream (picture, out);
    return bytes;
}

AlbumViewModel::Keys artworkKeys (int count)
{
    juce::StringArray keys;
    for (int i = 0; i < count; ++i)
        keys.add ("hash" + juce::String (i));
    return boost::make_shared<const juce::StringArray> (keys);
}

// Samples a corner and the centre: both must be opaque black in a full 160 by 160 image.
bool isClearedSquare (const juce::Image& image)
{
    return image.isValid() && image.getWidth() == 160 && image.getHeight() == 160
        && image.getPixelAt (0, 0).getARGB() == 0xff000000 && image.getPixelAt (80, 80).getARGB() == 0xff000000;
}
}

TEST (AlbumViewModel, AnEmptyOrAbsentKeyListGivesAnEmptyGrid)
{
    AlbumViewModel model;
    model.setImageProvider ([] (const juce::String&) { return boost::shared_ptr<juce::MemoryBlock>(); });
    EXPECT_EQ (model.getNumItems(), 0);
    // An index outside the list gives an empty key rather than failing, and with no keys there is
    // no cell either.
    EXPECT_EQ (model.getKeyAt (0), "");
    EXPECT_EQ (model.refreshComponentForItem (0, false, nullptr), nullptr);

    model.setArtworkKeys (boost::make_shared<const juce::StringArray>());
    EXPECT_EQ (model.getNumItems(), 0);

    model.setArtworkKeys (artworkKeys (2));
    EXPECT_EQ (model.getNumItems(), 2);
    EXPECT_EQ (model.getItemWidth(), 160);
    EXPECT_EQ (model.getItemHeight(), 160);
    EXPECT_EQ (model.getKeyAt (1), "hash1");
    EXPECT_EQ (model.getKeyAt (2), "");
    EXPECT_EQ (model.getKeyAt (-1), "");
}

TEST (AlbumViewModel, SixtyUncachedCellsLeaveTheLastFiftyWaiting)
{
    // The provider holds the thread on the first key, so that the queue can be seen.
    juce::WaitableEvent release { true };
    // Atomic because the provider counts on the loading thread while the test reads here.
    std::atomic<int> calls { 0 };
    // Declared after the event and the counter that its provider captures by reference, so it is
    // destroyed before them.
    AlbumViewModel model;
    model.setImageProvider ([&] (const juce::String&)
    {
        ++calls;
        // The wait has a time limit, so a failed test can't block the thread for good. The event
        // stays signalled once set, so a single signal releases this call and those that follow.
        release.wait (qltest::waitMilliseconds);
        return boost::shared_ptr<juce::MemoryBlock>();
    });
    model.setArtworkKeys (artworkKeys (60));

    for (int i = 0; i < 60; ++i)
    {
        // The caller owns the returned cell. In the second request release() gives the old cell to
        // the model, and reset() takes whichever cell it returns.
        std::unique_ptr<juce::Component> cell (model.refreshComponentForItem (i, false, nullptr));
        ASSERT_NE (dynamic_cast<AlbumViewComponent*> (cell.get()), nullptr);
        // Asking twice for a waiting key queues it once.
        cell.reset (model.refreshComponentForItem (i, false, cell.release()));
    }

    const auto pending = model.getPendingKeys();
    // If the thread already took hash0, 59 keys were queued and hash1 to hash9 were dropped; if
    // not, 60 were queued and ten dropped. Either way hash10 to hash59 remain.
    ASSERT_EQ (pending.size(), 50);
    EXPECT_EQ (pending[0], "hash10");
    EXPECT_EQ (pending[49], "hash59");

    release.signal();
    EXPECT_TRUE (qltest::waitUntil ([&] { return model.getPendingKeys().isEmpty(); }));
    // The fifty, and the first key when the thread took it before the others pushed it out.
    EXPECT_GE (calls.load(), 50);
    EXPECT_LE (calls.load(), 51);
}

TEST (AlbumViewModel, ThumbnailsKeepTheAspectAndMissingPicturesGiveAClearedSquare)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    std::map<juce::String, boost::shared_ptr<juce::MemoryBlock>> blobs;
    // The longer side is scaled to 160: 320 by 160 is halved to 160 by 80, and 100 by 400 shrinks
    // by 0.4 to 40 by 160.
    blobs["wide"] = encodeArtwork (png, 320, 160, juce::Colours::red);
    blobs["tall"] = encodeArtwork (jpeg, 100, 400, juce::Colours::green);
    blobs["corrupt"] = boost::make_shared<juce::MemoryBlock> ("not a picture", 13);
    blobs["empty"] = boost::make_shared<juce::MemoryBlock>();

    AlbumViewModel model;
    std::atomic<int> changes { 0 };
    model.thumbnailsChanged.connect ([&] { ++changes; });
    // Captures the map by value, so the loading thread reads its own copy.
    model.setImageProvider ([blobs] (const juce::String& key)
    {
        const auto found = blobs.find (key);
        return found != blobs.end() ? found->second : boost::shared_ptr<juce::MemoryBlock>();
    });
    model.setArtworkKeys (boost::make_shared<const juce::StringArray> (juce::StringArray { "wide", "tall", "corrupt", "empty", "missing" }));

    // Creating the cell is enough to queue its key, so it can be deleted at once and the load
    // still goes on.
    for (int i = 0; i < 5; ++i)
        delete model.refreshComponentForItem (i, false, nullptr);
    // Pictures that fail count as well, which is why five is reached with only two that decode.
    ASSERT_TRUE (qltest::waitUntil ([&] { return model.getNumThumbnails() == 5 && changes > 0; }));

    const auto wide = model.getThumbnail ("wide");
    EXPECT_EQ (wide.getWidth(), 160);
    EXPECT_EQ (wide.getHeight(), 80);
    const auto tall = model.getThumbnail ("tall");
    EXPECT_EQ (tall.getWidth(), 40);
    EXPECT_EQ (tall.getHeight(), 160);
    for (auto* key : { "corrupt", "empty", "missing" })
        EXPECT_TRUE (isClearedSquare (model.getThumbnail (key))) << key;

    // The cell now gets the thumbnail and draws it centred at the top of the pale square.
    std::unique_ptr<juce::Component> cell (model.refreshComponentForItem (0, true, nullptr));
    auto* album = dynamic_cast<AlbumViewComponent*> (cell.get());
    ASSERT_NE (album, nullptr);
    EXPECT_TRUE (album->isSelected());
    album->setSize (160, 160);
    const auto drawn = album->createComponentSnapshot (album->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (drawn.getPixelAt (0, 0).getRed(), 255);
    EXPECT_LT (drawn.getPixelAt (0, 0).getGreen(), 10);
    // The thumbnail is 80 pixels high and starts at the top, so row 79 is its last and row 100
    // shows the cell's background.
    EXPECT_EQ (drawn.getPixelAt (80, 79).getRed(), 255);
    EXPECT_EQ (drawn.getPixelAt (80, 100).getARGB(), 0xffe9ebff);
}

TEST (AlbumViewModel, WithoutAProviderEveryKeyGetsAClearedSquare)
{
    AlbumViewModel model;
    model.setArtworkKeys (artworkKeys (1));
    delete model.refreshComponentForItem (0, false, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return model.getNumThumbnails() == 1; }));
    EXPECT_TRUE (isClearedSquare (model.getThumbnail ("hash0")));
}

TEST (AlbumViewModel, KeepsAtMostThreeHundredThumbnails)
{
    AlbumViewModel model;
    model.setImageProvider ([] (const juce::String&) { return boost::shared_ptr<juce::MemoryBlock>(); });
    model.setArtworkKeys (artworkKeys (320));
    for (int i = 0; i < 320; ++i)
    {
        delete model.refreshComponentForItem (i, false, nullptr);
        // Waits after each 40 requests, because the queue holds only fifty and would drop keys if
        // all 320 came at once. The last wait falls at i = 319.
        if (i % 40 == 39)
            ASSERT_TRUE (qltest::waitUntil ([&] { return model.getPendingKeys().isEmpty(); }));
    }
    EXPECT_EQ (model.getNumThumbnails(), 300);
    // The 20 thumbnails beyond the limit push out the oldest, so the first key has lost its image
    // and the newest still has one.
    EXPECT_FALSE (model.getThumbnail ("hash0").isValid());
    EXPECT_TRUE (model.getThumbnail ("hash319").isValid());
}

TEST (AlbumViewModel, AClickOnACellChoosesItsItemInTheGrid)
{
    AlbumViewModel model;
    model.setImageProvider ([] (const juce::String&) { return boost::shared_ptr<juce::MemoryBlock>(); });
    model.setArtworkKeys (artworkKeys (30));
    QLPosterViewComponent grid (&model);
    grid.setVisible (true);
    // Three columns of 165 take 495 pixels; the 10 to spare beside the scroll bar are too few for
    // a fourth.
    grid.setSize (3 * 165 + grid.getViewport().getScrollBarThickness() + 10, 410);   // 160-pixel posters and their 5-pixel gaps
    grid.updateLayout();
    ASSERT_EQ (grid.getNumColumns(), 3);

    std::vector<int> chosen;
    bool selectedWhileChosen = false;
    grid.itemSelected.connect ([&] (int index)
    {
        chosen.push_back (index);
        // Recorded inside the callback to show that the grid has already moved its selection when
        // listeners hear of it.
        selectedWhileChosen = grid.getSelectedIndex() == index;
    });
    auto* cell = dynamic_cast<AlbumViewComponent*> (grid.getComponentForItem (4));
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getBounds(), juce::Rectangle<int> (0, 0, 160, 160));
    // With three columns, item 4 is in the second row and second column, so its holder sits one
    // 165-pixel step right and down. The cell fills that holder from its own origin.
    EXPECT_EQ (cell->getParentComponent()->getBounds(), juce::Rectangle<int> (165, 165, 160, 160));
    cell->mouseDown (browsertest::mouseAt (*cell, 10.0f, 10.0f));
    EXPECT_EQ (chosen, std::vector<int> ({ 4 }));
    EXPECT_TRUE (selectedWhileChosen);
    EXPECT_FALSE (dynamic_cast<AlbumViewComponent*> (grid.getComponentForItem (4))->isSelected());
}

TEST (OrmondTabbedComponent, SummaryAndArtworkTabsRunTheirCallbacks)
{
    OrmondTabbedComponent tabs;
    EXPECT_EQ (tabs.getTabBarDepth(), 25);

    juce::Component metadata, summary, artwork;
    juce::ValueTree colours ("colours");
    // The last argument leaves the page owned by the test, as it must be for a local variable.
    tabs.addTab ("Metadata", juce::Colours::black, &metadata, false);
    tabs.addSummaryTab (&summary, colours);
    tabs.addArtworkTab (&artwork);
    EXPECT_EQ (tabs.getTabBackgroundColour (1), juce::Colour (0xffffffff));
    EXPECT_EQ (tabs.getTabBackgroundColour (2), juce::Colour (0xfff9f8f9));

    colours.setProperty ("summaryBGColor", "ff202020", nullptr);
    // The property is a hex string with alpha first, and this newly added tab takes its colour
    // from it. The 3 is the position at which the tab goes in.
    tabs.addSummaryTab (&summary, colours, 3);
    EXPECT_EQ (tabs.getTabBackgroundColour (3), juce::Colour (0xff202020));
    tabs.removeTab (3);

    juce::StringArray shown;
    tabs.summaryTabShown = [&] { shown.add ("summary"); };
    tabs.artworkTabShown = [&] { shown.add ("artwork"); };
    tabs.setCurrentTabIndex (2);
    tabs.setCurrentTabIndex (0);
    tabs.setCurrentTabIndex (1);
    // Choosing tab 0 adds nothing, because the metadata page has no callback.
    EXPECT_EQ (shown, juce::StringArray ({ "artwork", "summary" }));

    // With the metadata page popped out of the bar, the pages keep their callbacks.
    tabs.setCurrentTabIndex (0);
    tabs.removeTab (0);
    // Cleared after the removal, because taking out the current tab makes the bar select another,
    // which may run a callback.
    shown.clear();
    tabs.setCurrentTabIndex (1);
    // The pages have moved down by one, so index 1 is now the artwork. Its callback runs, not the
    // summary's, which shows that callbacks follow the page and not the position.
    EXPECT_EQ (shown, juce::StringArray ({ "artwork" }));
}
