/*
 * Checks a row of seven buttons with a tools menu, and a small control that switches between
 * minimised and restored. The button tests change the ticked ids of a command target, announce the
 * change and wait for it to reach the buttons. The menu tests flatten a popup menu into plain
 * entries and move its fade sliders to see the preferences change. The last tests call the
 * minimise control's mouse and file drag handlers directly and record what it reports.
 */
#include "WidgetCommandsFixture.h"

#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/toolbars/QLMiniTools.h"
#include "widgets/components/toolbars/QLMinimizeOver.h"

namespace
{
struct MiniToolsTest : widgettest::WidgetCommandsFixture
{
    // The factory is set through a static function and so is shared by all instances; it has to be
    // in place before a test builds the tools menu, and the destructor clears it again for the
    // tests that follow.
    MiniToolsTest()
    {
        // A plain slider stands in for the audition controls' fade slider.
        QLMiniTools::setFadeControlFactory ([] (const juce::String& label, juce::Value value) -> std::unique_ptr<juce::Component>
        {
            auto slider = std::make_unique<juce::Slider>();
            slider->setName (label);
            slider->setRange (0.0, 5.0, 0.01);
            // Sharing the value's source lets the slider show the stored preference and write it
            // without a callback, which the fade checks below depend on.
            slider->getValueObject().referTo (value);
            return slider;
        });
    }
    ~MiniToolsTest() override  { QLMiniTools::setFadeControlFactory ({}); }

    // The custom pointer does not own its component, so an entry may be used only while the menu
    // it came from is alive.
    struct MenuEntry { int commandId; juce::String name; bool separator; bool hasIcon; juce::Component* custom; };

    static std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Items without a command manager get the id 0, so a separator or a custom item cannot
            // pass for a command.
            result.push_back ({ item.commandManager != nullptr ? item.itemID : 0, item.text, item.isSeparator,
                                item.image != nullptr, item.customComponent.get() });
        }
        return result;
    }
};

TEST_F (MiniToolsTest, SevenButtonsInARowBoundToTheirCommands)
{
    QLMiniTools tools;
    tools.setSize (160, 30);

    const char* names[] = { "continuous", "playbegin", "play", "reveal", "download", "spotToDaw", "tool" };
    // Both arrays are in button order. The last button, "tool", is bound to no command, hence the
    // 0.
    const int commandIds[] = { 8221, 8283, 8214, 8202, 8289, 8204, 0 };

    ASSERT_EQ (QLMiniTools::numButtons, tools.getNumChildComponents());
    for (int i = 0; i < QLMiniTools::numButtons; ++i)
    {
        auto* button = tools.getButton (i);
        EXPECT_EQ (names[i], button->getName());
        // Buttons start 20 pixels apart but are 23 wide, so neighbours overlap by 3. The last one
        // ends at 6 * 20 + 23 = 143, within the width of 160.
        EXPECT_EQ (juce::Rectangle<int> (20 * i, 3, 23, 23), button->getBounds()) << i;
        EXPECT_EQ (commandIds[i], button->getCommandID()) << i;
        EXPECT_FALSE (button->getClickingTogglesState()) << i;
        EXPECT_FALSE (button->getWantsKeyboardFocus());
    }
    EXPECT_EQ (143, tools.getButton (6)->getRight());
}

TEST_F (MiniToolsTest, CommandButtonsFollowTheTickedFlagsAndRunTheirCommands)
{
    QLMiniTools tools;

    target.ticked = { 8221, 8214 };
    // Changing the flags alone tells nobody. This call makes the command manager notify its
    // listeners later from the message loop, so the test has to wait before it reads the buttons.
    commands.commandStatusChanged();
    ASSERT_TRUE (qltest::waitUntil ([&] { return tools.getButton (0)->getToggleState(); }));
    EXPECT_TRUE (tools.getButton (2)->getToggleState());
    EXPECT_FALSE (tools.getButton (1)->getToggleState());

    // The command decides the state, not the click.
    tools.getButton (3)->triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return target.performed[8202] == 1; }));
    // 8202 is not among the ticked ids, so its button stays off although the click ran the command
    // once.
    EXPECT_FALSE (tools.getButton (3)->getToggleState());

    target.ticked.clear();
    commands.commandStatusChanged();
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! tools.getButton (0)->getToggleState(); }));
}

