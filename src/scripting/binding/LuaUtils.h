#pragma once

#include "QLJuce.h"

#include <lua.hpp>

#include <memory>

/** Conversions between Lua values on the stack and JUCE values. Each works on the stack of the
    calling thread's state and leaves it as it found it. */

/** The Lua string (or number) at the index as text. Bytes that are not valid UTF-8, or that hold
    a zero byte, are read one by one as Latin-1 characters (zero bytes dropped), so the text is
    always valid; wasValidUTF8, when given, tells which reading applied. */
juce::String luaStringToText (lua_State* L, int index, bool* wasValidUTF8 = nullptr);

/** Converts the value on top into target. Returns "" on success, "unable to parse object" for a
    function, thread or light userdata (target unchanged). nil and full userdata give void; an
    integral number gives an int var; a table whose [1] is not nil becomes an array of every entry
    in traversal order, any other table an object of its string- and number-keyed entries. */
juce::String convertLuaValue (lua_State* L, juce::var& target);

/** convertLuaValue of the top value into a fresh var; void when it fails. An empty stack raises
    the Lua error "pass in the object to parse". */
juce::var luaValueToVar (lua_State* L);

/** Sets one property per entry of the table on top (without undo): string keys by name, number
    keys as the decimal text of their integer part; other keys are skipped. */
void luaTableToValueTreeProperties (lua_State* L, juce::ValueTree& tree);

/** As luaTableToValueTreeProperties, but string keys only. */
void luaTableToTreeProperties (lua_State* L, juce::ValueTree& tree);

/** A new tree whose type is the string on top and whose properties are the string-keyed entries
    of the table below it (nested tables become array or object vars, never child trees). Raises
    the Lua error "pass in the object to parse and the identifier" unless the stack holds a table
    below a non-empty string. */
juce::ValueTree luaTableToValueTree (lua_State* L);

/** The string-keyed entries of the table on top as key and value text (numbers as Lua writes
    them, other values ""); keys compare without regard to case, later ones replace earlier.
    Null when the value is not a table (an assertion) or no entry had a string key: callers tell
    "nothing given" from an empty set by the null. */
std::unique_ptr<juce::StringPairArray> luaTableToStringPairArray (lua_State* L);

/** Clears the array and appends the text of every value of the table on top in traversal order
    (numbers as Lua writes them, other values ""); keys are ignored. An assertion, and an empty
    array, when the value is not a table. */
juce::StringArray& luaTableToStringArray (lua_State* L, juce::StringArray& array);

/** Pushes exactly one value: strings, numbers and bools as themselves, arrays as tables 1..n,
    DynamicObjects as tables of their properties, anything else (void, methods, binary data) nil. */
void pushVarAsLua (lua_State* L, const juce::var& value);

/** Pushes a table with one field per property of the tree and, at 1..n, one table per child
    holding a single field named by the child's type whose value is the child's own table. */
void pushValueTreeAsLuaTable (lua_State* L, const juce::ValueTree& tree);

/** Pushes a table with the strings at 1..n; returns 1. */
int pushStringArrayAsLuaTable (lua_State* L, const juce::StringArray& array);

/** Makes the element's child elements fields of the table on top (nothing is pushed): a child
    whose first node is text becomes the field of its tag holding that text; another child becomes
    a table filled the same way, stored under its tag when the tag occurs once and otherwise
    wrapped as { tag = table } at the next free count of the target. Children with no nodes and
    attributes are left out. */
void pushXmlChildrenAsLuaFields (lua_State* L, const juce::XmlElement& element);
