/*
 * Builds views from Lua scripts and checks the JUCE widgets behind them. BuilderTestState owns
 * each view; the tests find widgets by component id, act on them as a user would, and then ask Lua
 * what its listeners saw through the globals the script left behind. Popup menus are answered by a
 * ScopedChooser, whose callback gets the menu and returns the id of the chosen item, with 0 for a
 * dismissed menu. Clicks are posted, so messages must be delivered before a result is read.
 */
#include "BuilderTestState.h"

#include "app/branding/QLCustomization.h"
#include "scripting/ui/controls/ColourPopupButton.h"
#include "scripting/ui/controls/MultiSelectPopupButton.h"
#include "scripting/ui/controls/QLComboBox.h"
#include "scripting/ui/controls/QLTextEditor.h"
#include "scripting/ui/controls/QLWorkflowGraphic.h"

namespace
{
// Types the text into the editor as a user would (through its input filter).
juce::String typeInto (juce::TextEditor& editor, const juce::String& text)
{
    // Clears the editor without telling its listeners; the insertion below is the step that passes
    // the input filter.
    editor.setText ({}, false);
    editor.insertTextAtCaret (text);
    return editor.getText();
}

// Flattens a menu depth first, each parent before its children, and spells out the path: an item B
// in submenu A gives "A" and then "A>B". The ids, when asked for, are appended in the same order.
juce::StringArray menuTexts (const juce::PopupMenu& menu, std::vector<int>* ids = nullptr, const juce::String& prefix = {})
{
    juce::StringArray texts;
    // The iterator stays on one level, so submenus are reached by the recursion below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (prefix + item.text);
        if (ids != nullptr)
            ids->push_back (item.itemID);
        if (item.subMenu != nullptr)
            texts.addArray (menuTexts (*item.subMenu, ids, prefix + item.text + ">"));
    }
    return texts;
}
}

TEST (BuilderWidgets, EditLengthOnlyLimitsNumericEditors)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        b:create('edit', {id = 'free', length = 3})
        b:create('edit', {id = 'digits', length = 3, numeric = true})
        b:create('edit', {id = 'one', length = 0, numeric = false})
        b:create('edit', {id = 'lines', multiline = false})
        return b:createView('{}'))");
    ASSERT_NE (view, nullptr);

    // Without a numeric key the length of 3 is ignored and all six letters stay.
    EXPECT_EQ (typeInto (*lua.widget<juce::TextEditor> (view, "free"), "abcdef"), "abcdef");
    // The letter is dropped before the length counts: "1a2345" becomes "12345" and is then cut to
    // "123".
    EXPECT_EQ (typeInto (*lua.widget<juce::TextEditor> (view, "digits"), "1a2345"), "123");
    // The numeric key limits the editor even when it is false, and a length of 0 still lets one
    // character in.
    EXPECT_EQ (typeInto (*lua.widget<juce::TextEditor> (view, "one"), "98"), "9");
    // Here too the key's presence counts, not its value: multiline = false gives a multi-line
    // editor.
    EXPECT_TRUE (lua.widget<juce::TextEditor> (view, "lines")->isMultiLine());
    EXPECT_FALSE (lua.widget<juce::TextEditor> (view, "free")->isMultiLine());
}

TEST (BuilderWidgets, TreePopupOffersEveryNodeAndReportsItsPath)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        got = {}
        t = b:create('treepopup', {id = 't', options = {'A/B', 'A/C', 'D'}})
        t:setChangeListener(function(path) got[#got + 1] = '<' .. path .. '>' end)
        b:create('treepopup', {id = 'bar', splitchar = '|', options = {'A|B', '"x|y"'}})
        return b:createView('{}'))");
    ASSERT_NE (view, nullptr);
    auto* tree = lua.widget<MultiSelectPopupButton> (view, "t");
    ASSERT_NE (tree, nullptr);

    std::vector<int> ids;
    EXPECT_EQ (menuTexts (tree->menu, &ids).joinIntoString (","), "A,A>B,A>C,D");
    // A node is numbered after its children: B is 1, C is 2, A is 3 and D is 4. The walk lists A
    // before its children, hence 3, 1, 2, 4.
    EXPECT_EQ (ids, (std::vector<int> { 3, 1, 2, 4 }));
    // The quotes keep "x|y" in one piece despite the split character, and are themselves removed.
    EXPECT_EQ (menuTexts (lua.widget<MultiSelectPopupButton> (view, "bar")->menu).joinIntoString (","), "A,A>B,x|y");

    // Chooses a leaf (1, A/B), a node with children (3, A), and then dismisses the menu (0).
    for (int choice : { 1, 3, 0 })
    {
        // The chooser must live until the messages are delivered, because the menu opens only when
        // the posted click arrives.
        ScriptMenuRunner::ScopedChooser chooser ([choice] (const juce::PopupMenu&) { return choice; });
        tree->triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        if (choice == 1)
            EXPECT_EQ (lua.eval ("return t:getText()"), "A/B");
    }
    // Dismissing this menu counts as a choice: the listener gets an empty path and the stored
    // value is removed.
    EXPECT_EQ (lua.eval ("return table.concat(got, ',')"), "<A/B>,<A>,<>");
    EXPECT_FALSE (tree->getProperties().contains ("uservalue"));
    EXPECT_EQ (lua.eval ("return t:getText()"), "");
}

