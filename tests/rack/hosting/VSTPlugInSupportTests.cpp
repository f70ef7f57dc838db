/*
 * Exercises VSTPlugInSupport as a chain of numbered slots: which slots count as active, how filled
 * slots are described as a tree and as an array, and how a chain's active effects are copied into
 * a second chain. The selection and description tests use in-process doubles, while the copy tests
 * load plug-in files through racktest::loadPlugInFile. Copying reports its end through a callback,
 * so those tests wait for the callback before they read the target.
 */
#include "RackTestPlugIns.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/hosting/VSTPlugInSupport.h"

#include <boost/make_shared.hpp>

#include <thread>

using racktest::TestPlugInInstance;

namespace
{
QLVSTEffect::Ptr makeTestEffect (const juce::String& name, int outputs = 2)
{
    // One number serves as input limit, output limit and starting output count, while the input
    // always starts at 2. With outputs = 6 the double accepts up to 6 channels each way and starts
    // as 2 in, 6 out.
    return new QLVSTEffect (boost::make_shared<TestPlugInInstance> (name, outputs, outputs, 2, outputs));
}

QLVSTEffect::Ptr makeFileEffect (const juce::String& path)
{
    auto instance = racktest::loadPlugInFile (path);
    // A file without a plug-in gives a null effect, not an effect around a null instance, so a
    // null check on the slot can tell that loading failed.
    return instance != nullptr ? new QLVSTEffect (instance) : nullptr;
}

/** Slots 3 and 7 hold effects, 5 a bypassed one and 9 a monitor-only one. */
void fillRackChain (VSTPlugInSupport& chain, const std::function<QLVSTEffect::Ptr (int slot)>& make)
{
    chain.setSlot (make (3), 3, false);
    chain.setSlot (make (5), 5, true);
    chain.setSlot (make (7), 7, false);
    // Slot 9 is not bypassed, so its monitor-only flag is the one thing that sets it apart from
    // slots 3 and 7. The flag is set before the effect enters the chain.
    auto monitor = make (9);
    monitor->setMonitorOnly (true);
    chain.setSlot (monitor, 9, false);
}
}

TEST (VSTPlugInSupport, ActiveSlotsLeaveOutBypassedAndOptionallyMonitorOnlyEffects)
{
    VSTPlugInSupport chain;
    EXPECT_FALSE (chain.hasActivePlugIn (false));
    fillRackChain (chain, [] (int slot) { return makeTestEffect ("slot " + juce::String (slot), slot == 9 ? 6 : 2); });
    // With true, monitor-only effects do not count; slots 3 and 7 still make the chain active.
    EXPECT_TRUE (chain.hasActivePlugIn (true));
    EXPECT_EQ (chain.getMaxOutputChannels(), 2);   // the six-channel one is monitor-only

    // A lone monitor-only effect separates the two arguments: it counts with false and not with
    // true. Its four outputs do not count either, so the maximum is 0.
    VSTPlugInSupport monitorOnly;
    auto effect = makeTestEffect ("monitor", 4);
    effect->setMonitorOnly (true);
    monitorOnly.setSlot (effect, 0, false);
    EXPECT_TRUE (monitorOnly.hasActivePlugIn (false));
    EXPECT_FALSE (monitorOnly.hasActivePlugIn (true));
    EXPECT_EQ (monitorOnly.getMaxOutputChannels(), 0);

    // The capture must exist before the call to see its log line. A slot number out of range is
    // reported by an assertion and nothing is stored.
    qltest::LogCapture log;
    monitorOnly.setSlot (makeTestEffect ("outside"), 24, false);
    EXPECT_TRUE (log.contains ("Assertion"));
    EXPECT_EQ (monitorOnly.getSlot (24), nullptr);
}

TEST (VSTPlugInSupport, DescriptionTreeAndStateArrayDescribeFilledSlots)
{
    VSTPlugInSupport chain;
    // An empty chain gives a null state array, not an empty one, so callers must check before
    // counting. The tree exists even then and merely has no children.
    EXPECT_EQ (chain.getStateArray(), nullptr);
    EXPECT_EQ (copyPlugInSupportState (chain), nullptr);
    EXPECT_EQ (chain.getDescriptionTree().getNumChildren(), 0);

    chain.setSlot (makeTestEffect ("twelve"), 12, true);
    const auto dsp = chain.getDescriptionTree();
    EXPECT_TRUE (dsp.hasType ("dsp"));
    ASSERT_EQ (dsp.getNumChildren(), 1);
    EXPECT_TRUE (dsp.getChild (0).hasType ("plugin"));
    EXPECT_EQ ((int) dsp.getChild (0)["position"], 12);
    EXPECT_TRUE ((bool) dsp.getChild (0)["bypass"]);
    EXPECT_TRUE (dsp.getChild (0).hasProperty ("desc"));

    const auto states = chain.getStateArray();
    ASSERT_NE (states, nullptr);
    ASSERT_EQ (states->count(), 1);
    // The array holds its own reference to the value, so CFRetain adds one for the wrapper.
    const QLCFDictionary state ((CFDictionaryRef) CFRetain (states->getValueAt (0)));
    EXPECT_EQ (state.getInt ("slotnumber", -1), 12);
    EXPECT_TRUE (state.getBool ("bypass_state"));
    // The fallback is the opposite of the expected value, so a missing key fails here too.
    EXPECT_FALSE (state.getBool ("audition_mode", true));
    EXPECT_EQ (state.getString ("ProductName"), "twelve");
    EXPECT_EQ (copyPlugInSupportState (chain)->count(), 1);
}

