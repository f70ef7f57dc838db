/*
 * Draws the panel, lays out its widgets and runs the Lua functions attached to it. Settings travel
 * both ways: prepare() reads the child widgets into the description and hands them to the script,
 * and setDescription() writes saved ones back. A run needs prepare() first, because that call
 * supplies the process function which processRecord() uses; beginRun() and endRun() bracket the
 * records. These calls share one Lua state and clear its stack, whereas layout restores the stack
 * height it found. A table in the Lua registry lists live views by address, and collections can be
 * held back per thread.
 */
#include "scripting/ui/builder/ViewComponent.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/flex/QLFlexNode.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/ui/controls/ColourPopupButton.h"
#include "scripting/ui/LuaFlexbox.h"
#include "scripting/ui/controls/PopupButton.h"
#include "scripting/ui/controls/QLComboBox.h"
#include "scripting/ui/controls/QLTextEditor.h"
#include "scripting/ui/controls/QLToggleButton.h"
#include "scripting/ui/controls/QLWorkflowGraphic.h"
#include "scripting/ui/ScriptMenuRunner.h"
#include "scripting/ui/builder/ViewEditorTraversal.h"
#include "tags/suggest/TypeaheadEditor.h"
#include "widgets/layout/QLYogaLayout.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <vector>

namespace
{
juce::Image viewMakeBypassBanner()
{
    // Drawn once per view, in the constructor, so paint() only has to blit it. The image is 20
    // pixels high, so the dark line lies on row 19 and the white one at row 1.
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xffff0000));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.setColour (juce::Colours::white);
    g.drawFittedText ("BYPASSED", 0, 0, image.getWidth(), image.getHeight(), juce::Justification (36), 1, 1.0f);
    g.setColour (juce::Colours::black.brighter (0.4f));
    g.drawLine (0.0f, (float) image.getHeight() - 1.0f, (float) image.getWidth(), (float) image.getHeight() - 1.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (0.0f, 1.0f, (float) image.getWidth(), 1.0f, 1.0f);
    return image;
}

const char* const viewRegistryKey = "ql.builder.views";

// Lists (or unlists) a view in its state, so that scripts can hand back only live views.
void viewRegistrySet (lua_State* L, void* view, bool live)
{
    // Leaves the stack at the height it found. The first call for a state creates the table,
    // keeping one copy on the stack while lua_setfield consumes the other.
    lua_getfield (L, LUA_REGISTRYINDEX, viewRegistryKey);
    if (! lua_istable (L, -1))
    {
        lua_pop (L, 1);
        lua_newtable (L);
        lua_pushvalue (L, -1);
        lua_setfield (L, LUA_REGISTRYINDEX, viewRegistryKey);
    }
    // The address itself is the key. Storing nil removes the entry, so a destroyed view leaves
    // nothing behind in the table.
    lua_pushlightuserdata (L, view);
    if (live)
        lua_pushboolean (L, 1);
    else
        lua_pushnil (L);
    lua_rawset (L, -3);
    lua_pop (L, 1);
}

// The text after the first ": " of a Lua error message (where the position prefix ends).
juce::String viewErrorMessageBody (const juce::String& message)
{
    // For "script:12: bad value" the first colon has no space after it, so the match is the one
    // after 12 and the result is "bad value". A message without ": " gives an empty string, which
    // beginRun() turns into "Unknown Error".
    const int colon = message.indexOf (": ");
    return colon >= 0 ? message.substring (colon + 2) : juce::String();
}
}

ViewComponent::ViewComponent (lua_State* L)
    : prepareFunction (L), processFunction (L), beginFunction (L), endFunction (L), flexboxNode (L),
      luaState (L), description (new juce::DynamicObject())
{
    // The panel is cached as an image, so changes that affect its look, such as the bypass state,
    // need a repaint() to show.
    setBufferedToImage (true);
    controllerButtons = std::make_unique<ControllerButtons> (*this);
    addAndMakeVisible (*controllerButtons);
    bypassBanner = viewMakeBypassBanner();
    setWantsKeyboardFocus (true);
    if (luaState != nullptr)
        viewRegistrySet (luaState, this, true);
}

