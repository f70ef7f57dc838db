/*
 * Gives Lua scripts a global Flexbox table whose constructors wrap layout nodes in userdata. Every
 * userdata carries its own metatable: methods are found in it directly, other names fall through
 * to a getter and a setter bound to that node. The registry holds two lists per state: the
 * userdata that are genuine nodes, checked when one is passed as an argument, and the component
 * addresses that a node may take as its context. A tree is freed once, by the userdata of its
 * root, which the nodes below keep alive through parent references. Contexts have to be listed
 * with addLuaFlexboxContext before a script sets them.
 */
#include "scripting/ui/LuaFlexbox.h"

#include "QLJuce.h"
#include "platform/flex/QLFlexNode.h"
#include "scripting/binding/LuaClassBinder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Registry keys of the two lists. Whether a list is weak is settled by the call that creates it,
// so each use of a key has to pass the same weakKeys.
const char* const flexNodesKey = "ql.flexbox.nodes";
const char* const flexContextsKey = "ql.flexbox.contexts";
const char* const flexContextError = "illegal parameter passed to context";

/*  The block of a node userdata. ownsTree: collecting the userdata frees the node's subtree; true
    while the node is part of no other tree (however it was made, and again once it is taken out
    of its tree), since nothing else frees it then. */
struct FlexNodeBlock
{
    // Null once the userdata has been collected.
    QLFlexNode* node;
    bool ownsTree;
};

// A weak-keyed (or plain) registry table, made on first use; left on the stack.
void flexPushRegistryTable (lua_State* L, const char* key, bool weakKeys)
{
    lua_getfield (L, LUA_REGISTRYINDEX, key);
    if (lua_istable (L, -1))
        return;

    lua_pop (L, 1);
    lua_newtable (L);
    // Strong keys would keep every listed node reachable, so no userdata would be collected and no
    // tree freed.
    if (weakKeys)
    {
        lua_newtable (L);
        lua_pushstring (L, "k");
        lua_setfield (L, -2, "__mode");
        lua_setmetatable (L, -2);
    }
    // lua_setfield takes one copy; the other stays as the result.
    lua_pushvalue (L, -1);
    lua_setfield (L, LUA_REGISTRYINDEX, key);
}

// Returns the block of a userdata made by flexPushNewNode, null for anything else. The registry
// list decides, since a script may pass other userdata whose memory is no FlexNodeBlock. The stack
// is left as it was.
FlexNodeBlock* flexBlockAt (lua_State* L, int idx)
{
    if (lua_type (L, idx) != LUA_TUSERDATA)
        return nullptr;

    // Made absolute before the pushes below move the top: with 4 values on the stack, -1 becomes 4
    // - 1 + 1 = 4. Pseudo-indices do not depend on the top and stay as they are.
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop (L) + idx + 1 : idx;
    flexPushRegistryTable (L, flexNodesKey, true);
    lua_pushvalue (L, idx);
    lua_rawget (L, -2);
    const bool known = lua_toboolean (L, -1) != 0;
    lua_pop (L, 2);
    return known ? static_cast<FlexNodeBlock*> (lua_touserdata (L, idx)) : nullptr;
}

// Callers use the result without a null test, so this relies on raiseLuaError not returning. A
// method called with a dot instead of a colon, as in node.layout (100, 50), ends here because
// argument 1 is then no node.
FlexNodeBlock* flexReceiver (lua_State* L)
{
    auto* block = flexBlockAt (L, 1);
    if (block == nullptr)
        raiseLuaError (L, "invalid parameters");
    return block;
}

bool flexKeyIs (const char* key, const char* a, const char* b = nullptr)
{
    return std::strcmp (key, a) == 0 || (b != nullptr && std::strcmp (key, b) == 0);
}

//==============================================================================
// Style tables

// The number a style value stands for: numbers as they are, strings parsed, anything else 0.
double flexStyleNumber (lua_State* L, int idx)
{
    if (lua_type (L, idx) == LUA_TNUMBER)
        return lua_tonumber (L, idx);
    // strtod reads the leading number and ignores the rest: "12px" gives 12, "row" gives 0.
    if (lua_type (L, idx) == LUA_TSTRING)
        return std::strtod (lua_tostring (L, idx), nullptr);
    if (lua_type (L, idx) != LUA_TLIGHTUSERDATA)
        jassertfalse;   // a value of no meaning here is read as 0
    return 0.0;
}

// Empty text for a non-string, which matches none of the words it is compared with. The type test
// also keeps lua_tostring from converting a number in place.
const char* flexStyleWord (lua_State* L, int idx)
{
    return lua_type (L, idx) == LUA_TSTRING ? lua_tostring (L, idx) : "";
}

