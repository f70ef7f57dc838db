#pragma once

#include "scripting/ui/builder/ControllerButtons.h"
#include "scripting/ui/LuaCallbackRef.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;

/** The panel of one workflow action, built by its action script through `qlbuilder`: a header
    with the title and the close and bypass buttons, the script's widgets (owned here), an
    optional Flexbox layout, a bypassed state and the action's description (the settings a stored
    workflow saves). The runner asks it to prepare, begin, process each record and end; those
    calls use the Lua state that built the panel. Owned by the workflow editor that shows it. */
class ViewComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit ViewComponent (lua_State* L);
    ~ViewComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Takes ownership of a widget and shows it. */
    void addWidget (juce::Component* widget);
    void setBypassed (bool shouldBeBypassed);
    bool isBypassed() const noexcept  { return bypassed; }

    /** Collects the widgets' settings into the description and calls the prepare function with
        them; its result becomes the process function. A Lua error fails with the log text. */
    juce::Result prepare (bool flag);
    /** A deep copy of the description after a prepare, or void when the prepare fails. */
    juce::var getDescription();
    /** Restores a saved description: widget values (with their change callbacks) and bypass. */
    void setDescription (const juce::var& value);
    juce::Result beginRun();
    /** The record to pass on (changed in place by the script's table), or null to drop it.
        Throws the log text (juce::String) when the process function raises. */
    boost::shared_ptr<QLCFDictionary> processRecord (boost::shared_ptr<QLCFDictionary> record);
    void endRun();

    /** The live view of this state whose address the light userdata at idx holds, else null. */
    static ViewComponent* fromLua (lua_State* L, int idx);

    /** A full collection of the state, as a view runs after it is built or destroyed; while a
        DeferredCollections lives on this thread it is made once, when that ends. */
    static void collectGarbage (lua_State* L);

    /** Lets a whole lane of views be built or destroyed with one full collection of each state at
        the end instead of one per view (each of which walks every live view: building or clearing
        a long workflow was quadratic). On the thread that makes it; nests. */
    class DeferredCollections
    {
    public:
        /** At its end, a full collection, or one incremental step (for a slice of a lane built
            from the message loop: a full collection walks every view already built). The
            outermost one decides. */
        enum class AtEnd { fullCollection, collectionStep };

        explicit DeferredCollections (AtEnd atEnd = AtEnd::fullCollection);
        ~DeferredCollections();

    private:
        AtEnd atEnd;

        JUCE_DECLARE_NON_COPYABLE (DeferredCollections)
    };

    lua_State* getLuaState() const noexcept  { return luaState; }
    const juce::OwnedArray<juce::Component>& getWidgets() const noexcept  { return widgets; }
    ControllerButtons& getControllerButtons() noexcept  { return *controllerButtons; }

    /** Texts of the right-click menu, by item id. */
    enum MenuItem { duplicateItem = 1, soloItem = 2, unbypassAllItem = 3 };

    boost::function<void (ViewComponent*)> onClose;
    boost::function<void (ViewComponent*)> onDuplicate;
    boost::function<void()> onSolo;
    boost::function<void()> onUnbypassAll;

    bool bypassed = false;
    LuaCallbackRef prepareFunction, processFunction, beginFunction, endFunction, flexboxNode;
    lua_State* luaState;
    juce::var description;
    juce::Image bypassBanner;

private:
    juce::OwnedArray<juce::Component> widgets;
    std::unique_ptr<ControllerButtons> controllerButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewComponent)
};