ViewComponent* ViewComponent::fromLua (lua_State* L, int idx)
{
    // The type is checked before anything is pushed, and the address is read then too, so a
    // negative idx still refers to the caller's value.
    if (lua_type (L, idx) != LUA_TLIGHTUSERDATA)
        return nullptr;
    void* address = lua_touserdata (L, idx);
    // The address is only compared with the registry's keys and is not dereferenced, so a stale
    // pointer from a script yields null rather than an access to freed memory. A state that has
    // never had a view has no table here, which also gives null.
    lua_getfield (L, LUA_REGISTRYINDEX, viewRegistryKey);
    bool known = false;
    if (lua_istable (L, -1))
    {
        lua_pushlightuserdata (L, address);
        lua_rawget (L, -2);
        known = lua_toboolean (L, -1) != 0;
        lua_pop (L, 1);
    }
    lua_pop (L, 1);
    return known ? static_cast<ViewComponent*> (address) : nullptr;
}

namespace
{
// The states whose collection waits for the outermost DeferredCollections of its thread.
thread_local int viewDeferredDepth = 0;
// Each state is listed once, however many of its views ask for a collection.
thread_local std::vector<lua_State*> viewDeferredStates;
}

void ViewComponent::collectGarbage (lua_State* L)
{
    // Outside a DeferredCollections the collection happens before this returns. Inside one the
    // state is merely noted, so callers must not count on garbage being gone afterwards.
    if (L == nullptr)
        return;
    if (viewDeferredDepth > 0)
    {
        if (std::find (viewDeferredStates.begin(), viewDeferredStates.end(), L) == viewDeferredStates.end())
            viewDeferredStates.push_back (L);
        return;
    }
    lua_gc (L, LUA_GCCOLLECT, 0);
}

ViewComponent::DeferredCollections::DeferredCollections (AtEnd end) : atEnd (end)
{
    ++viewDeferredDepth;
}

ViewComponent::DeferredCollections::~DeferredCollections()
{
    // Inner scopes stop here, so their own atEnd value has no effect. With two nested scopes the
    // depth goes 2, 1, 0 and the collection happens at 0.
    if (--viewDeferredDepth > 0)
        return;
    // The states outlive the views they held (their owners close them after their views go).
    auto states = std::move (viewDeferredStates);
    // The list is moved to a local before collecting because finalizers may run during lua_gc and
    // queue states again; the loop must not walk a vector that is changing. A moved-from vector
    // has unspecified contents, hence the explicit clear.
    viewDeferredStates.clear();
    for (auto* L : states)
        lua_gc (L, atEnd == AtEnd::fullCollection ? LUA_GCCOLLECT : LUA_GCSTEP, 0);
}

ViewComponent::~ViewComponent()
{
    if (luaState != nullptr)
    {
        // The references go before the collection, since values still held from the registry could
        // not be reclaimed by it.
        processFunction.release();
        prepareFunction.release();
        beginFunction.release();
        endFunction.release();
        flexboxNode.release();
        collectGarbage (luaState);
        viewRegistrySet (luaState, this, false);
    }

    // Walking backwards keeps the remaining indexes valid while entries are removed. The flexbox
    // context is taken away first because remove() deletes the widget, and the pointer must still
    // be good for that call.
    for (int i = widgets.size(); --i >= 0;)
    {
        if (luaState != nullptr)
            removeLuaFlexboxContext (luaState, widgets[i]);
        widgets.remove (i);
    }
    controllerButtons = nullptr;
}

void ViewComponent::addWidget (juce::Component* widget)
{
    // A widget is registered in three places: as a child for display, in the owning array, and as
    // a flexbox context in the Lua state. The destructor undoes all of them.
    addAndMakeVisible (widget);
    widgets.add (widget);
    if (luaState != nullptr)
        addLuaFlexboxContext (luaState, widget);
}

