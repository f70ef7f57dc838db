/*
 * Checks a drop-down database chooser through its menu items, its selection by id, its icon and
 * its mouse handling. The fixture registers a circle under "dbsource" in the shared customization,
 * loads three names and points the selector's callback at a list of id and text pairs, which the
 * tests read back. The destructor puts an empty path in place of the circle so that it does not
 * carry over into other tests.
 */
#include "../WidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"

namespace
{
juce::Path selectorTestShape()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    return p;
}
}

struct DatabaseSelectorFixture : widgettest::PreferencesFixture
{
    QLCustomization::Ptr customization = QLCustomization::getInstance();
    QLHQDatabaseSelector selector;
    std::vector<std::pair<int, juce::String>> chosen;

    // The selector member is already built when this body adds the path, so the icon test sizes
    // the selector afterwards before it reads the icon.
    DatabaseSelectorFixture()
    {
        customization->addPath ("dbsource", selectorTestShape());
        selector.onDatabaseChosen = [this] (const juce::PopupMenu::Item& item) { chosen.emplace_back (item.itemID, item.text); };
        selector.setDatabaseNames (std::make_shared<juce::StringArray> (juce::StringArray { "Effects", "Music", "Foley" }));
    }

    ~DatabaseSelectorFixture() override
    {
        customization->addPath ("dbsource", {});
    }
};

TEST_F (DatabaseSelectorFixture, NamesBecomeItemsAndAnyListedIdIsChosen)
{
    std::vector<int> ids;
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (selector.getMenu()); it.next();)
    {
        ids.push_back (it.getItem().itemID);
        texts.add (it.getItem().text);
        EXPECT_TRUE (it.getItem().isEnabled);
        EXPECT_FALSE (it.getItem().isTicked);
    }
    EXPECT_EQ (std::vector<int> ({ 1, 2, 3 }), ids);
    EXPECT_EQ (juce::StringArray ({ "Effects", "Music", "Foley" }), texts);

    // The current database is chosen again all the same; 0 and ids past the list do nothing.
    selector.setText ("Music");
    // Three names give the ids 1 to 3, so of these five calls 2 and 3 are recorded, in call order.
    for (int id : { 2, 0, 4, -1, 3 })
        selector.selectDatabase (id);
    ASSERT_EQ (2u, chosen.size());
    EXPECT_EQ (std::make_pair (2, juce::String ("Music")), chosen[0]);
    EXPECT_EQ (std::make_pair (3, juce::String ("Foley")), chosen[1]);

    selector.setDatabaseNames (std::make_shared<juce::StringArray>());
    EXPECT_EQ (0, selector.getMenu().getNumItems());
    selector.setDatabaseNames (nullptr);
    EXPECT_EQ (0, selector.getMenu().getNumItems());

    qltest::LogCapture log;
    selector.onDatabaseChosen.clear();
    // The list is refilled so that id 1 is listed; an unlisted id does nothing and would never
    // reach the missing callback.
    selector.setDatabaseNames (std::make_shared<juce::StringArray> (juce::StringArray { "Effects" }));
    selector.selectDatabase (1);
    EXPECT_TRUE (log.contains ("Assertion"));
}

TEST_F (DatabaseSelectorFixture, TheIconIsTheDatabaseShapeAtTheHeightAndNullWithoutIt)
{
    selector.setSize (200, 30);
    ASSERT_TRUE (selector.getIcon().isValid());
    // The icon is a square whose side is the selector's height, 30, whatever the width.
    EXPECT_EQ (30, selector.getIcon().getWidth());
    EXPECT_EQ (30, selector.getIcon().getHeight());
    EXPECT_EQ (juce::Colour (0xffd3d3d3), selector.getIcon().getPixelAt (15, 15));
    // A border of 5 leaves the shape columns 5 to 24 of the 30, so x = 4 is the last empty column.
    EXPECT_EQ (0, selector.getIcon().getPixelAt (4, 15).getAlpha()) << "border 5";

    customization->addPath ("dbsource", {});
    // JUCE calls resized() only when the size really changes, hence 31 instead of 30 again.
    selector.setSize (200, 31);
    EXPECT_FALSE (selector.getIcon().isValid());
}

TEST_F (DatabaseSelectorFixture, ADisabledSelectorDrawsDimAndIgnoresPresses)
{
    qltest::prepareXServer();
    selector.setText ("Effects");
    selector.setBounds (0, 0, 200, 30);

    // The arrow's middle: (w - h, 8, h - 16, h - 16) holds a 14 x 7 triangle; beside it lies
    // the bare panel.
    const auto pixels = [this]
    {
        const auto image = selector.createComponentSnapshot (selector.getLocalBounds(), false);
        // For 200 x 30 the arrow's box is (170, 8, 14, 14): x = 177 is its middle, and x = 189
        // lies past its right edge at 184.
        return std::make_pair (image.getPixelAt (177, 13), image.getPixelAt (189, 13));
    };

    const auto enabled = pixels();
    EXPECT_TRUE (widgettest::near (enabled.first, juce::Colour (0xffd3d3d3), 3));

    selector.setEnabled (false);
    const auto disabled = pixels();
    // The dim arrow is 30 percent of the way from the panel to the arrow colour, so the bare panel
    // pixel serves as the base.
    EXPECT_TRUE (widgettest::near (disabled.first, disabled.second.interpolatedWith (juce::Colour (0xffd3d3d3), 0.3f), 4));

    widgettest::DesktopWindow window (220, 40);
    window.addAndMakeVisible (selector);
    window.click ({ 100, 15 });
    qltest::runMessageLoopFor (50);   // shows that no menu comes up
    // An open popup menu counts as a modal component, which is how both halves of this test detect
    // it.
    EXPECT_EQ (0, juce::ModalComponentManager::getInstance()->getNumModalComponents());

    selector.setEnabled (true);
    // The same click now opens the menu, which proves that the earlier one hit the selector and
    // was ignored because it was disabled.
    window.click ({ 100, 15 });
    EXPECT_TRUE (qltest::waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }))
        << "the menu is up";
    qltest::closePopupMenus();
    EXPECT_TRUE (chosen.empty());
    // The selector belongs to the fixture and outlives the local window, so it is detached first.
    window.removeChildComponent (&selector);
}
