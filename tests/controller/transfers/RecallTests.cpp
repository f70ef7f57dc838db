/*
 * Exercises recallSourceFile(), which takes a handed-back transfer and loads the source it came
 * from, with the region, pitch and rack stored in its metadata. The files on disk hold plain text;
 * their metadata comes from a map that the fixture's reader looks up by full path. A test fills
 * the map, starts the recall and then delivers the posted messages, because the sound arrives only
 * with them. Rack commands go to a target that records their order, so it can be compared with the
 * moment the rack changes.
 */
#include "../TransferTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "network/signing/QLSignature.h"
#include "platform/activation/QLWindowActivation.h"
#include "rack/state/QLPlugInRecall.h"
#include "rack/controller/QLVSTHQController.h"

namespace qltest
{
namespace
{
struct Recall : public TransferFixture
{
    // Keyed by full path. A path without an entry reads as a null dictionary, which differs from
    // an entry that is empty.
    std::map<juce::String, boost::shared_ptr<QLCFDictionary>> fileMetadata;
    juce::ApplicationCommandManager commands;
    RackCommands rack;
    juce::File handedBack, source;
    int activations = 0;

    Recall()
    {
        // The recorder is static and captures this fixture, so the destructor has to clear it.
        QLWindowActivation::setRecorder ([this] (juce::Component&) { ++activations; });
        // Registering the commands and making rack their first target lets commands invoked by ID
        // end up in rack.order.
        commands.registerAllCommandsForTarget (&rack);
        commands.setFirstCommandTarget (&rack);
        handedBack = support.child ("xfer/boom_Xfer.wav");
        source = support.child ("library/boom.wav");
        source.getParentDirectory().createDirectory();
        handedBack.getParentDirectory().createDirectory();
        source.replaceWithText ("x");
        // The file has to exist, since a recall of a missing file only logs. Its content does not
        // matter because the metadata comes from the reader.
        handedBack.replaceWithText ("x");
    }

    ~Recall() override
    {
        QLWindowActivation::setRecorder ({});
    }

    QLAppController& recalling()
    {
        auto& c = start();
        c.setCommandManager (&commands);
        c.fileMetadataReader = [this] (const juce::File& file)
        {
            auto found = fileMetadata.find (file.getFullPathName());
            // Hands out a copy, so whatever the recall writes into its dictionary does not alter
            // the entry for a later recall.
            return found != fileMetadata.end() ? boost::make_shared<QLCFDictionary> (*found->second)
                                               : boost::shared_ptr<QLCFDictionary>();
        };
        transferContent.addToDesktop (0);
        return c;
    }

    // Replaces any earlier entry for the handed-back file. The returned pointer is the entry
    // itself, so keys set through it afterwards are seen by the next recall. An empty origin
    // leaves "_OrigFilePath" out altogether.
    boost::shared_ptr<QLCFDictionary> handedBackWith (const juce::String& origin)
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("boom_Xfer.wav", "Filename");
        if (origin.isNotEmpty())
            metadata->setString (origin, "_OrigFilePath");
        fileMetadata[handedBack.getFullPathName()] = metadata;
        return metadata;
    }

