/*
 * Checks the naming panel, its entry rows and the step that copies entries into a recording's
 * metadata, all working on one preferences tree. The panel creates and fills the "metadata" list
 * inside the application's preferences, a row edits one entry of it, and applyRecordingMetadata
 * later reads the list from there. Because ValueTree handles share their node, a test can change
 * an entry directly and the panel, row and preferences all see it. The fixture puts the
 * application on a temporary support folder and records alerts instead of showing them.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/presets/naming/QLFerriteNaming.h"
#include "sampler/presets/naming/QLFerriteRenameComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/render/QLRenderNaming.h"

#include <boost/make_shared.hpp>

namespace
{
struct NamingFixture : ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    // The order matters: menu items follow it, and a choice of 1 stands for the first field,
    // "Description".
    std::shared_ptr<juce::StringArray> fields = std::make_shared<juce::StringArray> (juce::StringArray { "Description", "Category", "Library" });

    NamingFixture()
    {
        // The override has to be set before the first getInstance(), so that the application
        // starts on the temporary folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        QLAlertPresenter::install (&alerts);
    }
    ~NamingFixture() override
    {
        // Teardown runs the other way: the presenter is taken out while it still exists, and the
        // application is released before the folder override is lifted.
        QLAlertPresenter::install (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Looked up anew at each call, since a test may remove the list and a panel may create
    // another. The result is invalid while there is none.
    juce::ValueTree metadata() const  { return app->ferritePrefs.getChildWithName ("metadata"); }

    struct MenuItem { juce::String text; bool enabled, ticked; };
    // Flattens a menu's top level into plain values, in menu order, so that tests can compare by
    // index.
    static std::vector<MenuItem> items (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> found;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            found.push_back ({ it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
        return found;
    }
};

TEST_F (NamingFixture, FreshPreferencesGiveAnEmptyListAndTheBaseNameChoice)
{
    // With the list gone, the panel's constructor has to create it; the checks below see the new
    // one.
    app->ferritePrefs.removeChild (metadata(), nullptr);
    QLFerriteNaming panel (app->ferritePrefs, fields);
    ASSERT_TRUE (metadata().isValid());
    EXPECT_EQ (metadata().getNumChildren(), 0);
    EXPECT_TRUE (panel.getBaseNameToggle().getToggleState());
    EXPECT_FALSE (panel.getPresetToggle().getToggleState());
    EXPECT_TRUE (app->temp.getChildWithName ("catids").isValid());
    EXPECT_TRUE (app->temp.getChildWithName ("tagpresets").isValid());

    // Both toggles write the single property usePreset. The synchronous notification runs the
    // handler before the next line reads the preference.
    panel.getPresetToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) app->ferritePrefs["usePreset"]);
    panel.getBaseNameToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) app->ferritePrefs["usePreset"]);

    panel.getBaseNameLabel().setText ("Session", juce::sendNotificationSync);
    EXPECT_EQ (app->ferritePrefs["baseName"].toString(), "Session");
}

TEST_F (NamingFixture, EveryControlSitsInsideTheMarginsBelowTheHeader)
{
    // A column 10 pixels from every side and 40 from the top: nothing over the header bar.
    QLFerriteNaming panel (app->ferritePrefs, fields);
    panel.setSize (600, 305);
    // For a panel of 600 by 305 this is x 10 to 590 and y 40 to 295.
    const juce::Rectangle<int> inside (10, 40, 600 - 20, 305 - 50);
    EXPECT_EQ (panel.getPresetToggle().getPosition(), inside.getPosition());
    for (auto* child : panel.getChildren())
        if (child->isVisible() && child->getHeight() > 0)
            EXPECT_TRUE (inside.contains (child->getBounds())) << child->getName() << " " << child->getBounds().toString();
}

TEST_F (NamingFixture, TwoClicksOnAddGiveTwoFreshEntriesAtTheTopNewestFirst)
{
    QLFerriteNaming panel (app->ferritePrefs, fields);
    panel.setSize (600, 305);
    // An older entry is needed to show that new ones go in front of it: it must end up at index 2.
    metadata().appendChild (juce::ValueTree ("item").setProperty ("src", "Library", nullptr), nullptr);
    panel.getAddButton().triggerClick();
    panel.getAddButton().triggerClick();
    // triggerClick() posts its click as a message, so the entries appear once the message loop has
    // run.
    ASSERT_TRUE (qltest::waitUntil ([&] { return metadata().getNumChildren() == 3; }));
    for (int i = 0; i < 2; ++i)
    {
        const auto entry = metadata().getChild (i);
        EXPECT_EQ (entry["src"].toString(), "Click to choose field");
        EXPECT_TRUE ((bool) entry["state"]);
        EXPECT_EQ (entry["value"].toString(), "");
        // A fresh entry carries "valid" with the value false; choosing a field removes the
        // property altogether. Its presence is therefore checked apart from its value.
        EXPECT_TRUE (entry.hasProperty ("valid"));
        EXPECT_FALSE ((bool) entry["valid"]);
    }
    EXPECT_EQ (metadata().getChild (2)["src"].toString(), "Library");
}

TEST_F (NamingFixture, TheFieldMenuDisablesUsedFieldsTicksTheOwnAndAChoiceMakesTheEntryValid)
{
    QLFerriteNaming panel (app->ferritePrefs, fields);
    panel.addEntry();
    panel.addEntry();
    auto mine = metadata().getChild (0), other = metadata().getChild (1);
    // Sets up by hand what a choice would leave: no "valid" property and a real field in "src".
    other.removeProperty ("valid", nullptr);
    other.setProperty ("src", "Category", nullptr);
    mine.setProperty ("src", "Library", nullptr);

    QLFerriteRenameComponent row (mine, nullptr);
    // The chooser looks for the naming panel among its parents to learn the fields and the other
    // entries, so the row must sit inside the panel before the menu is built.
    panel.addChildComponent (row);
    auto menu = row.getFieldChooser().buildMenu();
    ASSERT_NE (menu, nullptr);
    const auto offered = items (*menu);
    ASSERT_EQ (offered.size(), 3u);
    EXPECT_EQ (offered[0].text, "Description");
    EXPECT_TRUE (offered[0].enabled);
    EXPECT_FALSE (offered[1].enabled);   // another entry's
    EXPECT_FALSE (offered[2].enabled);   // its own: ticked and disabled
    EXPECT_TRUE (offered[2].ticked);

    row.getFieldChooser().applyChoice (0);   // dismissed
    EXPECT_EQ (mine["src"].toString(), "Library");
    // Choice 1 is the first menu item, so "Library" gives way to "Description" and the entry loses
    // its "valid" mark.
    row.getFieldChooser().applyChoice (1);
    EXPECT_EQ (mine["src"].toString(), "Description");
    EXPECT_FALSE (mine.hasProperty ("valid"));
    panel.removeChildComponent (&row);

    // Without a naming panel above it the chooser offers nothing and changes nothing.
    QLFerriteRenameComponent loose (other, nullptr);
    EXPECT_EQ (loose.getFieldChooser().buildMenu(), nullptr);
    loose.getFieldChooser().applyChoice (1);
    EXPECT_EQ (other["src"].toString(), "Category");
}

TEST_F (NamingFixture, RemovingAnEntryAsksAndOnlyOkRemovesIt)
{
    QLFerriteNaming panel (app->ferritePrefs, fields);
    panel.addEntry();
    const auto entry = metadata().getChild (0);
    QLFerriteRenameComponent row (entry, nullptr);

    // The answer is the index of the button pressed, and it must be set before removeEntry() asks.
    alerts.setAnswer (1);   // Cancel
    row.removeEntry();
    EXPECT_EQ (metadata().getNumChildren(), 1);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Remove this entry");
    EXPECT_EQ (alerts.alerts()[0].text, "Are you sure you want to remove this entry?");

    alerts.setAnswer (0);   // OK
    row.removeEntry();
    EXPECT_EQ (metadata().getNumChildren(), 0);
}

TEST_F (NamingFixture, RowsFollowTheEntryAndTheItemsAreNamedByTheirField)
{
    QLFerriteNaming panel (app->ferritePrefs, fields);
    panel.addEntry();
    auto entry = metadata().getChild (0);
    QLFerriteRenameComponent row (entry, nullptr);
    row.getToggle().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) entry["state"]);
    row.getValueLabel().setText ("Footsteps", juce::sendNotificationSync);
    EXPECT_EQ (entry["value"].toString(), "Footsteps");

    entry.setProperty ("src", "Description", nullptr);
    EXPECT_EQ (QLFerriteMDTreeItem (entry, nullptr).getUniqueName(), "Description");
    // The list node itself has no field to be named by and gets a fixed name.
    EXPECT_EQ (QLFerriteMDTreeItem (metadata(), nullptr).getUniqueName(), "root");
}

TEST_F (NamingFixture, OnlyChosenAndSwitchedOnEntriesWriteTheirText)
{
    QLFerriteNaming panel (app->ferritePrefs, fields);
    panel.addEntry();   // never chosen
    panel.addEntry();
    panel.addEntry();
    // New entries go to the top, so the one added first is now at index 2. It keeps "valid" =
    // false, which is what must hold its text back.
    auto chosen = metadata().getChild (0), off = metadata().getChild (1);
    // The pairs hold copies of the handles, but a copied ValueTree refers to the same node, so the
    // edits reach the preferences.
    for (auto [entry, field] : { std::pair { chosen, "Description" }, std::pair { off, "Category" } })
    {
        entry.removeProperty ("valid", nullptr);
        entry.setProperty ("src", field, nullptr);
        entry.setProperty ("value", "text", nullptr);
    }
    off.setProperty ("state", false, nullptr);
    metadata().getChild (2).setProperty ("value", "never", nullptr);

    auto record = boost::make_shared<QLCFDictionary>();
    // Takes no panel and no list: the entries come from the application's preferences.
    applyRecordingMetadata (record);
    EXPECT_EQ (record->getString ("Description", {}), "text");
    EXPECT_EQ (record->getValue ("Category"), nullptr);
    // Had the entry without a field been written, its text would stand under the placeholder.
    EXPECT_EQ (record->getValue ("Click to choose field"), nullptr);
}
}