TEST (VSTPlugInSupport, CopiesOfActiveSlotsArePackedFromSlotZeroOnAWorkerAndOnTheMessageThread)
{
    // A VST 2 plug-in of ours and the VST 3 test plug-in.
    for (const auto& fixture : { racktest::nineSpeakerFixture(), racktest::testPlugInBundle() })
    {
        SCOPED_TRACE (fixture.toStdString());
        VSTPlugInSupport source;
        fillRackChain (source, [&] (int) { return makeFileEffect (fixture); });
        ASSERT_NE (source.getSlot (3), nullptr);

        for (const bool fromWorker : { true, false })
        {
            qltest::LogCapture log;
            // Target, flag and log are made anew for each pass, so the second pass cannot be
            // satisfied by copies or log lines of the first.
            auto target = std::make_shared<VSTPlugInSupport>();
            std::atomic<bool> completed { false };
            auto done = [&] { completed = true; };

            if (fromWorker)
            {
                std::atomic<bool> returned { false };
                std::thread worker ([&] { source.instantiateCopies (target, done); returned = true; });
                // Waiting comes before join, since joining at once would block this thread for as
                // long as the worker is copying.
                EXPECT_TRUE (qltest::waitUntil ([&] { return returned.load(); }));
                worker.join();
            }
            else
            {
                source.instantiateCopies (target, done);
                // Read straight after the call and before any waiting, so a callback run inside
                // instantiateCopies would show up as true.
                EXPECT_FALSE (completed.load()) << "completion is posted, not run inside";
            }
            EXPECT_TRUE (qltest::waitUntil ([&] { return completed.load(); }));

            // Of the slots 3, 5, 7 and 9, the bypassed 5 and the monitor-only 9 are left out. Slot
            // 3 goes to 0 and slot 7 to 1, so exactly the slots below 2 are filled.
            EXPECT_EQ (target->copies.size(), 2);
            for (int slot = 0; slot < VSTPlugInSupport::numSlots; ++slot)
            {
                EXPECT_EQ (target->getSlot (slot) != nullptr, slot < 2) << slot;
                EXPECT_FALSE (target->isBypassed (slot));
            }
            EXPECT_NE (target->getSlot (0), source.getSlot (3)) << "a copy is a new instance";
            EXPECT_FALSE (target->getSlot (1)->isMonitorOnly());
            int copiesLogged = 0;
            for (auto& line : log.lines())
                copiesLogged += line.contains ("PlugIn Copy Instantiated") ? 1 : 0;
            EXPECT_EQ (copiesLogged, 2);
            EXPECT_EQ (target->getSlot (0)->getFormatName(), source.getSlot (3)->getFormatName());
        }
    }
}

TEST (VSTPlugInSupport, APlugInThatCannotBeCopiedIsLoggedAndTheNextCopyMovesUp)
{
    VSTPlugInSupport source;
    source.setSlot (makeFileEffect (racktest::singleInstanceFixture()), 0, false);
    source.setSlot (makeFileEffect (racktest::nineSpeakerFixture()), 1, false);
    ASSERT_NE (source.getSlot (0), nullptr);
    ASSERT_NE (source.getSlot (1), nullptr);

    qltest::LogCapture log;
    auto target = std::make_shared<VSTPlugInSupport>();
    std::atomic<bool> completed { false };
    // The copy from slot 0 fails and that from slot 1 succeeds. The failure neither stops the run
    // nor holds back the callback, and it leaves no gap: the nine-speaker copy lands in target
    // slot 0.
    source.instantiateCopies (target, [&] { completed = true; });
    EXPECT_TRUE (qltest::waitUntil ([&] { return completed.load(); }));

    EXPECT_TRUE (log.contains ("Instantiate Error:"));
    ASSERT_EQ (target->copies.size(), 1);
    EXPECT_EQ (target->getSlot (0)->getDescriptiveName(), "NineSpeakers");
    EXPECT_EQ (target->getSlot (1), nullptr);
}
