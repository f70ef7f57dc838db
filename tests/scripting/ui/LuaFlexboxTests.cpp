/*
 * Checks the Lua Flexbox class: its properties and style tables, the structure of its trees, the
 * component pointers a node accepts, and the lifetime of nodes under garbage collection. Almost
 * everything runs as short scripts in a FlexboxState, whose results come back as a number, a
 * string or an error message. The lifetime checks force full collections, because they depend on
 * when Lua finalises a node.
 */
#include "LuaTestState.h"

#include "platform/flex/QLFlexNode.h"
#include "scripting/ui/LuaFlexbox.h"

namespace
{
struct FlexboxState : LuaTestState
{
    FlexboxState()  { registerLuaFlexbox (L); }

    // Runs a chunk and reads its result from the top of the stack. A failed chunk gives -999,
    // which no case expects, so its comparison fails as well. The stack is emptied to keep one
    // case from seeing the values of another.
    double number (const char* chunk)
    {
        const auto error = run (chunk);
        EXPECT_EQ (error, "") << chunk;
        const double value = error.empty() ? lua_tonumber (L, -1) : -999.0;
        lua_settop (L, 0);
        return value;
    }
};
}

TEST (LuaFlexbox, PropertiesReadBackWhatTheSetterAndStyleTablesSet)
{
    FlexboxState lua;
    struct Case { const char* chunk; double expected; };
    // The two ways of setting a value do not behave alike. Assigning paddingleft = 4.7 stores 4,
    // while a style table keeps 4.7. A style table takes flex-shrink but ignores flexshrink, which
    // works as an assigned property. Numbers in text are converted, so width = '120' reads 120.
    // Center is 2 and space-between is 3, so the combined case gives 2 * 10 + 3 = 23.
    const Case cases[] = {
        { "local n = Flexbox() n.direction = Flexbox.Direction.Row return n.direction", 2 },
        { "local n = Flexbox() n['min-height'] = 50 return n.minheight", 50 },
        { "local n = Flexbox() n.minheight = 40 return n.minheight", 40 },
        { "local n = Flexbox() n.aligncontent = Flexbox.Align.Center return n.aligncontent", 2 },
        { "local n = Flexbox() n.aligncontent = Flexbox.Align.Center return n.alignitems", 4 },
        { "local n = Flexbox() n.paddingleft = 4.7 return n:getPadding(Flexbox.Edge.Left)", 4 },
        { "local n = Flexbox{paddingleft = 4.7} return n:getPadding(Flexbox.Edge.Left)", 4.7 },
        { "local n = Flexbox() n.direction = 3 local m = n return m.direction", 3 },
        { "local n = Flexbox{['flex-direction'] = 'row-reverse'} return n.direction", 0 },
        { "local n = Flexbox{['flex-direction'] = 'row'} return n.direction", 2 },
        { "local n = Flexbox{flexshrink = 3} return n.shrink", 0 },
        { "local n = Flexbox{['flex-shrink'] = 3} return n.shrink", 3 },
        { "local n = Flexbox() n.flexshrink = 2 return n.shrink", 2 },
        { "local n = Flexbox{width = '120'} return n.width", 120 },
        { "local n = Flexbox{['align-items'] = 'center', ['justify-content'] = 'space-between'} return n.alignitems * 10 + n.justify", 23 },
        { "local n = Flexbox{padding = 3} return n:getPadding(Flexbox.Edge.All)", 3 },
        { "local n = Flexbox.new() n:setBorder(Flexbox.Edge.Right, 2.5) return n:getBorder(Flexbox.Edge.Right)", 2.5 },
        { "return Flexbox:newBox().count", 0 },
    };
    // Compared with a tolerance, because a value such as 4.7 has no exact binary form.
    for (const auto& c : cases)
        EXPECT_NEAR (lua.number (c.chunk), c.expected, 1e-5) << c.chunk;

    // An unknown key reads as nil. A width that was never set reads as NaN, the one number that
    // differs from itself.
    EXPECT_EQ (lua.eval ("local n = Flexbox() return tostring(n.nosuchkey) .. tostring(n.width ~= n.width)"), "niltrue");
}

