#pragma once

#include "QLJuce.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

struct lua_State;

class QLCFArray;
class QLCFDictionary;
class QLFileTransfer;
class QLDAWSpot;
struct VSTPlugInSupport;
using QLPlugInSupport = VSTPlugInSupport;
class AudioWriter;

/**
    The conversion engine: copies or converts one source sound (a file, a split multi-mono set,
    an http address or a buffer in memory) into the transfer folder in the file type, rate, depth
    and channel arrangement that a transfer-options tree asks for, names the result, reuses an
    earlier identical transfer, embeds the metadata with the transfer record ("_Xfer" keys), logs
    and announces every written file.

    One object handles one source. setupSound runs on the caller's thread (it may ask the user a
    question there) and returns an empty text when the conversion may run, else the failure text
    (also kept in lastError). The run happens on the object's own thread "converterThread"
    (startThread, runAndWait) or on a calling worker thread (runOnCallingThread); it leaves the
    files written (getTransferredFiles), a frame count in `result` (positive frames, 0 failure,
    -1 cancelled), progress values and the notifications "fileTransferComplete".

    The members are public so that the transfer window, the spotting of written files and tests
    read what set-up and the run decided; callers set only finishedCallback, progressCallback and
    cancelled themselves. Every object counts in the process-wide number of transfers in progress
    for its whole life (getNumRunning).
*/
class QLFileConversion : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    /** What to do when the destination name is taken (the option "xferOption" callers pass). */
    enum ExistingFileMode
    {
        uniqueName = 0,         // the next free name, reserved at once for this conversion
        reuseIfIdentical = 1,   // an earlier transfer whose record matches is reused
        keepExisting = 2,       // an existing file is taken as it is
        updateMetadata = 3,     // an existing file is kept and its metadata embedded again
        overwrite = 4           // an existing file at the first name is deleted
    };

    /** announce: whether written files are logged and announced (copy jobs pass false). An
        invalid options tree means the application's "valuePrefs"; a deep copy is kept. */
    QLFileConversion (bool announce, const juce::ValueTree& transferOptions);
    ~QLFileConversion() override;

    /** Prepares the transfer of one source (a path, an http address, or "samplebuffer" for a
        buffer given afterwards with setSourceBuffer). Empty when ready, else the failure text.
        May throw a juce::String from the destination choice; callers catch it. */
    juce::String setupSound (const juce::String& source, boost::shared_ptr<QLCFDictionary> record,
                             const juce::String& folder, int mode);

    void run() override;
    /** Runs the conversion on the calling thread (never the message thread); returns `result`. */
    int runOnCallingThread();
    /** Starts the thread at priority 10 and waits for it. With a Lua state whose top value is a
        function, that function is called with the progress every 200 ms meanwhile. Returns
        `result`, 0 after an exception. */
    int runAndWait (lua_State* L);

    const juce::StringArray& getTransferredFiles() const noexcept  { return transferredFiles; }

    /** Makes the buffer the source (after setupSound). */
    void setSourceBuffer (std::shared_ptr<juce::AudioBuffer<float>> buffer, double bufferRate);
    /** The plug-in chain of this transfer; before setupSound to count there. */
    void setPlugIns (std::shared_ptr<QLPlugInSupport> chain);
    std::shared_ptr<QLPlugInSupport> getPlugIns() const  { return plugIns; }

    /** Whether the source may be referenced in place of a converted copy; reason says why not. */
    bool checkSource (const juce::String& path, juce::String& reason);
    void openSource();
    void computeTransferRange();

    juce::int64 writeInterleavedFile (int mode);
    juce::int64 writeSplitFiles (int mode);

    /** The destination path for a collision index; sets destinationBase and extension. */
    juce::String generateDestinationPath (int index);
    /** The suffix of a channel's file (".L", ".A3", "_1", ...); layout "" means the source's. */
    juce::String channelNameForLayout (int channel, int count, const juce::String& layout) const;

    /** The destination choice under the process-wide destination lock (reuse and naming). */
    void canReuseExistingFile (int mode);
    /** Reference original: the source's own files become the result; the frames between the
        points, 0 on failure. */
    int referenceOriginalFromMatrix (const juce::String& source, boost::shared_ptr<QLCFDictionary> record);

    /** Completes the transfer record, embeds it into every written file, logs and announces
        them; the frames of the last file, -1 when cancelled. editsEarlierFiles: the files were
        kept from an earlier transfer and only their metadata is rewritten, in place; each is then
        synced to disk before it is logged (a file this run wrote afresh is not waited for). */
    juce::int64 embedTransferMetadata (bool editsEarlierFiles = false);

    /** The "EmbedDate" text of a time: "13 May 2019 9:05:07" (hours not padded). */
    static juce::String formatEmbedDate (juce::Time time);

    /** True when the transfer folder exists or can be made, and can be written. */
    bool isTransferPathValid() const;

    /** The audio of a "memory" transfer, or the in-memory source. */
    std::shared_ptr<juce::AudioBuffer<float>> getMemoryResult() const  { return memoryBuffer; }
    boost::shared_ptr<QLCFDictionary> getMetadata() const  { return metadata; }
    const juce::ValueTree& getOptions() const noexcept  { return options; }

    //==============================================================================
    /** The process-wide count of transfers in progress: every conversion object and every
        transfer token counts. The sampler skips its blocks while it is above 0. */
    static int getNumRunning() noexcept;
    static void incrementTransferCount() noexcept;
    /** Returns the value before the decrement. */
    static int decrementTransferCount() noexcept;

    /** A token a batch holds while it runs (counted); its owner calls decrementTransferCount
        before destroying it. */
    using TransferToken = std::unique_ptr<char>;
    static TransferToken newTransferToken();

    /** Spots every file the conversion produced through the spotter, one spot per file, and
        logs each in the usage log. spotTime is the place on the host's timeline in frames; -1
        only asks for the first file's frame count. Returns the spotted length of the last file
        (stop - start), the frame count for -1, 1000 for an AAF handed to Avid Media Composer,
        0 when no file could be read. */
    juce::int64 spotTransferredFiles (juce::int64 spotTime, QLDAWSpot* spotter);

    /** The order in which split files are spotted: by channel name in the program's list. */
    static bool compareSplitChannelNames (const std::pair<juce::String, juce::String>& a,
                                          const std::pair<juce::String, juce::String>& b);

    //==============================================================================
    std::function<void()> finishedCallback;
    QLMonitorMatrixSettings monitorMatrix;
    juce::BigInteger channelMask;
    boost::signals2::signal<void()> failedSignal;
    std::function<void (float)> progressCallback;
    juce::String sourcePath;
    bool destinationSatisfied = false;
    bool announceTransfers = true;
    juce::String lastError;
    std::atomic<juce::int64> result { 0 };
    int filenameLimit = 0;
    bool modified = false;
    juce::String alteredTag;
    int alteredPosition = 2;
    juce::String destinationBase;
    juce::String channelSuffix;
    boost::shared_ptr<QLCFDictionary> metadata;
    juce::String destinationFolder;
    bool reserveExtension = true;
    juce::String extension;
    juce::String firstChannelSuffix;
    double handleIn = 0.0, handleOut = 0.0;
    float syncOffset = 0.0f;
    /** The written files' time reference: the time of the first sample they hold (the source's
        own time reference plus the frames before the range), in samples at the output rate. */
    juce::int64 outputTimeReference = 0;
    juce::StringArray transferredFiles;
    bool interleaved = true, checkIllegals = false;
    float sampleRate = 48000.0f;
    float autoFadeOut = 0.0f;
    bool sumToMono = false, decodeMS = true;
    int filesToWrite = 1;
    int blockSize = 512;
    double pitch = 1.0;
    double rateRatio = 1.0;
    int channelsToProcess = 0, outputChannels = 0, bitDepth = 16;
    bool spotAsRegion = false;
    float handleSize = 0.0f;
    bool referenceOriginal = false;
    int existingFileMode = uniqueName;
    std::unique_ptr<QLFileTransfer> readChain;
    juce::ValueTree options;
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> cancelled { false };
    /** The files are encoded and written on the thread that runs the conversion instead of a
        writer thread of their own (for callers whose conversions already keep every processor
        busy); the bytes are the same either way. */
    bool writesOnRunningThread = false;
    std::atomic<bool> threadRunEnded { false };   // set by run() as it ends, before its last change message
    bool altered = false;
    std::shared_ptr<QLPlugInSupport> plugIns;
    std::shared_ptr<juce::AudioBuffer<float>> memoryBuffer;
    double memoryBufferRate = 0.0;
    boost::shared_ptr<QLCFArray> plugInState;
    // Kept by the spotting of written files.
    int spotRegionLength = 0;
    juce::int64 spotTotalFrames = 0;
    bool spotOntoTrack = false;

