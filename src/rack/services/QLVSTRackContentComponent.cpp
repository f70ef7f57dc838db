/*
 * Publishes the seven rack commands, names them and logs an invocation. The refresh, autoload and
 * load calls count themselves, and the last two also log the type of the tree they receive. The
 * slot query and the autoload state come from callables: connectToController() binds the first,
 * the owner supplies the second.
 */
#include "rack/services/QLVSTRackContentComponent.h"

#include "rack/services/QLVSTHQController.h"

QLVSTRackContentComponent::QLVSTRackContentComponent (juce::Component* window, juce::ApplicationCommandTarget* target)
    : parentWindow (window), commandTarget (target)
{
    setSize (600, 400);
}

void QLVSTRackContentComponent::connectToController (QLVSTHQController& controller)
{
    // The lambda captures a counted reference, so the controller lives at least as long as the
    // callable does. Connecting again replaces the callable and drops the earlier reference.
    juce::ReferenceCountedObjectPtr<QLVSTHQController> held (&controller);
    anySlotHoldsPlugIn = [held] { return held->anySlotHoldsPlugIn(); };
    connected = true;
}

void QLVSTRackContentComponent::refreshPlugInList()
{
    ++plugInListRefreshes;
}

void QLVSTRackContentComponent::checkAutoloadCrash (const juce::ValueTree& autoloadState)
{
    ++autoloadChecks;
    juce::Logger::writeToLog ("Autoload State: " + autoloadState.getType().toString());
}

void QLVSTRackContentComponent::loadState (const juce::ValueTree& state)
{
    ++stateLoads;
    juce::Logger::writeToLog ("Autoload State: loading " + state.getType().toString());
}

std::optional<juce::ValueTree> QLVSTRackContentComponent::getAutoloadState() const
{
    // No provider gives nullopt, which a caller can tell apart from a provider that returns an
    // empty tree.
    return autoloadStateProvider ? autoloadStateProvider() : std::nullopt;
}

void QLVSTRackContentComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ clearRack, saveAsRack, recallLastRackState, saveRack, loadPreset, toggleMinimizeMode, toggleMasterBypass });
}

void QLVSTRackContentComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const char* name = nullptr;

    switch (id)
    {
        case clearRack:           name = "Clear Rack"; break;
        case saveRack:            name = "Save Rack"; break;
        case saveAsRack:          name = "Save As Rack"; break;
        case recallLastRackState: name = "Recall last rack state"; break;
        case loadPreset:          name = "Load Preset"; break;
        case toggleMinimizeMode:  name = "Toggle minimize mode"; break;
        case toggleMasterBypass:  name = "Toggle master bypass"; break;
        // An unknown id leaves info just as the caller passed it.
        default: return;
    }

    // The name serves as both short name and description. Flags of 0 leave the command enabled and
    // unticked.
    info.setInfo (name, name, "Plugins", 0);
}

bool QLVSTRackContentComponent::perform (const InvocationInfo& invocation)
{
    switch (invocation.commandID)
    {
        case clearRack: case saveRack: case saveAsRack: case recallLastRackState:
        case loadPreset: case toggleMinimizeMode: case toggleMasterBypass:
        {
            juce::ApplicationCommandInfo info (invocation.commandID);
            // Takes the name from the same table the menus use, so a new command needs a case
            // there as well as in this switch and in getAllCommands().
            getCommandInfo (invocation.commandID, info);
            juce::Logger::writeToLog ("Rack command not available yet: " + info.shortName);
            // True reports the command as handled; an id outside the seven gets false.
            return true;
        }
        default:
            return false;
    }
}

void QLVSTRackContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);
}