void ViewComponent::setBypassed (bool shouldBeBypassed)
{
    // Takes effect on the next beginRun(), processRecord() or endRun(), which read the flag at
    // their start. The description learns of it only at the next prepare().
    bypassed = shouldBeBypassed;
    repaint();
}

//==============================================================================
void ViewComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (duplicateItem, TRANS ("Duplicate"));
    menu.addItem (soloItem, TRANS ("Solo This Action"));
    menu.addItem (unbypassAllItem, TRANS ("UnBypass All"));

    // A result that matches no item falls to the default and does nothing. The callbacks are
    // tested first because calling an empty boost::function throws.
    switch (ScriptMenuRunner::show (menu))
    {
        case duplicateItem:   if (onDuplicate) onDuplicate (this); break;
        case soloItem:        if (onSolo) onSolo(); break;
        case unbypassAllItem: if (onUnbypassAll) onUnbypassAll(); break;
        default: break;
    }
}

void ViewComponent::mouseDrag (const juce::MouseEvent&)
{
    // Any non-empty text locks the panel, even "0"; only a missing or empty property lets it be
    // dragged.
    if (getProperties()["locked"].toString().isNotEmpty())
        return;
    // Drag events keep arriving during one gesture, so a new drag starts only when the container
    // has none active.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging ("action", this, juce::ScaledImage(), false);
}

void ViewComponent::paint (juce::Graphics& g)
{
    auto background = juce::Colour (0xffe2e2e2);
    if (bypassed)
        background = background.darker (0.5f);
    // A "color" property replaces the background altogether, including the darker bypass shade;
    // the banner still marks a bypassed panel then.
    if (getProperties().contains ("color"))
        background = juce::Colour::fromString (getProperties()["color"].toString());

    const auto area = juce::Rectangle<float> (5.0f, 5.0f, (float) juce::jmax (0, getWidth() - 10), (float) juce::jmax (0, getHeight() - 10));
    g.setColour (background);
    g.fillRoundedRectangle (area, 5.0f);

    // Everything drawn from here on is cut to the rounded shape, so neither the banner nor the
    // header strip spills over the corners.
    juce::Path clip;
    clip.addRoundedRectangle (area, 5.0f);
    g.reduceClipRegion (clip);
    if (g.isClipEmpty())
        return;

    if (bypassed)
    {
        // The saved state confines the rotation to the banner; without it the header below would
        // be drawn turned as well. The banner comes before the header so that the strip covers
        // whatever part of it reaches above row 30.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (0.708f).translated ((float) getWidth() - 74.0f, 9.0f));
        g.drawImageAt (bypassBanner, 10, 0);
    }

    // Cutting out everything from row 30 down leaves just the header, so fillAll colours the strip
    // alone. The black line takes its last row, 29.
    g.excludeClipRegion ({ 0, 30, getWidth(), getHeight() - 30 });
    g.fillAll (juce::Colour (0xffbdc4df));
    g.setColour (juce::Colours::black);
    g.fillRect (0, 29, getWidth(), 1);
    g.setColour (juce::Colour (0xff523e8b));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawSingleLineText (juce::translate (getName()), 10, 20);
}

void ViewComponent::focusGained (FocusChangeType cause)
{
    // The panel passes the focus on to the first editor among its children and keeps it when there
    // is none.
    for (auto* child : getChildren())
        if (auto* editor = findEditor (child))
        {
            editor->grabKeyboardFocus();
            break;
        }

    // Tabbing can reach a panel that is scrolled out of sight. The panel's origin, converted to
    // the viewed component's coordinates, becomes the view position, which puts the panel at the
    // top left as far as the scroll range allows.
    if (cause == focusChangedByTabKey)
        if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
            if (auto* viewed = viewport->getViewedComponent())
                viewport->setViewPosition (viewed->getLocalPoint (this, juce::Point<int>()));
}

