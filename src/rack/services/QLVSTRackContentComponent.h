#pragma once

#include "QLJuce.h"

#include <functional>
#include <optional>

class QLVSTHQController;

/**
    The content of the plug-in rack window: the rack's slots and the rack's seven commands
    (category "Plugins"). The main content lists those commands and forwards their information
    and invocation here; the rack's next command target is the target it was given (the main
    content). Owned by the main content; it is not one of the content's children.

    The rack window's operations are callables connected to the rack controller by
    connectToController before the first window is made; until then they answer "nothing"
    (no slot holds a plug-in). Plug-in hosting itself is not built yet: the commands are logged.
*/
class QLVSTRackContentComponent : public juce::Component,
                                  public juce::ApplicationCommandTarget
{
public:
    enum CommandIds
    {
        clearRack = 8354,
        saveRack = 8355,
        saveAsRack = 8356,
        recallLastRackState = 8357,
        loadPreset = 8359,
        toggleMinimizeMode = 8366,
        toggleMasterBypass = 8391
    };

    QLVSTRackContentComponent (juce::Component* parentWindow, juce::ApplicationCommandTarget* commandTarget);

    juce::ApplicationCommandTarget* getCommandTarget() const noexcept  { return commandTarget; }
    juce::Component* getParentWindow() const noexcept  { return parentWindow; }

    /** Binds the callables below to the controller's operations (slot test, ...). */
    void connectToController (QLVSTHQController& controller);
    bool isConnected() const noexcept  { return connected; }

    /** Re-reads the plug-in database into the rack's choice of plug-ins. */
    void refreshPlugInList();
    int getNumPlugInListRefreshes() const noexcept  { return plugInListRefreshes; }

    /** Runs the autoload state unless the last run crashed while loading it; counts the runs. */
    void checkAutoloadCrash (const juce::ValueTree& autoloadState);
    int getNumAutoloadChecks() const noexcept  { return autoloadChecks; }

    /** Loads a state tree into the rack ("Autoload State"); counts the loads. */
    void loadState (const juce::ValueTree& state);
    int getNumStateLoads() const noexcept  { return stateLoads; }

    /** The stored autoload state provider (set by the owner); no state without it. */
    std::function<std::optional<juce::ValueTree>()> autoloadStateProvider;
    std::optional<juce::ValueTree> getAutoloadState() const;

    /** Whether any of the 24 slots holds a plug-in; false until connected. */
    std::function<bool()> anySlotHoldsPlugIn;
    /** The stored preset-import function (a file), set by the owner. */
    std::function<void (const juce::File&)> importPreset;

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return commandTarget; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    void paint (juce::Graphics&) override;

private:
    juce::Component* parentWindow;
    juce::ApplicationCommandTarget* commandTarget;
    bool connected = false;
    int plugInListRefreshes = 0, autoloadChecks = 0, stateLoads = 0;

    JUCE_DECLARE_NON_COPYABLE (QLVSTRackContentComponent)
};
