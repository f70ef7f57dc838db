/*
 * Supplies the fixture the controller tests share: the rack controller, a catalogue with two test
 * plug-ins, and a real audition chain joined to the controller by callbacks. Some callbacks also
 * record their arguments, so a test can check what the controller sent as well as what the chain
 * made of it. Setting up needs the controller first, since the plug-in formats that describe the
 * test files come from it. The destructor closes the plug-ins, takes the callbacks off and expects
 * the controller to be gone, so that no state reaches the next test.
 */
#pragma once

#include "QLTestSupport.h"
#include "../catalogue/CatalogueTestSupport.h"
#include "../hosting/RackTestPlugIns.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/controller/HQEffectHolder.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/hosting/QLVSTSource.h"

#include <boost/make_shared.hpp>

namespace racktest
{
/** A support folder with a catalogue of the test plug-ins, the rack controller of that folder,
    and an audition chain (a real QLVSTSource) serving the controller's seven callbacks. */
struct RackFixture : public ::testing::Test
{
    /* Declared before rack, so the folder exists when the controller is fetched and is removed
       after it. */
    cataloguetest::CatalogueFolder support;
    qltest::LogCapture log;
    QLVSTHQController::Ptr rack;
    QLVSTSource chain { nullptr, true };
    int rackChanges = 0;
    juce::Array<std::tuple<int, int, bool>> moves;
    std::shared_ptr<VSTPlugInSupport> lastChain;
    juce::Array<std::pair<juce::var, int>> midiLearns;
    boost::signals2::scoped_connection changes;

    RackFixture()
    {
        rack = QLVSTHQController::getInstance();
        rack->setPlugIn = [this] (QLVSTEffect::Ptr effect, int slot, bool bypass) { chain.setPlugIn (effect, slot, bypass); };
        rack->removePlugIn = [this] (int slot) { chain.removePlugIn (slot); };
        rack->setBypass = [this] (int slot, bool bypass) { chain.setBypass (slot, bypass); };
        rack->setChain = [this] (std::shared_ptr<VSTPlugInSupport> c) { lastChain = c; chain.loadPlugInSupport (c); };
        /* The insert flag is only recorded; the chain's own move takes just the two slots. */
        rack->movePlugIn = [this] (int from, int to, bool insert) { moves.add ({ from, to, insert }); chain.movePlugIn (from, to); };
        rack->setMidiLearn = [this] (const juce::var& mappings, int slot) { midiLearns.add ({ mappings, slot }); chain.restoreMidiLearn (mappings, slot); };
        rack->getSlotState = [this] (int slot) { return chain.getSlotState (slot); };
        changes = rack->rackChanged.connect ([this] { ++rackChanges; });

        catalogue (testPlugInBundle(), "VST3");
        catalogue (nineSpeakerFixture(), "VST");
    }

    ~RackFixture() override
    {
        /* Disconnected first, so the closing below no longer counts as rack changes. */
        changes.disconnect();
        /* Closed while the callbacks are still set, so the chain can let go of its plug-ins too.
           The callbacks capture this fixture and must be cleared before it goes. */
        rack->closeAllPlugIns (false);
        rack->setPlugIn = nullptr;
        rack->removePlugIn = nullptr;
        rack->setBypass = nullptr;
        rack->setChain = nullptr;
        rack->movePlugIn = nullptr;
        rack->setMidiLearn = nullptr;
        rack->getSlotState = nullptr;
        rack->registerContent (nullptr);
        /* Work still posted, such as deferred deletions, runs while the controller is there. */
        qltest::deliverPostedMessages();
        /* This has to be the last reference: a controller that lived on would bring its slots into
           the next test. */
        rack = nullptr;
        EXPECT_EQ (QLVSTHQController::getInstanceIfCreated(), nullptr);
    }

    /** The file's first plug-in as its format lists it. */
    juce::PluginDescription describe (const juce::String& path, const juce::String& formatName) const
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (auto* format = rack->getFormat (formatName))
            format->findAllTypesForFile (found, path);
        EXPECT_FALSE (found.isEmpty()) << path;
        /* The expectation above has already marked the test as failed; the empty description
           avoids reading an element that is not there. */
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    juce::PluginDescription testPlugIn() const  { return describe (testPlugInBundle(), "VST3"); }

    /** Puts the file's first plug-in into the catalogue (as the scanner would). */
    void catalogue (const juce::String& path, const juce::String& formatName)
    {
        const auto d = describe (path, formatName);
        support.catalogue->addPlugInDescription (cataloguetest::description (d.fileOrIdentifier, d.name, d.manufacturerName,
                                                                               d.numOutputChannels, d.uniqueId, false, formatName));
    }

    juce::Result open (int slot, bool showEditor = false)
    {
        const auto d = testPlugIn();
        return rack->openPlugInInSlot (d, rack->getFormat ("VST3"), slot, showEditor, false);
    }

    juce::AudioPluginInstance* instanceIn (int slot) const
    {
        /* The pointer is borrowed from the effect and is null for an empty slot. */
        auto effect = rack->getSlotEffect (slot);
        return effect != nullptr ? effect->getInstance() : nullptr;
    }
};
}
