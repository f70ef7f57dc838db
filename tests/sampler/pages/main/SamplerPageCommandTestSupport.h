/*
 * Support for tests that run the sampler page's commands without dialogs, external programs or a
 * real DAW. PageCommandSupport extends the page fixture with recording presenters, a registered
 * test connector and a handler that answers the engine's render signal with a small WAV file. Its
 * helpers put sounds, layer values and transfer rows in place, run commands by number, and find
 * the alerts and call-outs that result. The connector and launcher are installed through static
 * functions, so they are taken out again when the fixture ends.
 */
#pragma once

#include "SamplerPageTestSupport.h"

#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"
#include "spotting/connectors/QLDAWSpot.h"

#include <boost/make_shared.hpp>

namespace qlsamplertest
{
/** A connector registered under a DAW name that records what it is asked, in order. */
struct RecordingSpotter : public QLDAWSpot
{
    /* The connectors are made by a factory, so a test holds no instance to question; they share
       one list instead. It lasts as long as the program, which is why the fixture clears it on
       construction. */
    static juce::StringArray& calls()
    {
        static juce::StringArray list;
        return list;
    }

    int spot (const juce::String& region, int start, int stop, int stream, int track, int spotTime) override
    {
        /* The file name and the arguments are joined by spaces in parameter order: region "R" of
           a.wav with 0, 4410, 1, 2 and 0 gives "spot a.wav R 0 4410 1 2 0". */
        calls().add ("spot " + getSourceFile().getFileName() + " " + region + " " + juce::String (start) + " "
                     + juce::String (stop) + " " + juce::String (stream) + " " + juce::String (track) + " "
                     + juce::String (spotTime));
        return 0;
    }
    void activate() override  { calls().add ("activate"); }
    bool canSpot() override   { return true; }
};

/** The page over its engine with the alert, chooser and launcher presenters recording, a test DAW
    chosen and running, and a render that writes a short WAV file. */
struct PageCommandSupport : public SamplerPageFixture
{
    static constexpr const char* dawName = "Exec Test DAW";

    PageCommandSupport()
    {
        QLDAWSpot::registerSpotter (dawName, [] { return new RecordingSpotter(); });
        QLDAWSpot::setRunningDAWs ({ dawName });
        app->valuePrefs.setProperty ("daw", dawName, nullptr);
        RecordingSpotter::calls().clear();

        renderConnection = engine->recordingFileSignal.connect ([this] (std::shared_ptr<QLCFDictionary> properties)
        {
            /* Keeps the properties for the test to inspect. The counter is raised before the name
               is built, so the first render is render1.wav, and 4410 frames make it 0.1 s long. */
            renderedWith = properties;
            ++renders;
            return writeWav (renders_.child ("render" + juce::String (renders) + ".wav"), 4410);
        });
    }

    ~PageCommandSupport()
    {
        /* The handler captures this, so it is disconnected before the members it uses go.
           Registering an empty factory takes the test DAW's connector away. */
        renderConnection.disconnect();
        QLDAWSpot::setRunningDAWs ({});
        QLDAWSpot::registerSpotter (dawName, {});
    }

