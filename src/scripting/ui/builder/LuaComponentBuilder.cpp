/*
 * Turns the descriptions an action script passes, as JSON text or tables, into JUCE widgets inside
 * one view. A widget travels from its description through builderMakeWidget into the view, gets
 * its stored properties, and goes back to the script as a userdata that holds its address and a
 * method table. When the script calls one of those methods, the address is looked up in the
 * state's list before it is used as a widget. The register methods work on the view instead: they
 * hand it the script's callbacks and its layout root.
 */
#include "scripting/ui/builder/LuaComponentBuilder.h"

#include "QLJuce.h"
#include "platform/text/QLJSONReader.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/ui/controls/ColourPopupButton.h"
#include "platform/flex/QLFlexNode.h"
#include "scripting/ui/LuaFlexbox.h"
#include "scripting/ui/controls/MultiSelectPopupButton.h"
#include "scripting/ui/controls/PopupButton.h"
#include "scripting/ui/controls/QLComboBox.h"
#include "scripting/ui/controls/QLTextEditor.h"
#include "scripting/ui/controls/QLToggleButton.h"
#include "scripting/ui/controls/QLWorkflowGraphic.h"
#include "scripting/ui/builder/ViewComponent.h"
#include "tags/suggest/TypeaheadEditor.h"

#include <vector>

namespace
{
//==============================================================================
// Widget methods. The receiver is argument 1 (colon syntax); a receiver that is not a live
// widget of this state makes a method do nothing.

juce::Component* builderWidgetAt (lua_State* L, int idx)
{
    // The size test keeps the read below inside the block: with 8-byte pointers, a 4-byte userdata
    // is turned away.
    if (lua_type (L, idx) != LUA_TUSERDATA || lua_objlen (L, idx) < sizeof (void*))
        return nullptr;
    // The address may belong to a widget that is already deleted, so until the list confirms it,
    // it is only compared and never dereferenced. The cast back is to juce::Component, the type
    // builderPushWidget stored.
    void* address = *static_cast<void**> (lua_touserdata (L, idx));
    return isLuaFlexboxContext (L, address) ? static_cast<juce::Component*> (address) : nullptr;
}

// Makes the layout node through the flexbox's own addChild, then sets this widget as the context
// of the new node, so that the layout moves the widget. The script gets the new node back and can
// go on to set its layout values.
int builderAddToFlexbox (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");
    auto* widget = builderWidgetAt (L, 1);
    if (widget == nullptr)
        return 0;

    // This lookup runs outside the protected call, so a second argument that cannot be indexed
    // raises a Lua error in the script.
    lua_getfield (L, 2, "addChild");
    jassert (lua_isfunction (L, -1));
    lua_pushvalue (L, 2);
    // The flexbox is the only argument, as in a colon call. A failed call leaves its message where
    // the result would be, so there is one value to pop either way.
    if (lua_pcall (L, 1, 1, 0) != 0)
    {
        jassertfalse;   // addChild failed
        lua_pop (L, 1);
        return 0;
    }
    if (auto* child = toLuaFlexNode (L, -1))
        child->setContext (widget);
    else
        jassertfalse;
    return 1;
}

int builderGetText (lua_State* L)
{
    auto* widget = builderWidgetAt (L, 1);
    if (widget == nullptr)
        return 0;

    juce::String text;
    // A popup button answers with its stored "uservalue" and not with its caption, which is what
    // setText changes. Widgets that match none of these tests give an empty string, not nil.
    if (dynamic_cast<PopupButton*> (widget) != nullptr)
        text = widget->getProperties()["uservalue"].toString();
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (widget))
        text = combo->getText();
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (widget))
        text = editor->getText();
    else if (auto* typeahead = dynamic_cast<TypeaheadEditor*> (widget))
        text = typeahead->getText();
    lua_pushstring (L, text.toRawUTF8());
    return 1;
}

int builderSetText (lua_State* L)
{
    // lua_isstring also accepts numbers, so setText (5) is valid.
    if (lua_gettop (L) != 2 || ! lua_isstring (L, 2))
        return raiseLuaError (L, "invalid parameters");
    auto* widget = builderWidgetAt (L, 1);
    if (widget == nullptr)
        return 0;

    {
        const auto text = luaStringToText (L, 2);
        // A combo box reports the new text to its listeners asynchronously, after this call has
        // returned; a label and a plain text editor are changed without a notification.
        if (auto* label = dynamic_cast<juce::Label*> (widget))
            label->setText (text, juce::dontSendNotification);
        else if (auto* popup = dynamic_cast<PopupButton*> (widget))
            popup->setButtonText (text);
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (widget))
            combo->setText (text, juce::sendNotificationAsync);
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (widget))
            editor->setText (text, false);
        else if (auto* typeahead = dynamic_cast<TypeaheadEditor*> (widget))
            typeahead->setText (text, false);
    }
    lua_pushvalue (L, 2);
    return 1;
}

