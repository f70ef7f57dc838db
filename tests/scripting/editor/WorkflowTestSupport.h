#pragma once

#include "../host/ScriptingTestSupport.h"
#include "../ui/BuilderTestState.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/workflow/QLAutomatorDB.h"

#include <map>
#include <memory>

namespace qltest
{
/** A lane on a support folder of its own, with recording presenters. Its action panels are
    built by fixture action scripts in a Lua state of the test (declared before the lane, so it
    outlives the panels): each panel is 60 high, holds an editor "text", and passes records on.
    "broken" builds nothing, as a script that does not load; "pinned" is a locked action. */
struct WorkflowLaneFixture : public ScriptingFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLRecordingChooserPresenter choosers;
    QLScopedChooserPresenter scopedChoosers { choosers };
    BuilderTestState lua;
    std::unique_ptr<AutomatorHolder> lane;
    std::vector<std::pair<juce::String, juce::String>> emissions;   // (first name or "null", current)
    boost::signals2::scoped_connection emissionConnection;

    WorkflowLaneFixture()  { makeLane(); }
    ~WorkflowLaneFixture() override  { lane = nullptr; }

    void makeLane()
    {
        emissionConnection.disconnect();
        lane = nullptr;
        lane = std::make_unique<AutomatorHolder>();
        lane->setSize (400, 600);
        lane->setVisible (true);
        lane->setActionLoader ([this] (const juce::String& name) { return buildAction (name); });
        emissionConnection = lane->presetsChanged.connect ([this] (boost::shared_ptr<juce::StringArray> names, const juce::String current)
        {
            emissions.emplace_back (names != nullptr && ! names->isEmpty() ? (*names)[0] : juce::String ("null"), current);
        });
    }

    ViewComponent* buildAction (const juce::String& name)
    {
        if (name == "broken")
            return nullptr;

        const auto chunk = "local b = qlbuilder()\n"
                           "local v = b:createView('{\"text\": \"" + name + "\"" + (name == "pinned" ? ", \"locked\": \"1\"" : "") + "}')\n"
                           "b:create('edit', {id = 'text', text = ''})\n"
                           "b:register(v, function(settings, flag) return function(record) return record end end)\n"
                           "return v";
        const auto error = lua.run (chunk.toRawUTF8());
        EXPECT_EQ (error, "") << name;
        auto* view = ViewComponent::fromLua (lua, -1);
        lua_settop (lua, 0);
        if (view != nullptr)
        {
            view->getProperties().set ("script_name", name);
            view->setSize (400, 60);
        }
        return view;
    }

    /** The script names of the lane's actions, in order, joined by spaces. */
    juce::String order() const  { return order (*lane); }

    static juce::String order (const AutomatorHolder& holder)
    {
        juce::StringArray names;
        for (int i = 0; i < holder.getNumActions(); ++i)
            names.add (holder.getAction (i)->getProperties()["script_name"].toString());
        return names.joinIntoString (" ");
    }

    juce::TextEditor* editorOf (ViewComponent* view) const
    {
        for (auto* widget : view->getWidgets())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (widget))
                return editor;
        return nullptr;
    }

    /** Steps the shared animator far enough to finish every running animation. */
    static void finishAnimations()
    {
        auto animator = QLAnimatableJuggler<juce::Component>::getInstance();
        for (int i = 0; i < 20 && animator->getNumRunning() > 0; ++i)
            animator->step (0.1);
    }
};
}
