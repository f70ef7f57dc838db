/*
 * Checks the modulation page as a whole: its list of rows, power switch, plus button and command
 * menu. The fixture gives one modulation tree to both the page and the command target, so a press
 * on the plus button goes through the command manager, appends a routing to the tree and comes
 * back as a row. Rows get their components on a later message, so tests wait for the row count
 * before they touch or draw one. Drawing is judged by reading pixels of snapshots and of single
 * painted items.
 */
#include "ModulationTestSupport.h"

#include "sampler/pages/modulation/QLModulationTreeViewComponent.h"
#include "sampler/pages/modulation/QLModulationTreeViewItem.h"
#include "sampler/pages/modulation/QLPopupSlider.h"
#include "sampler/pages/modulation/QLSamplerModulationComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"

using qlsamplertest::makeRouting;

namespace
{
/** The main page's side of the header's commands, as the command table states them: 16433
    appends a default routing to the layer, 16419 to 16421 copy, paste and clear. */
class ModulationCommands : public juce::ApplicationCommandTarget
{
public:
    // A ValueTree is a handle to shared data, so what perform appends here is seen by the page and
    // the fixture as well.
    explicit ModulationCommands (juce::ValueTree tree) : modulation (tree) {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.addArray ({ 16433, 16419, 16420, 16421 }); }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        const char* names[] = { "Copy Modulation Settings", "Paste Modulation Settings", "Clear Modulation Settings" };
        // The names are indexed from 16419, so 16420 gives index 1, "Paste Modulation Settings".
        // The new item command lies outside that range and has to be sorted out before the array
        // is read.
        info.setInfo (id == 16433 ? "New Modulation Item" : names[id - 16419], {}, "Modulation", 0);
        // Copying is disabled while there is no routing to copy; the other commands stay active.
        info.setActive (id != 16419 || modulation.getNumChildren() > 0);
    }

    bool perform (const InvocationInfo& info) override
    {
        // Recorded before anything is done, so a test can see which commands ran, including those
        // that change nothing here. Returning true tells the manager that the command was handled.
        performed.add (info.commandID);
        if (info.commandID == 16433)
            modulation.appendChild (makeRouting(), nullptr);
        return true;
    }

    juce::ValueTree modulation;
    juce::Array<int> performed;
};

class ModulationPage : public ::testing::Test
{
protected:
    ModulationPage()
    {
        commands.registerAllCommandsForTarget (&target);
        // Registering makes the commands known by name and state. Naming the first target then
        // sends them to this object whatever component has the keyboard focus, which a test
        // without a window cannot rely on.
        commands.setFirstCommandTarget (&target);
    }

    std::unique_ptr<QLSamplerModulationComponent> makePage (int width, int height)
    {
        auto page = std::make_unique<QLSamplerModulationComponent> (mod.tree, &commands);
        page->setBounds (0, 0, width, height);
        return page;
    }

    // Counts rows that really have their component, not tree items. The view returns null for an
    // item it has not yet built a component for, and the row itself is the first child of the
    // component it does return. The condition adds 1 or 0 to the count.
    int rowCount (QLSamplerModulationComponent& page) const
    {
        int n = 0;
        auto& root = page.getRootItem();
        for (int i = 0; i < root.getNumSubItems(); ++i)
            if (auto* item = page.getTreeView().getItemComponent (root.getSubItem (i)))
                n += item->getNumChildComponents() > 0 && dynamic_cast<QLModulationTreeViewComponent*> (item->getChildComponent (0)) != nullptr;
        return n;
    }

