#pragma once

#include "QLJuce.h"

#include "waveform/picturestore/LookupCache.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class JuceThreadQueue;
class MiniWaveformPrefs;
class QLWaveformReader;

/**
    The results list's waveform pictures. Cells ask for the picture of a path and, without one,
    post a request; the worker thread ("WaveformLookupCache") serves the newest request first from
    the primary provider, the overview database, the Caches files or the secondary provider, else
    hands the file to the reader's background build, renders the blocks at the "mini" size and
    colour and keeps the picture (at most 1000). waveformsUpdated is emitted on the message thread
    so that the list repaints.

    One cache exists for the results list; the list model creates it, installs the providers and
    connects waveformsUpdated. Painting never waits: getCachedImage takes the picture store's lock
    only. Lock order: pendingLock, the reader's lock, the picture store's lock.
*/
class QLWaveformCache : public juce::Thread,
                        private juce::AsyncUpdater,
                        private juce::Timer
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;
    using Provider = std::function<Blocks (const juce::String&)>;

    /** Settings from the "mini" child of the application's v5Prefs tree. */
    QLWaveformCache();
    /** Settings from the "mini" child of the given tree. */
    explicit QLWaveformCache (const juce::ValueTree& preferenceTree);
    ~QLWaveformCache() override;

    boost::signals2::signal<void()> waveformsUpdated;
    Provider primaryProvider;
    Provider secondaryProvider;

    juce::Image getCachedImage (const juce::String& path) const;
    void requestWaveform (const juce::String& path);
    /** Posts requestWaveform onto the request queue (what painting cells do). */
    void postRequest (const juce::String& path);

    void clearAll();
    void clearPending();
    void imageFromBlocks (const Blocks& blocks, const juce::String& text);
    void setPictureHeight (int height);
    void markUnavailable (const juce::String& text);
    bool isUnavailable (const juce::String& path) const;

    int getNumPending() const;
    JuceThreadQueue* getQueue() const noexcept  { return queue.get(); }
    QLWaveformReader& getReader() const noexcept { return *reader; }
    const MiniWaveformPrefs& getPrefs() const noexcept { return *prefs; }

    static constexpr int maxPending = 102;

private:
    void run() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    bool storePicture (const Blocks& blocks, const juce::String& text);
    juce::String locationFor (const juce::String& path) const;

    std::unique_ptr<JuceThreadQueue> queue;
    std::shared_ptr<MiniWaveformPrefs> prefs;
    juce::CriticalSection pendingLock;
    std::deque<juce::String> pendingRequests;    // newest first
    std::unique_ptr<QLWaveformReader> reader;
    std::unique_ptr<LookupCache> images;
    juce::HashMap<juce::String, bool, juce::DefaultHashFunctions, juce::CriticalSection> unavailablePaths { 101 };
    std::atomic<int> cancelled { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLWaveformCache)
};