// The position in the list is cast to QLFlexNode::Align, so the order of the words has to follow
// that enum: "center" is 2, as in the Align constants below. An unknown word gives -1, and the
// caller then leaves the style alone.
int flexAlignWord (const char* word)
{
    static const char* const words[] = { "auto", "flex-start", "center", "flex-end", "stretch" };
    for (int i = 0; i < 5; ++i)
        if (std::strcmp (word, words[i]) == 0)
            return i;
    // Kept out of the list because no word here stands for 5.
    if (std::strcmp (word, "space-between") == 0)  return 6;
    if (std::strcmp (word, "space-around") == 0)   return 7;
    return -1;
}

// The same scheme for QLFlexNode::Justify. The two cannot share a list, as the numbers differ:
// "flex-start" is 0 here and 1 in flexAlignWord.
int flexJustifyWord (const char* word)
{
    static const char* const words[] = { "flex-start", "center", "flex-end", "space-between", "space-around" };
    for (int i = 0; i < 5; ++i)
        if (std::strcmp (word, words[i]) == 0)
            return i;
    return -1;
}

// One edge with the two spellings accepted after a prefix, as in "margin-left" and "marginleft".
struct FlexEdgeKey
{
    const char* dashed;
    const char* plain;
    QLFlexNode::Edge edge;
};

// The edge a key names after its prefix ("padding", "margin", "border"): "-left" or "left" etc.
bool flexEdgeSuffix (const char* key, const char* prefix, QLFlexNode::Edge& edge)
{
    static const FlexEdgeKey suffixes[] = {
        { "-left", "left", QLFlexNode::Edge::Left },         { "-top", "top", QLFlexNode::Edge::Top },
        { "-right", "right", QLFlexNode::Edge::Right },      { "-bottom", "bottom", QLFlexNode::Edge::Bottom },
        { "-start", "start", QLFlexNode::Edge::Start },      { "-end", "end", QLFlexNode::Edge::End },
        { "-horizontal", "horizontal", QLFlexNode::Edge::Horizontal },
        { "-vertical", "vertical", QLFlexNode::Edge::Vertical },
    };

    // "padding-left" leaves "-left" after the 7 characters of "padding". The rest has to match in
    // full, so the bare prefix gives false. The edge is written only on a match, so callers may
    // read it only after true.
    const auto prefixLength = std::strlen (prefix);
    if (std::strncmp (key, prefix, prefixLength) != 0)
        return false;

    const char* rest = key + prefixLength;
    for (const auto& s : suffixes)
        if (std::strcmp (rest, s.dashed) == 0 || std::strcmp (rest, s.plain) == 0)
        {
            edge = s.edge;
            return true;
        }
    return false;
}

// Calls the script's `contextcallback` with the node and the value as text; nothing it does
// (results, errors) reaches the style table's caller.
void flexCallContextCallback (lua_State* L, QLFlexNode* node, int valueIdx)
{
    // Going back to this top drops an error message as well as a global that was no function.
    const int top = lua_gettop (L);
    lua_getglobal (L, "contextcallback");
    if (lua_isfunction (L, -1))
    {
        // The script gets a bare address, which flexBlockAt does not accept as a node and which
        // does not keep the node alive.
        lua_pushlightuserdata (L, node);
        switch (lua_type (L, valueIdx))
        {
            // The copy is converted in place and becomes the second argument, so the number 5
            // arrives as the text "5".
            case LUA_TNUMBER:
            case LUA_TSTRING:   lua_pushvalue (L, valueIdx); lua_tostring (L, -1); break;
            case LUA_TBOOLEAN:  lua_pushstring (L, lua_toboolean (L, valueIdx) ? "1" : "0"); break;
            default:            lua_pushstring (L, ""); break;
        }
        lua_pcall (L, 2, 0, 0);
    }
    lua_settop (L, top);
}

/*  Applies one key of a style table (key at -2, value at -1). Returns false for a context
    address that this state never listed; the caller raises. */
