/*
 * Checks how plug-in state kept in a sound's metadata is signed when stored and verified when
 * recalled. A rack is stored as a plain array, a data form and a signature; verifying it either
 * hands the state to one callback or reports a mismatch through another. Sampler state has a data
 * key and a signature key of its own and is checked in the same manner. The fixture gives the
 * application a temporary support folder before asking for its instance, because the signing key
 * belongs to the installation.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/signing/QLSignature.h"
#include "rack/state/QLPlugInRecall.h"

#include <boost/make_shared.hpp>

namespace
{
struct PlugInRecall : public ::testing::Test
{
    // Declared first and so destroyed last: the folder outlives the application object that works
    // in it.
    qltest::TempFolder support;
    QLApplication::Ptr app;

    PlugInRecall()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~PlugInRecall() override
    {
        // The fixture lets go of its application before the override is cleared, the reverse of
        // the order in the constructor.
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    static QLCFArray rackOf (const juce::String& plugInName)
    {
        QLCFArray rack;
        QLCFDictionary slot;
        slot.setString (plugInName, "name");
        slot.setInt (3, "slot");
        rack.append (slot);
        return rack;
    }

    static juce::String nameOf (const QLCFArray& rack)
    {
        // The retain gives the wrapper a reference of its own, apart from the one the array holds
        // on its element.
        return QLCFDictionary ((CFDictionaryRef) CFRetain (rack.getValueAt (0))).getString ("name");
    }
};

TEST_F (PlugInRecall, AStoredRackIsSignedWithTheApplicationKeyAndRecalledFromItsDataForm)
{
    auto metadata = boost::make_shared<QLCFDictionary>();
    QLPlugInRecall::storeRackState (rackOf ("EQ"), metadata);

    EXPECT_TRUE (metadata->hasKey ("_vstProps"));
    EXPECT_TRUE (metadata->hasKey ("_vstPropData"));
    // An HMAC-SHA256 digest has 32 bytes. Base64 turns each group of three, the last one padded,
    // into four characters: 11 groups make 44.
    EXPECT_EQ (metadata->getString ("_vstv4Signature").length(), 44);

    juce::String recalled;
    bool mismatched = false;
    EXPECT_TRUE (QLPlugInRecall::verifyRackState (metadata, [&] (boost::shared_ptr<QLCFArray> state) { recalled = nameOf (*state); },
                                                  [&] { mismatched = true; }));
    EXPECT_EQ (recalled, "EQ");
    EXPECT_FALSE (mismatched);

    // An empty rack and no second array change nothing.
    auto untouched = boost::make_shared<QLCFDictionary>();
    QLPlugInRecall::storeRackState (QLCFArray(), untouched);
    EXPECT_FALSE (untouched->hasKey ("_vstPropData"));
}

TEST_F (PlugInRecall, ARackSignedElsewhereOrEditedFailsAndOnlyAnUnsignedPlainArrayRecalls)
{
    auto metadata = boost::make_shared<QLCFDictionary>();
    QLPlugInRecall::storeRackState (rackOf ("EQ"), metadata);

    // Another installation's key: the state does not verify here.
    auto foreign = boost::make_shared<QLCFDictionary> (*metadata);
    // The plain array and the data form stay in this copy and the signature alone is replaced. The
    // plain array is thus there to be recalled, yet the check must fail: a readable data form with
    // a wrong signature rules out the fall-back.
    foreign->setString (hmacSha256Base64 (juce::MemoryBlock ("x", 1), "otherinstall"), "_vstv4Signature");

    qltest::LogCapture log;
    bool mismatched = false, loaded = false;
    EXPECT_FALSE (QLPlugInRecall::verifyRackState (foreign, [&] (boost::shared_ptr<QLCFArray>) { loaded = true; },
                                                   [&] { mismatched = true; }));
    EXPECT_TRUE (mismatched);
    EXPECT_FALSE (loaded);
    EXPECT_TRUE (log.contains ("Plugin Signature Mismatch"));

    // A plain array without the data form and its signature still recalls (older files).
    auto plain = boost::make_shared<QLCFDictionary>();
    plain->setArray (rackOf ("Reverb"), "_vstProps");
    juce::String recalled;
    EXPECT_TRUE (QLPlugInRecall::verifyRackState (plain, [&] (boost::shared_ptr<QLCFArray> s) { recalled = nameOf (*s); }, {}));
    EXPECT_EQ (recalled, "Reverb");

    // With neither form present there is nothing to recall, and the answer is false even without
    // callbacks.
    EXPECT_FALSE (QLPlugInRecall::verifyRackState (boost::make_shared<QLCFDictionary>(), {}, {}));
}

TEST_F (PlugInRecall, ASamplerStateVerifiesOnlyWithThisInstallationsKey)
{
    const juce::MemoryBlock state ("sampler-state", 13);

    auto signedHere = boost::make_shared<QLCFDictionary>();
    signedHere->setData (state, "_ferriteProps");
    QLPlugInRecall::signSamplerState (signedHere);
    EXPECT_EQ (signedHere->getString ("_ferriteSignature"), hmacSha256Base64 (state, app->getShortName()));
    // If the two keys were equal, the state signed with the built-in key below would verify, and
    // that check would prove nothing.
    EXPECT_NE (app->getShortName(), QLApplication::getBuiltInApplicationKey());

    juce::MemoryBlock loaded;
    EXPECT_TRUE (QLPlugInRecall::compareSamplerState (signedHere, [&] (boost::shared_ptr<juce::MemoryBlock> b) { loaded = *b; }, {}));
    EXPECT_EQ (loaded, state);

    // The built-in key is known to everyone: a state signed with it is not taken for the sampler.
    auto forged = boost::make_shared<QLCFDictionary> (*signedHere);
    // The bytes are unchanged and correctly signed, so the key is the one thing that can cause the
    // mismatch.
    forged->setString (hmacSha256Base64 (state, QLApplication::getBuiltInApplicationKey()), "_ferriteSignature");
    bool mismatched = false;
    EXPECT_FALSE (QLPlugInRecall::compareSamplerState (forged, {}, [&] { mismatched = true; }));
    EXPECT_TRUE (mismatched);

    // A state stored as text is no sampler state.
    auto text = boost::make_shared<QLCFDictionary>();
    text->setString ("abc", "_ferriteProps");
    EXPECT_FALSE (QLPlugInRecall::compareSamplerState (text, {}, {}));
}

TEST_F (PlugInRecall, ASoundsRecordIsCheckedThroughItsMetadataAndEmptyCallbacksOnlyAsk)
{
    playerAttributes sound;
    bool loaded = false;
    // A new record has no metadata at all. That must give false without a call to the callback,
    // and so must the empty dictionary set below.
    EXPECT_FALSE (QLPlugInRecall::compareRackState (sound, [&] (boost::shared_ptr<QLCFArray>) { loaded = true; }, {}));
    EXPECT_FALSE (QLPlugInRecall::compareSamplerState (sound, {}, {}));

    sound.metadata = boost::make_shared<QLCFDictionary>();
    EXPECT_FALSE (QLPlugInRecall::compareRackState (sound, {}, {}));
    QLPlugInRecall::storeRackState (rackOf ("EQ"), sound.metadata);
    sound.metadata->setData (juce::MemoryBlock ("s", 1), "_ferriteProps");
    QLPlugInRecall::signSamplerState (sound.metadata);

    // The XML text is compared before and after the two checks, to show that asking with empty
    // callbacks leaves the record unchanged.
    const auto before = sound.metadata->toXmlString ("m", true);
    EXPECT_TRUE (QLPlugInRecall::compareRackState (sound, {}, {}));
    EXPECT_TRUE (QLPlugInRecall::compareSamplerState (sound, {}, {}));
    EXPECT_EQ (sound.metadata->toXmlString ("m", true), before);
    EXPECT_FALSE (loaded);

    EXPECT_TRUE (QLPlugInRecall::compareRackState (sound, [&] (boost::shared_ptr<QLCFArray> s) { loaded = nameOf (*s) == "EQ"; }, {}));
    EXPECT_TRUE (loaded);
}

TEST_F (PlugInRecall, SignaturesCompareWholeAndARackStateThatClaimsAHugeSizeIsRefused)
{
    // The pairs cover one differing character, a text that is merely the start of the other, two
    // empty texts, and an empty text against one that is not.
    const struct { const char* a; const char* b; bool same; } cases[] = {
        { "abc=", "abc=", true }, { "abc=", "abd=", false }, { "abc", "abc=", false }, { "", "", true }, { "", "a", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLPlugInRecall::signaturesMatch (c.a, c.b), c.same) << c.a << " / " << c.b;

    // Snappy's header claims about 4 GB of output: treated as no data form, so the plain array recalls.
    auto metadata = boost::make_shared<QLCFDictionary>();
    const unsigned char claim[] = { 0xff, 0xff, 0xff, 0xff, 0x0f, 0x00 };
    metadata->setData (juce::MemoryBlock (claim, sizeof (claim)), "_vstPropData");
    // This text is no valid signature. The recall succeeds all the same, which shows that it does
    // not count once the data form has been refused.
    metadata->setString ("anything", "_vstv4Signature");
    metadata->setArray (rackOf ("Plain"), "_vstProps");
    juce::String recalled;
    EXPECT_TRUE (QLPlugInRecall::verifyRackState (metadata, [&] (boost::shared_ptr<QLCFArray> s) { recalled = nameOf (*s); }, {}));
    EXPECT_EQ (recalled, "Plain");
}

TEST (QLSignature, HmacSha256IsTheStandardDigestInBase64)
{
    // The length passed on is counted in UTF-8 bytes and leaves out the terminating zero, which
    // would change the digest.
    const juce::String data ("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ (hmacSha256Base64 (data.toRawUTF8(), (size_t) data.getNumBytesAsUTF8(), "key"),
               "97yD9DBThCSxMpjmqm+xQ+9NWaFJRhdZl0edvC0aPNg=");
}
}