    /** A mono 16-bit WAV file of that many frames at 44.1 kHz. */
    static juce::File writeWav (const juce::File& file, int frames)
    {
        file.getParentDirectory().createDirectory();
        /* The output stream would append to an existing file, so a leftover is deleted first. */
        file.deleteFile();
        juce::WavAudioFormat format;
        /* The writer takes over the stream and completes the WAV header when it is destroyed, so
           the file is finished once this function has returned. */
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, frames);
        for (int i = 0; i < frames; ++i)
            buffer.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    /** Puts a sound whose record names "filename" into the slot (its source is a real file). */
    std::shared_ptr<playerAttributes> addSound (int slot, const juce::String& filename, int frames = 4410)
    {
        /* The file on disk holds one second, while the audio handed to the slot has only the given
           number of frames, by default 0.1 s. */
        const auto source = writeWav (sources.child ("slot" + juce::String (slot) + ".wav"), 44100);
        auto request = std::make_shared<playerAttributes>();
        request->sourcePath = source.getFullPathName();
        request->metadata = boost::make_shared<QLCFDictionary>();
        /* The value comes first and the key second. */
        request->metadata->setString (filename, "Filename");
        request->metadata->setString ("closing door", "Description");
        request->metadata->setInt (44100, "SampleRate");
        auto audio = std::make_shared<juce::AudioBuffer<float>> (1, frames);
        for (int i = 0; i < frames; ++i)
            audio->setSample (0, i, 0.5f * std::sin ((float) i * 0.01f));
        engine->getSlot (slot)->addSound (request, audio, 44100, {}, 60, slot + 1, false);
        /* Works through the engine's queue here, so that callers need not do it before they use
           the sound. */
        engine->drainControlQueue();
        return request;
    }

    void setLayerValue (int slot, const char* id, float plainValue)
    {
        /* The tree holds normalised values, so the plain one is converted first. */
        engine->getSlot (slot)->getHolder().effectTree.setProperty (id, samplerNormalised (id, plainValue), nullptr);
    }

    static float samplerNormalised (const char* id, float plain)  { return samplerParameterToNormalised (id, plain); }

    juce::File addTransfer (const juce::String& name, bool withMetadata, bool exists = true)
    {
        const auto file = recordings.child (name);
        /* With exists false the row is still added, but its path names a file that this helper
           does not write. */
        if (exists)
            writeWav (file, 441);
        juce::ValueTree row ("transfer");
        row.setProperty ("file_path", file.getFullPathName(), nullptr);
        row.setProperty ("exists", exists ? 1 : 0, nullptr);
        /* A row without metadata lacks the property altogether instead of holding false. */
        if (withMetadata)
            row.setProperty ("metadata", true, nullptr);
        /* Counted before the row is appended, so the numbers start at 1. */
        row.setProperty ("recid", page->transferList.getNumChildren() + 1, nullptr);
        page->transferList.appendChild (row, nullptr);
        return file;
    }

    /* The tree must have a root item and more than i rows, as both pointers are dereferenced
       directly. */
    juce::TreeViewItem& transferRow (int i)  { return *page->getTransferTree().getRootItem()->getSubItem (i); }

    /* False means not asynchronous: the command has run by the time this returns. */
    bool invoke (juce::CommandID id)  { return page->getCommandManager().invokeDirectly (id, false); }

    /** The alert titles shown so far, in order. */
    juce::StringArray alertTitles() const
    {
        juce::StringArray titles;
        for (const auto& alert : alerts.alerts())
            titles.add (alert.title);
        return titles;
    }

    /** The call-out box the page shows, or null. */
    juce::CallOutBox* findCallOut() const
    {
        /* Looks at the page's direct children only and passes over a box that is hidden. */
        for (auto* child : page->getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                if (box->isVisible())
                    return box;
        return nullptr;
    }

    template <class Content>
    Content* findCallOutContent() const
    {
        if (auto* box = findCallOut())
            for (auto* child : box->getChildren())
                if (auto* content = dynamic_cast<Content*> (child))
                    return content;
        return nullptr;
    }

    /* Each presenter is declared before its scope, so the scope is destroyed first and never
       refers to a presenter that is gone. */
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    QLRecordingLauncher launcher;
    struct LauncherScope
    {
        explicit LauncherScope (QLLauncher& l)  { QLLauncher::install (&l); }
        ~LauncherScope()                        { QLLauncher::install (nullptr); }
    } launcherScope { launcher };

    qltest::TempFolder sources, recordings, renders_;
    boost::signals2::scoped_connection renderConnection;
    std::shared_ptr<QLCFDictionary> renderedWith;
    int renders = 0;
};
}