bool flexApplyStyleEntry (lua_State* L, QLFlexNode& node)
{
    // Absolute, because flexCallContextCallback pushes values above it.
    const int valueIdx = lua_gettop (L);
    // The type is tested before lua_tostring, which would turn a numeric key into a string in
    // place and confuse the lua_next that follows.
    if (lua_type (L, -2) != LUA_TSTRING)
    {
        jassertfalse;   // only names are style keys
        return true;
    }

    const char* key = lua_tostring (L, -2);
    if (flexKeyIs (key, "context"))
    {
        if (lua_type (L, valueIdx) == LUA_TLIGHTUSERDATA)
        {
            void* address = lua_touserdata (L, valueIdx);
            if (! isLuaFlexboxContext (L, address))
                return false;
            node.setContext (address);
        }
        else
        {
            flexCallContextCallback (L, &node, valueIdx);
        }
        return true;
    }

    // Converted up front whatever the key is; for a word such as "row" the result is 0 and goes
    // unused.
    const auto number = (float) flexStyleNumber (L, valueIdx);
    QLFlexNode::Edge edge;

    if (flexKeyIs (key, "flex-direction", "direction"))
    {
        const char* word = flexStyleWord (L, valueIdx);
        if (std::strcmp (word, "row") == 0)          node.setFlexDirection (QLFlexNode::Direction::Row);
        else if (std::strcmp (word, "column") == 0)  node.setFlexDirection (QLFlexNode::Direction::Column);
        else                                         jassertfalse;   // the reverse directions are set through the property
    }
    else if (flexKeyIs (key, "flex-grow", "flexgrow"))  node.setFlexGrow (number);
    else if (flexKeyIs (key, "flex-shrink"))            node.setFlexShrink (number);
    else if (flexKeyIs (key, "width"))                  node.setWidth (number);
    else if (flexKeyIs (key, "height"))                 node.setHeight (number);
    else if (flexKeyIs (key, "max-width", "maxwidth"))  node.setMaxWidth (number);
    else if (flexKeyIs (key, "max-height", "maxheight")) node.setMaxHeight (number);
    else if (flexKeyIs (key, "min-width", "minwidth"))  node.setMinWidth (number);
    else if (flexKeyIs (key, "min-height", "minheight")) node.setMinHeight (number);
    else if (flexKeyIs (key, "align-self") || flexKeyIs (key, "align-items") || flexKeyIs (key, "align-content"))
    {
        const int value = flexAlignWord (flexStyleWord (L, valueIdx));
        if (value >= 0)
        {
            const auto align = (QLFlexNode::Align) value;
            // The three keys share the six characters "align-", so key[6] is the first letter that
            // tells them apart: s for self, i for items, c for content.
            if (key[6] == 's')       node.setAlignSelf (align);
            else if (key[6] == 'i')  node.setAlignItems (align);
            else                     node.setAlignContent (align);
        }
    }
    else if (flexKeyIs (key, "justify-content"))
    {
        const int value = flexJustifyWord (flexStyleWord (L, valueIdx));
        if (value >= 0)
            node.setJustifyContent ((QLFlexNode::Justify) value);
    }
    else if (flexKeyIs (key, "padding"))  node.setPadding (QLFlexNode::Edge::All, number);
    else if (flexKeyIs (key, "margin"))   node.setMargin (QLFlexNode::Edge::All, number);
    else if (flexKeyIs (key, "border"))   node.setBorder (QLFlexNode::Edge::All, number);
    else if (flexEdgeSuffix (key, "padding", edge))  node.setPadding (edge, number);
    else if (flexEdgeSuffix (key, "margin", edge))   node.setMargin (edge, number);
    else if (flexEdgeSuffix (key, "border", edge) && edge != QLFlexNode::Edge::Right)
        node.setBorder (edge, number);   // right borders are only set through setBorder
    else
        jassertfalse;   // unknown style key: nothing changes

    return true;
}

// Applies the style table at idx in its traversal order; false when a context was refused.
bool flexApplyStyleTable (lua_State* L, int idx, QLFlexNode& node)
{
    // The nil starts the traversal. idx has to be absolute, as the keys and values pushed here
    // would shift a relative one. The order is unspecified, so if a table holds both "max-width"
    // and "maxwidth", either may win.
    lua_pushnil (L);
    while (lua_next (L, idx) != 0)
    {
        if (! flexApplyStyleEntry (L, node))
        {
            // Drops key and value, as the traversal ends here. Entries applied before this one
            // stay applied.
            lua_pop (L, 2);
            return false;
        }
        // Only the value goes; lua_next needs the key to find the next entry.
        lua_pop (L, 1);
    }
    return true;
}

//==============================================================================
// Properties

float flexStyleGrow (const QLFlexNode& n)    { return QLFlexNode::isUndefined (n.getFlexGrow()) ? 0.0f : n.getFlexGrow(); }
// As with grow, a script reads an unset shrink as 0 and not as the engine's undefined value.
float flexStyleShrink (const QLFlexNode& n)  { return QLFlexNode::isUndefined (n.getFlexShrink()) ? 0.0f : n.getFlexShrink(); }

