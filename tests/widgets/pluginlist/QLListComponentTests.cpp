/*
 * Checks a list of plugin buttons that is built from a value tree and filtered by a search editor,
 * a toggle and a category. A change to a filter shows or hides the existing buttons, reports the
 * number shown through countChanged and moves the shown ones into one column, with an animation
 * where they are in view. The fixture owns the editor and the toggle, which affect the list once
 * fill() or a test has attached them. Edits arrive through the message loop, so type() delivers
 * the posted messages before a result is read.
 */
#include "../WidgetTestSupport.h"

#include "widgets/pluginlist/QLListComponent.h"

#include <memory>

namespace
{
// A null name leaves the property out altogether, which is not the same as an empty name.
juce::ValueTree pluginEntry (const char* name, int outputs = 2, const char* category = "Effect")
{
    juce::ValueTree e ("entry");
    if (name != nullptr)
        e.setProperty ("name", name, nullptr);
    e.setProperty ("numOutputChannels", outputs, nullptr);
    e.setProperty ("plugincategory", category, nullptr);
    return e;
}

// Follows the order of the list's buttons and goes by their visible flag, not by whether they are
// scrolled into view.
juce::StringArray visiblePluginNames (QLListComponent& list)
{
    juce::StringArray names;
    for (auto* button : list.getItemButtons())
        if (button->isVisible())
            names.add (button->getName());
    return names;
}

// The list is declared after the editor and the toggle it is given pointers to, so it is destroyed
// before them.
struct PluginList : ::testing::Test
{
    PluginList()  { qltest::prepareXServer(); }
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TextEditor search;
    juce::ToggleButton multi { "multitoggle" };
    QLListComponent list;
    int lastCount = -1;

