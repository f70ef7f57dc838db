/*
 * Moves values between the Lua stack and JUCE types in both directions. Reading goes through
 * convertValue and convertTable, which call each other for nested tables and report failure as a
 * non-empty text; the property functions build on them. Writing goes through pushVarValue,
 * pushTreeValue and xmlChildrenToFields, which recurse in the same way. The table walks use
 * lua_next, with the key at -2 and the value at -1: popping the value but leaving the key is what
 * lets the next step continue. Nesting is bounded by maxTableDepth in both directions.
 */
#include "scripting/binding/LuaUtils.h"

#include "platform/text/QLUTF8Text.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace
{
const char* const unableToParse = "unable to parse object";

// A table that holds itself would recurse forever; nesting this deep is taken as such a cycle.
constexpr int maxTableDepth = 200;

// Picks the narrowest var that holds the number exactly: 3.0 becomes the int 3, 3000000000 an
// int64, while 2.5, infinities and NaN stay doubles.
juce::var numberToVar (lua_Number n)
{
    if (! std::isfinite (n) || std::floor (n) != n)
        return n;
    if (n >= (lua_Number) std::numeric_limits<int>::min() && n <= (lua_Number) std::numeric_limits<int>::max())
        return (int) n;
    // The upper bound is 2^63 and is excluded, because the largest int64 is one less and casting
    // 2^63 itself would overflow.
    if (n >= -9.2233720368547758e18 && n < 9.2233720368547758e18)
        return (juce::int64) n;
    return n;
}

juce::String convertValue (lua_State* L, juce::var& target, int depth);

// Text of the key at -2 during a lua_next walk. An empty result tells the caller to skip the
// entry, which covers booleans, tables and other key types as well as the empty string key.
juce::String keyName (lua_State* L, bool numberKeysAsIntegers, bool numberKeysToo = true)
{
    if (lua_type (L, -2) == LUA_TSTRING)
        return luaStringToText (L, -2);
    // Read with lua_tonumber, not as a string: lua_tolstring would change the key on the stack
    // from number to string, and lua_next could then no longer find its place. As an integer, 2.7
    // gives "2".
    if (numberKeysToo && lua_type (L, -2) == LUA_TNUMBER)
        return numberKeysAsIntegers ? juce::String ((juce::int64) lua_tonumber (L, -2))
                                    : juce::String ((double) lua_tonumber (L, -2));
    return {};
}

juce::String convertTable (lua_State* L, juce::var& target, int depth)
{
    // Depths 0 to 200 are converted. For a table t with t.self = t this gives 201 nested objects,
    // the innermost with a void self; with t[1] = t the error passes up through every array and
    // the whole conversion fails.
    if (depth > maxTableDepth || ! lua_checkstack (L, 4))
        return unableToParse;

    // The table's absolute index is kept because the keys and values pushed below shift the
    // relative ones.
    const int table = lua_gettop (L);
    // One raw look at [1] decides the kind: { 10, 20, x = 30 } becomes an array of three values
    // with the name x lost, and { [2] = "a" } becomes an object.
    lua_rawgeti (L, table, 1);
    const bool isArray = ! lua_isnil (L, -1);
    lua_pop (L, 1);

    if (isArray)
    {
        target = juce::var (juce::Array<juce::var>());
        lua_pushnil (L);
        while (lua_next (L, table) != 0)
        {
            juce::var element;
            const auto error = convertValue (L, element, depth + 1);
            // A failing entry leaves a void in its place before the error is returned, so target
            // then holds a partial array.
            target.append (error.isEmpty() ? element : juce::var());
            lua_pop (L, 1);
            if (error.isNotEmpty())
            {
                lua_pop (L, 1);   // the key: the walk ends here
                return error;
            }
        }
        return {};
    }

    // The var takes a counted reference at once and owns the object; the raw pointer stays valid
    // because target is not reassigned during the walk.
    auto* object = new juce::DynamicObject();
    target = juce::var (object);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        const auto name = keyName (L, false);
        if (name.isNotEmpty())
        {
            juce::var value;
            if (convertValue (L, value, depth + 1).isNotEmpty())
                value = juce::var();   // a failing property stays void; the object goes on
            object->setProperty (name, value);
        }
        lua_pop (L, 1);
    }
    return {};
}