// __index of a node's method table: the upvalue is the node's userdata.
int flexGetProperty (lua_State* L)
{
    // The lookup falls from the userdata through its method table to that table's metatable, so
    // argument 1 is the method table and not the node. The upvalue is what leads back to the node.
    auto* block = static_cast<FlexNodeBlock*> (lua_touserdata (L, lua_upvalueindex (1)));
    const char* key = lua_type (L, 2) == LUA_TSTRING ? lua_tostring (L, 2) : "";
    const QLFlexNode& n = *block->node;

    // Captureless lambdas convert to plain function pointers, so one table serves all numeric
    // names. Enums come out as numbers, to be compared with the constant tables such as
    // Flexbox.Direction.
    struct NumberKey { const char* key; float (*read) (const QLFlexNode&); };
    static const NumberKey numbers[] = {
        { "width",        [] (const QLFlexNode& x) { return x.getWidth(); } },
        { "height",       [] (const QLFlexNode& x) { return x.getHeight(); } },
        { "maxwidth",     [] (const QLFlexNode& x) { return x.getMaxWidth(); } },
        { "maxheight",    [] (const QLFlexNode& x) { return x.getMaxHeight(); } },
        { "minwidth",     [] (const QLFlexNode& x) { return x.getMinWidth(); } },
        { "minheight",    [] (const QLFlexNode& x) { return x.getMinHeight(); } },
        { "aspect",       [] (const QLFlexNode& x) { return x.getAspectRatio(); } },
        { "grow",         flexStyleGrow },
        { "shrink",       flexStyleShrink },
        { "basis",        [] (const QLFlexNode& x) { return x.getFlexBasis(); } },
        { "direction",    [] (const QLFlexNode& x) { return (float) x.getFlexDirection(); } },
        { "justify",      [] (const QLFlexNode& x) { return (float) x.getJustifyContent(); } },
        { "aligncontent", [] (const QLFlexNode& x) { return (float) x.getAlignContent(); } },
        { "alignitems",   [] (const QLFlexNode& x) { return (float) x.getAlignItems(); } },
        { "alignself",    [] (const QLFlexNode& x) { return (float) x.getAlignSelf(); } },
        { "positiontype", [] (const QLFlexNode& x) { return (float) x.getPositionType(); } },
        { "wrap",         [] (const QLFlexNode& x) { return (float) x.getFlexWrap(); } },
        { "overflow",     [] (const QLFlexNode& x) { return (float) x.getOverflow(); } },
        { "layoutLeft",   [] (const QLFlexNode& x) { return x.getLayoutLeft(); } },
        { "layoutTop",    [] (const QLFlexNode& x) { return x.getLayoutTop(); } },
        { "layoutRight",  [] (const QLFlexNode& x) { return x.getLayoutRight(); } },
        { "layoutBottom", [] (const QLFlexNode& x) { return x.getLayoutBottom(); } },
        { "layoutWidth",  [] (const QLFlexNode& x) { return x.getLayoutWidth(); } },
        { "layoutHeight", [] (const QLFlexNode& x) { return x.getLayoutHeight(); } },
        { "count",        [] (const QLFlexNode& x) { return (float) x.getChildCount(); } },
    };

    for (const auto& entry : numbers)
        if (std::strcmp (key, entry.key) == 0)
        {
            lua_pushnumber (L, (lua_Number) entry.read (n));
            return 1;
        }

    if (std::strcmp (key, "context") == 0)
    {
        // The bare address comes back, even if the context was set from a full userdata.
        lua_pushlightuserdata (L, n.getContext());
        return 1;
    }

    jassertfalse;   // unknown property
    // No result, which the script sees as nil.
    return 0;
}

// The range is tested before the cast, so no number outside 0 to last reaches the setter. The
// fraction is cut off first: with last = 2, a value of 2.7 becomes 2 and is set, while 3 is
// refused and the style keeps its value.
template <typename Enum>
void flexSetEnum (QLFlexNode& node, void (QLFlexNode::*setter) (Enum), double value, int last)
{
    const int v = (int) value;
    if (v < 0 || v > last)
    {
        jassertfalse;   // not a value of the constant table
        return;
    }
    (node.*setter) ((Enum) v);
}