// Insert positions count from 1. With c 5 high at position 1 and a 10 high after it, the tops are
// 0 and 5.
TEST (LuaFlexbox, InsertPlacesByIndexAndAddChildAppends)
{
    FlexboxState lua;
    // These children have widths but no heights, so all three tops are 0; this part shows only
    // that three children are in the tree.
    EXPECT_EQ (lua.eval (R"(
        local root = Flexbox()
        local a = root:addChild{width = 1}
        local b = root:addChild{width = 2}
        local c = Flexbox.new{width = 3}
        root:insert(c, 1)
        root:layout(100, 100)
        local order = {}
        for _, n in ipairs{a, b, c} do order[#order + 1] = n.layoutTop end
        return root.count .. ':' .. table.concat(order, ','))"), "3:0,0,0");

    // In a column of fixed-height children the inserted one comes first.
    EXPECT_EQ (lua.eval (R"(
        local root = Flexbox()
        local a = root:addChild{height = 10}
        local c = Flexbox.new{height = 5}
        root:insert(c, 1)
        root:layout(100, 100)
        return c.layoutTop .. ',' .. a.layoutTop)"), "0,5");
}

TEST (LuaFlexbox, BadArgumentsRaiseAndARefusedInsertKeepsTheTree)
{
    FlexboxState lua;
    EXPECT_EQ (lua.run ("Flexbox():insert(Flexbox())"), "invalid parameters");
    EXPECT_EQ (lua.run ("Flexbox():insert({}, 1)"), "invalid parameters");
    // Lua adds the position and the type it got to this message, so only the stable part is
    // searched for.
    EXPECT_NE (lua.run ("Flexbox():insert(Flexbox(), 'x')").find ("number expected"), std::string::npos);
    EXPECT_NE (lua.run ("Flexbox():setMargin('a', 1)").find ("number expected"), std::string::npos);
    EXPECT_EQ (lua.run ("Flexbox().context = 5"), "illegal parameter passed to context");

    // A node has one parent at a time; it has to be removed from the first tree before another
    // takes it.
    EXPECT_EQ (lua.run ("local a, b = Flexbox(), Flexbox() local c = a:addChild() b:insert(c, 1)"),
               "Child already has a parent, it must be removed first.");
    // Putting a root under its own child would close a loop, so the call is refused.
    EXPECT_EQ (lua.run ("local a = Flexbox() local c = a:addChild() c:insert(a, 1)"), "invalid parameters");
    // After the removal c is held by the script alone and may be inserted elsewhere, which leaves
    // 0 children in a and 1 in b.
    EXPECT_EQ (lua.eval ("local a, b = Flexbox(), Flexbox() local c = a:addChild() a:remove(c) b:insert(c, 1) return a.count .. b.count"), "01");
}

TEST (LuaFlexbox, ContextsAreOnlyTheComponentsThisStateListed)
{
    FlexboxState lua;
    // Only the address of this variable matters; it stands for a component the state may list.
    int component = 0;
    lua_pushlightuserdata (lua.L, &component);
    lua_setglobal (lua.L, "known");
    lua_pushlightuserdata (lua.L, &lua);
    lua_setglobal (lua.L, "unknown");

    // The pointer is refused here and accepted further down, so what counts is whether it has been
    // listed, not its type.
    EXPECT_EQ (lua.run ("Flexbox().context = known"), "illegal parameter passed to context");
    EXPECT_EQ (lua.run ("Flexbox{context = unknown}"), "illegal parameter passed to context");

    // Listing the address lets both the property and the style table take it, and the node hands
    // the same pointer back.
    addLuaFlexboxContext (lua.L, &component);
    EXPECT_EQ (lua.eval ("local n = Flexbox() n.context = known local m = Flexbox{context = known} "
                         "return tostring(n.context == known and m.context == known)"), "true");
    // Listing one pointer does not open the way for others.
    EXPECT_EQ (lua.run ("Flexbox().context = unknown"), "illegal parameter passed to context");

    // Any other style value is handed to the script's contextcallback as text.
    EXPECT_EQ (lua.eval ("function contextcallback(node, text) seen = text error('ignored') end "
                         "Flexbox{context = 12} return seen"), "12");
}

TEST (LuaFlexbox, ChildNodesKeepTheirRootAlive)
{
    FlexboxState lua;
    // Only the leaf leaves makeChild, so after the collections nothing but the leaf can be keeping
    // root and mid alive. Setting its height would otherwise touch freed nodes. Lua finalises an
    // object in one cycle and frees its memory in a later one, hence the two calls.
    EXPECT_EQ (lua.eval (R"(
        local function makeChild()
            local root = Flexbox{width = 200, height = 100}
            local mid = root:addChild{height = 40}
            return mid:addChild{height = 10}
        end
        local leaf = makeChild()
        collectgarbage() collectgarbage()
        leaf.height = 20
        return tostring(leaf.height))"), "20");

    // The chunk's locals are gone by now, so this collects the leaf together with the tree it kept
    // alive.
    lua_gc (lua.L, LUA_GCCOLLECT, 0);
    // A root inserted into another tree belongs to that tree from then on.
    EXPECT_EQ (lua.run ("local a = Flexbox() a:insert(Flexbox(), 1) a = nil collectgarbage() collectgarbage()"), "");
    // A node in no tree frees its subtree when collected, however it was made: one of `new`, one
    // taken out of its tree, and their subtrees freed once (the sanitizer run sees a node left
    // behind or freed twice).
    EXPECT_EQ (lua.eval (R"(
        local loose = Flexbox.new{width = 3} loose:addChild{height = 2}
        local root = Flexbox() local child = root:addChild() child:addChild()
        local placed = Flexbox.new() root:insert(placed, 2)
        root:remove(child) root:remove(placed)
        loose, child, placed = nil, nil, nil
        collectgarbage() collectgarbage()
        return tostring(root.count))"), "0");

    // Calls newBox without a receiver. The stack then holds the Flexbox table at -2 and the new
    // node at -1, so the class table itself must not pass for a node.
    lua_getglobal (lua.L, "Flexbox");
    lua_getfield (lua.L, -1, "newBox");
    lua_call (lua.L, 0, 1);
    EXPECT_NE (toLuaFlexNode (lua.L, -1), nullptr);
    EXPECT_EQ (toLuaFlexNode (lua.L, -2), nullptr);
    lua_settop (lua.L, 0);
}