private:
    void runConversion();
    void failRun();
    /** Pulls the sound through the read chain into the writer: the whole range, then the
        plug-ins' latency made up and their tail. Interleaved and split files alike. */
    void writeLoop (AudioWriter& writer);
    std::unique_ptr<AudioWriter> createInterleavedWriter (const juce::String& destination, int channels);
    bool runNamingScript (const juce::String& scheme, juce::String& candidate);
    bool matchesEarlierTransfer (const juce::String& path);
    void announceFile (boost::shared_ptr<QLCFDictionary> notice);
    /** Gives back the names this conversion reserved in the destination choice. */
    void releaseReservations();
    /** The final paths of the output of a destination path: the path, or a split set's files. */
    juce::StringArray destinationOutputs (const juce::String& path) const;
    /** Reserves the paths for this conversion (under the destination lock). */
    void reserveDestinations (const juce::StringArray& outputs);
    /** The next free destination after the chosen one, reserved: its final paths in the order of
        destinationOutputs, empty when none is free. Sets destinationBase as the choice does. */
    juce::StringArray takeNextFreeDestination();
    /** A new output goes to a hidden temporary file beside its final path; the path it is
        written under is returned. */
    juce::String beginOutput (const juce::String& finalPath);
    /** Where a listed file is at the moment: its temporary file until it is published. */
    juce::String workingPathOf (const juce::String& finalPath) const;
    /** Gives every whole, embedded output its final name; throws the failure text. An overwrite
        replaces what is there, a set whole or not at all; every other mode never replaces a file:
        a name another program took meanwhile moves the output to the next free name, which
        transferredFiles then lists. Returns the final names that changed (old to new). */
    std::map<juce::String, juce::String> publishOutputs();
    /** Deletes the outputs not yet published: nothing half-done is left under a final name. */
    void discardOutputs();
    /** Closes the writer and throws the first failure of any of its writes, flushes or closes. */
    static void closeWriter (std::unique_ptr<AudioWriter>& writer, const juce::String& destination);
    bool hasActivePlugIn() const;
    int activePlugInChannels() const;

    /** The final paths the mode-0 choice reserved for this conversion: later choices skip them
        while it lives, without an empty file under the name that would look like a result. */
    juce::StringArray reservedDestinations;
    /** The collision index of the chosen destination (0: the name itself, 1: "-1", ...). */
    int destinationIndex = 0;
    /** The record the destination was named from, as it was then. */
    boost::shared_ptr<QLCFDictionary> namingRecord;
    /** Outputs written under temporary names, by final path, until they are published. */
    std::map<juce::String, std::unique_ptr<juce::TemporaryFile>> pendingOutputs;
    /** The metadata keys an AAF composition carries, read at set-up on the caller's thread. */
    juce::StringArray avidFields;
    /** The support folder, where naming and embed scripts are found; read at set-up. */
    juce::File supportFolder;
    std::atomic<bool> runThrew { false };

    JUCE_DECLARE_NON_COPYABLE (QLFileConversion)
};