// __newindex of a node's method table; key at 2, value at 3.
int flexSetProperty (lua_State* L)
{
    auto* block = static_cast<FlexNodeBlock*> (lua_touserdata (L, lua_upvalueindex (1)));
    const char* key = lua_type (L, 2) == LUA_TSTRING ? lua_tostring (L, 2) : "";
    QLFlexNode& n = *block->node;

    if (std::strcmp (key, "context") == 0)
    {
        // A context comes either as a bare address or as a full userdata whose first bytes are the
        // component pointer. The size is tested first, so a userdata too small to hold a pointer
        // is not read as one.
        void* address = nullptr;
        if (lua_type (L, 3) == LUA_TLIGHTUSERDATA)
            address = lua_touserdata (L, 3);
        else if (lua_type (L, 3) == LUA_TUSERDATA && lua_objlen (L, 3) >= sizeof (void*))
            address = *static_cast<void**> (lua_touserdata (L, 3));
        else
            jassertfalse;

        // Both forms end in the same test, so a pointer read out of some unrelated userdata is
        // refused unless this state has listed it.
        if (address == nullptr || ! isLuaFlexboxContext (L, address))
            return raiseLuaError (L, flexContextError);
        n.setContext (address);
        return 0;
    }

    // Numeric strings are converted, and a value that is no number counts as 0 without raising an
    // error.
    const double number = lua_tonumber (L, 3);
    const auto length = (float) number;
    // The cast cuts towards zero: 7.9 becomes 7 and -2.5 becomes -2. Style tables and the
    // setMargin and setPadding methods keep the fraction.
    const auto whole = (float) (long long) number;   // margins and paddings are whole points
    QLFlexNode::Edge edge;

    if (flexKeyIs (key, "width"))                               n.setWidth (length);
    else if (flexKeyIs (key, "height"))                         n.setHeight (length);
    else if (flexKeyIs (key, "max-width", "maxwidth"))          n.setMaxWidth (length);
    else if (flexKeyIs (key, "max-height", "maxheight"))        n.setMaxHeight (length);
    else if (flexKeyIs (key, "min-width", "minwidth"))          n.setMinWidth (length);
    else if (flexKeyIs (key, "min-height", "minheight"))        n.setMinHeight (length);
    else if (flexKeyIs (key, "aspect"))                         n.setAspectRatio (length);
    else if (flexKeyIs (key, "flex"))                           n.setFlex (length);
    else if (flexKeyIs (key, "grow", "flex-grow") || flexKeyIs (key, "flexgrow"))        n.setFlexGrow (length);
    else if (flexKeyIs (key, "shrink", "flex-shrink") || flexKeyIs (key, "flexshrink"))  n.setFlexShrink (length);
    else if (flexKeyIs (key, "basis"))                          n.setFlexBasis (length);
    else if (flexKeyIs (key, "direction"))     flexSetEnum (n, &QLFlexNode::setFlexDirection, number, 3);
    else if (flexKeyIs (key, "justify"))       flexSetEnum (n, &QLFlexNode::setJustifyContent, number, 5);
    else if (flexKeyIs (key, "aligncontent"))  flexSetEnum (n, &QLFlexNode::setAlignContent, number, 7);
    else if (flexKeyIs (key, "alignitems"))    flexSetEnum (n, &QLFlexNode::setAlignItems, number, 7);
    else if (flexKeyIs (key, "alignself"))     flexSetEnum (n, &QLFlexNode::setAlignSelf, number, 7);
    else if (flexKeyIs (key, "positiontype"))  flexSetEnum (n, &QLFlexNode::setPositionType, number, 1);
    else if (flexKeyIs (key, "wrap"))          flexSetEnum (n, &QLFlexNode::setFlexWrap, number, 2);
    else if (flexKeyIs (key, "overflow"))      flexSetEnum (n, &QLFlexNode::setOverflow, number, 2);
    else if (flexEdgeSuffix (key, "margin", edge))   n.setMargin (edge, whole);
    else if (flexEdgeSuffix (key, "padding", edge))  n.setPadding (edge, whole);
    else
        jassertfalse;   // unknown property: nothing changes
    return 0;
}

//==============================================================================
// Nodes

int flexGarbageCollect (lua_State* L)
{
    // The userdata of a whole tree can be collected in the same cycle. Only the root's block still
    // has ownsTree set, so the nodes are freed once, and the other blocks do not touch theirs,
    // which may be gone already.
    auto* block = static_cast<FlexNodeBlock*> (lua_touserdata (L, 1));
    if (block != nullptr && block->ownsTree && block->node != nullptr)
        QLFlexNode::freeRecursive (block->node);
    // Cleared so that a second run on the same block frees nothing.
    if (block != nullptr)
        block->node = nullptr;
    return 0;
}

/*  Sets the parent the node userdata at idx keeps alive (nil: none); the parent's userdata is at
    the top and is popped. Every node of a tree holds its parent, so the root that frees the tree
    lives while any of its nodes is reachable from the script. */