// Gives the address of the slot inside the widget, so the result is valid only while the widget
// lives. Null means the kind has no change listener.
LuaCallbackRef* builderChangeListenerOf (juce::Component* widget)
{
    if (auto* toggle = dynamic_cast<QLToggleButton*> (widget))  return &toggle->changeListener;
    if (auto* combo = dynamic_cast<QLComboBox*> (widget))       return &combo->changeListener;
    if (auto* popup = dynamic_cast<PopupButton*> (widget))      return &popup->changeListener;
    return nullptr;
}

// Shared body of the two listener setters; click selects which slot is looked for. A widget
// without that slot ignores the call and raises no error.
int builderSetListener (lua_State* L, bool click)
{
    if (lua_gettop (L) != 2 || ! lua_isfunction (L, 2))
        return raiseLuaError (L, "invalid parameters");
    auto* widget = builderWidgetAt (L, 1);
    if (widget == nullptr)
        return 0;

    LuaCallbackRef* ref = nullptr;
    if (click)
    {
        if (auto* graphic = dynamic_cast<QLWorkflowGraphic*> (widget))
            ref = &graphic->clickListener;
    }
    else
    {
        ref = builderChangeListenerOf (widget);
    }
    if (ref != nullptr)
        ref->setFromStack (2);
    return 0;
}

int builderSetChangeListener (lua_State* L)   { return builderSetListener (L, false); }
int builderSetClickedListener (lua_State* L)  { return builderSetListener (L, true); }

int builderSetOptions (lua_State* L)
{
    if (lua_gettop (L) != 2 || ! lua_istable (L, 2))
        return raiseLuaError (L, "invalid parameters");
    auto* widget = builderWidgetAt (L, 1);
    if (widget == nullptr)
        return 0;

    {
        juce::StringArray values;
        // No index is passed: the table is the topmost value because exactly two arguments were
        // required above.
        luaTableToStringArray (L, values);
        if (auto* combo = dynamic_cast<juce::ComboBox*> (widget))
            combo->addItemList (values, 1);
        else if (auto* popup = dynamic_cast<PopupButton*> (widget))
            popup->setOptions (values);
        else if (auto* editor = dynamic_cast<QLTextEditor*> (widget))
            editor->options = values;
    }
    return 0;
}

//==============================================================================
// Building widgets

// The kinds in the order they are tested, with their own methods after addToFlexbox.
struct BuilderKind
{
    const char* name;
    std::vector<luaL_Reg> methods;
};

const luaL_Reg builderGetTextEntry { "getText", builderGetText };
const luaL_Reg builderSetTextEntry { "setText", builderSetText };
const luaL_Reg builderChangeEntry { "setChangeListener", builderSetChangeListener };
const luaL_Reg builderOptionsEntry { "setOptions", builderSetOptions };

// Shared by the popup kinds and the combo box, whose methods find out the real widget type by
// dynamic_cast.
std::vector<luaL_Reg> builderPopupMethods()  { return { builderGetTextEntry, builderChangeEntry, builderSetTextEntry, builderOptionsEntry }; }

// Serves the view as well as its widgets. The values are left as component properties, and even
// "bounds" does not move the component here. Both spellings of the colour land under "color", and
// "color" wins when a description has both.
void builderApplyViewProperties (juce::Component& component, const juce::var& description)
{
    if (description.hasProperty ("id"))
        component.setComponentID (description["id"].toString());
    if (description.hasProperty ("bounds"))
        component.getProperties().set ("bounds", description["bounds"]);

    // A pinned action keeps its lock and takes no colour.
    if (description.hasProperty ("locked"))
        component.getProperties().set ("locked", description["locked"]);
    else if (description.hasProperty ("color"))
        component.getProperties().set ("color", description["color"]);
    else if (description.hasProperty ("colour"))
        component.getProperties().set ("color", description["colour"]);

    // Setting properties does not cause a layout by itself, so it is asked for here, once the new
    // values are in place.
    component.resized();
}

