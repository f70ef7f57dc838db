#pragma once

#include "common/QLExtensionPipe.h"

#include "platform/ski/QLSkiHost.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>

namespace QLReaper
{
class SpotCommand;
class ServerMessage;
}

/**
    The SKI plug-in's service component: the host creates it through the module's factory and
    initialises it with its host context; it then serves the pipe "qlnuendo_spot", through which
    the main program imports files into the active project's media pool, places them as events
    on the selected audio track at the host's position, and asks for the project's rate, depth
    and audio folder. Every host call happens on the message thread, the host thread that loaded
    the module. Reference counted; the last release deletes it, closing the pipe.
*/
class QLNuendoComponent : public Steinberg::IPluginBase,
                          public qlski::IProjectNotification
{
public:
    QLNuendoComponent();
    virtual ~QLNuendoComponent();

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IProjectNotification: nothing to do
    void PLUGIN_API projectOpened (qlski::IProject*) override {}
    void PLUGIN_API projectClosed (qlski::IProject*) override {}
    void PLUGIN_API projectActivated (qlski::IProject*) override {}
    void PLUGIN_API projectDeactivated (qlski::IProject*) override {}
    Steinberg::tresult PLUGIN_API projectWillClose (qlski::IProject*) override  { return Steinberg::kResultOk; }

    void messageReceived (const juce::MemoryBlock& block);
    bool addToPool (const juce::String& path);
    bool spot (const juce::String& path, float in, float out);
    qlski::INode* findTrack();
    qlski::INode* classifyNode (qlski::INode* parent, int index, bool& found);
    void getProjectPath();
    void getSessionInfo (qlski::IProject& project);
    qlski::IHostPath* createHostPath();

    /** Deletes the loggers of every initialisation (the module's shutdown). */
    static void releaseLoggers();

    static std::u16string toHostText (const juce::String& text);
    /** At most maxUnits units, up to the first zero among them. */
    static juce::String fromHostText (const char16_t* text, int maxUnits);

private:
    template <class Interface>
    Interface* createHostObject();
    void sendAnswer (const QLReaper::ServerMessage& message);

    std::atomic<Steinberg::int32> referenceCount { 1 };
    qlski::IHostFactory* hostFactory = nullptr;
    Steinberg::FUnknown* secondContext = nullptr;
    qlski::IProjectAccess* projectAccess = nullptr;
    QLExtensionPipe pipe;

    JUCE_DECLARE_NON_COPYABLE (QLNuendoComponent)
};
