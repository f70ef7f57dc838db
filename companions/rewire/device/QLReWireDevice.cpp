// The exports of the ReWire device library: what a ReWire host calls to open and close the
// device, to learn its name, channels and event buses, to tell it the rate and to have it render.

#include "Initializer.h"

#include "platform/rewire/QLReWireGlue.h"
#include "platform/rewire/QLReWireRecords.h"

#include <cstdio>
#include <cstring>
#include <thread>

#define QL_REWIRE_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
constexpr int deviceVersion = 1000000;
constexpr const char* deviceName = "Quillon";
constexpr int servableChannels = 10;

// The open device, one reference held while it is set. The audio thread reads it between
// raising and lowering the in-flight count, so close can wait until no drive call holds it.
std::atomic<Initializer*> openDevice { nullptr };
std::atomic<int> drivesInFlight { 0 };

bool juceStarted = false;
/** The log; a host that exits without closing the device must not leave JUCE logging into it
    after it is gone. */
struct DeviceLog
{
    ~DeviceLog()  { reset(); }
    void reset()
    {
        if (juce::Logger::getCurrentLogger() == logger.get())
            juce::Logger::setCurrentLogger (nullptr);
        logger.reset();
    }
    std::unique_ptr<juce::FileLogger> logger;
} deviceLog;

void logExport (const char* name)  { juce::Logger::writeToLog (name); }

void copyName (char* slot, const char* text)
{
    std::memset (slot, 0, qlrewire::nameSlotBytes);
    std::strncpy (slot, text, qlrewire::nameSlotBytes - 1);
}

/** Makes the given device the open one and releases the one it replaces once no drive call can
    still be using it. */
void swapOpenDevice (Initializer* device)
{
    if (device != nullptr)
        device->incReferenceCount();
    auto* previous = openDevice.exchange (device);
    while (drivesInFlight.load() != 0)
        std::this_thread::yield();
    if (previous != nullptr)
        previous->decReferenceCount();
}

void startJuceAndLog()
{
    juce::initialiseJuce_GUI();
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quillon").getChildFile ("ReWireLog.txt");
    file.deleteFile();
    deviceLog.logger = std::make_unique<juce::FileLogger> (file, juce::Time::getCurrentTime().toString (true, true, true, false), 0);
    juce::Logger::setCurrentLogger (deviceLog.logger.get());
    juceStarted = true;
}

void stopJuceAndLog()
{
    juce::Logger::setCurrentLogger (nullptr);
    juce::DeletedAtShutdown::deleteAll();
    juce::shutdownJuce_GUI();
    deviceLog.reset();
    juceStarted = false;
}

struct ControllerName { int number; const char* name; };
constexpr ControllerName controllers[] = { { 7, "Volume" }, { 72, "Filter cutoff" }, { 125, "L1" }, { 126, "L2" }, { 127, "L3" } };
}

QL_REWIRE_EXPORT int RWDEFOpenDevice (const qlrewire::OpenDeviceInfo* info)
{
    if (! juceStarted)
        startJuceAndLog();
    logExport ("RWDEFOpenDevice");

    const int opened = QLReWireGlue::current().open (deviceVersion);
    if (opened != 1)
        return opened;

    swapOpenDevice (new Initializer (info != nullptr ? info->sampleRate : 0));
    return 1;
}

QL_REWIRE_EXPORT void RWDEFCloseDevice()
{
    logExport ("RWDEFCloseDevice");
    if (QLReWireGlue::current().close() != 1)
        jassertfalse;   // logged as an assertion line; the device closes all the same

    swapOpenDevice (nullptr);
    juce::Logger::writeToLog ("Closing framework");
    if (juceStarted)
        stopJuceAndLog();
    std::fputs ("QL Rewire Exiting\n", stdout);
    std::fflush (stdout);
}

QL_REWIRE_EXPORT void RWDEFGetDeviceNameAndVersion (std::int32_t* version, char* name)
{
    logExport ("RWDEFGetDeviceNameAndVersion");
    if (version != nullptr)
        *version = deviceVersion;
    if (name != nullptr)
        copyName (name, deviceName);
}

QL_REWIRE_EXPORT void RWDEFGetDeviceInfo (qlrewire::DeviceInfo* info)
{
    logExport ("RWDEFGetDeviceInfo");
    if (info == nullptr)
        return;
    copyName (info->name, deviceName);
    info->version = deviceVersion;
    info->channelCount = 2;
    copyName (info->channelNames[0], "QL-L");
    copyName (info->channelNames[1], "QL-R");
    qlrewire::setBit (info->usedChannelBits, 0);
    qlrewire::setBit (info->usedChannelBits, 1);
    qlrewire::setBit (info->stereoPairBits, 0);
    info->afterStereoPairs = 8192;
}

