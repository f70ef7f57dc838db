// The SKI plug-in module: its exports, and the one-class plug-in factory that stands where the
// Steinberg SDK's CPluginFactory (not part of the SDK files JUCE bundles) would be.

#include "ski/QLNuendoComponent.h"

#include "platform/ski/QLSkiHostIids.h"

#include <cstring>
#include <mutex>

using namespace Steinberg;

// C linkage keeps the names unmangled, and default visibility keeps them exported when the build
// hides symbols, so the host can look them up by name.
#define QL_SKI_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
// The component's class identifier: fixed, the same on every load and in every release.
const TUID componentClassId = INLINE_UID (0x5C1E2A97, 0x3B6D4F08, 0x9E42A1C7, 0x6D0B8F31);

// Describes and creates a single class, with a reference count that starts at 1 for whoever asked
// for the factory. Until registerClass has run it reports no classes and refuses to create.
// createFunction doubles as the mark that classInfo is filled in.
class QLPluginFactory final : public IPluginFactory2
{
public:
    using CreateFunction = FUnknown* (*)();

    QLPluginFactory (const PFactoryInfo& info) : factoryInfo (info) {}

    // Holds one class only: a second call replaces the first.
    void registerClass (const PClassInfo2& info, CreateFunction create)
    {
        classInfo = info;
        createFunction = create;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPluginFactory::iid)
            || FUnknownPrivate::iidEqual (iid, IPluginFactory2::iid))
        {
            addRef();
            *object = static_cast<IPluginFactory2*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return (uint32) (references.fetch_add (1) + 1); }
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        std::memcpy (info, &factoryInfo, sizeof (PFactoryInfo));
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override  { return createFunction != nullptr ? 1 : 0; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (info == nullptr || index != 0 || createFunction == nullptr)
            return kInvalidArgument;
        // Copied field by field because PClassInfo has only the leading part of PClassInfo2;
        // copying the whole record would write past the caller's structure.
        std::memcpy (info->cid, classInfo.cid, sizeof (TUID));
        info->cardinality = classInfo.cardinality;
        std::memcpy (info->category, classInfo.category, sizeof (info->category));
        std::memcpy (info->name, classInfo.name, sizeof (info->name));
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (info == nullptr || index != 0 || createFunction == nullptr)
            return kInvalidArgument;
        std::memcpy (info, &classInfo, sizeof (PClassInfo2));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        // cid is a pointer to the 16 raw bytes of an identifier, not text, despite its string
        // type.
        if (createFunction == nullptr || ! FUnknownPrivate::iidEqual (cid, classInfo.cid))
            return kNoInterface;
        FUnknown* instance = createFunction();
        // The count goes from 1 to 2 here and back to 1 with the release below. If the interface
        // is refused it goes from 1 to 0, and the release deletes the instance.
        const auto result = instance->queryInterface (iid, object);
        instance->release();   // the created reference; queryInterface added the caller's
        return result;
    }

private:
    std::atomic<int32> references { 1 };
    PFactoryInfo factoryInfo;
    PClassInfo2 classInfo {};
    CreateFunction createFunction = nullptr;
};

QLPluginFactory* factory = nullptr;
std::mutex factoryLock;
// Calls of InitDll not yet matched by ExitDll.
int moduleCounter = 0;

// Defined outside the class because it uses factory and factoryLock, which are declared after it.
uint32 PLUGIN_API QLPluginFactory::release()
{
    const auto remaining = references.fetch_sub (1) - 1;
    if (remaining == 0)
    {
        const std::lock_guard<std::mutex> held (factoryLock);
        if (factory == this)
            factory = nullptr;
        delete this;
        return 0;
    }
    return (uint32) remaining;
}

// The object starts with one reference, which the caller has to release.
FUnknown* createInstance()
{
    return static_cast<IPluginBase*> (new QLNuendoComponent());
}
}

QL_SKI_EXPORT bool InitDll()
{
    // The counter rises on each call, but only the first one may start JUCE, and only if no
    // message manager exists yet.
    if (moduleCounter++ == 0 && juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        juce::initialiseJuce_GUI();   // the calling host thread becomes JUCE's message thread
    return true;
}

QL_SKI_EXPORT bool ExitDll()
{
    // After two calls of InitDll, the first exit leaves 1 and just returns true, and the second
    // reaches 0 and shuts down. The loggers go first, while JUCE is still up. An exit without a
    // matching InitDll gives -1 and returns false.
    if (--moduleCounter == 0)
    {
        QLNuendoComponent::releaseLoggers();
        juce::shutdownJuce_GUI();
        return true;
    }
    return moduleCounter >= 0;
}

// The caller owns one reference either way: an existing factory gets one added, while a new one
// starts with it.
QL_SKI_EXPORT IPluginFactory* PLUGIN_API GetPluginFactory()
{
    const std::lock_guard<std::mutex> held (factoryLock);
    if (factory != nullptr)
    {
        factory->addRef();
        return factory;
    }

    factory = new QLPluginFactory (PFactoryInfo ("Quillon Inc.", "https://www.quillon.example", "mailto:support@quillon.example",
                                                 PFactoryInfo::kUnicode));
    // Registered while the lock is held, so that no other caller can receive a factory that has no
    // class yet.
    factory->registerClass (PClassInfo2 (componentClassId, PClassInfo::kManyInstances, "Service", "Quillon", 0, "", "", "2.0", ""),
                            &createInstance);
    return factory;
}

QL_SKI_EXPORT void ql_companion_dispatch (int milliseconds)
{
    qlDispatchCompanionMessages (milliseconds);
}
