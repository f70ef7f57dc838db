#pragma once

#include "../TransferTestSupport.h"

#include "foundation/audio/QLPlainPlugInInstance.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "rack/controller/QLVSTHQController.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "QLRecordingSamplerPage.h"

#include <boost/make_shared.hpp>

#include <mutex>

namespace qltest
{
/** The rack's one effect while a load goes through the rack: passes audio as it is. */
class SamplerRackTestPlugIn : public QLPlainPlugInInstance
{
public:
    const juce::String getName() const override  { return "sampler rack"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

/** The content as the sampler areas use it: the sampler window and the artwork panel counted. */
class SamplerContent : public TransferContent
{
public:
    void showSamplerWindow (bool) override  { ++samplerWindowRequests; }
    void showArtworkOrLyrics (boost::shared_ptr<QLCFDictionary> metadata) override  { shownArtwork = metadata; }

    int samplerWindowRequests = 0;
    boost::shared_ptr<QLCFDictionary> shownArtwork;
};

/** A player that offers a sampler page and keeps the sampler states it is handed. */
class SamplerPlayer : public TransferPlayer
{
public:
    void setSamplerState (const juce::MemoryBlock& state) override  { samplerStates.add (state); }

    juce::Array<juce::MemoryBlock> samplerStates;
};

/** The controller with the sampler content and player, and a sampler loader whose conversion
    records what it is asked to convert (on the loader's thread) and converts nothing; its sink
    records each request it delivers. */
struct SamplerFixture : public TransferFixture
{
    struct Load
    {
        QLSharedAttributes request;
        int slot = -1;
        bool hadChain = false;
    };

    SamplerContent samplerContent;
    SamplerPlayer samplerPlayer;
    qltest::RecordingSamplerPage page;
    QLVSTEffect::Ptr rackPlugIn { new QLVSTEffect (boost::make_shared<SamplerRackTestPlugIn>()) };

    ~SamplerFixture() override
    {
        // The controller uses this content, player and conversion until it goes.
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        QLSynthLoaderThread::setBufferConverter (nullptr);
    }

    QLAppController& startSampler()
    {
        auto& c = start();
        c.setPlayer (&samplerPlayer);
        c.setContent (&samplerContent);
        samplerPlayer.samplerEditor = &page;
        QLSynthLoaderThread::setBufferConverter ([this] (const juce::String&, boost::shared_ptr<QLCFDictionary>,
                                                        std::shared_ptr<VSTPlugInSupport> chain, const juce::ValueTree&,
                                                        const QLSynthLoaderThread::ProgressFunction& progress) -> QLSharedAudio
        {
            if (progress)
                progress (1.0f);
            const std::lock_guard<std::mutex> guard (loadLock);
            lastHadChain = chain != nullptr;
            return {};
        });
        c.getSamplerLoader()->sink = [this] (QLSharedAttributes request, QLSharedAudio, unsigned, int slot, bool,
                                             const juce::BigInteger&, int)
        {
            const std::lock_guard<std::mutex> guard (loadLock);
            recordedLoads.push_back ({ std::move (request), slot, lastHadChain });
        };
        return c;
    }

    std::vector<Load> loads()
    {
        const std::lock_guard<std::mutex> guard (loadLock);
        return recordedLoads;
    }

    /** True once the loader has taken that many requests. */
    bool waitForLoads (size_t count)
    {
        return waitUntil ([this, count] { return loads().size() >= count; });
    }

    /** A 1 s WAV file of that name in the support folder (written once). */
    juce::File wavFile (const juce::String& name)
    {
        auto file = support.child ("sounds/" + name);
        if (! file.existsAsFile())
        {
            file.getParentDirectory().createDirectory();
            writeTestWav (file, 1.0);
        }
        return file;
    }

    /** Makes the file the current sound, as a library record with that metadata. */
    void loadSound (QLAppController& c, const juce::File& file, boost::shared_ptr<QLCFDictionary> record = {})
    {
        playerAttributes sound;
        sound.sourceType = 0;
        sound.sourcePath = file.getFullPathName();
        sound.sourceFile = file;
        sound.metadata = record != nullptr ? record : boost::make_shared<QLCFDictionary>();
        c.setPlayerAttributes (sound);
        samplerPlayer.playing = true;
    }

private:
    std::mutex loadLock;
    std::vector<Load> recordedLoads;
    bool lastHadChain = false;
};
}
