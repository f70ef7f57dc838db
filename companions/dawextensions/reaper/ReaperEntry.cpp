// The REAPER extension's entry point, the one function REAPER calls: with its information
// record when it loads the library, with null before it unloads it.

#include "reaper/ReaperBridge.h"

#include "platform/alerts/QLAlertPresenter.h"

#define QL_REAPER_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
int (*registerWithReaper) (const char*, void*) = nullptr;

void dispatchTimer()
{
    qlDispatchCompanionMessages (1);
}

void showIncompatible()
{
    // The box needs JUCE running; the bridge that would start it is never made.
    const juce::ScopedJuceInitialiser_GUI juce;
    QLAlertPresenter::current().ask ({ "Incompatible",
                                       "The version of the Quillon extension you have installed is incompatible with your "
                                       "version of REAPER. You probably have a REAPER version less than v5 installed.\r\n"
                                       "Please install the latest version of REAPER from https://www.cockos.com.",
                                       { "OK" }, QLAlert::Icon::none });
}
}

QL_REAPER_EXPORT int ReaperPluginEntry (void* /*instance*/, qlreaper::PluginInfo* record)
{
    if (record == nullptr)
    {
        juce::Logger::writeToLog ("Deleting Instance");
        ReaperBridge::deleteInstance();
        if (registerWithReaper != nullptr)
            registerWithReaper ("-timer", reinterpret_cast<void*> (&dispatchTimer));
        registerWithReaper = nullptr;
        return 0;
    }

    if (record->caller_version != qlreaper::apiVersion || record->GetFunc == nullptr)
        return 0;

    if (ReaperBridge::loadReaperApi (record->GetFunc) != 0)
    {
        showIncompatible();
        return 0;
    }

    if (ReaperBridge::getInstance() == nullptr)
        return 0;

    // REAPER's main thread runs timers; they are the message thread's only turn on Linux.
    if (record->Register != nullptr && registerWithReaper == nullptr)
    {
        registerWithReaper = record->Register;
        registerWithReaper ("timer", reinterpret_cast<void*> (&dispatchTimer));
    }
    return 1;
}

QL_REAPER_EXPORT void ql_companion_dispatch (int milliseconds)
{
    qlDispatchCompanionMessages (milliseconds);
}
