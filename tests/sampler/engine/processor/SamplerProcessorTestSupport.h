/*
 * Ties one sampler processor to the process-wide services it uses (application, control queue,
 * buffer converter, page kind) for the length of a test. The constructor sets these up before it
 * makes the processor, and the destructor lets the page and the processor go before it takes them
 * back. What the loader thread converts is recorded under a lock, and the tests read it through
 * the accessors. onAudioThread supplies the thread role in which tests run processBlock.
 */
#pragma once

#include "../../SamplerTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "QLRecordingSamplerPage.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <mutex>
#include <thread>

namespace qlsamplerprocessortest
{
/** The sampler processor over a preferences model of its own, whose "libraryPath" is a temporary
    folder, with the loader's conversion replaced by a reader of WAV files that records the
    paths it was asked for (the conversion engine itself is transfer_conversion's and tested
    there). */
struct SamplerFixture
{
    SamplerFixture()
    {
        /* The override comes before getInstance(), so that an application made here already works
           with the temporary folder. */
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->ferritePrefs.setProperty ("libraryPath", library.get().getFullPathName(), nullptr);
        /* The preferences may have been filled by an earlier test, so entries that could influence
           this one are removed. */
        app->ferritePrefs.removeProperty ("loadcc", nullptr);
        app->ferritePrefs.removeChild (app->ferritePrefs.getChildWithName ("controllers"), nullptr);
        QLSamplerControlQueue::getInstance().clear();
        qltest::RecordingSamplerPage::install();

        /* The converter captures this fixture, which is why the destructor has to take it out
           again. It returns null for a path it cannot read as WAV. */
        QLSynthLoaderThread::setBufferConverter ([this] (const juce::String& path, boost::shared_ptr<QLCFDictionary>,
                                                        std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree& settings,
                                                        const QLSynthLoaderThread::ProgressFunction& progress) -> QLSharedAudio
        {
            {
                /* The lock covers only the recording of the request. It is released before the
                   progress callback, which runs code outside the fixture that should not wait on
                   it or call back into it. */
                const std::lock_guard<std::mutex> guard (lock);
                paths.add (path);
                fileTypes.add (settings["fileType"].toString());
            }
            if (progress)
                progress (0.5f);

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::FileInputStream> stream;
            /* A juce::File needs an absolute path; an http address fails this test, gets no stream
               and so no audio. */
            if (juce::File::isAbsolutePath (path))
                stream = juce::File (path).createInputStream();
            /* The reader takes over the released stream, and with the second argument true
               createReaderFor deletes the stream itself if it cannot make a reader. */
            std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.release(), true)
                                                                               : nullptr);
            if (reader == nullptr)
                return {};
            auto audio = std::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (audio.get(), 0, audio->getNumSamples(), 0, true, true);
            const std::lock_guard<std::mutex> guard (lock);
            lastAudio = audio;
            return audio;
        });

        processor = std::make_unique<QLSamplerAudioProcessor>();
        qltest::writeSineWav (wavFile, 480);
    }

    ~SamplerFixture()
    {
        /* The page goes before the processor that made it. Messages still posted by either are
           then delivered while the fixture's members exist. */
        page.reset();
        processor.reset();
        qltest::deliverPostedMessages();
        QLSynthLoaderThread::setBufferConverter (nullptr);
        QLSamplerControlQueue::getInstance().clear();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    playerAttributes makeRequest() const
    {
        playerAttributes request;
        request.sourcePath = wavFile.getFullPathName();
        request.metadata = boost::make_shared<QLCFDictionary>();
        request.metadata->setString ("door.wav", "Filename");
        request.metadata->setInt (48000, "SampleRate");
        return request;
    }

    int numConversions() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return paths.size();
    }

    juce::String lastPath() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        /* Before the first conversion the index is -1, for which StringArray returns an empty
           string. */
        return paths[paths.size() - 1];
    }

    QLSharedAudio convertedAudio() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return lastAudio;
    }

    juce::File backupFile() const  { return library.child ("backup.fe88"); }

    qltest::TempFolder support, library, sounds;
    /* Members are initialized in the order of declaration, so this has to stay below the folder it
       is made from. */
    juce::File wavFile { sounds.child ("door.wav") };
    QLApplication::Ptr app;
    std::unique_ptr<QLSamplerAudioProcessor> processor;
    std::unique_ptr<QLSamplerMainPage> page;
    /** The page the engine made, as the recording kind the fixture installs. */
    qltest::RecordingSamplerPage& shownPage() const  { return dynamic_cast<qltest::RecordingSamplerPage&> (*page); }

    /* Mutable so that the const accessors can lock it. */
    mutable std::mutex lock;
    juce::StringArray paths, fileTypes;
    QLSharedAudio lastAudio;
};

/** Runs the function on a plain thread in the sampler's audio role and waits for it. */
template <class Function>
void onAudioThread (Function&& function)
{
    /* The function is captured by reference, which holds because join() returns only after the
       thread has finished with it. */
    std::thread thread ([&function]
    {
        /* The role lasts as long as this object, so it has to be made before the function runs and
           on the same thread. */
        const QLSamplerAudioRole role;
        function();
    });
    thread.join();
}
}
