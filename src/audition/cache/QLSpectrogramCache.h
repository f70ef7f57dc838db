#pragma once

#include "QLJuce.h"

#include "audition/spectrum/QLSpectrumHelpers.h"
#include "waveform/picturestore/LookupCache.h"

#include <boost/circular_buffer.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <memory>

/**
    The coloured spectrogram thumbnails of the results list. A cell asks getImage; without an
    image it files a request, and the "spectrocache" thread analyses the file (newest request
    first, at most 20 waiting), colours the thumbnail with the chosen scheme, keeps it (at most
    1000) and announces imagesChanged on the message thread. The owner (the results list)
    installs imageProvider and imageReady to tie it to the thumbnail database.

    Files that give no thumbnail are not tried again until clearAll; a colour-scheme change
    clears everything so every thumbnail is coloured anew.
*/
class QLSpectrogramCache : public juce::Thread,
                           private juce::AsyncUpdater,
                           private juce::Value::Listener
{
public:
    /** Follows "spectralSavePath" and "spectrumColour" of the application's v5Prefs tree. */
    QLSpectrogramCache();
    /** Follows the two properties of the given tree. */
    explicit QLSpectrogramCache (juce::ValueTree preferenceTree);
    ~QLSpectrogramCache() override;

    /** The cache most recently made, for list cells; null when there is none. */
    static QLSpectrogramCache* getCurrent();

    boost::signals2::signal<void()> imagesChanged;
    std::function<juce::Image (int row, const juce::String& path)> imageProvider;
    std::function<void (int row, const juce::String& path, const juce::Image& grey)> imageReady;

    void request (const juce::String& path, int id, int row);
    juce::Image getImage (int row, const juce::String& path);
    /** Colours a grey thumbnail, keeps it under the path and announces it; null for null. */
    juce::Image storeImage (const juce::Image& grey, const juce::String& path);

    void clearAll();
    void stopWorker();

    bool hasFailed (const juce::String& path) const;
    int getNumQueued() const;
    int getNumImages() const;
    juce::File getSavePath() const;
    float getHue() const;

    static constexpr int maxQueued = 20;

private:
    struct spectroJob
    {
        juce::String path;
        int id;
        int row;
    };

    void run() override;
    void handleAsyncUpdate() override;
    void valueChanged (juce::Value& value) override;
    juce::String resolvePath (const juce::String& path) const;

    juce::CriticalSection queueLock;
    LookupCache images { 1000 };
    juce::HashMap<juce::String, bool, juce::DefaultHashFunctions, juce::CriticalSection> failedPaths { 101 };
    boost::circular_buffer<std::shared_ptr<spectroJob>> jobs { maxQueued };
    std::atomic<int> currentJobId { -1 };
    juce::ValueTree prefs;
    juce::Value savePathValue, colourValue;
    juce::File savePath;
    juce::SpinLock savePathLock;
    juce::CriticalSection colourLock;
    float hue = 0.666f;
    QLSpectrumHelpers::ColourFunction colourFunction = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLSpectrogramCache)
};