juce::String convertValue (lua_State* L, juce::var& target, int depth)
{
    switch (lua_type (L, -1))
    {
        case LUA_TNIL:
        case LUA_TUSERDATA:
            target = juce::var();
            return {};
        case LUA_TBOOLEAN:
            target = lua_toboolean (L, -1) != 0;
            return {};
        case LUA_TNUMBER:
            target = numberToVar (lua_tonumber (L, -1));
            return {};
        case LUA_TSTRING:
            target = luaStringToText (L, -1);
            return {};
        case LUA_TTABLE:
            return convertTable (L, target, depth);
        default:
            return unableToParse;
    }
}

// Common walk of the two property functions; the flag decides whether number keys are used or
// skipped. A value that cannot be converted still sets its property, as void.
template <bool numberKeysToo>
void tableToProperties (lua_State* L, juce::ValueTree& tree)
{
    if (! lua_istable (L, -1) || ! lua_checkstack (L, 4))
    {
        jassertfalse;
        return;
    }

    const int table = lua_gettop (L);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        // Number keys lose their fraction here, so 2.2 and 2.7 both name the property "2" and the
        // one visited later stays.
        const auto name = keyName (L, true, numberKeysToo);
        if (name.isNotEmpty())
        {
            juce::var value;
            if (convertValue (L, value, 0).isNotEmpty())
                value = juce::var();
            tree.setProperty (name, value, nullptr);
        }
        lua_pop (L, 1);
    }
}
}

juce::String luaStringToText (lua_State* L, int index, bool* wasValidUTF8)
{
    size_t length = 0;
    // A number at the index becomes a string in place, so a caller that still needs the number
    // must pass a copy, as luaValueText does.
    const char* bytes = lua_tolstring (L, index, &length);
    if (bytes == nullptr)
        length = 0;

    const bool valid = std::memchr (bytes, 0, length) == nullptr && QLUTF8Text::isValid (bytes, (int) length);
    if (wasValidUTF8 != nullptr)
        *wasValidUTF8 = valid;

    if (valid)
        return QLUTF8Text::toString (bytes, (int) length);

    juce::String text;
    // Characters from 128 to 255 take two bytes each in UTF-8, so twice the length is enough for
    // any input.
    text.preallocateBytes (length * 2);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] != 0)
            text += (juce::juce_wchar) (uint8_t) bytes[i];
    return text;
}

juce::String convertLuaValue (lua_State* L, juce::var& target)
{
    return convertValue (L, target, 0);
}

juce::var luaValueToVar (lua_State* L)
{
    if (lua_gettop (L) < 1)
    {
        lua_pushstring (L, "pass in the object to parse");
        lua_error (L);
        return {};
    }

    juce::var result;
    // A failed array conversion may have filled result in part; returning a fresh var drops that
    // remainder.
    if (convertLuaValue (L, result).isNotEmpty())
        return {};
    return result;
}

void luaTableToValueTreeProperties (lua_State* L, juce::ValueTree& tree)
{
    tableToProperties<true> (L, tree);
}

void luaTableToTreeProperties (lua_State* L, juce::ValueTree& tree)
{
    jassert (L != nullptr && tree.isValid());
    if (L == nullptr || ! tree.isValid())
        return;
    tableToProperties<false> (L, tree);
}

juce::ValueTree luaTableToValueTree (lua_State* L)
{
    // The stack size is tested first, so that index -2 is known to exist when it is read.
    if (lua_gettop (L) < 2 || lua_type (L, -1) != LUA_TSTRING || lua_objlen (L, -1) == 0 || ! lua_istable (L, -2))
    {
        lua_pushstring (L, "pass in the object to parse and the identifier");
        lua_error (L);
        return {};
    }

    juce::ValueTree tree (juce::Identifier (luaStringToText (L, -1)));
    // The property walk expects the table on top, where the type name lies now. A copy is pushed
    // and popped again, leaving both arguments as they were.
    lua_pushvalue (L, -2);
    luaTableToTreeProperties (L, tree);
    lua_pop (L, 1);
    return tree;
}