TEST (BuilderWidgets, PopupAndColourPopupKeepTheirValueWhenDismissed)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        calls = 0
        p = b:create('popup', {id = 'p', text = 'Pick', options = {'one', 'two'}})
        p:setChangeListener(function(v) calls = calls + 1 last = v end)
        b:create('colourpopup', {id = 'c', options = {'ffff0000', '00000000'}})
        return b:createView('{}'))");
    ASSERT_NE (view, nullptr);
    // The text "Pick" is only the label of the button; the value stays empty until something is
    // chosen.
    EXPECT_EQ (lua.eval ("return p:getText()"), "");

    auto* popup = lua.widget<PopupButton> (view, "p");
    {
        ScriptMenuRunner::ScopedChooser chooser ([] (const juce::PopupMenu&) { return 2; });
        popup->triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    }
    bool ticked = false;
    {
        // Looks for the tick left by the first choice and then returns 0 to dismiss the menu.
        ScriptMenuRunner::ScopedChooser chooser ([&ticked] (const juce::PopupMenu& menu)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                ticked = ticked || (it.getItem().isTicked && it.getItem().text == "two");
            return 0;
        });
        popup->triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    }
    EXPECT_TRUE (ticked);
    // Reads as value "two", one call, last value "two": the dismissed menu neither changed the
    // value nor called the listener again.
    EXPECT_EQ (lua.eval ("return p:getText() .. calls .. last"), "two1two");
    EXPECT_EQ (popup->getButtonText(), "Pick");

    // The transparent swatch reads "REMOVE".
    ColourPopupButton::ColourItem item (juce::Colour (0x00000000), false);
    item.setSize (110, 20);
    // The image starts out fully transparent and so is the swatch colour, so a pixel with any
    // alpha comes from the text.
    juce::Image image (juce::Image::ARGB, 110, 20, true);
    {
        juce::Graphics g (image);
        item.paint (g);
    }
    int grey = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 110; ++x)
            grey += image.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_GT (grey, 0);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    // Packs both sizes into one number: 110 * 1000 + 20 = 110020.
    EXPECT_EQ (w * 1000 + h, 110020);
}

TEST (BuilderWidgets, ComboOptionsAppendAndGlobalsThatHoldNoTableGiveNothing)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        names = {'n1', 'n2'}
        notATable = 'x'
        c = b:create('combo', {id = 'c', options = {'a'}, text = 'a'})
        c:setOptions({'b', 'c'})
        b:create('combo', {id = 'g', options = 'names'})
        b:create('combo', {id = 'none', options = 'notATable'})
        return b:createView('{}'))");
    ASSERT_NE (view, nullptr);

    auto* combo = lua.widget<QLComboBox> (view, "c");
    // setOptions adds to the list: the one item from create and two more make three.
    ASSERT_EQ (combo->getNumItems(), 3);
    EXPECT_EQ (combo->getItemId (0), 1);
    // Numbering starts again with each batch, so "a" and "b" both have id 1. An id does not
    // identify an item here; the index or the text does.
    EXPECT_EQ (combo->getItemId (1), 1);
    EXPECT_EQ (combo->getItemText (2), "c");
    // Options given as a string name a Lua global. "names" holds a table of two entries;
    // "notATable" holds a string, which leaves the combo empty.
    EXPECT_EQ (lua.widget<QLComboBox> (view, "g")->getNumItems(), 2);
    EXPECT_EQ (lua.widget<QLComboBox> (view, "none")->getNumItems(), 0);

    // The first item of a combo without text is selected once the message loop runs.
    EXPECT_TRUE (qltest::waitUntil ([&] { return lua.widget<QLComboBox> (view, "g")->getText() == "n1"; }));
}

TEST (BuilderWidgets, GraphicDrawsTheCustomisationPathAndReportsClicks)
{
    BuilderTestState lua;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    const auto customization = QLCustomization::getInstance();   // kept while the graphic is built
    // The path has to be added before the script runs, since the graphic refers to it by name.
    customization->addPath ("test.square", square);

    auto* view = lua.view (R"(
        b = qlbuilder()
        clicks = 0
        g = b:create('graphic', {id = 'g', path = 'test.square', fillcolour = 'ff0000ff'})
        g:setClickedListener(function() clicks = clicks + 1 end)
        bad = b:create('graphic', {id = 'nopath'})
        bad:setClickedListener(function() error('only logged') end)
        return b:createView('{}'))");
    ASSERT_NE (view, nullptr);

    auto* graphic = lua.widget<QLWorkflowGraphic> (view, "g");
    graphic->setSize (40, 30);
    EXPECT_EQ (graphic->button->getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    // The button fills the whole graphic, but the icon width of 30 follows the shorter side.
    EXPECT_EQ (graphic->button->getStyle().width, 30);

    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        graphic->paintEntireComponent (g, true);
    }
    // At rest an interface button dims its icon by 40 % black: 0xff * 0.6 = 0x99.
    EXPECT_EQ (image.getPixelAt (20, 15).getARGB(), 0xff000099u);

    graphic->button->triggerClick();
    // The clicks are still waiting as messages, so a capture begun here sees the error that the
    // second listener raises.
    qltest::LogCapture log;
    lua.widget<QLWorkflowGraphic> (view, "nopath")->button->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    // The error in one listener does not disturb the other: the first graphic counts exactly one
    // click, and the graphic without a path can still be clicked.
    EXPECT_EQ (lua.eval ("return tostring(clicks)"), "1");
    EXPECT_TRUE (log.contains ("[ ERROR ] 2:")) << log.lines().joinIntoString ("\n").toStdString();
}
