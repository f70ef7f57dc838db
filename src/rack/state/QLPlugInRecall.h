#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

class QLCFArray;
class QLCFDictionary;
struct playerAttributes;

/**
    Stores the processing rack's state (and the sampler's) in a sound's metadata, signed so that
    a state edited outside the program is recognised, and checks and hands it back on recall.
    No state of its own: a set of operations on a metadata dictionary.

    Keys: "_vstProps" (the rack state array), "_vstPropData" (its XML property-list bytes,
    snappy-compressed) signed into "_vstv4Signature"; "_ferriteProps" (sampler state bytes)
    signed into "_ferriteSignature". Signatures are hmacSha256Base64 keyed with the
    installation's application key (QLApplication::getShortName); rack states also verify with
    the other keys the application accepts. States without a signature are accepted: they were
    stored before signing existed. The signature guards the state's integrity only: it says
    nothing of where it came from, so a recall still resolves every plug-in it names against the
    catalogue before opening it.
*/
class QLPlugInRecall
{
public:
    /** Stores the rack state into the three rack keys; the second array, when given, is the one
        serialised and signed. An empty state and no second array change nothing. */
    static void storeRackState (const QLCFArray& rackState, boost::shared_ptr<QLCFDictionary> metadata,
                                const QLCFArray* serialisedState = nullptr);

    /** (Re)signs the states present in the dictionary with the application key. */
    static void signSamplerState (boost::shared_ptr<QLCFDictionary> metadata);

    /** Checks the stored rack state: a signed state whose signature matches no accepted key logs
        "Plugin Signature Mismatch", calls onMismatch and answers false; a usable state goes to
        onLoad (before returning) and answers true. */
    static bool verifyRackState (boost::shared_ptr<QLCFDictionary> metadata,
                                 boost::function<void (boost::shared_ptr<QLCFArray>)> onLoad,
                                 boost::function<void()> onMismatch);

    /** verifyRackState on the sound's metadata; false when the sound has none. With two empty
        callbacks it only answers whether a usable state is there. */
    static bool compareRackState (const playerAttributes& sound,
                                  boost::function<void (boost::shared_ptr<QLCFArray>)> onLoad,
                                  boost::function<void()> onMismatch);

    /** The sampler state of "_ferriteProps" in the sound's metadata, checked against the
        application key alone. */
    static bool compareSamplerState (const playerAttributes& sound,
                                     boost::function<void (boost::shared_ptr<juce::MemoryBlock>)> onLoad,
                                     boost::function<void()> onMismatch);
    static bool compareSamplerState (boost::shared_ptr<QLCFDictionary> metadata,
                                     boost::function<void (boost::shared_ptr<juce::MemoryBlock>)> onLoad,
                                     boost::function<void()> onMismatch);

    /** Compares two signature texts in time that does not depend on where they differ. */
    static bool signaturesMatch (const juce::String& a, const juce::String& b);

    /** The signature of the bytes with the application key; empty without a key. */
    static juce::String sign (const juce::MemoryBlock& bytes);
};