    /** The current sound once the recall's posted load has arrived. */
    const playerAttributes& recalled (QLAppController& c)
    {
        EXPECT_TRUE (deliverPostedMessages());
        return c.getPlayerAttributes();
    }
};

TEST_F (Recall, TheSourceIsLoadedWithTheTransfersRegionAndPitch)
{
    auto& c = recalling();
    auto back = handedBackWith (source.getFullPathName());
    back->setFloat (0.25f, "_XferRegionIn");
    back->setFloat (0.5f, "_XferRegionOut");
    back->setFloat (2.0f, "_XferPitch");
    auto sourceMetadata = boost::make_shared<QLCFDictionary>();
    // The source's name differs from the handed-back "boom_Xfer.wav", which shows whose metadata
    // the recalled sound carries.
    sourceMetadata->setString ("boom.wav", "Filename");
    fileMetadata[source.getFullPathName()] = sourceMetadata;
    LogCapture log;

    c.recallSourceFile (handedBack.getFullPathName());
    const auto& sound = recalled (c);

    EXPECT_TRUE (log.contains ("Recall Source File:" + handedBack.getFullPathName()));
    EXPECT_EQ (activations, 1);
    EXPECT_EQ (sound.sourceType, 7);
    EXPECT_EQ (sound.sourcePath, source.getFullPathName());
    ASSERT_NE (sound.metadata, nullptr);
    EXPECT_EQ (sound.metadata->getString ("Filename"), "boom.wav");
    EXPECT_FLOAT_EQ (sound.metadata->getFloat ("InPoint"), 0.25f);
    EXPECT_FLOAT_EQ (sound.metadata->getFloat ("OutPoint"), 0.5f);
    EXPECT_FLOAT_EQ (sound.metadata->getFloat ("Pitch"), 2.0f);
    // No rack state: the verification fails quietly.
    EXPECT_TRUE (rack.order.isEmpty());
    EXPECT_TRUE (alerts.alerts().empty());
}

TEST_F (Recall, WithoutXferKeysTheWholeSourceAndAnHttpSourceUsesTheFilesOwnMetadata)
{
    auto& c = recalling();
    handedBackWith (source.getFullPathName());
    // Present but empty, so the values checked below cannot come from the source's metadata.
    fileMetadata[source.getFullPathName()] = boost::make_shared<QLCFDictionary>();

    c.recallSourceFile (handedBack.getFullPathName());
    {
        const auto& sound = recalled (c);
        ASSERT_NE (sound.metadata, nullptr);
        // The fallback of -1 tells a missing key from a stored value; a fallback of 0 would hide a
        // missing "InPoint".
        EXPECT_FLOAT_EQ (sound.metadata->getFloat ("InPoint", -1.0f), 0.0f);
        EXPECT_FLOAT_EQ (sound.metadata->getFloat ("OutPoint", -1.0f), 1.0f);
        EXPECT_FLOAT_EQ (sound.metadata->getFloat ("Pitch", -1.0f), 1.0f);
    }

    handedBackWith ("http://server/boom.wav");
    c.recallSourceFile (handedBack.getFullPathName());
    {
        const auto& sound = recalled (c);
        EXPECT_EQ (sound.sourcePath, "http://server/boom.wav");
        ASSERT_NE (sound.metadata, nullptr);
        // The name is that of the handed-back file: an http origin becomes the path, but the
        // metadata is not read from there.
        EXPECT_EQ (sound.metadata->getString ("Filename"), "boom_Xfer.wav");
    }

    // Without an origin the handed-back file itself is loaded; a missing file only logs.
    LogCapture log;
    handedBackWith ({});
    c.recallSourceFile (handedBack.getFullPathName());
    EXPECT_EQ (recalled (c).sourcePath, handedBack.getFullPathName());
    EXPECT_TRUE (log.contains ("Recall: No Original FilePath or missing metadata inside file"));

    c.recallSourceFile (support.child ("gone.wav").getFullPathName());
    EXPECT_TRUE (log.contains ("Unable to find source file(recallSourceFile:" + support.child ("gone.wav").getFullPathName()));
}

TEST_F (Recall, AVerifiedRackRunsTheRackCommandsThenLoadsAndAForeignSignatureIsRefused)
{
    auto& c = recalling();
    // The rack announces the recall's changes; the first comes once the rack is being loaded.
    auto rackController = QLVSTHQController::getInstance();
    // -1 means that no rack change has been seen yet, and the first announcement sets it to 1.
    int loadedSlots = -1;
    juce::StringArray orderAtLoad;
    boost::signals2::scoped_connection watch (rackController->rackChanged.connect ([&]
    {
        // Copies the order at the first announcement only, so the check shows which commands had
        // already run when the rack began to change.
        if (loadedSlots < 0)
            orderAtLoad = rack.order;
        loadedSlots = 1;
    }));

    QLCFArray state;
    QLCFDictionary slot;
    slot.setString ("EQ", "name");
    state.append (slot);

    auto back = handedBackWith (source.getFullPathName());
    // Puts the state into the handed-back file's metadata, where the recall looks for it.
    QLPlugInRecall::storeRackState (state, back);
    fileMetadata[source.getFullPathName()] = boost::make_shared<QLCFDictionary>();

    c.recallSourceFile (handedBack.getFullPathName());
    EXPECT_EQ (orderAtLoad.joinIntoString (","), "8333,8354");
    EXPECT_EQ (loadedSlots, 1);
    // The rack's signature travels with the recalled metadata.
    EXPECT_TRUE (recalled (c).metadata->hasKey ("_vstv4Signature"));

    // Signed by another installation: told, and no rack is loaded; the rest is recalled.
    loadedSlots = -1;
    rack.order.clear();
    // Changes the entry in place through back. The stored rack state stays there, so it is the
    // signature that stops the rack from loading.
    back->setString (hmacSha256Base64 (juce::MemoryBlock ("y", 1), "otherinstall"), "_vstv4Signature");
    c.recallSourceFile (handedBack.getFullPathName());
    EXPECT_EQ (loadedSlots, -1);
    EXPECT_TRUE (rack.order.isEmpty());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Unable to recall VST");
    EXPECT_EQ (recalled (c).sourceType, 7);
}
}
}