namespace
{
// The text of the value on top as Lua writes it for strings and numbers, "" for other values.
// Converted on a copy: lua_tolstring turns a number into a string in place.
juce::String luaValueText (lua_State* L)
{
    const int type = lua_type (L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return {};

    lua_pushvalue (L, -1);
    auto text = luaStringToText (L, -1);
    lua_pop (L, 1);
    return text;
}

void pushText (lua_State* L, const juce::String& text)
{
    lua_pushlstring (L, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Recurses for arrays and objects. At maxTableDepth both fall through to the last branch and
// become nil, so an object that contains itself still ends.
void pushVarValue (lua_State* L, const juce::var& value, int depth)
{
    if (! lua_checkstack (L, 10))
    {
        jassertfalse;
        return;
    }

    if (value.isString())
        pushText (L, value.toString());
    else if (value.isInt())
        lua_pushinteger (L, (int) value);
    else if (value.isInt64() || value.isDouble())
        lua_pushnumber (L, (lua_Number) (double) value);
    else if (value.isBool())
        lua_pushboolean (L, (bool) value ? 1 : 0);
    else if (depth < maxTableDepth && value.isArray())
    {
        lua_newtable (L);
        int index = 1;
        for (const auto& element : *value.getArray())
        {
            pushVarValue (L, element, depth + 1);
            // The index advances for void elements too, so positions are kept: [1, void, 3] fills
            // t[1] and t[3] and leaves a hole at 2.
            lua_rawseti (L, -2, index++);
        }
    }
    else if (depth < maxTableDepth && value.getDynamicObject() != nullptr)
    {
        lua_newtable (L);
        for (const auto& property : value.getDynamicObject()->getProperties())
        {
            pushText (L, property.name.toString());
            pushVarValue (L, property.value, depth + 1);
            // Storing nil creates no field, so a void property is simply absent from the table.
            lua_rawset (L, -3);
        }
    }
    else
        lua_pushnil (L);
}

void pushTreeValue (lua_State* L, const juce::ValueTree& tree, int depth)
{
    if (! lua_checkstack (L, 10))
    {
        jassertfalse;
        lua_pushnil (L);
        return;
    }

    lua_newtable (L);
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        pushText (L, name.toString());
        pushVarValue (L, tree[name], 0);
        lua_rawset (L, -3);
    }

    // At the limit the tree keeps its properties but loses its children.
    if (depth >= maxTableDepth)
        return;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        // Each child gets a wrapper table of its own, so two children of type "Clip" become
        // t[1].Clip and t[2].Clip instead of replacing each other. Property names are strings and
        // cannot clash with these number keys.
        lua_newtable (L);
        pushText (L, child.getType().toString());
        pushTreeValue (L, child, depth + 1);
        lua_rawset (L, -3);
        lua_rawseti (L, -2, i + 1);
    }
}

/** Sets target[key] = value (key below value on the stack, both popped), counting the entry
    when the key was not there before. */
void setCountedField (lua_State* L, int target, int& entries)
{
    lua_pushvalue (L, -2);
    lua_rawget (L, target);
    if (lua_isnil (L, -1))
        ++entries;
    lua_pop (L, 1);
    lua_rawset (L, target);
}

// Counts named and numbered entries alike, which the length operator would not do.
int countEntries (lua_State* L, int table)
{
    int entries = 0;
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        ++entries;
        lua_pop (L, 1);
    }
    return entries;
}

/*  One pass over the children, whatever their number: the children of each tag (the framework
    compares tags without regard to case) are counted once beforehand, and the target's entries
    are counted once and then kept up to date, instead of both being counted again for every
    child (an iXML chunk of 64,000 elements took minutes that way). */
void xmlChildrenToFields (lua_State* L, const juce::XmlElement& element, int depth)
{
    if (! lua_checkstack (L, 10))
    {
        jassertfalse;
        return;
    }

    const int target = lua_gettop (L);

    // Childless and text-only elements are counted too, so an empty element sharing a tag with a
    // filled one makes the filled one take the wrapped form.
    std::unordered_map<juce::String, int> tagCounts;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            ++tagCounts[child->getTagName().toUpperCase()];

    int entries = countEntries (L, target);

    for (auto* child : element.getChildIterator())
    {
        if (! child->isTextElement() && child->getFirstChildElement() == nullptr)
            continue;   // no sub-nodes at all
        if (child->isTextElement())
            continue;   // text between elements names no field

        const auto tag = child->getTagName();
        auto* first = child->getFirstChildElement();

        // Only the first node is looked at: text followed by sub-elements gives just that text.
        // When text elements repeat a tag, the last one stays and the count does not rise.
        if (first->isTextElement())
        {
            pushText (L, tag);
            pushText (L, first->getText());
            setCountedField (L, target, entries);
            continue;
        }

        if (depth >= maxTableDepth)
            continue;

        lua_newtable (L);
        xmlChildrenToFields (L, *child, depth + 1);

        if (tagCounts[tag.toUpperCase()] == 1)
        {
            pushText (L, tag);
            // setCountedField wants the key below the value, but the child's table was built
            // first, so the tag is moved under it.
            lua_insert (L, -2);
            setCountedField (L, target, entries);
        }
        else
        {
            // Every entry counts, the named ones too, so the index is one past all of them.
            lua_newtable (L);
            pushText (L, tag);
            lua_pushvalue (L, -3);
            lua_rawset (L, -3);
            // With one named field present and two TRACK elements that hold sub-elements, the
            // first goes to index 2 and the second to 3.
            lua_pushinteger (L, entries + 1);
            lua_insert (L, -2);
            setCountedField (L, target, entries);
            // The wrapper holds its own reference to the child's table, so the copy left on the
            // stack can go.
            lua_pop (L, 1);
        }
    }
}
}

