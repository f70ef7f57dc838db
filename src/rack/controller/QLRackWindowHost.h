#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLVSTHQController;

/**
    What the main window's content holds of the "Processing Rack": the rack's seven commands
    (category "Plugins"), which it lists and forwards, the plug-in list refresh after a scan, the
    autoload of the preset tree, and the window itself. The rack window library installs the
    factory at start-up; without it the main content has no rack window.
*/
class QLRackWindowHost
{
public:
    virtual ~QLRackWindowHost() = default;

    virtual void getAllCommands (juce::Array<juce::CommandID>& commands) = 0;
    virtual void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) = 0;
    virtual bool perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation) = 0;

    /** Re-reads the plug-in catalogue into the rack's plug-in list. */
    virtual void refreshPlugInList() = 0;
    /** Installs the preset tree and runs its autoload preset, unless the last autoload crashed. */
    virtual void checkAutoloadCrash (const juce::ValueTree& presetTree) = 0;

    /** The rack window, or null before the first createWindow. */
    virtual juce::DocumentWindow* getWindow() const = 0;
    /** Connects the content's signals to the controller (none when null) and makes the window,
        centred on the screen and kept below y 30. Called once. */
    virtual juce::DocumentWindow* createWindow (QLVSTHQController* controller) = 0;
    /** The content's preset-tree query (the controller's preset tree once connected). */
    virtual juce::ValueTree queryPresetTree() = 0;
    /** The content component the window shows. */
    virtual juce::Component& getContent() = 0;

    using Factory = std::function<std::unique_ptr<QLRackWindowHost> (juce::ApplicationCommandTarget* nextTarget)>;
    /** Installs the factory (empty removes it). */
    static void setFactory (Factory factory);
    /** A new host whose commands pass unknown ids on to nextTarget; null without a factory. */
    static std::unique_ptr<QLRackWindowHost> create (juce::ApplicationCommandTarget* nextTarget);
};