void flexSetParentRef (lua_State* L, int idx)
{
    // The collector follows a userdata's environment table, so a parent stored there stays alive
    // with the child. Each call installs a fresh table, which drops the earlier parent. idx has to
    // be absolute, since the table is pushed above it.
    lua_newtable (L);
    lua_insert (L, -2);
    lua_setfield (L, -2, "parent");
    lua_setfenv (L, idx);
}

int flexMethodLayout (lua_State* L)
{
    auto* block = flexReceiver (L);
    // The size is cut to whole points: 320.7 by 99.9 is laid out as 320 by 99. The script reads
    // the outcome through the layout properties, such as layoutLeft and layoutWidth.
    const auto width = (float) (lua_Integer) luaL_checknumber (L, 2);
    const auto height = (float) (lua_Integer) luaL_checknumber (L, 3);
    block->node->calculateLayout (width, height);
    return 0;
}

int flexMethodInsert (lua_State* L)
{
    auto* block = flexReceiver (L);
    if (lua_gettop (L) < 3)
        return raiseLuaError (L, "invalid parameters");
    // Scripts count positions from 1 and insertChild from 0, so 1 puts the child first.
    const auto index = (int) luaL_checknumber (L, 3);
    auto* child = flexBlockAt (L, 2);
    if (child == nullptr || child->node == nullptr)
        return raiseLuaError (L, "invalid parameters");

    // The engine refuses a child that has a parent; an unowned ancestor would make a loop.
    if (child->node->getOwner() != nullptr)
        return raiseLuaError (L, "Child already has a parent, it must be removed first.");
    // With A holding B, B:insert (A, 1) passes the test above, as A has no owner; the walk up from
    // B then reaches A and refuses it. It starts at the receiver, so a node cannot be put into
    // itself either.
    for (auto* n = block->node; n != nullptr; n = n->getOwner())
        if (n == child->node)
            return raiseLuaError (L, "invalid parameters");

    if (! block->node->insertChild (child->node, index - 1))
        return raiseLuaError (L, "invalid parameters");

    // Changed only after the insertion succeeded. From here the root of the tree frees the child;
    // with the flag left on, two userdata would free the same nodes.
    child->ownsTree = false;
    lua_pushvalue (L, 1);
    flexSetParentRef (L, 2);
    return 0;
}

int flexMethodRemove (lua_State* L)
{
    auto* block = flexReceiver (L);
    auto* child = flexBlockAt (L, 2);
    if (child == nullptr || child->node == nullptr)
        return raiseLuaError (L, "invalid parameters");
    // A node that sits elsewhere, or in no tree, is left alone without an error, unlike an
    // argument that is no node at all.
    if (child->node->getOwner() != block->node)
        return 0;

    block->node->removeChild (child->node);
    child->ownsTree = true;   // a node taken out of a tree owns its subtree again
    // Lets go of the old parent, which can then be collected independently of the removed subtree.
    lua_pushnil (L);
    flexSetParentRef (L, 2);
    return 0;
}

// Raises for a number outside the Edge constants, 0 (Left) to 8 (All), before it is cast. The
// methods take edges by number, the style keys by name.
QLFlexNode::Edge flexCheckEdge (lua_State* L, int idx)
{
    const auto edge = (int) luaL_checkinteger (L, idx);
    if (edge < 0 || edge > 8)
        luaL_argerror (L, idx, "edge out of range");
    return (QLFlexNode::Edge) edge;
}

// The setter is a template argument, so each instance is a plain C function that fits the method
// table without an upvalue.
template <void (QLFlexNode::*Setter) (QLFlexNode::Edge, float)>
int flexMethodSetEdge (lua_State* L)
{
    auto* block = flexReceiver (L);
    const auto edge = flexCheckEdge (L, 2);
    const auto value = (float) luaL_checknumber (L, 3);
    (block->node->*Setter) (edge, value);
    return 0;
}

template <float (QLFlexNode::*Getter) (QLFlexNode::Edge) const noexcept>
int flexMethodGetEdge (lua_State* L)
{
    auto* block = flexReceiver (L);
    const auto edge = flexCheckEdge (L, 2);
    lua_pushnumber (L, (lua_Number) (block->node->*Getter) (edge));
    return 1;
}

// Declared ahead because of a circle: the method table names addChild, addChild makes its node
// with flexPushNewNode, and that registers the method table.
int flexMethodAddChild (lua_State* L);