void ViewComponent::resized()
{
    controllerButtons->setBounds (0, 0, getWidth(), 30);

    // The expression is resolved against this component's scope, but the width stays what the
    // parent gave and "ypos" overrides the resolved y. The comparison with the current bounds is
    // what ends the recursion through setBounds().
    if (getProperties().contains ("bounds"))
    {
        const juce::RelativeRectangle relative (getProperties()["bounds"].toString());
        const juce::RelativeCoordinatePositionerBase::ComponentScope scope (*this);
        auto bounds = relative.resolve (&scope).getSmallestIntegerContainer();
        bounds.setWidth (getWidth());
        if (getProperties().contains ("ypos"))
            bounds.setY ((int) getProperties()["ypos"]);
        if (bounds != getBounds())
            setBounds (bounds);   // comes back here once with the same bounds
    }

    for (auto* widget : widgets)
        if (widget->getProperties().contains ("bounds"))
            juce::RelativeRectangle (widget->getProperties()["bounds"].toString()).applyToComponent (*widget);

    if (flexboxNode.isSet() && luaState != nullptr)
    {
        // Layout also runs inside the script's own calls (createView, create), so the stack
        // goes back to where it was rather than being emptied.
        const int top = lua_gettop (luaState);
        flexboxNode.push();
        auto* node = toLuaFlexNode (luaState, -1);
        jassert (node != nullptr);   // the registered value is no longer a node
        if (node != nullptr)
        {
            // The layout area leaves 5 pixels at the sides and bottom and 30 for the header. A
            // panel of 300 by 200 gets 290 by 165, placed from (5, 30) to (295, 195).
            node->calculateLayout ((float) (getWidth() - 10), (float) (getHeight() - 35));
            yogaApplyLayout (node, (int) (node->getLayoutLeft() + 5.0f), (int) (node->getLayoutTop() + 30.0f), false);
        }
        lua_settop (luaState, top);
    }
}

void ViewComponent::buttonClicked (juce::Button* button)
{
    // Buttons are told apart by component ID, so those IDs must match the ones given to the
    // header's buttons. Other IDs are ignored.
    if (button->getComponentID() == "close")
    {
        if (onClose)
            onClose (this);
    }
    else if (button->getComponentID() == "bypass")
    {
        setBypassed (! bypassed);
    }
}

//==============================================================================
juce::Result ViewComponent::prepare (bool flag)
{
    jassert (luaState != nullptr);
    if (luaState == nullptr)
        return juce::Result::fail ("no Lua state");

    // The var shares ownership of the object through its reference count, so the early returns
    // below need no cleanup.
    auto* settings = new juce::DynamicObject();
    juce::var settingsVar (settings);
    // Settings are keyed by component ID, so two children with the same ID share one entry and the
    // later one wins. Children that carry no setting, such as labels and the header buttons, are
    // skipped.
    for (auto* child : getChildren())
    {
        const auto id = child->getComponentID();
        if (auto* combo = dynamic_cast<QLComboBox*> (child))
            settings->setProperty (id, combo->getText());
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            settings->setProperty (id, editor->getText());
        else if (auto* typeahead = dynamic_cast<TypeaheadEditor*> (child))
            settings->setProperty (id, typeahead->getText());
        else if (auto* toggle = dynamic_cast<QLToggleButton*> (child))
            settings->setProperty (id, toggle->getToggleState());
        else if (auto* slider = dynamic_cast<juce::Slider*> (child))
            settings->setProperty (id, slider->getValue());
        else if (dynamic_cast<juce::Label*> (child) != nullptr || dynamic_cast<juce::DrawableButton*> (child) != nullptr
                 || dynamic_cast<ControllerButtons*> (child) != nullptr || dynamic_cast<QLWorkflowGraphic*> (child) != nullptr)
            continue;
        else if (dynamic_cast<PopupButton*> (child) != nullptr)
            settings->setProperty (id, child->getProperties()["uservalue"]);
        else
            jassertfalse;   // a child the panel cannot read
    }

    jassert (prepareFunction.isSet());
    auto* object = description.getDynamicObject();
    jassert (object != nullptr);
    // setDescription() accepts any value, so the description may not be an object here; a fresh
    // one then takes its place.
    if (object == nullptr)
    {
        description = new juce::DynamicObject();
        object = description.getDynamicObject();
    }

    lua_State* L = luaState;
    // The stack is emptied so that whatever lies on it after the call is a result of the script.
    lua_settop (L, 0);
    lua_checkstack (L, 10);
    prepareFunction.push();
    // The description and the script call use the same settings object. It is stored before the
    // call, so the description already holds the new settings even when the script raises an
    // error.
    object->setProperty ("actions", settingsVar);
    object->setProperty ("script_name", getProperties()["script_name"]);
    object->setProperty ("bypassed", bypassed ? "1" : "0");

    pushVarAsLua (L, settingsVar);
    lua_pushboolean (L, flag);
    // Two arguments go in, the settings and the flag. With LUA_MULTRET all results stay on the
    // stack and the last one is examined: for "return a, f" that is f.
    const int status = lua_pcall (L, 2, LUA_MULTRET, 0);
    if (status != 0)
    {
        // The text must be read before lua_settop, which drops the error value.
        const auto text = LuaCallbackRef::errorText (L, status);
        juce::Logger::writeToLog (text);
        jassertfalse;
        lua_settop (L, 0);
        return juce::Result::fail (text);
    }

    if (lua_gettop (L) > 0 && lua_isfunction (L, -1))
        processFunction.takeTop();
    else
        jassertfalse;   // the prepare function gave no process function
    lua_settop (L, 0);
    return juce::Result::ok();
}

