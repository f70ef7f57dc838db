#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>
#include <mutex>

struct lua_State;

class QLCFDictionary;
class QLPlugInSupport;

/**
    The conversion of one source file into a destination folder under a set of transfer options
    ("valuePrefs"). What the foundation's transfer jobs need of it so far: set-up with a readable
    failure, and a run on the calling thread that writes the audio as a WAV file of the source's
    format into the destination folder, named after the source.

    A run on the engine's own thread (the overview's drag-out) can be interrupted: the abort
    flag stops the run loop at its next block, the result is then -1, and the files written so
    far are listed by getWrittenFiles so that the caller can delete them.
*/
class QLFileConversion : public juce::Thread
{
public:
    QLFileConversion (int flag, const juce::ValueTree& transferOptions);
    ~QLFileConversion() override;

    /** Prepares the conversion of one source (a local path) into the destination folder. */
    juce::Result setupSound (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata,
                             const juce::String& destinationFolder, int transferOption);

    /** Runs the whole conversion on the calling thread (never the message thread). Returns the
        frame count written, negative when no audio was written; throws a C string when the
        destination cannot be written. */
    juce::int64 runOnCallingThread();

    /** The runs on the conversion's own thread ("converterThread"); the result is then read from
        getResult. */
    void run() override;
    juce::int64 getResult() const noexcept  { return result; }

    /** Runs the prepared conversion on the engine's thread (priority 10) and waits for its end.
        When the last value on the state's stack is a function, it is called in protected mode
        every 200 ms with the progress (0 to 1) as its only argument (its errors and results are
        ignored; the stack is emptied first); without one the wait blocks on the thread's end. The
        result code, 0 when the run failed with an exception. */
    juce::int64 runAndWait (lua_State* L);

    /** How far the running conversion has come, 0 to 1 (written by the conversion thread). */
    double getProgress() const noexcept  { return progress; }

    /** Asks the run loop to stop at its next block; the result is then -1. */
    void setAbort (bool shouldAbort) noexcept  { abortRequested = shouldAbort; }
    bool isAborted() const noexcept  { return abortRequested; }

    /** Converts only the part from `in` to `out` (fractions of the source length, clamped to 0 to
        1) and writes it under a name no file in the destination folder has yet (the source's
        name, numbered when taken), so that several slices of one source can run at once; the
        region export sets it for each region before the run. */
    void setSliceRange (double in, double out);

    /** Every file the conversion has created, complete or not. */
    juce::StringArray getWrittenFiles() const;

    /** The rack's plug-in chain that the conversion was given (null: none). */
    void setPlugIns (std::shared_ptr<QLPlugInSupport> chain);
    std::shared_ptr<QLPlugInSupport> getPlugIns() const  { return plugIns; }

    /** How many conversions exist in the process now (counted from construction to
        destruction, on any thread): other work on the same sounds, such as loading a sampler
        slot, waits while this is above 0. */
    static int getNumRunning() noexcept  { return numRunning.load(); }

    /** True when the transfer folder exists or can be made, and can be written. */
    bool isTransferPathValid() const;

    juce::File getDestinationFile() const  { return destination; }
    /** The transfer options it was made with. */
    const juce::ValueTree& getOptions() const noexcept  { return options; }

    /** The audio of a conversion rendered into memory instead of a file; empty for one that
        writes a file. Its number of frames is what callers report as TransferredFrames. */
    boost::shared_ptr<juce::AudioBuffer<float>> getOutputBuffer() const  { return outputBuffer; }
    boost::shared_ptr<QLCFDictionary> getMetadata() const  { return metadata; }

private:
    int flag;
    juce::ValueTree options;
    juce::File source, destination;
    boost::shared_ptr<QLCFDictionary> metadata;
    boost::shared_ptr<juce::AudioBuffer<float>> outputBuffer;
    int transferOption = 0;
    bool sliced = false;
    double sliceIn = 0.0, sliceOut = 1.0;
    bool prepared = false;
    juce::File transferFolder;
    std::atomic<juce::int64> result { -1 };
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> failedWithException { false };
    std::atomic<bool> abortRequested { false };
    std::shared_ptr<QLPlugInSupport> plugIns;
    static std::atomic<int> numRunning;
    mutable std::mutex writtenLock;
    juce::StringArray writtenFiles;

    JUCE_DECLARE_NON_COPYABLE (QLFileConversion)
};