const luaL_Reg flexNodeMethods[] = {
    { "layout",      flexMethodLayout },
    { "insert",      flexMethodInsert },
    { "remove",      flexMethodRemove },
    { "setPosition", flexMethodSetEdge<&QLFlexNode::setPosition> },
    { "getPosition", flexMethodGetEdge<&QLFlexNode::getPosition> },
    { "setMargin",   flexMethodSetEdge<&QLFlexNode::setMargin> },
    { "getMargin",   flexMethodGetEdge<&QLFlexNode::getMargin> },
    { "setPadding",  flexMethodSetEdge<&QLFlexNode::setPadding> },
    { "getPadding",  flexMethodGetEdge<&QLFlexNode::getPadding> },
    { "setBorder",   flexMethodSetEdge<&QLFlexNode::setBorder> },
    { "getBorder",   flexMethodGetEdge<&QLFlexNode::getBorder> },
    { "addChild",    flexMethodAddChild },
    { nullptr, nullptr }
};

/*  Makes a node (a style table as the last argument is applied and removed) and pushes its
    userdata. Raises only after the node is safely owned by its userdata. */
int flexPushNewNode (lua_State* L)
{
    auto* node = QLFlexNode::create();
    // The memory of a new userdata is uninitialised, so both fields are set before the metatable
    // makes the block visible to __gc.
    auto* block = static_cast<FlexNodeBlock*> (lua_newuserdata (L, sizeof (FlexNodeBlock)));
    block->node = node;
    block->ownsTree = true;   // until the node is placed
    // Absolute, since the pushes below move the top.
    const int ud = lua_gettop (L);

    // M1: methods, and itself as __index / __newindex; M2 reaches the properties.
    lua_newtable (L);
    // With a null name, luaL_register fills the table on top of the stack.
    luaL_register (L, nullptr, flexNodeMethods);
    // M1 is made per node because the accessors are bound to one userdata. node.layout is found in
    // M1; node.width is not, so the lookup goes on to M2 and flexGetProperty. Writes take the same
    // route, and as flexSetProperty stores nothing in M1, the next write of that name reaches it
    // again.
    lua_pushvalue (L, -1);
    lua_setfield (L, -2, "__index");
    lua_pushvalue (L, -1);
    lua_setfield (L, -2, "__newindex");
    lua_pushcfunction (L, flexGarbageCollect);
    lua_setfield (L, -2, "__gc");

    lua_newtable (L);
    // The closures refer back to the userdata that owns them. The collector copes with such
    // cycles, so the node can still be collected once the script lets go of it.
    lua_pushvalue (L, ud);
    lua_pushcclosure (L, flexGetProperty, 1);
    lua_setfield (L, -2, "__index");
    lua_pushvalue (L, ud);
    lua_pushcclosure (L, flexSetProperty, 1);
    lua_setfield (L, -2, "__newindex");
    lua_setmetatable (L, -2);
    lua_setmetatable (L, ud);

    // Listed last, when methods and finaliser are in place; from here on flexBlockAt accepts the
    // userdata.
    flexPushRegistryTable (L, flexNodesKey, true);
    lua_pushvalue (L, ud);
    lua_pushboolean (L, 1);
    lua_rawset (L, -3);
    lua_pop (L, 1);

    lua_pushnil (L);
    flexSetParentRef (L, ud);
    return ud;
}

// Builds a node for a constructor (`Flexbox`, `newBox` and `new` alike); the style table, when
// last, is applied and dropped.
int flexConstruct (lua_State* L)
{
    // Looked up before the node is made, as its userdata would then be on top in place of the
    // style table.
    const bool hasStyle = lua_gettop (L) > 0 && lua_istable (L, -1);
    const int styleIdx = lua_gettop (L);
    const int ud = flexPushNewNode (L);
    auto* block = static_cast<FlexNodeBlock*> (lua_touserdata (L, ud));

    // When a context is refused, the userdata becomes garbage with ownsTree still true, so its
    // finaliser frees the node.
    if (hasStyle && ! flexApplyStyleTable (L, styleIdx, *block->node))
        return raiseLuaError (L, flexContextError);
    return 1;
}

int flexMethodAddChild (lua_State* L)
{
    auto* parent = flexReceiver (L);
    // Index 1 is the receiver, so a style table takes at least two values on the stack.
    const bool hasStyle = lua_gettop (L) > 1 && lua_istable (L, -1);
    const int styleIdx = lua_gettop (L);
    const int ud = flexPushNewNode (L);
    auto* block = static_cast<FlexNodeBlock*> (lua_touserdata (L, ud));

    // Placed first, so that a refused style table leaves no stray node behind.
    parent->node->insertChild (block->node, parent->node->getChildCount());
    // The same hand-over as in insert: the tree's root frees the node, and the new userdata holds
    // its parent.
    block->ownsTree = false;
    lua_pushvalue (L, 1);
    flexSetParentRef (L, ud);

    if (hasStyle && ! flexApplyStyleTable (L, styleIdx, *block->node))
        return raiseLuaError (L, flexContextError);
    // The child is returned and not the receiver, so chained addChild calls go one level deeper
    // each time.
    return 1;
}

