/*
 * Writes plug-in state into a metadata dictionary and reads it back. Rack state is serialised to
 * XML property-list bytes, signed with a base-64 HMAC-SHA256 and stored compressed with snappy;
 * recall reverses this and passes the array to a callback. The signature covers the uncompressed
 * bytes, so each path has to hash before compressing or after decompressing. Sampler state is a
 * raw block, signed as it stands.
 */
#include "rack/services/QLPlugInRecall.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/services/QLSignature.h"

#include <boost/make_shared.hpp>

#include <snappy.h>

namespace
{
// Gives an empty block when the array can't be serialised as a property list. The bytes are copied
// before the CFData is released, so the block stands on its own.
juce::MemoryBlock plugInRecallPlistBytes (const QLCFArray& state)
{
    juce::MemoryBlock bytes;
    if (auto data = CFPropertyListCreateXMLData (nullptr, state.getArrayRef()))
    {
        bytes.append (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
        CFRelease (data);
    }
    return bytes;
}

bool plugInRecallDecompress (const juce::MemoryBlock& compressed, juce::MemoryBlock& out)
{
    std::string text;
    if (! snappy::Uncompress (static_cast<const char*> (compressed.getData()), compressed.getSize(), &text))
        return false;

    out.replaceAll (text.data(), text.size());
    return true;
}

// The keys a rack signature may match: the verification keys plus the short name that sign() uses.
// Adding the short name lets state signed here verify here even when the list lacks it.
juce::StringArray plugInRecallRackKeys()
{
    auto application = QLApplication::getInstance();
    auto keys = application->getVerificationKeys();
    const auto signingKey = application->getShortName();
    if (signingKey.isNotEmpty() && ! keys.contains (signingKey))
        keys.add (signingKey);
    return keys;
}

// Gives null for a missing value or one that isn't an array. Otherwise the result is a deep copy
// with mutable containers, so the caller may release the source straight away.
boost::shared_ptr<QLCFArray> plugInRecallArrayOf (CFTypeRef value)
{
    if (value == nullptr || CFGetTypeID (value) != CFArrayGetTypeID())
        return {};

    auto copy = CFPropertyListCreateDeepCopy (nullptr, value, kCFPropertyListMutableContainers);
    return boost::make_shared<QLCFArray> ((CFArrayRef) copy, qlcfTakeOwnership);
}
}

juce::String QLPlugInRecall::sign (const juce::MemoryBlock& bytes)
{
    const auto key = QLApplication::getInstance()->getShortName();
    jassert (key.isNotEmpty());
    return key.isEmpty() ? juce::String() : hmacSha256Base64 (bytes, key);
}

void QLPlugInRecall::storeRackState (const QLCFArray& rackState, boost::shared_ptr<QLCFDictionary> metadata,
                                     const QLCFArray* serialisedState)
{
    if (metadata == nullptr)
    {
        jassertfalse;
        return;
    }

    // An empty rack leaves an earlier "_vstProps" entry untouched.
    if (rackState.count() > 0)
        metadata->setArray (rackState, "_vstProps");

    // The caller's serialised state takes precedence for the compressed copy, even over a filled
    // rackState, while "_vstProps" still holds rackState. With no serialised state and an empty
    // rack, neither data nor signature is written.
    const QLCFArray* chosen = serialisedState != nullptr ? serialisedState
                                                         : (rackState.count() > 0 ? &rackState : nullptr);
    if (chosen == nullptr)
        return;

    const auto bytes = plugInRecallPlistBytes (*chosen);
    std::string compressed;
    snappy::Compress (static_cast<const char*> (bytes.getData()), bytes.getSize(), &compressed);
    if (! compressed.empty())
        metadata->setData (juce::MemoryBlock (compressed.data(), compressed.size()), "_vstPropData");

    metadata->setString (sign (bytes), "_vstv4Signature");
}

void QLPlugInRecall::signSamplerState (boost::shared_ptr<QLCFDictionary> metadata)
{
    if (metadata == nullptr)
        return;

    if (auto props = metadata->getData ("_ferriteProps"))
        metadata->setString (sign (*props), "_ferriteSignature");

    // This block is stored compressed, so it has to be expanded before signing. If that fails, the
    // existing signature stays as it was.
    if (auto data = metadata->getData ("_vstPropData"))
    {
        juce::MemoryBlock bytes;
        if (plugInRecallDecompress (*data, bytes))
            metadata->setString (sign (bytes), "_vstv4Signature");
    }
}

// Returns true only when a non-empty array was recalled, whether or not onLoad is set. At most one
// of the two callbacks runs.
bool QLPlugInRecall::verifyRackState (boost::shared_ptr<QLCFDictionary> metadata,
                                      boost::function<void (boost::shared_ptr<QLCFArray>)> onLoad,
                                      boost::function<void()> onMismatch)
{
    if (metadata == nullptr)
        return false;

    boost::shared_ptr<QLCFArray> recalled;
    juce::MemoryBlock bytes;

    if (auto data = metadata->getData ("_vstPropData"); data != nullptr && plugInRecallDecompress (*data, bytes))
    {
        if (metadata->hasKey ("_vstv4Signature"))
        {
            const auto stored = metadata->getString ("_vstv4Signature");
            bool matched = false;
            // One matching key is enough. If there are no keys at all, a stored signature counts
            // as a mismatch.
            for (auto& key : plugInRecallRackKeys())
                if (hmacSha256Base64 (bytes, key) == stored)
                    matched = true;

            // A mismatch ends the recall here, so "_vstProps" isn't tried as a fallback.
            if (! matched)
            {
                juce::Logger::writeToLog ("Plugin Signature Mismatch");
                if (onMismatch)
                    onMismatch();
                return false;
            }
        }

        auto data2 = CFDataCreate (nullptr, static_cast<const UInt8*> (bytes.getData()), (CFIndex) bytes.getSize());
        auto parsed = CFPropertyListCreateFromXMLData (nullptr, data2, kCFPropertyListMutableContainers, nullptr);
        CFRelease (data2);
        if (parsed != nullptr)
        {
            // The helper copies, so the parsed object is released whatever its type. A property
            // list whose top level is a dictionary gives null and leads to the fallback below.
            recalled = plugInRecallArrayOf (parsed);
            CFRelease (parsed);
        }
    }

    // Reached when the compressed block is absent, can't be expanded or parsed, or isn't an array.
    // A parsed array with no entries doesn't come here; it ends as false.
    if (recalled == nullptr)
        recalled = plugInRecallArrayOf (metadata->getValue ("_vstProps"));

    if (recalled != nullptr && recalled->count() > 0)
    {
        if (onLoad)
            onLoad (recalled);
        return true;
    }

    return false;
}

bool QLPlugInRecall::compareSamplerState (boost::shared_ptr<QLCFDictionary> metadata,
                                          boost::function<void (boost::shared_ptr<juce::MemoryBlock>)> onLoad,
                                          boost::function<void()> onMismatch)
{
    if (metadata == nullptr || metadata->getValueType ("_ferriteProps") != QLCFDictionary::typeData)
        return false;

    auto props = metadata->getData ("_ferriteProps");
    if (props == nullptr)
        return false;

    // Compared under the short name only, whereas rack state accepts each key from
    // plugInRecallRackKeys().
    if (metadata->hasKey ("_ferriteSignature") && metadata->getString ("_ferriteSignature") != sign (*props))
    {
        if (onMismatch)
            onMismatch();
        return false;
    }

    // The block moves to a shared pointer, so onLoad can keep it beyond this call.
    if (onLoad)
        onLoad (boost::shared_ptr<juce::MemoryBlock> (props.release()));
    return true;
}