juce::StringArray builderArrayText (const juce::var& value)
{
    // Anything but an array gives an empty list, so callers need not test for a missing value.
    juce::StringArray items;
    if (auto* array = value.getArray())
        for (const auto& v : *array)
            items.add (v.toString());
    return items;
}

// Builds the widget of a kind (null for an unknown kind) and gives its method list.
juce::Component* builderMakeWidget (lua_State* L, const juce::String& kind, const juce::var& d, std::vector<luaL_Reg>& methods)
{
    if (kind == "label")
    {
        auto* label = new juce::Label();
        label->setFont (label->getFont().boldened());
        if (d.hasProperty ("text"))
            label->setText (juce::translate (d["text"].toString()), juce::dontSendNotification);
        // With a missing or unknown "align" the label keeps its default justification.
        const auto align = d["align"].toString();
        if (align == "right")
            label->setJustificationType (juce::Justification (34));
        else if (align == "center" || align == "centre")
            label->setJustificationType (juce::Justification (36));
        methods = { builderSetTextEntry };
        return label;
    }

    if (kind == "treepopup" || kind == "colourpopup" || kind == "popup")
    {
        PopupButton* popup = nullptr;
        if (kind == "treepopup")
        {
            // Only the first character counts: "->" splits at "-". An empty text falls back to
            // "/", since there is no character to take.
            const auto split = d.hasProperty ("splitchar") ? d["splitchar"].toString() : juce::String ("/");
            popup = new MultiSelectPopupButton (L, split.isNotEmpty() ? split[0] : (juce::juce_wchar) '/');
        }
        else if (kind == "colourpopup")
            popup = new ColourPopupButton (L);
        else
            popup = new PopupButton (L);

        if (d.hasProperty ("text"))
            popup->setButtonText (d["text"].toString());
        if (d["options"].isArray())
            popup->setOptions (builderArrayText (d["options"]));
        methods = builderPopupMethods();
        return popup;
    }

    if (kind == "graphic")
    {
        const auto fill = d.hasProperty ("fillcolour") ? juce::Colour::fromString (d["fillcolour"].toString()) : juce::Colour (0xffffffff);
        jassert (d.hasProperty ("path"));   // a graphic without a path draws nothing
        methods = { { "setClickedListener", builderSetClickedListener } };
        return new QLWorkflowGraphic (L, d["id"].toString(), d["path"].toString(), fill);
    }

    if (kind == "combo")
    {
        auto* combo = new QLComboBox (L);
        const auto options = d["options"];
        // Item ids start at 1 because JUCE uses 0 for "nothing selected".
        if (options.isArray())
            combo->addItemList (builderArrayText (options), 1);
        else if (options.isString())
        {
            // A string names a global table that holds the options: "filters" reads the script's
            // global filters. The lookup pushes one value even when the global is missing, so the
            // pop below must run in both cases to keep the stack level.
            lua_getglobal (L, options.toString().toRawUTF8());
            if (lua_istable (L, -1))
            {
                juce::StringArray values;
                combo->addItemList (luaTableToStringArray (L, values), 1);
            }
            lua_pop (L, 1);
        }
        // A given text is set silently. Otherwise the first item is chosen with an asynchronous
        // notification, so listeners hear of it after this function has returned, when the script
        // may have set its change listener.
        if (d.hasProperty ("text"))
            combo->setText (d["text"].toString(), juce::dontSendNotification);
        else if (combo->getNumItems() > 0)
            combo->setSelectedItemIndex (0, juce::sendNotificationAsync);
        methods = builderPopupMethods();
        return combo;
    }

    // Must come before the plain "edit" test, which would match this description too.
    if (kind == "edit" && d.hasProperty ("autocomplete"))
    {
        auto* editor = new TypeaheadEditor (true);
        if (d.hasProperty ("text"))
            editor->setText (d["text"].toString(), false);
        methods = { builderSetTextEntry, builderGetTextEntry };
        return editor;
    }

    if (kind == "edit")
    {
        auto* editor = new QLTextEditor (L);
        if (d.hasProperty ("multiline"))
        {
            editor->setReturnKeyStartsNewLine (true);
            editor->setMultiLine (true, true);
        }
        if (d.hasProperty ("text"))
            editor->setText (d["text"].toString(), false);
        // JUCE takes a maximum of 0 as no limit, so the value is held at 1 or more: 0 becomes 1,
        // 40 stays 40, and a missing length gives 255.
        const int length = d.hasProperty ("length") ? juce::jmax (1, (int) d["length"]) : 255;
        // Only digits are let through, so neither a minus sign nor a decimal point can be typed.
        if (d.hasProperty ("numeric"))
            editor->setInputRestrictions (length, "0123456789");
        methods = { builderSetTextEntry, builderGetTextEntry, builderOptionsEntry };
        return editor;
    }

    if (kind == "slider")
    {
        auto* slider = new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
        slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 100, 30);
        if (d.hasProperty ("val"))
            slider->setValue ((double) d["val"], juce::dontSendNotification);
        // With an empty list, addToFlexbox is the only method a script gets for a slider.
        methods = {};
        return slider;
    }

    if (kind == "toggle")
    {
        auto* toggle = new QLToggleButton (L);
        if (d.hasProperty ("text"))
            toggle->setButtonText (d["text"].toString());
        // The value goes through int: true and 2 switch the toggle on, 0 and 0.5 leave it off.
        if (d.hasProperty ("state"))
            toggle->setToggleState ((int) d["state"] != 0, juce::dontSendNotification);
        methods = { builderChangeEntry };
        return toggle;
    }

    return nullptr;
}

