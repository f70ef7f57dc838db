#pragma once

#include "QLJuce.h"

#include <lua.hpp>

class QLSamplerControlQueue;

/*  The sampler's Lua functions: read one property of the sampler's state tree, set a sampler
    parameter through the control queue, and print a state tree as XML.

    The tree and the queue reach the functions as full userdata of private metatables (a script
    cannot make one), and the setter takes its queue and slot from its own C upvalues, never from
    script-writable globals, so no script can make it write through a pointer of its choosing.
    Called on the thread of the Lua state; the queue's producer side, so one thread pushes. */

/** Pushes a userdata for the tree (not owned; it must outlive the userdata's use), whose method
    "toString" is luaSamplerGetTree. */
void pushSamplerTree (lua_State* L, juce::ValueTree* tree);
/** Pushes a userdata for the queue (not owned). */
void pushSamplerQueue (lua_State* L, QLSamplerControlQueue* queue);

/** Upvalue 1: the tree userdata. Argument: the key. Gives the property's value, or nothing
    for an empty key or a property the tree lacks. */
int luaSamplerGetValue (lua_State* L);
/** Upvalues: the tree userdata, the queue userdata and the slot. Exactly three arguments (the
    object, the key and the value), else "invalid parameters". Pushes {slot, hash of the key,
    the value as a number, notify} and leaves the stack empty. */
int luaSamplerSetValue (lua_State* L);
/** The tree userdata (last argument) as an XML document; "invalid parameters" without one. */
int luaSamplerGetTree (lua_State* L);

/** text: string; int, int64, double: number; bool: boolean; array: table from 1 (nested alike);
    anything else: nil. */
void pushVarToLua (lua_State* L, const juce::var& value);

/** Makes the three functions globals of the state ("samplerGetValue", "samplerSetValue",
    "samplerGetTree") over the tree, the queue and the slot. */
void registerSamplerLuaFunctions (lua_State* L, juce::ValueTree* tree, QLSamplerControlQueue* queue, int slot);
