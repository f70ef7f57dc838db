/*
 * Drives script-built panels through their whole life: collecting settings, restoring them,
 * processing records, laying out widgets and handling the header's buttons and menu. Each test
 * makes a Lua state, runs a chunk that returns a view, and then works on the returned
 * ViewComponent. The function given to register receives the settings and returns a second
 * function that handles one record at a time. Scripts note what they were called with in globals
 * or tables, which the tests read back with eval.
 */
#include "BuilderTestState.h"

#include "foundation/values/QLCFDictionary.h"
#include "scripting/ui/controls/QLComboBox.h"
#include "scripting/ui/controls/QLToggleButton.h"
#include "scripting/ui/builder/ViewEditorTraversal.h"

#include <boost/make_shared.hpp>

namespace
{
// One widget of each kind, each with a case to prove: 'pick' has options but no choice made, 'dup'
// is used by two widgets, and 'caption' is a label, whose text is no setting. The registered
// function stores its arguments in globals, so a test can compare what the script saw with the
// description.
const char* const settingsPanel = R"(
    b = qlbuilder()
    v = b:createView('{"text": "Settings"}')
    b:create('combo', {id = 'mode', options = {'fast', 'slow'}, text = 'slow'})
    b:create('edit', {id = 'name', text = 'kick'})
    b:create('toggle', {id = 'on', state = 1})
    b:create('slider', {id = 'gain', val = 2.5})
    b:create('popup', {id = 'pick', options = {'x', 'y'}})
    b:create('popup', {id = 'dup', options = {'x'}})
    b:create('edit', {id = 'dup', text = 'later'})
    b:create('label', {id = 'caption', text = 'ignored'})
    b:register(v, function(settings, flag)
        seen = settings
        seenFlag = flag
        return function(record) return record end
    end)
    return v)";
}

TEST (ViewComponent, PrepareCollectsWidgetValuesByIdIntoTheDescription)
{
    BuilderTestState lua;
    auto* view = lua.view (settingsPanel);
    ASSERT_NE (view, nullptr);
    // The script name comes from the component's properties, and getDescription copies it into its
    // result.
    view->getProperties().set ("script_name", "rename");

    const auto description = view->getDescription();
    ASSERT_TRUE (description.isObject());
    const auto actions = description["actions"];
    EXPECT_EQ (actions["mode"].toString(), "slow");
    EXPECT_EQ (actions["name"].toString(), "kick");
    EXPECT_TRUE ((bool) actions["on"]);
    EXPECT_DOUBLE_EQ ((double) actions["gain"], 2.5);
    // A popup with no choice made yields a void value, not its first option.
    EXPECT_TRUE (actions["pick"].isVoid());
    // The popup with this id has no choice, and the edit created after it supplies the value.
    EXPECT_EQ (actions["dup"].toString(), "later");
    EXPECT_FALSE (actions.hasProperty ("caption"));
    EXPECT_EQ (description["script_name"].toString(), "rename");
    EXPECT_EQ (description["bypassed"].toString(), "0");

    // The script saw the same settings, and the flag false of a save.
    EXPECT_EQ (lua.eval ("return seen.mode .. tostring(seen.on) .. tostring(seenFlag)"), "slowtruefalse");

    // Other keys of a restored description stay; a failing prepare makes it unsavable.
    auto* restored = new juce::DynamicObject();
    restored->setProperty ("extra", 7);
    // The var takes over the reference-counted object, so the raw pointer needs no delete.
    view->setDescription (juce::var (restored));
    EXPECT_EQ ((int) view->getDescription()["extra"], 7);

    // Registering again replaces the view's function. The new one raises an error, so
    // getDescription has no settings to give and returns void, while prepare reports the message
    // with its position.
    ASSERT_EQ (lua.run ("b:register(v, function() error('no') end)"), "");
    EXPECT_TRUE (view->getDescription().isVoid());
    const auto failure = view->prepare (true);
    EXPECT_TRUE (failure.getErrorMessage().startsWith ("[ ERROR ] 2:")) << failure.getErrorMessage();
}