// Pushes the widget's userdata with its own method table (no __gc: the panel owns the widget).
void builderPushWidget (lua_State* L, juce::Component* widget, const std::vector<luaL_Reg>& methods)
{
    // The block holds just the address and does not keep the widget alive, which is why the widget
    // methods look it up anew on every call.
    auto* block = static_cast<void**> (lua_newuserdata (L, sizeof (void*)));
    *block = widget;
    const int ud = lua_gettop (L);

    // The metatable is made afresh for this one userdata, because the method list differs by kind.
    // It is its own __index, so a method name is found directly in it. Each lua_setfield pops the
    // value it stores, so the table is back on top afterwards and -2 fits every time.
    lua_newtable (L);
    lua_pushvalue (L, -1);
    lua_setfield (L, -2, "__index");
    // The table refers back to its userdata. Lua's collector handles such cycles, so this does not
    // hold the pair in memory.
    lua_pushvalue (L, ud);
    lua_setfield (L, -2, "__object");
    lua_pushcfunction (L, builderAddToFlexbox);
    lua_setfield (L, -2, "addToFlexbox");
    for (const auto& m : methods)
    {
        lua_pushcfunction (L, m.func);
        lua_setfield (L, -2, m.name);
    }
    // Takes the table off the stack and leaves the userdata on top, as the result of create.
    lua_setmetatable (L, ud);
}

// The description argument of create as an object, or void.
juce::var builderReadDescription (lua_State* L, int idx)
{
    juce::var value;
    // A number counts as text here and is read as JSON, but ends up void below because it is not
    // an object.
    if (lua_type (L, idx) == LUA_TSTRING || lua_type (L, idx) == LUA_TNUMBER)
    {
        if (QLJSONReader::read (luaStringToText (L, idx), value).failed())
            return {};
    }
    else if (lua_istable (L, idx))
    {
        // luaValueToVar takes no index, so a copy of the table is put on top for it and removed
        // afterwards; the argument stays in place.
        lua_pushvalue (L, idx);
        value = luaValueToVar (L);
        lua_pop (L, 1);
    }
    // Valid JSON is not enough: "[1,2]" parses, but is no object and comes back void, just like
    // text that fails to parse.
    return value.getDynamicObject() != nullptr ? value : juce::var();
}
} // namespace

const char* const LuaComponentBuilder::luaTypeName = "qlbuilder";

// Maps script names to member functions and ends with a null pair. "register" is a C++ keyword, so
// its member needs another name.
const LuaMethodEntry<LuaComponentBuilder> LuaComponentBuilder::luaMethods[] = {
    { "createView",      &LuaComponentBuilder::createView },
    { "create",          &LuaComponentBuilder::create },
    { "register",        &LuaComponentBuilder::registerFunctions },
    { "registerFlexbox", &LuaComponentBuilder::registerFlexbox },
    { nullptr, nullptr }
};

// Constructor arguments are ignored and no error is reported. The view is not made here but by the
// first createView or create that needs it.
LuaComponentBuilder* LuaComponentBuilder::constructFromLua (lua_State*, const char*&)
{
    return new LuaComponentBuilder();
}

void LuaComponentBuilder::registerClass (lua_State* L)
{
    LuaClassBinder<LuaComponentBuilder>::registerClass (L);
}

