/*
 * Ties the rack content, its window and the rack controller together. The content exists from
 * construction and answers commands and preset queries directly, while the window waits for
 * createWindow(). That call first connects the controller, so requests from the content reach the
 * rack and row changes come back, and then builds and places the window around the content. The
 * handlers share ownership of the controller but hold the content by plain pointer, which is why
 * the connections have to go first on destruction.
 */
#include "rack/window/QLVSTRackHost.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "platform/displays/QLDialogPlacement.h"
#include "rack/controller/HQEffectHolder.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "rack/window/QLVSTRackWindow.h"
#include "waveform/helpers/QLWindowBounds.h"

QLVSTRackHost::QLVSTRackHost (juce::ApplicationCommandTarget* nextTarget)
    : content (std::make_unique<QLVSTRackContentComponent> (nextTarget))
{
}

QLVSTRackHost::~QLVSTRackHost()
{
    // The order matters. The connections go first, because the controller's handlers hold a plain
    // pointer to the content. The window follows, as it was built on a reference to the content,
    // and the content goes last.
    connections.clear();
    window.reset();
    content.reset();
}

void QLVSTRackHost::install()
{
    // Only registers how a host is made; nothing is built until the factory is called with a
    // command target.
    QLRackWindowHost::setFactory ([] (juce::ApplicationCommandTarget* next) -> std::unique_ptr<QLRackWindowHost>
    {
        return std::make_unique<QLVSTRackHost> (next);
    });
}

void QLVSTRackHost::getAllCommands (juce::Array<juce::CommandID>& commands)                 { content->getAllCommands (commands); }
void QLVSTRackHost::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) { content->getCommandInfo (id, info); }
bool QLVSTRackHost::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)    { return content->perform (info); }
void QLVSTRackHost::refreshPlugInList()                                                      { content->refreshPlugInList(); }
void QLVSTRackHost::checkAutoloadCrash (const juce::ValueTree& presetTree)                   { content->checkAutoloadCrash (presetTree); }
juce::DocumentWindow* QLVSTRackHost::getWindow() const                                       { return window.get(); }
juce::Component& QLVSTRackHost::getContent()                                                 { return *content; }

juce::ValueTree QLVSTRackHost::queryPresetTree()
{
    // The signal yields an empty optional while no controller is connected, and callers then get
    // an invalid tree.
    const auto tree = content->presetTreeQuery();
    return tree.has_value() ? *tree : juce::ValueTree();
}

// Meant to be called once. A second call asserts in debug builds and otherwise returns the
// existing window, ignoring the controller passed. That early return also keeps connect() from
// running twice.
juce::DocumentWindow* QLVSTRackHost::createWindow (QLVSTHQController* controller)
{
    jassert (window == nullptr);
    if (window != nullptr)
        return window.get();

    // Connected before the window is built, so the rows are already filled when it appears. A null
    // controller still gives a window, but its signals have no handlers.
    if (controller != nullptr)
        connect (*controller);

    // Where it was left (closing it stores its bounds), else centred at its own size with its
    // title bar reachable on short screens; placed before it first shows, so that it opens there.
    window = std::make_unique<QLVSTRackWindow> (*content);
    const bool stored = ! QLApplication::getInstance()->getBoundsPreference ("vstWindow", {}).isEmpty();
    restoreWindowBounds (*window, "vstWindow", window->getWidth(), window->getHeight());
    // Applies only when no bounds were stored, so a position the user chose is kept. A window
    // centred at y 0 with height 700 is placed at y 30 with height 670, which leaves its lower
    // edge at 700.
    if (! stored && window->getScreenY() < 30)
        QLDialogPlacement::placeClientAt (*window, { window->getX(), 30, window->getWidth(), window->getHeight() - 30 });
    return window.get();
}

