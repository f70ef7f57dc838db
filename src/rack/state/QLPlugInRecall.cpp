/*
 * Writes rack and sampler states into a sound's metadata with an HMAC signature, and checks that
 * signature before handing the signed bytes back. A rack state is turned into property-list bytes,
 * which are signed as they are and stored compressed; recall therefore decompresses first, then
 * compares signatures, then parses. Sampler bytes are signed and stored without compression.
 * Results go to the onLoad callback before the method returns, and onMismatch is called only for a
 * signature that fails.
 */
#include "rack/state/QLPlugInRecall.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/signing/QLSignature.h"
#include "controller/loadedsound/playerAttributes.h"
#include "rack/state/RackStatePlist.h"

#include <boost/make_shared.hpp>

#include <snappy.h>

namespace
{
bool plugInRecallDecompress (const juce::MemoryBlock& compressed, juce::MemoryBlock& out)
{
    // The length a compressed block claims is read from the file: refuse implausible ones
    // before anything is allocated for them.
    constexpr size_t largestRackState = 64 * 1024 * 1024;
    // Read from the block's header without unpacking it. A claim of exactly 67108864 bytes still
    // passes, one byte more is refused.
    size_t claimed = 0;
    if (! snappy::GetUncompressedLength (static_cast<const char*> (compressed.getData()), compressed.getSize(), &claimed)
        || claimed > largestRackState)
        return false;

    std::string text;
    if (! snappy::Uncompress (static_cast<const char*> (compressed.getData()), compressed.getSize(), &text))
        return false;

    out.replaceAll (text.data(), text.size());
    return true;
}

// The keys a rack signature may match: the verification keys plus the key that sign uses, added if
// it is not among them, so that states signed by this installation verify here.
juce::StringArray plugInRecallRackKeys()
{
    auto application = QLApplication::getInstance();
    auto keys = application->getVerificationKeys();
    const auto signingKey = application->getShortName();
    if (signingKey.isNotEmpty() && ! keys.contains (signingKey))
        keys.add (signingKey);
    return keys;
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

    // An empty rack does not clear the key: an array stored earlier stays in the metadata.
    if (rackState.count() > 0)
        metadata->setArray (rackState, "_vstProps");

    // The second array wins whenever it is given, even if it is empty; the rack state stands in
    // only when it has entries.
    const QLCFArray* chosen = serialisedState != nullptr ? serialisedState
                                                         : (rackState.count() > 0 ? &rackState : nullptr);
    if (chosen == nullptr)
        return;

    const auto bytes = rackStatePlistBytes (*chosen);
    std::string compressed;
    snappy::Compress (static_cast<const char*> (bytes.getData()), bytes.getSize(), &compressed);
    if (! compressed.empty())
        metadata->setData (juce::MemoryBlock (compressed.data(), compressed.size()), "_vstPropData");

    // Signs the plain property-list bytes, not the compressed ones, so signSamplerState and
    // verifyRackState have to decompress before they compute the same signature.
    metadata->setString (sign (bytes), "_vstv4Signature");
}

void QLPlugInRecall::signSamplerState (boost::shared_ptr<QLCFDictionary> metadata)
{
    if (metadata == nullptr)
        return;

    if (auto props = metadata->getData ("_ferriteProps"))
        metadata->setString (sign (*props), "_ferriteSignature");

    if (auto data = metadata->getData ("_vstPropData"))
    {
        juce::MemoryBlock bytes;
        // Bytes that do not decompress cannot be signed; the signature already in the dictionary
        // is then left as it was.
        if (plugInRecallDecompress (*data, bytes))
            metadata->setString (sign (bytes), "_vstv4Signature");
    }
}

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
            // The comparison stands before the "||" on purpose: the other way round, the keys
            // after the first match would be skipped and the time taken would tell which key
            // matched.
            for (auto& key : plugInRecallRackKeys())
                matched = signaturesMatch (hmacSha256Base64 (bytes, key), stored) || matched;

            if (! matched)
            {
                juce::Logger::writeToLog ("Plugin Signature Mismatch");
                if (onMismatch)
                    onMismatch();
                return false;
            }
        }

        recalled = rackStateFromPlist (bytes);
    }

    if (recalled == nullptr)
        recalled = rackStateArrayCopy (metadata->getValue ("_vstProps"));

    // An array without entries counts as nothing to recall. The false that follows comes without
    // onMismatch, which is how a caller tells "nothing there" from "signature refused".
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

    if (metadata->hasKey ("_ferriteSignature") && ! signaturesMatch (metadata->getString ("_ferriteSignature"), sign (*props)))
    {
        if (onMismatch)
            onMismatch();
        return false;
    }

    // release() passes ownership from the unique pointer to the shared one, so props must not be
    // used after this. Without a callback nothing is released and props frees the bytes itself.
    if (onLoad)
        onLoad (boost::shared_ptr<juce::MemoryBlock> (props.release()));
    return true;
}

bool QLPlugInRecall::compareRackState (const playerAttributes& sound,
                                       boost::function<void (boost::shared_ptr<QLCFArray>)> onLoad,
                                       boost::function<void()> onMismatch)
{
    return sound.metadata != nullptr && verifyRackState (sound.metadata, onLoad, onMismatch);
}

bool QLPlugInRecall::compareSamplerState (const playerAttributes& sound,
                                          boost::function<void (boost::shared_ptr<juce::MemoryBlock>)> onLoad,
                                          boost::function<void()> onMismatch)
{
    return compareSamplerState (sound.metadata, onLoad, onMismatch);
}

// Collects differences with OR instead of returning at the first one. "ab" against "abc" starts
// with 2 ^ 3 = 1 from the lengths, then compares the missing third byte as 0 with 'c'; once a bit
// is set it stays set, so the answer is false.
bool QLPlugInRecall::signaturesMatch (const juce::String& a, const juce::String& b)
{
    // Every byte of the longer text is looked at, whatever the first difference.
    const auto* x = a.toRawUTF8();
    const auto* y = b.toRawUTF8();
    const auto xLength = a.getNumBytesAsUTF8(), yLength = b.getNumBytesAsUTF8();
    const auto length = juce::jmax (xLength, yLength);

    unsigned int difference = (unsigned int) (xLength ^ yLength);
    for (size_t i = 0; i < length; ++i)
    {
        const auto p = i < xLength ? (unsigned char) x[i] : 0u;
        const auto q = i < yLength ? (unsigned char) y[i] : 0u;
        difference |= (unsigned int) (p ^ q);
    }
    return difference == 0;
}
