// Opens the workflow window on a long last workflow (the lane builds its actions in slices from
// the message loop) and prints the longest time between two callbacks of a 5 ms timer on the
// message loop while it opens, beside the same figure for the message loop left alone for as long
// in the same run (what the machine's load alone costs), and the time the same actions take when
// built at once.
//
//   xvfb-run -a bench_workflowwindow [actions]      (default 20000)

#include "BenchSupport.h"
#include "LuaTestState.h"
#include "app/preferences/QLApplication.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/QLAutomatorWindow.h"
#include "scripting/ui/LuaFlexbox.h"
#include "scripting/ui/builder/LuaComponentBuilder.h"
#include "scripting/ui/builder/ViewComponent.h"
#include "scripting/workflow/QLAutomatorDB.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
/** The longest time between two callbacks of a timer on the message loop. */
struct MessageLoopGapProbe : juce::Timer
{
    double last = 0.0, longest = 0.0;

    void timerCallback() override
    {
        const auto now = qlbench::nowMs();
        if (last > 0.0)
            longest = juce::jmax (longest, now - last);
        last = now;
    }
};

/** A Lua state whose action panels are a view with one editor "text", 60 high. */
struct ActionState : LuaTestState
{
    ActionState()
    {
        LuaComponentBuilder::registerClass (L);
        registerLuaFlexbox (L);
    }

    ViewComponent* build (const juce::String& name)
    {
        const auto chunk = "local b = qlbuilder()\n"
                           "local v = b:createView('{\"text\": \"" + name + "\"}')\n"
                           "b:create('edit', {id = 'text', text = ''})\n"
                           "b:register(v, function(settings, flag) return function(record) return record end end)\n"
                           "return v";
        if (! run (chunk.toRawUTF8()).empty())
            return nullptr;
        auto* view = ViewComponent::fromLua (L, -1);
        lua_settop (L, 0);
        if (view != nullptr)
        {
            view->getProperties().set ("script_name", name);
            view->setSize (400, 60);
        }
        return view;
    }
};

juce::var longWorkflow (int count)
{
    juce::var workflow;
    for (int i = 0; i < count; ++i)
    {
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("text", "t" + juce::String (i));
        auto* element = new juce::DynamicObject();
        element->setProperty ("script_name", i % 2 == 0 ? "A" : "B");
        element->setProperty ("actions", juce::var (settings));
        workflow.append (juce::var (element));
    }
    return workflow;
}

void runLoopUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}
}

int main (int argc, char** argv)
{
    qlbench::requireDisplay ("bench_workflowwindow");
    const int count = argc > 1 ? std::atoi (argv[1]) : 20000;

    juce::ScopedJuceInitialiser_GUI juce;
    qltest::prepareXServer();
    qlbench::SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    const auto support = qlbench::runFolder ("qlbench-workflowwindow");
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();
    const auto workflow = longWorkflow (count);
    if (! QLAutomatorDB::writeWorkflowFile (QLAutomatorDB::getLastWorkflowFile(), workflow))
    {
        std::fprintf (stderr, "cannot write the last workflow in %s\n", support.getFullPathName().toRawUTF8());
        return 1;
    }

    double openedMs = 0.0, openingGap = 0.0, idleGap = 0.0, atOnceMs = 0.0;
    {
        ActionState lua;
        std::unique_ptr<juce::DocumentWindow> window;
        AutomatorHolder* lane = nullptr;

        MessageLoopGapProbe probe;
        probe.startTimer (5);
        bool opened = false;
        const auto started = qlbench::nowMs();
        juce::MessageManager::callAsync ([&]
        {
            lane = &QLAutomatorWindow::open (window, nullptr, [&] (AutomatorHolder& newLane)
            {
                newLane.setActionLoader ([&] (const juce::String& name) { return lua.build (name); });
            });
            opened = true;
        });
        runLoopUntil ([&] { return opened && ! lane->isLoading(); });
        openedMs = qlbench::nowMs() - started;
        probe.stopTimer();
        openingGap = probe.longest;
        if (lane->getNumActions() != count)
            std::fprintf (stderr, "the lane holds %d actions, not %d\n", lane->getNumActions(), count);

        // The reference: the same message loop with nothing to do, for as long.
        MessageLoopGapProbe idle;
        idle.startTimer (5);
        const auto idleEnd = qlbench::nowMs() + openedMs;
        runLoopUntil ([&] { return qlbench::nowMs() >= idleEnd; });
        idle.stopTimer();
        idleGap = idle.longest;

        // The same actions built in one go, as opening did before it was sliced.
        const auto atOnce = qlbench::nowMs();
        lane->loadWorkflow (workflow);
        lane->finishLoading();
        atOnceMs = qlbench::nowMs() - atOnce;

        lane->clearWorkflow();
        window = nullptr;
    }

    std::printf ("opening the window on %d actions: %.0f ms; longest message loop gap meanwhile: %.1f ms\n",
                 count, openedMs, openingGap);
    std::printf ("reference, the message loop left alone as long: longest gap %.1f ms\n", idleGap);
    std::printf ("reference, the same actions built at once: %.0f ms (the gap the window had before slicing)\n", atOnceMs);

    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    juce::Logger::setCurrentLogger (nullptr);
    support.deleteRecursively();
    return 0;
}