std::unique_ptr<juce::StringPairArray> luaTableToStringPairArray (lua_State* L)
{
    if (! lua_istable (L, -1) || ! lua_checkstack (L, 4))
    {
        jassertfalse;
        return {};
    }

    auto pairs = std::make_unique<juce::StringPairArray> (true);
    const int table = lua_gettop (L);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        // Number keys are passed over here, not turned into text.
        if (lua_type (L, -2) == LUA_TSTRING)
            pairs->set (luaStringToText (L, -2), luaValueText (L));
        lua_pop (L, 1);
    }

    if (pairs->size() == 0)
        return {};
    return pairs;
}

juce::StringArray& luaTableToStringArray (lua_State* L, juce::StringArray& array)
{
    array.clear();
    if (! lua_istable (L, -1) || ! lua_checkstack (L, 4))
    {
        jassertfalse;
        return array;
    }

    const int table = lua_gettop (L);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        array.add (luaValueText (L));
        lua_pop (L, 1);
    }
    return array;
}

void pushVarAsLua (lua_State* L, const juce::var& value)
{
    if (! lua_checkstack (L, 10))
    {
        // Nothing can be pushed; the caller's count would be off by one, but Lua refused room.
        jassertfalse;
        return;
    }
    pushVarValue (L, value, 0);
}

void pushValueTreeAsLuaTable (lua_State* L, const juce::ValueTree& tree)
{
    pushTreeValue (L, tree, 0);
}

int pushStringArrayAsLuaTable (lua_State* L, const juce::StringArray& array)
{
    lua_createtable (L, array.size(), 0);
    for (int i = 0; i < array.size(); ++i)
    {
        pushText (L, array[i]);
        lua_rawseti (L, -2, i + 1);
    }
    return 1;
}

void pushXmlChildrenAsLuaFields (lua_State* L, const juce::XmlElement& element)
{
    xmlChildrenToFields (L, element, 0);
}
