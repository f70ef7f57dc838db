/*
 * Drives the cell models of the new-releases grid and the album grid directly, with no list box
 * around them. The new-releases model makes or reuses cells in refreshComponentForItem and queues
 * the ids that have no image yet; the test plays the renderer by calling setImage and
 * takePendingID itself. The hover test needs a real desktop window, because a cell's look depends
 * on where the system's pointer is. The album test hands a made-up press to a cell and records
 * what arrives at the component that is its parent at that moment.
 */
#include "BrowserTestSupport.h"

#include "search/browser/AlbumViewComponent.h"
#include "search/browser/AlbumViewModel.h"
#include "search/browser/NewReleasesComponent.h"
#include "search/browser/NewReleasesModel.h"

#include <boost/make_shared.hpp>

namespace
{
// One flat colour at full cell size lets a test read a single pixel of the drawn cell and compare
// it with this colour.
juce::Image newReleasesSolid (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, NewReleasesModel::cellWidth, NewReleasesModel::cellHeight, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/* A desktop window holding one cell, with the mouse moved over or away from it by the peer. */
struct NewReleasesWindow : juce::Component
{
    NewReleasesWindow()
    {
        setBounds (0, 0, 400, 300);
        addToDesktop (0);
        setVisible (true);
    }
    ~NewReleasesWindow() override  { removeFromDesktop(); }

    /* The X pointer goes there too: a component asks the system where the mouse is. */
    void moveMouse (juce::Point<float> to)
    {
        // The desktop wants screen coordinates, while the peer below takes the same point relative
        // to the window.
        juce::Desktop::setMousePosition (localPointToGlobal (to.toInt()));
        // The empty modifiers mean no button is held, so this is a plain move.
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, to, {}, juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        // The queue is emptied before returning, so the caller reads a hover state that has
        // settled.
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }
};
}

TEST (NewReleasesModel, CellsAre210By150InAlternatingShadesAndIdsWithoutAnImageWaitForTheRenderer)
{
    NewReleasesModel model;
    EXPECT_EQ (model.getNumItems(), 0);
    EXPECT_EQ (model.refreshComponentForItem (0, false, nullptr), nullptr);
    EXPECT_EQ (model.getItemWidth(), 210);
    EXPECT_EQ (model.getItemHeight(), 150);

    int wakes = 0;
    model.rendererWanted = [&] { ++wakes; };
    model.setRecordIDs (boost::make_shared<const juce::Array<int>> (juce::Array<int> { 7, 8, 9 }));
    EXPECT_EQ (model.getNumItems(), 3);
    // With three ids the valid rows are 0 to 2, so the first row past the end and a negative row
    // both give no cell.
    EXPECT_EQ (model.refreshComponentForItem (3, false, nullptr), nullptr);
    EXPECT_EQ (model.refreshComponentForItem (-1, false, nullptr), nullptr);

    std::unique_ptr<juce::Component> even (model.refreshComponentForItem (0, false, nullptr));
    std::unique_ptr<juce::Component> odd (model.refreshComponentForItem (1, false, nullptr));
    ASSERT_NE (dynamic_cast<NewReleasesComponent*> (even.get()), nullptr);
    EXPECT_EQ (even->findColour (juce::ListBox::backgroundColourId), juce::Colour (0xffd3d3d3).withAlpha (0.4f));
    EXPECT_EQ (odd->findColour (juce::ListBox::backgroundColourId), juce::Colour (0xffd3d3d3).withAlpha (0.2f));
    // An id is queued when its row is asked for: rows 0 and 1 queue 7 and 8 with one wake apiece,
    // while 9 in row 2 has not been requested yet.
    EXPECT_EQ (model.getPendingIDs(), juce::Array<int> ({ 7, 8 }));
    EXPECT_EQ (wakes, 2);

    // The renderer's image reaches the reused cell on its next refresh, and the id stops waiting.
    model.setImage (8, newReleasesSolid (juce::Colours::red));
    EXPECT_EQ (model.refreshComponentForItem (1, false, odd.get()), odd.get());
    EXPECT_TRUE (dynamic_cast<NewReleasesComponent&> (*odd).getImage().isValid());
    int next = 0;
    ASSERT_TRUE (model.takePendingID (next));
    EXPECT_EQ (next, 7);
    // Id 8 left the queue when its image came and 7 was just taken, so nothing is left.
    EXPECT_FALSE (model.takePendingID (next));
    EXPECT_EQ (wakes, 2);

    // A cell of another kind is not reused.
    juce::Component other;
    std::unique_ptr<juce::Component> fresh (model.refreshComponentForItem (2, false, &other));
    EXPECT_NE (fresh.get(), &other);
    EXPECT_NE (dynamic_cast<NewReleasesComponent*> (fresh.get()), nullptr);
}

TEST (NewReleasesComponent, WithoutAnImageOnlyTheBackgroundShowsEvenOnHoverAndAnImageIsShadedOnHover)
{
    qltest::prepareXServer();
    NewReleasesWindow window;
    window.setOpaque (true);
    NewReleasesComponent cell;
    cell.setColour (juce::ListBox::backgroundColourId, juce::Colours::navy);
    // The grid's colour must not show through a cell.
    window.setColour (juce::ListBox::backgroundColourId, juce::Colours::green);
    cell.setBounds (20, 20, 210, 150);
    window.addAndMakeVisible (cell);
    EXPECT_TRUE (qltest::deliverPostedMessages());

    auto pixel = [&] { return cell.createComponentSnapshot (cell.getLocalBounds(), false).getPixelAt (100, 70).getARGB(); };
    EXPECT_EQ (pixel(), juce::Colours::navy.getARGB());
    // The cell starts at (20, 20), so this point is (100, 70) inside it, the very pixel that the
    // lambda reads.
    window.moveMouse ({ 120.0f, 90.0f });
    ASSERT_TRUE (cell.isMouseOver());
    EXPECT_EQ (pixel(), juce::Colours::navy.getARGB());

    cell.setImage (newReleasesSolid (juce::Colours::white));
    const auto shaded = juce::Colour (pixel());
    // White drops from 255 to about 229, roughly a tenth darker.
    EXPECT_NEAR (shaded.getRed(), 0xe5, 1);
    EXPECT_EQ (shaded.getRed(), shaded.getBlue());
    window.moveMouse ({ 390.0f, 290.0f });
    EXPECT_EQ (pixel(), juce::Colours::white.getARGB());

    auto child = std::make_unique<juce::Component>();
    // The cell keeps the child's size of 30 by 20 but replaces its position, so (50, 60) becomes
    // (5, 5).
    child->setBounds (50, 60, 30, 20);
    auto* placed = child.get();
    cell.setChild (std::move (child));
    EXPECT_EQ (placed->getBounds(), juce::Rectangle<int> (5, 5, 30, 20));
    cell.setSize (200, 140);
    EXPECT_EQ (placed->getBounds(), juce::Rectangle<int> (5, 5, 30, 20));
}

TEST (AlbumViewModel, ACellPassesItsMouseDownToItsGridUnchangedAndOnceRemovedToNoOne)
{
    AlbumViewModel model;
    model.setArtworkKeys (boost::make_shared<const juce::StringArray> (juce::StringArray { "hash0" }));
    std::unique_ptr<juce::Component> cell (model.refreshComponentForItem (0, false, nullptr));
    ASSERT_NE (dynamic_cast<AlbumViewComponent*> (cell.get()), nullptr);

    struct Grid : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override  { downs.add (e.position); origins.add (e.originalComponent); }
        juce::Array<juce::Point<float>> downs;
        juce::Array<juce::Component*> origins;
    } grid;
    grid.setBounds (0, 0, 400, 400);
    // With the cell at x 165, a press translated to the grid would arrive as (177, 34); the grid
    // must see (12, 34) as it was.
    cell->setBounds (165, 0, 160, 160);

    cell->mouseDown (browsertest::mouseAt (*cell, 12.0f, 34.0f));   // no grid yet
    grid.addAndMakeVisible (*cell);
    cell->mouseDown (browsertest::mouseAt (*cell, 12.0f, 34.0f));
    grid.removeChildComponent (cell.get());
    cell->mouseDown (browsertest::mouseAt (*cell, 12.0f, 34.0f));

    // Three presses were made, and the one made while the cell had a parent is recorded.
    EXPECT_EQ (grid.downs, juce::Array<juce::Point<float>> ({ juce::Point<float> (12.0f, 34.0f) }));
    EXPECT_EQ (grid.origins, juce::Array<juce::Component*> ({ cell.get() }));
}