    /** Whether any pixel of the area is drawn at all (the page has no background). */
    static bool anythingDrawn (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Clips the area to the image, so a caller may pass one that is too tall. The logo area
        // reaches down to y 245; on a page 100 pixels high only y 45 to 99 is read.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }

    qlsamplertest::ModulationTree mod;
    // Declared after the tree it is built from and before the manager that points to it, so each
    // one outlives its user.
    ModulationCommands target { mod.tree };
    juce::ApplicationCommandManager commands;
};

TEST_F (ModulationPage, ThePowerSwitchTurnsTheLayersModulationOnAndOff)
{
    auto page = makePage (700, 200);
    EXPECT_TRUE ((bool) mod.tree["active"]);
    EXPECT_TRUE (page->getTreeView().isEnabled());
    EXPECT_TRUE (page->getPowerSwitch().getToggleState());

    auto& power = page->getPowerSwitch();
    qlsamplertest::pressButton (power);
    EXPECT_FALSE ((bool) mod.tree["active"]);
    EXPECT_FALSE (page->getTreeView().isEnabled());
    // Switching the modulation off leaves no step on the undo manager, so an undo later on does
    // not turn it back on.
    EXPECT_FALSE (page->getRootItem().getUndoManager()->canUndo());

    qlsamplertest::pressButton (power);
    EXPECT_TRUE ((bool) mod.tree["active"]);
    EXPECT_TRUE (page->getTreeView().isEnabled());

    // A layer whose modulation is off opens with the list disabled.
    page.reset();
    // The page is gone before the property changes. This way the new page has to read the state
    // when it is built and cannot get it from a change message.
    mod.tree.setProperty ("active", false, nullptr);
    page = makePage (700, 200);
    EXPECT_FALSE (page->getTreeView().isEnabled());
    EXPECT_FALSE (page->getPowerSwitch().getToggleState());
}

TEST_F (ModulationPage, AnEmptyListShowsTheFaintLogoWhenThereIsRoom)
{
    // Without a logo path nothing would be drawn at any height, and the check at 101 pixels would
    // fail for the wrong reason.
    ASSERT_FALSE (mod.customisation->getPath ("qllogo").isEmpty());
    // Starts at y 45, below the header and the first row, so that with one routing in the list the
    // row's own drawing does not count as the logo.
    const juce::Rectangle<int> logoArea (0, 45, 700, 200);
    for (int height : { 100, 101 })
    {
        auto page = makePage (700, height);
        const auto image = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (anythingDrawn (image, logoArea), height > 100) << height;
    }

    mod.add (makeRouting());
    auto page = makePage (700, 200);
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 1; }));
    const auto image = qlsamplertest::snapshot (*page, "modulation-page-one");
    EXPECT_FALSE (anythingDrawn (image, logoArea));
}

TEST_F (ModulationPage, RowsFollowTheTreeAndEverySecondIsStriped)
{
    for (int cc : { 130, 7, 163 })
        mod.add (makeRouting (cc));
    auto page = makePage (700, 200);
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 3; }));

    // Paints one item into a blank image and returns 1 for a stripe, 0 for no stripe and -1 for
    // anything else. The stripe must fill x 226 to 685 and leave 225 and 686 transparent, so a
    // stripe one pixel off gives -1. Painting the item directly keeps the rest of the page out of
    // the picture.
    const auto stripeOf = [&] (int index)
    {
        juce::Image image (juce::Image::ARGB, 700, 20, true);
        juce::Graphics g (image);
        page->getRootItem().getSubItem (index)->paintItem (g, 700, 20);
        const juce::Colour stripe (0xff4b4b4b);
        const bool inside = image.getPixelAt (226, 10) == stripe && image.getPixelAt (685, 10) == stripe;
        const bool outside = image.getPixelAt (225, 10).getAlpha() == 0 && image.getPixelAt (686, 10).getAlpha() == 0;
        return inside && outside ? 1 : (image.getPixelAt (300, 10).getAlpha() == 0 ? 0 : -1);
    };
    EXPECT_EQ (stripeOf (0), 0);
    EXPECT_EQ (stripeOf (1), 1);
    EXPECT_EQ (stripeOf (2), 0);

    // Added elsewhere: a row at once. Deleted: the rest striped again.
    mod.add (makeRouting (139));
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 4; }));
    // Removing the first of four shifts the others up: the MIDI controller row had index 1 and a
    // stripe, and now has index 0 and none. Stripes follow the position, not the routing.
    mod.tree.removeChild (0, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 3; }));
    EXPECT_EQ (stripeOf (0), 0);
    EXPECT_EQ (stripeOf (1), 1);
    EXPECT_EQ ((int) dynamic_cast<QLModulationTreeViewItem*> (page->getRootItem().getSubItem (0))->getNode()["cc"], 7);

    // Rows are neither dragged nor dropped onto.
    auto* item = page->getRootItem().getSubItem (0);
    EXPECT_TRUE (item->getDragSourceDescription().isVoid());
    EXPECT_FALSE (item->isInterestedInDragSource ({ juce::var ("mod"), nullptr, {} }));
    EXPECT_FALSE (item->isInterestedInFileDrag ({ "/tmp/a.wav" }));
    EXPECT_TRUE (item->canBeSelected());
}

