#pragma once

#include <lua.hpp>

class QLFlexNode;

/*  The scripts' `Flexbox` global: flexbox layout nodes over the program's own engine
    (platform/flex). Action panels keep a root node and lay their widgets out with it.

    A node userdata holds its engine node. A node that is part of no other tree (made by `Flexbox`,
    `newBox` or `new`, or taken out of its tree with `remove`) frees its whole subtree when
    collected; nodes added to a tree (`addChild`, `insert`) belong to that tree, and their userdata
    keep the tree's root alive (through the userdata's environment), so a script can never reach a
    freed node.

    Contexts: a node's context is the address of the component it positions, and the layout moves
    that component. Only components that this state's panels made and listed here are accepted
    as contexts, so a script cannot hand the layout an arbitrary address. */

/** Installs the global table `Flexbox` with its constants. Returns 1. */
int registerLuaFlexbox (lua_State* L);

/** The engine node of the node userdata at idx, or null when the value is not a node of this
    state. Does not raise. */
QLFlexNode* toLuaFlexNode (lua_State* L, int idx);

/** Lists (or unlists) a component address that scripts of this state may use as a context. */
void addLuaFlexboxContext (lua_State* L, void* component);
void removeLuaFlexboxContext (lua_State* L, void* component);
bool isLuaFlexboxContext (lua_State* L, void* component);