TEST_F (MiniToolsTest, ToolsMenuHoldsTheOptionsTheFadesAndTheLinkIcon)
{
    // Only "link" is registered; the last check of this test needs "unlink" to be absent.
    customization->addPath ("link", square());
    QLMiniTools tools;

    juce::PopupMenu menu;
    // The caller owns the fade controls. The menu items hold wrapper components that are merely
    // their parents, as the checks on getParentComponent show.
    std::vector<std::unique_ptr<juce::Component>> fades;
    tools.buildToolsMenu (menu, fades);

    const auto items = entries (menu);
    // The order is two commands, a separator, two fades, a separator and two commands, which makes
    // eight.
    ASSERT_EQ (8u, items.size());
    EXPECT_EQ (8218, items[0].commandId);
    EXPECT_EQ (8343, items[1].commandId);
    EXPECT_TRUE (items[2].separator);
    EXPECT_TRUE (items[5].separator);
    EXPECT_EQ (8215, items[6].commandId);
    EXPECT_EQ (8220, items[7].commandId);
    EXPECT_TRUE (items[7].hasIcon);    // "link": selectionLink defaults to true
    EXPECT_FALSE (items[0].hasIcon);

    ASSERT_EQ (2u, fades.size());
    ASSERT_NE (nullptr, items[3].custom);
    EXPECT_EQ (items[3].custom, fades[0]->getParentComponent());
    EXPECT_EQ (items[4].custom, fades[1]->getParentComponent());
    EXPECT_EQ ("Audition Fade Out:", fades[0]->getName());
    EXPECT_EQ ("Transfer Fade Out:", fades[1]->getName());

    // The sliders write their preferences directly; the audition fade starts at its default.
    auto& audition = dynamic_cast<juce::Slider&> (*fades[0]);
    EXPECT_DOUBLE_EQ (0.01, audition.getValue());
    audition.setValue (2.5);
    EXPECT_DOUBLE_EQ (2.5, (double) app->extraPrefs["auditionFadeOut"]);
    dynamic_cast<juce::Slider&> (*fades[1]).setValue (1.25);
    // The two fades live in different stores: the audition fade in extraPrefs, the transfer fade
    // in valuePrefs.
    EXPECT_DOUBLE_EQ (1.25, (double) app->valuePrefs["autoFadeOut"]);

    // The link icon is chosen when the menu opens: "unlink" is missing, so no icon.
    app->setBoolPreference ("selectionLink", false);
    juce::PopupMenu second;
    std::vector<std::unique_ptr<juce::Component>> moreFades;
    tools.buildToolsMenu (second, moreFades);
    // The last entry is command 8220, the one that carried the link icon in the first menu.
    EXPECT_FALSE (entries (second).back().hasIcon);
}

// A separate fixture is needed because this test has to run without the commands that
// WidgetCommandsFixture sets up.
struct QLMiniToolsBare : widgettest::PreferencesFixture {};

TEST_F (QLMiniToolsBare, WithoutACommandManagerTheAssertionIsLoggedAndTheButtonsAreBuilt)
{
    qltest::prepareXServer();
    // The capture must start before the tools are constructed, or an assertion logged by the
    // constructor would be lost.
    qltest::LogCapture log;
    QLMiniTools tools;
    EXPECT_EQ (QLMiniTools::numButtons, tools.getNumChildComponents());
    EXPECT_EQ (8214, tools.getButton (2)->getCommandID());
    EXPECT_TRUE (log.contains ("JUCE Assertion failure in QLMiniTools.cpp"));

    // The menu then holds no command items.
    juce::PopupMenu menu;
    std::vector<std::unique_ptr<juce::Component>> fades;
    tools.buildToolsMenu (menu, fades);
    EXPECT_TRUE (fades.empty());
}

TEST (QLMinimizeOver, ClicksToggleAndAFileDragRestoresOnlyInMiniMode)
{
    qltest::prepareXServer();
    QLMinimizeOver over;
    over.setSize (20, 20);
    std::vector<bool> calls;
    over.onToggle = [&] (bool minimised) { calls.push_back (minimised); };

    const juce::StringArray files { "/tmp/a.wav" };
    // The control starts restored, so it declines the drag, and a drag that enters anyway causes
    // no callback.
    EXPECT_FALSE (over.isInterestedInFileDrag (files));
    over.fileDragEnter (files, 1, 1);
    EXPECT_TRUE (calls.empty());

    auto click = [&]
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent event (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &over, &over, juce::Time(), {},
                                      juce::Time(), 1, false);
        // The press alone toggles the state; no mouseUp is sent.
        over.mouseDown (event);
    };
    click();
    click();
    // The callback receives the new state: true after the first click, false after the second.
    EXPECT_EQ ((std::vector<bool> { true, false }), calls);

    click();
    EXPECT_TRUE (over.isInterestedInFileDrag (files));
    // The third click minimised the control, so the drag now restores it and reports false as the
    // fourth call.
    over.fileDragEnter (files, 1, 1);
    EXPECT_FALSE (over.isMinimised());
    EXPECT_EQ ((std::vector<bool> { true, false, true, false }), calls);

    // Without an owner's callback the state still changes.
    over.onToggle = nullptr;
    click();
    EXPECT_TRUE (over.isMinimised());
}

TEST (QLMinimizeOver, MissingPathsAreLoggedAndDrawNothing)
{
    qltest::prepareXServer();
    // Started before the control exists, so that a message from its construction or its first
    // layout is caught.
    qltest::LogCapture log;
    QLMinimizeOver over;
    over.setSize (20, 20);
    EXPECT_TRUE (log.contains ("no \"minimize\" path"));
    EXPECT_TRUE (widgettest::isBlank (over.createComponentSnapshot (over.getLocalBounds())));
}

} // namespace
