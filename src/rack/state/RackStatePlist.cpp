#include "rack/state/RackStatePlist.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFXmlForms.h"

#include <boost/make_shared.hpp>

juce::MemoryBlock rackStatePlistBytes (const QLCFArray& state)
{
    if (auto bytes = propertyListToMemoryBlock (state.getArrayRef()))
        return std::move (*bytes);
    return {};
}

boost::shared_ptr<QLCFArray> rackStateArrayCopy (const void* cfValue)
{
    auto value = static_cast<CFTypeRef> (cfValue);
    if (value == nullptr || CFGetTypeID (value) != CFArrayGetTypeID())
        return {};

    auto copy = CFPropertyListCreateDeepCopy (nullptr, value, kCFPropertyListMutableContainersAndLeaves);
    return boost::make_shared<QLCFArray> ((CFArrayRef) copy, qlcfTakeOwnership);
}

boost::shared_ptr<QLCFArray> rackStateFromPlist (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};

    auto parsed = propertyListFromMemoryBlock (bytes);
    if (parsed == nullptr)
        return {};

    boost::shared_ptr<QLCFArray> state;
    if (CFGetTypeID (parsed) == CFArrayGetTypeID())
        state = boost::make_shared<QLCFArray> ((CFArrayRef) parsed, qlcfTakeOwnership);
    else
        CFRelease (parsed);
    return state;
}