TEST (ViewComponent, SetDescriptionRestoresWidgetsAndBypass)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        v = b:createView('{}')
        calls = {}
        local c = b:create('combo', {id = 'mode', options = {'fast', 'slow'}, text = 'slow'})
        c:setChangeListener(function(selected) calls[#calls + 1] = 'combo ' .. tostring(selected) end)
        b:create('combo', {id = 'empty'})
        local p = b:create('popup', {id = 'pick'})
        p:setChangeListener(function(value) calls[#calls + 1] = 'popup ' .. value end)
        b:create('toggle', {id = 'on'})
        b:create('edit', {id = 'name'})
        return v)");
    ASSERT_NE (view, nullptr);

    // The saved values test the edges: "missing" is not among the options of 'mode', 'empty' has
    // no options at all, and 'pick' gets a value although it was created without options.
    const auto saved = juce::JSON::parse (R"({"actions": {"mode": "missing", "empty": "z", "pick": "y", "on": true, "name": "snare"}, "bypassed": "1"})");
    view->setDescription (saved);

    // An unknown saved text falls back to the first option, even though the widget was created
    // with 'slow'.
    EXPECT_EQ (lua.widget<QLComboBox> (view, "mode")->getText(), "fast");
    EXPECT_EQ (lua.widget<QLComboBox> (view, "empty")->getText(), "");
    EXPECT_EQ (lua.widget<juce::Component> (view, "pick")->getProperties()["uservalue"].toString(), "y");
    EXPECT_TRUE (lua.widget<QLToggleButton> (view, "on")->getToggleState());
    EXPECT_EQ (lua.widget<juce::TextEditor> (view, "name")->getText(), "snare");
    EXPECT_TRUE (view->isBypassed());
    // Restoring also calls the change listeners, in the order the widgets were created. The
    // combo's listener gets true here, while the popup's gets the value.
    EXPECT_EQ (lua.eval ("return table.concat(calls, ',')"), "combo true,popup y");
}

TEST (ViewComponent, RecordsPassThroughTheProcessFunctionWithMergeAndDrop)
{
    BuilderTestState lua;
    // The description of each record picks one outcome. In Lua "return nil" gives one value and a
    // bare "return" gives none, and the view tells them apart: the first drops the record, the
    // second keeps it as it is. A returned table is merged into the record.
    auto* view = lua.view (R"(
        b = qlbuilder()
        v = b:createView('{}')
        began, ended = 0, 0
        b:register(v, function()
            return function(record)
                if record.Description == 'drop' then return nil end
                if record.Description == 'fail' then error('broken record') end
                if record.Description == 'keep' then return end
                return {Description = 'x'}
            end
        end, function() began = began + 1 end, function() ended = ended + 1 end)
        return v)");
    ASSERT_NE (view, nullptr);
    // This runs the registered function, whose result is the per-record function that
    // processRecord calls below.
    ASSERT_TRUE (view->prepare (true).wasOk());

    auto make = [] (const char* description)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString (description, "Description");
        record->setString ("boom", "Category");
        return record;
    };

    EXPECT_TRUE (view->beginRun().wasOk());
    auto changed = view->processRecord (make ("old"));
    ASSERT_NE (changed, nullptr);
    EXPECT_EQ (changed->getString ("Description"), "x");
    // The script returned only Description, so Category must survive the merge.
    EXPECT_EQ (changed->getString ("Category"), "boom");
    EXPECT_EQ (view->processRecord (make ("drop")), nullptr);
    EXPECT_EQ (view->processRecord (make ("keep"))->getString ("Description"), "keep");

    try
    {
        // A script error in a record leaves processRecord as a thrown juce::String, not as a null
        // result, which would mean a dropped record.
        view->processRecord (make ("fail"));
        ADD_FAILURE() << "no throw";
    }
    catch (const juce::String& text)
    {
        EXPECT_TRUE (text.startsWith ("[ ERROR ] 2:")) << text;
        EXPECT_TRUE (text.contains ("broken record"));
    }
    view->endRun();

    // Bypassed: records are untouched and neither begin nor end runs.
    view->setBypassed (true);
    EXPECT_TRUE (view->beginRun().wasOk());
    EXPECT_EQ (view->processRecord (make ("drop"))->getString ("Description"), "drop");
    view->endRun();
    // Both counters stand at 1 from the first run; the bypassed run added nothing to either.
    EXPECT_EQ (lua.eval ("return began .. ',' .. ended"), "1,1");
    EXPECT_EQ (view->getDescription()["bypassed"].toString(), "1");
}

TEST (ViewComponent, AFailingBeginGivesTheMessageAfterItsPosition)
{
    BuilderTestState lua;
    auto* view = lua.view ("b = qlbuilder() v = b:createView('{}') "
                           "b:register(v, function() end, function() error('no disk') end) return v");
    ASSERT_NE (view, nullptr);
    // Unlike the messages of prepare and processRecord, this one comes without the "[ ERROR ]"
    // mark and the position.
    EXPECT_EQ (view->beginRun().getErrorMessage(), "no disk");
}

TEST (ViewComponent, FlexboxLayoutMovesWidgetsBelowTheHeader)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        v = b:createView('{}')
        root = Flexbox{direction = 'row', padding = 2}
        local e = b:create('edit', {id = 'a'})
        e:addToFlexbox(root).grow = 1
        local t = b:create('toggle', {id = 'b'})
        local node = t:addToFlexbox(root)
        node.width = 50.7
        b:registerFlexbox(v, root)
        return v)");
    ASSERT_NE (view, nullptr);

    // The layout gets the view's size less 10 in width and 35 in height: 410 x 235 leaves 400 x
    // 200.
    view->setSize (410, 235);
    EXPECT_EQ (lua.eval ("return root.layoutWidth .. 'x' .. root.layoutHeight"), "400x200");
    // The layout's origin is (5, 30), and padding 2 moves the first widget to (7, 32). The inner
    // width is 400 - 4 = 396; the fixed node takes 50.7, which leaves 345.3 for the growing one.
    // Bounds drop the fraction, giving widths of 345 and 50, and the second x, 352.3, becomes 352.
    EXPECT_EQ (lua.widget<juce::Component> (view, "a")->getBounds(), juce::Rectangle<int> (7, 32, 345, 196));
    EXPECT_EQ (lua.widget<juce::Component> (view, "b")->getBounds(), juce::Rectangle<int> (352, 32, 50, 196));

    // A root without children, and nodes without contexts, move nothing.
    auto* still = lua.view (R"(
        local b2 = qlbuilder()
        local v2 = b2:createView('{}')
        local w = b2:create('edit', {id = 'still'})
        local r = Flexbox()
        r:addChild{width = 30, height = 30}
        b2:registerFlexbox(v2, r)
        return v2)");
    ASSERT_NE (still, nullptr);
    // This editor never joined the flexbox, and the only child of the root is a bare node, so the
    // bounds set by hand must survive the resize.
    auto* editor = lua.widget<juce::Component> (still, "still");
    editor->setBounds (1, 2, 3, 4);
    still->setSize (300, 200);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST (ViewComponent, HeaderButtonsAndRightClickMenuCallTheOwner)
{
    BuilderTestState lua;
    auto* view = lua.view ("return qlbuilder():createView('{}')");
    ASSERT_NE (view, nullptr);
    view->setSize (300, 100);

    auto& buttons = view->getControllerButtons();
    // Both buttons are placed from the right edge of the 300 wide view: 300 - 30 = 270 and 300 -
    // 60 = 240.
    EXPECT_EQ (buttons.closeButton.getBounds(), juce::Rectangle<int> (270, 8, 15, 20));
    EXPECT_EQ (buttons.bypassButton.getBounds(), juce::Rectangle<int> (240, 8, 20, 20));

    int closed = 0;
    view->onClose = [&] (ViewComponent* v) { closed += v == view; };
    buttons.closeButton.triggerClick();
    buttons.bypassButton.triggerClick();
    // triggerClick only posts a message, so neither effect is visible until the message loop has
    // run.
    qltest::waitUntil ([&] { return closed == 1 && view->isBypassed(); });
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (view->isBypassed());

    const auto rightClick = [&]
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {},
                                  juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  view, view, now, {}, now, 1, false);
        view->mouseDown (e);
    };

    // Nothing is set: no choice does anything.
    for (int choice = 0; choice <= 3; ++choice)
    {
        // The chooser answers in place of the user for as long as it is in scope; 0 is what JUCE
        // returns for a menu closed without a choice.
        ScriptMenuRunner::ScopedChooser chooser ([choice] (const juce::PopupMenu&) { return choice; });
        rightClick();
    }

    std::vector<int> calls;
    view->onDuplicate = [&] (ViewComponent*) { calls.push_back (1); };
    view->onSolo = [&] { calls.push_back (2); };
    view->onUnbypassAll = [&] { calls.push_back (3); };
    juce::StringArray texts;
    for (int choice = 1; choice <= 3; ++choice)
    {
        ScriptMenuRunner::ScopedChooser chooser ([&texts, choice] (const juce::PopupMenu& menu)
        {
            texts.clear();
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                texts.add (it.getItem().text);
            return choice;
        });
        rightClick();
    }
    // Each choice must call its own callback once and no other, which gives exactly 1, 2, 3.
    EXPECT_EQ (calls, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (texts.joinIntoString ("|"), "Duplicate|Solo This Action|UnBypass All");
}