    /** The editor reports text changes through the message loop. */
    void type (const juce::String& text)
    {
        search.setText (text, true);
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    // Gives four items in the order "Reverb-X 2", "Surround Verb", "EQ", "--", the first two from
    // a group. "Surround Verb" is the one with six outputs and "EQ" the one in its own category.
    // The filters and the callback are attached before setItems.
    void fill()
    {
        juce::ValueTree tree ("plugins"), group ("Acme");
        group.appendChild (pluginEntry ("Reverb-X 2"), nullptr);
        group.appendChild (pluginEntry ("Surround Verb", 6), nullptr);
        tree.appendChild (group, nullptr);
        tree.appendChild (pluginEntry ("EQ", 2, "EQ"), nullptr);
        tree.appendChild (pluginEntry ("--"), nullptr);
        list.setSearchEditor (&search);
        list.setMultiToggle (&multi);
        list.countChanged = [this] (int n) { lastCount = n; };
        list.setSize (200, 10);
        list.setItems (tree);
    }
};

TEST_F (PluginList, ItemsComeFromTheTreeGroupsFlattenedAndMissingNamesInvalid)
{
    juce::ValueTree tree ("plugins"), group ("group");
    group.appendChild (pluginEntry ("Reverb"), nullptr);
    group.getChild (0).setProperty ("manufacturer", "Acme", nullptr);
    tree.appendChild (group, nullptr);
    tree.appendChild (pluginEntry (nullptr), nullptr);
    list.setItems (tree);

    const auto buttons = list.getItemButtons();
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_EQ (buttons[0]->getName(), "Reverb");
    EXPECT_EQ (buttons[1]->getName(), "INVALID");
    EXPECT_EQ (buttons[0]->getTooltip(), "Acme");
    // Equality of value trees means the same shared node, so a copy with equal properties would
    // fail here.
    EXPECT_TRUE (buttons[0]->item == group.getChild (0));   // the tree's own entry
    // The button is as wide as its text plus 30, with the fraction cut off.
    EXPECT_EQ (buttons[0]->getWidth(), (int) (buttons[0]->textWidth + 30.0f));
    EXPECT_EQ (buttons[0]->getHeight(), 18);
    EXPECT_EQ (buttons[0]->getNumOutputChannels(), 2);
    // Both entries are in "Effect", and the category is listed once.
    EXPECT_EQ (list.getCategories(), (std::set<juce::String> { "Effect" }));

    list.clear();
    EXPECT_TRUE (list.getItemButtons().isEmpty());
}

TEST_F (PluginList, TypingHidesItemsByLettersAndDigitsThenByCaseAndTheCountFollows)
{
    fill();
    struct Case { const char* typed; juce::StringArray shown; };
    const Case cases[] = {
        { "", { "Reverb-X 2", "Surround Verb", "EQ", "--" } },
        { "x 2", { "Reverb-X 2" } },
        { "VERB", { "Reverb-X 2", "Surround Verb" } },
        { "--", { "--" } },                      // punctuation only matches as typed
        { "zzz", {} },
    };
    for (auto& c : cases)
    {
        type (c.typed);
        // "x 2" finds "Reverb-X 2" although the name has a hyphen before the X, while "--" has no
        // letters or digits and is looked for as it stands.
        EXPECT_EQ (visiblePluginNames (list), c.shown) << c.typed;
        EXPECT_EQ (lastCount, c.shown.size()) << c.typed;
    }

    // All hidden: the list is the margin plus 25 high.
    EXPECT_EQ (list.getHeight(), list.getMargin() + 25);
    EXPECT_EQ (lastCount, 0);
}

TEST_F (PluginList, TheMultiToggleAndTheCategoryNarrowTheFilter)
{
    fill();
    // The synchronous notification reaches the list before the next line, so no messages need
    // delivering here.
    multi.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (visiblePluginNames (list), juce::StringArray { "Surround Verb" });

    multi.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (visiblePluginNames (list).size(), 4);

    list.setCategoryFilter ("EQ");
    // "Reverb-X 2" and "Surround Verb" contain an "e" as well, so it is the category that keeps
    // them out.
    type ("e");
    EXPECT_EQ (visiblePluginNames (list), juce::StringArray { "EQ" });
}

TEST_F (PluginList, ShownItemsSlideIntoOneColumnAndADoubleClickNamesTheItem)
{
    fill();
    list.setMargin5();
    // Hides "EQ" and "--"; clearing the text then brings them back, which starts the slide.
    type ("verb");
    type ("");
    EXPECT_TRUE (list.animator.isAnimating());
    // Positions and alpha are read after the animation, since they are still changing while it
    // runs.
    EXPECT_TRUE (qltest::waitUntil ([this] { return ! list.animator.isAnimating(); }));

    std::vector<int> ys;
    for (auto* button : list.getItemButtons())
    {
        EXPECT_EQ (button->getX(), 5);
        EXPECT_FLOAT_EQ (button->getAlpha(), 1.0f);
        ys.push_back (button->getY());
    }
    // Rows are 23 apart, the 18 of a button plus a gap of 5, starting at the margin of 5. Below
    // the four rows 25 is added, so the height is 5 + 92 + 25 = 122.
    EXPECT_EQ (ys, (std::vector<int> { 5, 28, 51, 74 }));
    EXPECT_EQ (list.getHeight(), 5 + 4 * 23 + 25);

    juce::String clicked;
    // Declared after `clicked`, so the connection is cut before the string it writes to is
    // destroyed.
    boost::signals2::scoped_connection connection = list.itemDoubleClicked.connect ([&] (const juce::String& name) { clicked = name; });
    auto* eq = list.getItemButtons()[2];
    eq->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0,
                                            eq, eq, juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ (clicked, "EQ");
}

TEST_F (PluginList, ItemsPaintAsPills)
{
    QLVSTRoundedTextButton pill ("Reverb", pluginEntry ("Reverb"));
    pill.setSize (80, 18);
    const auto image = widgettest::render (80, 18, [&] (juce::Graphics& g) { pill.paintEntireComponent (g, false); });
    // This point lies above the text and shows the fill. The dark pixels counted next are the
    // text, and the clear corner shows that the ends are rounded.
    EXPECT_EQ (image.getPixelAt (40, 3), juce::Colour (0xffdee7f9));
    EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c.getBrightness() < 0.2f && c.getAlpha() > 200; }), 10);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (PluginList, InAScrollingViewOnlyTheItemsInViewSlide)
{
    juce::ValueTree tree ("plugins");
    for (int i = 0; i < 40; ++i)
        tree.appendChild (pluginEntry (i % 2 == 0 ? "Reverb" : "Delay"), nullptr);
    juce::Viewport view;
    view.setSize (200, 100);
    // False leaves the ownership of the list with the fixture.
    view.setViewedComponent (&list, false);
    list.setSearchEditor (&search);
    list.setSize (180, 10);
    list.setItems (tree);

    // Leaves the 20 even entries. Button 2 moves from row 2 to row 1, inside the 100 high view;
    // button 30 moves from row 30 to row 15, at 15 * 23 = 345, and is outside the view before and
    // after.
    type ("verb");
    const auto buttons = list.getItemButtons();
    EXPECT_TRUE (list.animator.isAnimating (buttons[2]));      // in view: it slides up
    EXPECT_FALSE (list.animator.isAnimating (buttons[30]));    // far below the view: put in place
    EXPECT_EQ (buttons[30]->getY(), 15 * 23);
    view.setViewedComponent (nullptr, false);
}

} // namespace