// Call once per host: a second call would add a second handler to each signal, and a request such
// as removing a plug-in would be carried out twice. The plain function members would merely be
// replaced.
void QLVSTRackHost::connect (QLVSTHQController& controller)
{
    // The handlers copy this counted pointer, so the controller lives at least as long as the
    // connections and the function members set here.
    juce::ReferenceCountedObjectPtr<QLVSTHQController> rack (&controller);
    auto& c = *content;
    // Stored as scoped connections, which disconnect when destroyed; clearing the list therefore
    // ends every link made through keep.
    auto keep = [this] (boost::signals2::connection connection) { connections.emplace_back (connection); };

    keep (c.removePlugIn.connect ([rack] (int slot) { rack->closeSlot (slot, true); }));
    keep (c.slotSummaries.connect ([rack] { return rack->getSlotSummaries(); }));
    keep (c.showEditor.connect ([rack] (int slot) { rack->showEditor (slot, false); }));
    keep (c.toggleEditor.connect ([rack] (int slot) { rack->toggleEditor (slot); }));
    keep (c.bypassChanged.connect ([rack] (int slot, bool bypassed) { rack->setSlotBypass (slot, bypassed); }));
    keep (c.programNames.connect ([rack] (int slot) { return rack->getProgramNames (slot); }));
    keep (c.monitorOnlyChanged.connect ([rack] (int slot, bool on) { rack->setSlotMonitorOnly (slot, on); }));
    keep (c.selectProgram.connect ([rack] (int slot, int program) { rack->setCurrentProgram (slot, program); }));
    keep (c.presetTreeQuery.connect ([rack] { return rack->getPresetTree(); }));
    keep (c.recentPresets.connect ([rack] { return rack->listRecentPresets(); }));
    keep (c.clearRackSignal.connect ([rack] { rack->closeAllPlugIns (true); }));
    // A plain function member rather than a signal, so it is not in the connection list. It lets
    // go of the controller when the content is destroyed.
    c.canSaveAs = [rack] { return rack->hasAnyPlugIn(); };
    c.touchedParameters = [rack] { return rack->getTouchedParameters(); };
    keep (c.loadPresetByName.connect ([rack] (const juce::String& name) { rack->loadPresetByName (name); }));
    // The return value matters: loadPresetAsync shows it as an error unless it is void.
    keep (c.loadPreset.connect ([rack] (int recid) { return rack->loadPresetById (recid); }));
    keep (c.loadRackState.connect ([rack] (boost::shared_ptr<QLCFArray> state) { return rack->loadRackState (std::move (state)); }));
    keep (c.savePreset.connect ([rack] (int recid) { rack->savePreset (recid); }));
    // The backdrop's "Re-Arrange Windows" does what the toolbar's does.
    keep (c.backdropRearrange.connect ([rack] { rack->arrangeEditorWindows(); }));
    keep (c.deleteFolder.connect ([rack] (int recid) { rack->deletePresetFolder (recid); }));
    keep (c.deletePreset.connect ([rack] (int recid) { rack->deletePreset (recid); }));
    keep (c.toggleEditorWindows.connect ([rack] { rack->toggleAllEditors(); }));
    keep (c.masterBypassChanged.connect ([] (bool) {}));
    // The last argument, the display name, is not needed here; the path and the id select the
    // plug-in.
    keep (c.openPlugIn.connect ([rack] (const juce::String& path, const juce::String& id, int slot, const juce::String&)
    {
        rack->openMatchingPlugIn (path, id, slot, true, true);
    }));
    keep (c.movePlugIn.connect ([rack] (int from, int to, bool insert) { rack->moveSlot (from, to, insert); }));
    keep (c.rescanAll.connect ([rack] { rack->scanForNewPlugIns (false); }));
    keep (c.rescanWaves.connect ([rack] { rack->rescanWavesShells(); }));
    keep (c.scanNew.connect ([rack] { rack->scanForNewPlugIns (true); }));
    keep (c.rearrangeWindows.connect ([rack] { rack->arrangeEditorWindows(); }));
    // Empty until this point, which is why dragging a preset out checks it before use.
    c.presetRecord = [rack] (int recid) { return rack->getPresetRecord (recid); };
    keep (c.windowsToFront.connect ([rack] { rack->bringEditorsToFront(); }));
    c.slotStateTree = [rack] (int slot) { return rack->getSlotStateTree (slot); };

    // From here on the direction is reversed, from the controller to the content. A plain pointer
    // is enough because the destructor drops these connections before the content.
    QLVSTRackContentComponent* target = content.get();
    keep (controller.connectRackRowListener ([target] (const juce::String& name, bool bypassed, int slot, const juce::ValueTree& state)
    {
        target->updateRow (name, bypassed, slot, state);
    }));
    keep (controller.rackChanged.connect ([target] { target->refreshRows(); }));
    // The rack may hold plug-ins already (recalled at start-up, opened by a transfer): the rows
    // show them from the first look at the window.
    target->refreshRows();
}
