#include "metadata/aaf/QLAAFInitialize.h"

#include "platform/aaf/AAFSDK.h"

namespace
{
juce::CriticalSection& aafSingletonLock()
{
    static juce::CriticalSection lock;
    return lock;
}

QLAAFInitialize* aafSingleton = nullptr;

juce::String aafHex (int code)
{
    return juce::String::toHexString ((juce::int64) (juce::uint32) code).toLowerCase();
}
}

void QLAAFInitialize::logFailure (int code, int line, const char* source)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAF:" + juce::String (line));
    juce::Logger::writeToLog (aafHex (code) + juce::String (line) + source);
}

QLAAFInitialize* QLAAFInitialize::getInstance (int* lastError)
{
    const juce::ScopedLock sl (aafSingletonLock());
    if (aafSingleton != nullptr)
        return aafSingleton;

    const auto loaded = AAFLoad ("AAFCOAPI.dll");
    if (loaded != 0)
    {
        juce::Logger::writeToLog ("Error : Failed to load the AAF library");
        juce::Logger::writeToLog ("check environment variables -");
        juce::Logger::writeToLog ("  Windows    - $PATH");
        juce::Logger::writeToLog ("  Unix/Linux - $LD_LIBRARY_PATH\n");
        juce::Logger::writeToLog (aafHex (loaded));
        juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAF:" + juce::String (__LINE__));
    }

    IAAFPluginManager* manager = nullptr;
    auto result = AAFGetPluginManager (&manager);
    if (result == 0)
    {
        result = manager->RegisterSharedPlugins();
        manager->Release();
    }
    if (result != 0)
    {
        logFailure (result, __LINE__, __FILE__);
        if (lastError != nullptr)
            *lastError = result;
        return nullptr;
    }

    aafSingleton = new QLAAFInitialize();
    return aafSingleton;
}

void QLAAFInitialize::deleteInstance()
{
    const juce::ScopedLock sl (aafSingletonLock());
    delete aafSingleton;
}

QLAAFInitialize::~QLAAFInitialize()
{
    aafSingleton = nullptr;
}