// Expects the receiving table on top of the stack and leaves it there; the new table is stored in
// it under the given name.
void flexSetConstants (lua_State* L, const char* name, std::initializer_list<std::pair<const char*, int>> entries)
{
    lua_newtable (L);
    for (const auto& e : entries)
    {
        lua_pushinteger (L, e.second);
        lua_setfield (L, -2, e.first);
    }
    lua_setfield (L, -2, name);
}
} // namespace

int registerLuaFlexbox (lua_State* L)
{
    lua_newtable (L);
    // Both names lead to the same function, which looks only at the last argument.
    lua_pushcfunction (L, flexConstruct);
    lua_setfield (L, -2, "newBox");
    lua_pushcfunction (L, flexConstruct);
    lua_setfield (L, -2, "new");

    // flexSetEnum and flexCheckEdge cast these numbers straight to the QLFlexNode enums, so the
    // two have to stay in step.
    flexSetConstants (L, "Direction", { { "Column", 0 }, { "ColumnReverse", 1 }, { "Row", 2 }, { "RowReverse", 3 } });
    flexSetConstants (L, "Justify", { { "Start", 0 }, { "Center", 1 }, { "End", 2 }, { "SpaceBetween", 3 }, { "SpaceAround", 4 } });
    flexSetConstants (L, "Align", { { "Auto", 0 }, { "Start", 1 }, { "Center", 2 }, { "End", 3 }, { "Stretch", 4 } });
    flexSetConstants (L, "Position", { { "Relative", 0 }, { "Absolute", 1 } });
    flexSetConstants (L, "Wrap", { { "NoWrap", 0 }, { "Wrap", 1 }, { "Reverse", 2 } });
    flexSetConstants (L, "Overflow", { { "Visible", 0 }, { "Hidden", 1 }, { "Scroll", 2 } });
    flexSetConstants (L, "Edge", { { "Left", 0 }, { "Top", 1 }, { "Right", 2 }, { "Bottom", 3 }, { "Start", 4 },
                                   { "End", 5 }, { "Horizontal", 6 }, { "Vertical", 7 }, { "All", 8 } });

    // Flexbox(...) makes a root. Without a style table, the Flexbox table itself (the first
    // argument of __call) is the last argument and is read as one: its keys mean nothing there.
    lua_newtable (L);
    lua_pushcfunction (L, flexConstruct);
    lua_setfield (L, -2, "__call");
    lua_setmetatable (L, -2);

    lua_setglobal (L, "Flexbox");
    return 1;
}

// Null for a value that is no node. The node belongs to its tree, so the pointer holds only while
// the userdata that frees the tree is alive.
QLFlexNode* toLuaFlexNode (lua_State* L, int idx)
{
    auto* block = flexBlockAt (L, idx);
    return block != nullptr ? block->node : nullptr;
}

// The address itself is the key, so the list does not keep the component alive, and the entry
// stays until removeLuaFlexboxContext deletes it. That has to happen before the component dies, or
// its old address would still be accepted.
void addLuaFlexboxContext (lua_State* L, void* component)
{
    flexPushRegistryTable (L, flexContextsKey, false);
    lua_pushlightuserdata (L, component);
    lua_pushboolean (L, 1);
    lua_rawset (L, -3);
    lua_pop (L, 1);
}

// Storing nil deletes the key, and an address that was not listed is no error. One call is enough
// however often the address was added. Nodes that already carry it as their context are not
// changed.
void removeLuaFlexboxContext (lua_State* L, void* component)
{
    flexPushRegistryTable (L, flexContextsKey, false);
    lua_pushlightuserdata (L, component);
    lua_pushnil (L);
    lua_rawset (L, -3);
    lua_pop (L, 1);
}

// Compares addresses only and does not read the memory behind the pointer, so any value can be
// tested. A missing key gives nil, which counts as false.
bool isLuaFlexboxContext (lua_State* L, void* component)
{
    flexPushRegistryTable (L, flexContextsKey, false);
    lua_pushlightuserdata (L, component);
    lua_rawget (L, -2);
    const bool known = lua_toboolean (L, -1) != 0;
    lua_pop (L, 2);
    return known;
}
