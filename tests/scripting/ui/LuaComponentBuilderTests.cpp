/*
 * Checks the builder's own rules: when its view comes into being, which descriptions it takes and
 * how script functions are attached to a view. Two kinds of refusal are kept apart throughout. A
 * wrong number or type of arguments mostly raises "invalid parameters", while an unknown kind or
 * an unusable description returns no value at all. Views handed to a test are owned by its
 * BuilderTestState.
 */
#include "BuilderTestState.h"

#include "scripting/ui/controls/QLComboBox.h"

TEST (LuaComponentBuilder, CreateViewReusesOneViewAndAppliesEachDescription)
{
    BuilderTestState lua;
    auto* view = lua.view (R"(
        b = qlbuilder()
        v1 = b:createView('{"text": "Rename", "id": "first", "color": "ff112233"}')
        v2 = b:createView('{"id": "second"}')
        assert(v1 == v2)
        return v2)");
    ASSERT_NE (view, nullptr);
    // The second description has no text, so the name from the first one stays, while the id is
    // replaced.
    EXPECT_EQ (view->getName(), "Rename");
    EXPECT_EQ (view->getComponentID(), "second");
    EXPECT_EQ (view->getProperties()["color"].toString(), "ff112233");

    // Text that is not JSON still gives the view; JSON that is no object gives nothing.
    EXPECT_EQ (lua.eval ("return tostring(b:createView('not json') == v1) .. select('#', b:createView('[1]'))"), "true0");
    EXPECT_EQ (lua.run ("b:createView()"), "invalid parameters");
    EXPECT_EQ (lua.run ("b:createView('{}', 2)"), "invalid parameters");
}

TEST (LuaComponentBuilder, LockedDescriptionKeepsTheLockAndTakesNoColour)
{
    BuilderTestState lua;
    auto* view = lua.view ("return qlbuilder():createView('{\"locked\": \"yes\", \"color\": \"ff00ff00\"}')");
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getProperties()["locked"].toString(), "yes");
    // The colour is dropped although the description gives one, because the view is locked.
    EXPECT_FALSE (view->getProperties().contains ("color"));
}

TEST (LuaComponentBuilder, CreateRefusesUnknownKindsAndBadDescriptionsWithoutMakingAView)
{
    BuilderTestState lua;
    // Kinds are matched with their case, so "Label" is refused. A description has to be an object:
    // broken JSON, an array and a boolean all fail.
    const char* const refused[] = {
        "return b:create('Label', {text = 'x'})",
        "return b:create('button', {text = 'x'})",
        "return b:create('label', '{broken')",
        "return b:create('label', '[1, 2]')",
        "return b:create('label', true)",
    };
    ASSERT_EQ (lua.run ("b = qlbuilder()"), "");
    // Wraps the chunk in a function and counts what it returns. A count of 0 means no value at
    // all, whereas a returned nil would count as 1.
    for (auto* chunk : refused)
        EXPECT_EQ (lua.eval ((std::string ("return tostring(select('#', (function() ") + chunk + " end)()))").c_str()), "0") << chunk;
    EXPECT_EQ (lua.run ("b:create('label')"), "invalid parameters");

    // The view only comes into being with the first widget; createView then hands it out.
    auto* view = lua.view ("w = b:create('label', '{\"text\": \"Hello\", \"id\": \"l\"}') return b:createView('{}')");
    ASSERT_NE (view, nullptr);
    // A single widget shows that the refused calls above added nothing.
    ASSERT_EQ (view->getWidgets().size(), 1);
    EXPECT_EQ (lua.widget<juce::Label> (view, "l")->getText(), "Hello");
}

TEST (LuaComponentBuilder, RegisterSetsPrepareBeginAndEndByCountAndChecksTheView)
{
    BuilderTestState lua;
    auto* view = lua.view ("b = qlbuilder() v = b:createView('{}') return v");
    ASSERT_NE (view, nullptr);

    // The functions are told apart by position: one sets prepare, two add begin and three add end.
    ASSERT_EQ (lua.run ("b:register(v, function() end)"), "");
    EXPECT_TRUE (view->prepareFunction.isSet());
    EXPECT_FALSE (view->beginFunction.isSet());
    ASSERT_EQ (lua.run ("b:register(v, function() end, function() end)"), "");
    EXPECT_TRUE (view->beginFunction.isSet());
    EXPECT_FALSE (view->endFunction.isSet());
    ASSERT_EQ (lua.run ("b:register(v, function() return 1 end, function() end, function() end)"), "");
    EXPECT_TRUE (view->endFunction.isSet());

    // Registering again replaces the prepare function.
    ASSERT_EQ (lua.run ("b:register(v, function() return function() end end)"), "");
    // prepare runs the script's prepare function, and the function it returns becomes the process
    // function.
    EXPECT_TRUE (view->prepare (false).wasOk());
    EXPECT_TRUE (view->processFunction.isSet());

    // In the chunk with io.stdout the first register call succeeds and only the last one raises.
    // "other" is assigned before that, so the global is still there for the check after the loop.
    const char* const refused[] = {
        "b:register(v, function() end, 'x')",
        "b:register('v', function() end)",
        "b:register(v)",
        "b:register(b, function() end)",
        "other = qlbuilder():createView('{}') b:register(v, function() end) b:register(io.stdout, function() end)",
        "b:registerFlexbox(v)",
        "b:registerFlexbox(v, {})",
        "b:registerFlexbox(v, io.stdout)",
    };
    for (auto* chunk : refused)
        EXPECT_EQ (lua.run (chunk), "invalid parameters") << chunk;
    // The other builder's view belongs to whoever takes it, as the editor takes an action's view.
    EXPECT_NE (lua.view ("return other"), nullptr);

    // A pointer that is not a live view of this state is refused.
    int notAView = 0;
    // The address belongs to a plain int, so the builder has to compare it with the views it knows
    // and must not read it as a view.
    lua_pushlightuserdata (lua.L, &notAView);
    lua_setglobal (lua.L, "fake");
    EXPECT_EQ (lua.run ("b:register(fake, function() end)"), "invalid parameters");
    EXPECT_EQ (lua.run ("b:registerFlexbox(fake, Flexbox())"), "invalid parameters");
    // Collects the Flexbox of the refused call now, while the view still exists.
    lua_gc (lua.L, LUA_GCCOLLECT, 0);
}

TEST (LuaComponentBuilder, WidgetMethodsIgnoreABadReceiverAndCheckTheirArguments)
{
    BuilderTestState lua;
    auto* view = lua.view ("b = qlbuilder() c = b:create('combo', {id = 'c', options = {'a', 'b'}}) return b:createView('{}')");
    ASSERT_NE (view, nullptr);
    // Called with a dot and a number as receiver, the method returns nothing and raises no error.
    // The calls below have a proper receiver, so their bad arguments raise.
    EXPECT_EQ (lua.eval ("return tostring(select('#', c.getText(5)))"), "0");
    EXPECT_EQ (lua.run ("c:setText()"), "invalid parameters");
    EXPECT_EQ (lua.run ("c:setChangeListener('f')"), "invalid parameters");
    EXPECT_EQ (lua.run ("c:setOptions('f')"), "invalid parameters");
    EXPECT_EQ (lua.run ("c:addToFlexbox()"), "invalid parameters");
}
