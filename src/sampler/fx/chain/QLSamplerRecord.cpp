/*
 * Records passing audio to a file while the switch parameter is on. A change of that switch runs
 * start, which installs a writer, or stop, which notes the path, closes the file and raises the
 * finished flag; a change of that flag runs announce. In between, process hands each block it can
 * to the writer. The spin lock guards the replacement and deletion of the writer against process,
 * which only tries it.
 */
#include "sampler/fx/chain/QLSamplerRecord.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <utility>

QLSamplerRecord::QLSamplerRecord() : QLSamplerProcessor (numRecordParameters)
{
    parameters[onIndex] = 0.0f;
    parameters[finishedIndex] = 0.0f;
}

QLSamplerRecord::~QLSamplerRecord()
{
    // The alert callback holds its own share of this flag, so it can still read it after the
    // recorder is gone.
    alive->store (false);
    const juce::SpinLock::ScopedLockType held (lock);
    writer.reset();
}

bool QLSamplerRecord::isRecording() const
{
    return writer != nullptr;
}

juce::File QLSamplerRecord::recordingFileFor (const juce::File& folder, juce::Time start)
{
    const auto stem = "Fe88SlotRecord_" + start.formatted ("%y-%m-%d %H_%M_%S");
    auto file = folder.getChildFile (stem + ".wav");
    // Two recorders started within one second must not share a file.
    for (int n = 1; file.exists(); ++n)
        file = folder.getChildFile (stem + "-" + juce::String (n) + ".wav");
    return file;
}

// Neither notes the path nor raises the finished flag; start has already cleared the path, so
// announce would find nothing to report.
void QLSamplerRecord::closeWithoutAnnouncing()
{
    const juce::SpinLock::ScopedLockType held (lock);
    writer.reset();   // finishes and closes the file
}

// The open writer was made for the earlier sample rate, so its file cannot carry on across a new
// one.
void QLSamplerRecord::prepare (double, int)
{
    closeWithoutAnnouncing();
}

void QLSamplerRecord::reset()
{
    closeWithoutAnnouncing();
}

void QLSamplerRecord::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    // Without a channel there is no read pointer to take below.
    if (! (parameters[onIndex] > 0.5f) || buffer.getNumChannels() < 1)
        return;

    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked() || writer == nullptr)
        return;

    // A mono block goes to both channels of the file.
    const float* channels[2] = { buffer.getReadPointer (0),
                                 buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0) };
    writer->write (channels, buffer.getNumSamples());
}

void QLSamplerRecord::parametersChanged (int index)
{
    if (index == onIndex)
    {
        if (parameters[onIndex] != 0.0f)
            start();
        else
            stop();
    }
    else if (index == finishedIndex && parameters[finishedIndex] > 0.5f)
    {
        announce();
    }
}

void QLSamplerRecord::start()
{
    // Forgets the previous file, so that it cannot be announced again if this start fails.
    lastFilePath.clear();

    auto application = QLApplication::getInstance();
    const bool thirtyTwo = (bool) application->v5Prefs.getProperty ("recThirtyTwoBit", false);
    const auto& prefs = application->ferritePrefs;
    const auto folderPath = prefs.isValid() ? prefs["xferPath"].toString() : juce::String();
    // A relative or empty path becomes an empty File, which the test below turns down.
    const juce::File folder = juce::File::isAbsolutePath (folderPath) ? juce::File (folderPath) : juce::File();

    auto& makeWriter = QLSlotRecordWriter::factory();
    if (folder != juce::File() && folder.exists() && makeWriter)
    {
        const auto file = recordingFileFor (folder, juce::Time::getCurrentTime());
        // Made before the lock is taken, because process drops blocks while the lock is held and
        // opening a file takes time. The result may be null: the exchange then still retires the
        // old writer, and process records nothing.
        auto made = makeWriter (file, getSampleRate(), prefs, false, thirtyTwo ? 32 : 24, 0);
        std::unique_ptr<QLSlotRecordWriter> replaced;
        {
            const juce::SpinLock::ScopedLockType held (lock);
            replaced = std::exchange (writer, std::move (made));
        }
        replaced.reset();   // a recording still open is finished and closed, outside the lock
        return;
    }

    jassert (makeWriter);   // the program installs the writer at start-up
    juce::Logger::writeToLog ("Transfer Directory not valid");
    auto token = alive;
    juce::MessageManager::callAsync ([this, token]
    {
        QLAlertPresenter::showMessage (TRANS ("Transfer Directory not valid"),
                                       TRANS ("Make sure your transfer path is accessible and writable and try again."),
                                       QLAlert::Icon::none);
        // The token is tested before any member is touched, as the recorder may have been deleted
        // since the call was posted.
        if (token->load())
            parameters[onIndex] = 0.0f;   // directly: the switch is only put back
    });
}

void QLSamplerRecord::stop()
{
    if (writer == nullptr)
        return;

    const juce::SpinLock::ScopedLockType held (lock);
    // The first test ran without the lock, so the writer may have been closed before the lock was
    // gained.
    if (writer == nullptr)
        return;
    // Read first, since the writer that knows the file is deleted next.
    lastFilePath = writer->getFile().getFullPathName();
    writer.reset();   // finishes and closes the file
    setParameter (finishedIndex, 1.0f);
}

void QLSamplerRecord::announce()
{
    const juce::File file (lastFilePath);
    if (lastFilePath.isNotEmpty() && file.existsAsFile())
    {
        auto application = QLApplication::getInstance();
        const auto callbacks = application->temp.getChildWithName ("fe88callbacks");
        if (callbacks.isValid())
        {
            jassert (callbacks.hasProperty ("addrecording"));
            const auto function = callbacks["addrecording"];
            // The callback gets copies of the function and the path, so it does not depend on this
            // recorder still existing.
            const juce::String path = lastFilePath;
            juce::MessageManager::callAsync ([function, path]
            {
                if (auto native = function.getNativeFunction())
                {
                    juce::var argument (path);
                    native (juce::var::NativeFunctionArgs (juce::var(), &argument, 1));
                }
            });
        }
        recordingFinished (file);
    }
    // Lowered whether or not a file was found, by a direct write that does not run
    // parametersChanged again.
    parameters[finishedIndex] = 0.0f;
}