juce::var ViewComponent::getDescription()
{
    // The settings are refreshed from the widgets first, which means that asking for a description
    // calls the script's prepare function with false.
    if (prepare (false).failed())
        return {};
    // Cloning matters because prepare() keeps writing to the object held here; a shared one would
    // change under the caller.
    return description.clone();
}

void ViewComponent::setDescription (const juce::var& value)
{
    // A var holding an object refers to it rather than copying it, so the next prepare() writes
    // into the object the caller passed.
    description = value;

    const auto actions = description["actions"];
    if (! actions.isVoid())
    {
        auto* object = actions.getDynamicObject();
        jassert (object != nullptr);
        if (object != nullptr)
        {
            for (const auto& property : object->getProperties())
            {
                const auto name = property.name.toString();
                const auto& saved = property.value;
                juce::Component* child = nullptr;
                // The first direct child with the saved ID is used. Saved settings for widgets the
                // panel no longer has are passed over.
                for (auto* c : getChildren())
                    if (c->getComponentID() == name)
                    {
                        child = c;
                        break;
                    }
                if (child == nullptr)
                    continue;

                if (auto* combo = dynamic_cast<QLComboBox*> (child))
                {
                    // A saved text is restored only if the list still offers it. With items "A"
                    // and "B" and a saved "C", the box falls back to "A".
                    bool found = false;
                    for (int i = 0; i < combo->getNumItems() && ! found; ++i)
                        found = combo->getItemText (i) == saved.toString();
                    if (found)
                        combo->setText (saved.toString(), juce::dontSendNotification);
                    else if (combo->getNumItems() > 0)
                        combo->setSelectedItemIndex (0, juce::dontSendNotification);
                    // The change was made without a notification, so the callback is invoked
                    // explicitly, also after the fallback to the first item.
                    combo->runChangeCallback();
                }
                else if (auto* typeahead = dynamic_cast<TypeaheadEditor*> (child))
                    typeahead->setText (saved.toString(), false);
                else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    editor->setText (saved.toString(), false);
                else if (auto* toggle = dynamic_cast<QLToggleButton*> (child))
                {
                    toggle->setToggleState ((bool) saved, juce::dontSendNotification);
                    toggle->runChangeCallback();
                }
                else if (auto* slider = dynamic_cast<juce::Slider*> (child))
                    slider->setValue ((double) saved, juce::dontSendNotification);
                else if (auto* popup = dynamic_cast<PopupButton*> (child))
                {
                    // The value goes directly into the property that prepare() reads back. The
                    // lambda owns a copy of the text, pushes it as the callback's argument and
                    // returns 1 for that one value.
                    popup->getProperties().set ("uservalue", saved);
                    const auto text = saved.toString();
                    popup->changeListener.call ([text] (lua_State* S) { lua_pushstring (S, text.toRawUTF8()); return 1; });
                }
            }
        }
    }

    // prepare() stores this as "1" or "0", and a var converts those strings to true and false. A
    // description without the entry gives a void value, so the panel is not bypassed.
    setBypassed ((bool) description["bypassed"]);
}

