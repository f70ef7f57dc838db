/*
 * Covers the strip above the results: its prompt, background, lock button, folder selector, search
 * box and layout. Some tests build a TopToolbarComponent by itself, where the strip's own state is
 * enough. Others go through make(), because the outcome shows in the content's delegate or its
 * suggestions. Clicks and command changes arrive through the message loop, so those steps are
 * followed by settle().
 */
#include "ContentTestSupport.h"

#include "app/window/TopToolbarComponent.h"
#include "foundation/values/QLCFArray.h"
#include "network/folderselector/QLRDBSelector.h"
#include "search/filters/SearchBox.h"
#include "app/content/VantorSuggestDelegate.h"
#include "tags/suggest/QLAutoSuggest.h"

#include <boost/make_shared.hpp>

namespace
{
using TopToolbar = qltest::ContentFixture;

/** A target whose command 8201 ("Lock") is ticked as the test says. */
struct ToolbarLockTarget : public juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.add (8201); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.commandID = id;
        info.shortName = "Lock";
        info.setTicked (locked);
    }
    // Reports success but leaves locked alone, which lets the test tell a click from a real change
    // of the command's state.
    bool perform (const InvocationInfo&) override  { return true; }

    bool locked = false;
};

TEST_F (TopToolbar, PromptsForTheKindOfTheOpenDatabase)
{
    TopToolbarComponent toolbar (true);
    EXPECT_EQ (toolbar.getPrompt(), "Find");

    struct Case { int type; const char* prompt; };
    // Type 2 comes again after 3, so the longer prompt must return as well as give way to the
    // short one.
    const Case cases[] = { { 2, "Enter in keywords to search" }, { 7, "Enter in keywords to search" }, { 3, "Find" },
                           { 2, "Enter in keywords to search" }, { 0, "Find" } };
    for (const auto& c : cases)
    {
        toolbar.setPromptForDatabaseType (c.type);
        EXPECT_EQ (toolbar.getPrompt(), c.prompt) << c.type;
    }
}

TEST_F (TopToolbar, TheBackgroundFollowsTheCustomisation)
{
    {
        // This toolbar lives in its own block and is gone before the custom colour is set, so it
        // shows the default.
        TopToolbarComponent toolbar (true);
        EXPECT_EQ (toolbar.getToolbar().findColour (juce::Toolbar::backgroundColourId), juce::Colour (0xff5c686e));
    }

    auto customization = QLCustomization::getInstance();
    customization->setCustomColour ("ToolbarBackgroundColour", "FF102030");
    TopToolbarComponent toolbar (true);
    toolbar.setSize (800, 55);
    EXPECT_EQ (toolbar.getToolbar().findColour (juce::Toolbar::backgroundColourId), juce::Colour (0xff102030));

    const auto image = toolbar.createComponentSnapshot (toolbar.getLocalBounds());
    // x = 799 is the last column of the 800 wide strip, so the custom colour must be painted right
    // to the edge and not merely be registered with the toolbar.
    EXPECT_EQ (image.getPixelAt (799, 1), juce::Colour (0xff102030));
}

TEST_F (TopToolbar, TheLockPictureFollowsTheTickOfItsCommand)
{
    auto customization = QLCustomization::getInstance();
    juce::Path locked, unlocked;
    locked.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    unlocked.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    customization->addPath ("locklocked", locked);
    customization->addPath ("lockunlocked", unlocked);

    // Made before the toolbar, whose lock button holds the command manager until it goes.
    juce::ApplicationCommandManager commands;
    ToolbarLockTarget target;
    TopToolbarComponent toolbar (true);
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    auto& lock = toolbar.getLockButton();
    lock.setCommandToTrigger (&commands, 8201, true);

    // Pictures are compared by address: the button must go back to this same image object when the
    // command is unticked.
    const auto* unlockedPicture = lock.getNormalImage();
    EXPECT_FALSE (lock.getToggleState());

    // A click alone does not lock: the button shows what the command says.
    lock.triggerClick();
    settle();
    EXPECT_EQ (lock.getNormalImage(), unlockedPicture);

    target.locked = true;
    // Changing the flag tells nobody. This call makes the manager notify its listeners,
    // asynchronously, and the button then asks for the command's tick again.
    commands.commandStatusChanged();
    settle();
    EXPECT_TRUE (lock.getToggleState());
    EXPECT_NE (lock.getNormalImage(), unlockedPicture);

    target.locked = false;
    commands.commandStatusChanged();
    settle();
    EXPECT_EQ (lock.getNormalImage(), unlockedPicture);
}

TEST_F (TopToolbar, AChosenFolderFiltersTheResultsToIt)
{
    auto& content = make();
    auto& selector = content.getTopToolbar()->getFolderSelector();
    selector.setFolders (boost::make_shared<QLCFArray> (juce::StringArray ({ "/Sounds/Doors", "/Sounds/Rain" })));

    ASSERT_FALSE (selector.idToPath.empty());
    // Takes whichever entry the map holds first, so the test relies on no particular menu id.
    const auto chosen = selector.idToPath.begin();
    selector.menuResultChosen (chosen->first);
    EXPECT_EQ (delegate.facetFilters, juce::StringArray ("Pathname=" + chosen->second + "/*"));
}

TEST_F (TopToolbar, TheSearchBoxFeedsTheSuggestionsUntilItIsDone)
{
    auto& content = make();
    auto* box = content.getTopToolbar()->getSearchBox();
    ASSERT_NE (box, nullptr);
    ASSERT_NE (content.getAutoSuggest(), nullptr);

    ASSERT_NE (content.getSuggestDelegate(), nullptr);
    EXPECT_EQ (content.getSuggestDelegate()->getSearchText(), box->getText());

    box->autosuggestText ("rain");
    // Typing must leave a request waiting, and fieldDone must cancel it. The message loop is not
    // run in between, so the request cannot simply have been served.
    EXPECT_TRUE (content.getAutoSuggest()->isRequestPending());
    box->fieldDone();
    EXPECT_FALSE (content.getAutoSuggest()->isRequestPending());
}

TEST_F (TopToolbar, LaysOutBackLockFolderSearchAndTheToolbarInARow)
{
    TopToolbarComponent toolbar (true);
    toolbar.setSize (1500, 55);

    EXPECT_EQ (toolbar.getBackButton().getBounds().getWidth(), 40);
    EXPECT_EQ (toolbar.getLockButton().getX(), toolbar.getBackButton().getRight());
    EXPECT_EQ (toolbar.getFolderSelector().getX(), toolbar.getLockButton().getRight());
    // At least 200 pixels must stay free between the folder selector and the toolbar, which is
    // where the search box goes.
    EXPECT_GE (toolbar.getToolbar().getX(), toolbar.getFolderSelector().getRight() + 200);
    EXPECT_EQ (toolbar.getToolbar().getRight(), 1500);
    EXPECT_GT (toolbar.getToolbar().getNumItems(), 0);
}
}