QL_REWIRE_EXPORT void RWDEFGetEventInfo (qlrewire::EventInfo* info)
{
    if (info == nullptr)
        return;
    qlrewire::setBit (info->usedBusBits, 0);
    qlrewire::setBit (info->usedBusBits, 1);
}

QL_REWIRE_EXPORT void RWDEFGetEventBusInfo (std::uint16_t bus, qlrewire::EventBusInfo* info)
{
    logExport ("RWDEFGetEventBusInfo");
    static const char* const names[] = { "Quillon Control", "VST Control", "Bus 3" };
    if (info == nullptr || bus > 2)
        return;
    qlrewire::setBit (info->usedChannelBits, 0);
    copyName (info->name, names[bus]);
}

QL_REWIRE_EXPORT void RWDEFGetEventChannelInfo (const qlrewire::EventTarget* target, qlrewire::EventChannelInfo* info)
{
    logExport ("RWDEFGetEventChannelInfo");
    if (target == nullptr || info == nullptr || target->bus != 0 || target->channel != 0)
        return;
    for (const auto& controller : controllers)
        qlrewire::setBit (info->usedControllerBits, controller.number);
    for (int note = 0; note < 128; ++note)
        qlrewire::setBit (info->usedNoteBits, note);
    copyName (info->name, "Quillon Bus");
}

QL_REWIRE_EXPORT void RWDEFGetEventControllerInfo (const qlrewire::EventTarget* target, std::uint16_t number,
                                                   qlrewire::EventControllerInfo* info)
{
    logExport ("RWDEFGetEventControllerInfo");
    if (target == nullptr || info == nullptr || target->bus != 0 || target->channel != 0)
        return;
    for (const auto& controller : controllers)
    {
        if (controller.number != number)
            continue;
        info->used = 1;
        info->minValue = 0;
        info->maxValue = 127;
        copyName (info->name, controller.name);
    }
}

QL_REWIRE_EXPORT void RWDEFGetEventNoteInfo (const qlrewire::EventTarget* target, std::uint16_t note,
                                             qlrewire::EventNoteInfo* info)
{
    if (target == nullptr || info == nullptr || target->bus != 0 || target->channel != 0 || note > 127)
        return;
    info->used = 1;
}

QL_REWIRE_EXPORT void RWDEFSetAudioInfo (const qlrewire::AudioInfo* info)
{
    if (info == nullptr)
        return;
    juce::Logger::writeToLog ("Sample Rate Change:" + juce::String (info->sampleRate));
    if (auto* device = openDevice.load())
        device->getStreamer().sampleRate = info->sampleRate;
}

QL_REWIRE_EXPORT void RWDEFDriveAudio (const qlrewire::DriveAudioInput* input, qlrewire::DriveAudioOutput* output)
{
    if (input == nullptr)
        return;

    ++drivesInFlight;
    if (auto* device = openDevice.load())
    {
        if (device->getHost().isConnected() && device->getHost().isPlaying())
        {
            device->getStreamer().driveAudio (*input);
        }
        else
        {
            for (int c = 0; c < servableChannels; ++c)
                if (qlrewire::isBitSet (input->requestedChannelBits, c) && input->audioBuffers[c] != nullptr)
                    std::memset (input->audioBuffers[c], 0, sizeof (float) * input->framesToRender);
        }
    }
    --drivesInFlight;

    if (output != nullptr)
        for (int c = 0; c < servableChannels; ++c)
            if (qlrewire::isBitSet (input->requestedChannelBits, c))
                qlrewire::setBit (output->servedChannelBits, c);
}

QL_REWIRE_EXPORT void RWDEFIdle() {}

QL_REWIRE_EXPORT char RWDEFIsCloseOK()
{
    logExport ("RWDEFIsCloseOK");
    return 1;
}

QL_REWIRE_EXPORT int RWDEFLaunchPanelApp()
{
    return 1;
}

QL_REWIRE_EXPORT char RWDEFIsPanelAppLaunched()
{
    logExport ("RWDEFIsPanelAppLaunched");
    auto* device = openDevice.load();
    return device != nullptr && device->getHost().isConnected() ? 1 : 0;
}

QL_REWIRE_EXPORT int RWDEFQuitPanelApp()
{
    logExport ("RWDEFQuitPanelApp");
    return 1;
}

/** No ReWire host on Linux dispatches the device's message thread (the thread that opened it):
    the host calls this on that thread now and then, for the link's restart timer. */
QL_REWIRE_EXPORT void ql_companion_dispatch (int milliseconds)
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->runDispatchLoopUntil (juce::jmax (0, milliseconds));
}