juce::Result ViewComponent::beginRun()
{
    // Having nothing to run counts as success, so a missing begin function or a bypassed panel
    // does not stop the run.
    if (! beginFunction.isSet() || bypassed || luaState == nullptr)
        return juce::Result::ok();

    lua_State* L = luaState;
    lua_settop (L, 0);
    lua_checkstack (L, 10);
    beginFunction.push();
    jassert (lua_isfunction (L, -1));
    const int status = lua_pcall (L, 0, LUA_MULTRET, 0);
    if (status != 0)
    {
        // Copied to a juce::String while the error value is still on the stack, since Lua may free
        // its own string after lua_settop. An error value that is not a string or number, such as
        // a table, gives null and so an empty message.
        const auto message = QLUTF8Text::toString (lua_tostring (L, -1) != nullptr ? lua_tostring (L, -1) : "");
        juce::Logger::writeToLog (LuaCallbackRef::errorText (L, status));
        lua_settop (L, 0);
        jassertfalse;
        // The log gets the full error text, while the caller gets only the part after the position
        // prefix.
        const auto body = viewErrorMessageBody (message);
        return juce::Result::fail (body.isNotEmpty() ? body : juce::String ("Unknown Error"));
    }
    lua_settop (L, 0);
    return juce::Result::ok();
}

void ViewComponent::endRun()
{
    if (! endFunction.isSet() || bypassed || luaState == nullptr)
        return;

    lua_State* L = luaState;
    lua_settop (L, 0);
    lua_checkstack (L, 10);
    endFunction.push();
    const int status = lua_pcall (L, 0, LUA_MULTRET, 0);
    if (status != 0)
    {
        // There is no result to return, so an error in the end function goes to the log and the
        // cleanup still happens.
        juce::Logger::writeToLog (LuaCallbackRef::errorText (L, status));
        jassertfalse;
    }
    lua_settop (L, 0);
    // Calls lua_gc directly rather than collectGarbage(), so it runs at once even within a
    // DeferredCollections.
    lua_gc (L, LUA_GCCOLLECT, 0);
}

boost::shared_ptr<QLCFDictionary> ViewComponent::processRecord (boost::shared_ptr<QLCFDictionary> record)
{
    // A bypassed panel hands the record on untouched, without entering Lua.
    if (bypassed)
        return record;
    if (! processFunction.isSet() || luaState == nullptr || record == nullptr)
    {
        jassertfalse;
        return record;
    }

    lua_State* L = luaState;
    lua_settop (L, 0);
    lua_checkstack (L, 10);
    processFunction.push();
    if (! lua_isfunction (L, -1))
    {
        jassertfalse;
        lua_settop (L, 0);
        return {};
    }

    record->pushToLua (L, true);
    const int status = lua_pcall (L, 1, LUA_MULTRET, 0);
    if (status != 0)
    {
        const auto text = LuaCallbackRef::errorText (L, status);
        juce::Logger::writeToLog (text);
        jassertfalse;
        // The stack is cleared before throwing, as nothing after the throw would do it.
        lua_settop (L, 0);
        throw text;
    }

    // Returning nothing and returning nil differ: no result leaves the record as it is, whereas
    // nil drops it. A table is merged into the record, and a value of another type passes it on
    // unchanged.
    if (lua_gettop (L) > 0)
    {
        if (lua_isnil (L, -1))
        {
            lua_settop (L, 0);
            return {};
        }
        if (lua_istable (L, -1))
        {
            // Reads the table from the Lua stack, so it has to come before the lua_settop below.
            const QLCFDictionary changes (L);
            record->addEntriesFrom (changes);
        }
    }

    lua_settop (L, 0);
    lua_gc (L, LUA_GCCOLLECT, 0);
    return record;
}