TEST_F (ModulationPage, ThePlusButtonRunsTheNewItemCommandAtOnce)
{
    auto page = makePage (700, 200);
    auto& add = page->getAddButton();
    qlsamplertest::pressButton (add);
    // Checked without waiting, so the command has to run inside the button press. The row for the
    // new routing may come later.
    EXPECT_EQ (target.performed, juce::Array<int> ({ 16433 }));
    ASSERT_EQ (mod.tree.getNumChildren(), 1);
    EXPECT_EQ ((int) mod.tree.getChild (0)["cc"], 130);
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 1; }));

    // The gear's menu: copy and paste, then clear, as the command table names and enables them.
    const auto menu = qlsamplertest::menuEntries (page->createCommandMenu());
    // The separator counts as an entry, which makes four entries for three commands.
    ASSERT_EQ (menu.size(), 4u);
    EXPECT_EQ (menu[0].id, 16419);
    EXPECT_EQ (menu[0].text, "Copy Modulation Settings");
    EXPECT_EQ (menu[1].id, 16420);
    EXPECT_TRUE (menu[2].separator);
    EXPECT_EQ (menu[3].id, 16421);
}

TEST_F (ModulationPage, ASelectedRowIsFilledUnderItsControls)
{
    // A slot envelope is used because it shows the multiplier, and the label left of that knob is
    // the text that the selection has to cover.
    mod.tree.setProperty ("slotcount", 1, nullptr);
    auto routing = mod.add (makeRouting (500, "eq_low"));
    auto page = makePage (700, 60);
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 1; }));
    auto* row = dynamic_cast<QLModulationTreeViewComponent*> (
        page->getTreeView().getItemComponent (page->getRootItem().getSubItem (0))->getChildComponent (0));
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->getMultiplierKnob().isVisible());

    const auto knob = row->getMultiplierKnob().getBounds();
    // The strip left of the knob that holds its label: 38 pixels wide and ending 2 pixels before
    // the knob. With the knob at x 600 it would run from 560 to 598.
    const juce::Rectangle<int> label (knob.getX() - 40, 0, 38, row->getHeight());
    // Looks for light text. The limit of 0.6 lies above the selection fill, whose strongest
    // channel is hex 73, or 115 of 255, about 0.45, so the fill itself does not count as bright.
    const auto bright = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    return true;
        return false;
    };
    const juce::Colour fill (0xff496173);

    const auto plain = qlsamplertest::snapshot (*row, "modulation-row");
    EXPECT_TRUE (bright (plain, label));   // "MULT:"
    EXPECT_FALSE (qlsamplertest::areaHolds (plain, row->getLocalBounds(), fill, 0));

    page->getRootItem().getSubItem (0)->setSelected (true, true);
    const auto selected = qlsamplertest::snapshot (*row, "modulation-row-selected");
    EXPECT_FALSE (bright (selected, label));
    EXPECT_TRUE (qlsamplertest::areaHolds (selected, label, fill, 0));
    // The picker is a child and is drawn over the fill, so the fill must not show there. The area
    // is inset by 4 to leave out the picker's edges.
    EXPECT_FALSE (qlsamplertest::areaHolds (selected, row->getDestinationPicker().getBounds().reduced (4), fill, 0));

    qlsamplertest::snapshot (*page, "modulation-page-selected");
}

TEST_F (ModulationPage, APageWithSeveralRoutings)
{
    mod.tree.setProperty ("slotcount", 2, nullptr);
    mod.add (makeRouting (130, "phaser_rate"));
    mod.add (makeRouting (500, "eq_low"));
    mod.add (makeRouting (160, "layer_pitchmod"));
    mod.add (makeRouting (149));
    mod.add (makeRouting (139, "reverb_on"));
    auto page = makePage (700, 160);
    ASSERT_TRUE (qltest::waitUntil ([&] { return rowCount (*page) == 5; }));
    ASSERT_TRUE (qltest::deliverPostedMessages());

    // The page paints no background, so it is put on an opaque one to give the colours a known
    // base. The backdrop is declared after the page and goes first; a JUCE component does not
    // delete its children.
    struct Backdrop : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b2b)); } } backdrop;
    backdrop.setSize (700, 160);
    backdrop.addAndMakeVisible (*page);
    const auto image = qlsamplertest::snapshot (backdrop, "modulation-page");
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 226, 40, 400, 20 }, juce::Colour (0xff4b4b4b), 0));   // the second row's stripe
}
}