// The workflow automator prepares its scripts' state through a list of openers that each answer
// whether their module is in place; the registration cannot fail short of a Lua error (which
// reaches the caller as such), and registering a second time only replaces the global table and
// the metatable's entries with equal ones, so the answer is always yes.
bool LuaComponentBuilder::open (lua_State* L)
{
    registerClass (L);
    return true;
}

// Makes the view or updates the existing one, then returns its address. Later calls, and calls
// after create, work on the same view, so its widgets stay and only the described properties
// change.
int LuaComponentBuilder::createView (lua_State* L)
{
    if (lua_gettop (L) != 1)
        return raiseLuaError (L, "invalid parameters");

    // Becomes false for JSON that is not an object, such as "[1,2]": the script then gets no
    // value, although the view exists by that time. The flag carries this out of the inner block,
    // so the parsed value and the text are destroyed before the result is pushed.
    bool isObject = true;
    {
        if (view == nullptr)
            view = new ViewComponent (L);

        juce::var parsed;
        const auto text = luaStringToText (L, 1);
        if (QLJSONReader::read (text, parsed).failed())
        {
            jassertfalse;   // not JSON: the view is returned as it is
        }
        else if (parsed.getDynamicObject() == nullptr)
        {
            isObject = false;
        }
        else
        {
            if (parsed.hasProperty ("text"))
                view->setName (parsed["text"].toString());
            builderApplyViewProperties (*view, parsed);
        }
    }

    if (! isObject)
        return 0;
    // A light userdata is a bare address: Lua does not collect it, and it gives the script no
    // ownership of the view. The register methods take it as their first argument.
    lua_pushlightuserdata (L, view);
    return 1;
}

// Builds one widget from the kind at index 1 and the description at index 2; the builder itself is
// not among the counted arguments. An unreadable description or an unknown kind gives the script
// no value and raises no error.
int LuaComponentBuilder::create (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");

    juce::Component* widget = nullptr;
    std::vector<luaL_Reg> methods;
    {
        const auto description = builderReadDescription (L, 2);
        if (description.isVoid())
            return 0;

        widget = builderMakeWidget (L, luaStringToText (L, 1), description, methods);
        if (widget == nullptr)
            return 0;

        // Done only after the widget exists, so a failed create does not leave an empty view
        // behind.
        if (view == nullptr)
            view = new ViewComponent (L);
        // The view takes the widget over before anything is pushed to Lua, so the widget has an
        // owner should a push raise an error, for instance for lack of memory.
        view->addWidget (widget);
        builderApplyViewProperties (*widget, description);
        builderPushWidget (L, widget, methods);
    }
    return 1;
}

// Takes the view, then the prepare function and optionally the begin and end functions. They are
// taken from the top down, so the last argument goes first: with four values, end is stored, then
// begin, then prepare. With three, the top one is begin; with two, only prepare is set.
int LuaComponentBuilder::registerFunctions (lua_State* L)
{
    int n = lua_gettop (L);
    auto* target = ViewComponent::fromLua (L, 1);
    // The function test looks at the last argument only. It comes before anything is stored, so a
    // call refused here leaves the view's callbacks as they were.
    if (n < 2 || ! lua_isfunction (L, n) || target == nullptr)
        return raiseLuaError (L, "invalid parameters");

    jassert (target->getLuaState() == L);
    if (n == 4)
    {
        target->endFunction.takeTop();
        --n;
    }
    if (n == 3)
    {
        target->beginFunction.takeTop();
        --n;
    }
    jassert (n == 2);   // further values: the topmost one is the prepare function
    jassert (lua_isfunction (L, -1));
    target->prepareFunction.takeTop();
    return 0;
}

// Both arguments are checked before the view changes: the first must give a view, the second must
// be a layout node of this state.
int LuaComponentBuilder::registerFlexbox (lua_State* L)
{
    if (lua_gettop (L) != 2 || lua_type (L, 2) != LUA_TUSERDATA)
        return raiseLuaError (L, "invalid parameters");
    auto* target = ViewComponent::fromLua (L, 1);
    if (target == nullptr || toLuaFlexNode (L, 2) == nullptr)
        return raiseLuaError (L, "invalid parameters");

    // Hands over the node's userdata and not the engine node found above, because collecting the
    // userdata of a root node frees its whole tree.
    target->flexboxNode.setFromStack (2);
    return 0;
}