TEST (ViewComponent, NextEditorFollowsTheFocusedViewInItsContainer)
{
    qltest::prepareXServer();
    BuilderTestState lua;
    juce::Component container;
    container.setSize (400, 400);
    std::vector<ViewComponent*> panels;
    for (int i = 0; i < 3; ++i)
    {
        auto* v = lua.view ("local b = qlbuilder() local v = b:createView('{}') b:create('edit', {id = 'e'}) return v");
        ASSERT_NE (v, nullptr);
        v->setBounds (0, i * 100, 400, 100);
        lua.widget<juce::Component> (v, "e")->setBounds (10, 40, 200, 24);
        container.addAndMakeVisible (v);
        panels.push_back (v);
    }

    EXPECT_EQ (nextEditor (&container), nullptr);   // the focus is elsewhere
    container.addToDesktop (0);
    container.setVisible (true);
    // The middle panel gets the focus because it has a neighbour on both sides, so next and
    // previous have different answers.
    auto* second = findEditor (panels[1]);
    second->grabKeyboardFocus();
    // The window system grants focus some time after the request, and the lookups below depend on
    // it, so the test waits first.
    qltest::waitUntil ([&] { return second->hasKeyboardFocus (false); });
    ASSERT_TRUE (second->hasKeyboardFocus (false));
    EXPECT_EQ (nextEditor (&container), findEditor (panels[2]));
    EXPECT_EQ (previousEditor (&container), findEditor (panels[0]));
    EXPECT_EQ (lastEditor (&container), findEditor (panels[2]));
    EXPECT_TRUE (containsEditor (&container));
    // The container does not own the panels, so they are taken out before it is destroyed.
    for (auto* v : panels)
        container.removeChildComponent (v);
}
