#pragma once

#include "rack/controller/QLRackWindowHost.h"

#include <boost/signals2.hpp>

#include <memory>
#include <vector>

class QLVSTRackContentComponent;
class QLVSTRackWindow;

/**
    The main content's rack window: the rack content, made with the main content, and the
    "Processing Rack" window, made at the first "Show Rack Window", when the content's signals
    are connected to the rack controller. install() puts the factory behind QLRackWindowHost.
*/
class QLVSTRackHost : public QLRackWindowHost
{
public:
    explicit QLVSTRackHost (juce::ApplicationCommandTarget* nextTarget);
    ~QLVSTRackHost() override;

    static void install();

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation) override;
    void refreshPlugInList() override;
    void checkAutoloadCrash (const juce::ValueTree& presetTree) override;
    juce::DocumentWindow* getWindow() const override;
    juce::DocumentWindow* createWindow (QLVSTHQController* controller) override;
    juce::ValueTree queryPresetTree() override;
    juce::Component& getContent() override;

    QLVSTRackContentComponent& getRackContent() noexcept  { return *content; }
    /** Connects the content's signals and function members to the controller's operations. */
    void connect (QLVSTHQController& controller);

private:
    std::unique_ptr<QLVSTRackContentComponent> content;
    std::unique_ptr<QLVSTRackWindow> window;
    std::vector<boost::signals2::scoped_connection> connections;
};
