#pragma once

#include "QLJuce.h"

#include <memory>

class QLTempoKit;
class CtONaRT_If;

/**
    The tempo analysis stage of the tempo and key analysis: passes every block through unchanged
    and hands the pointers of all its channels to the tempo detector. Preparing creates the
    detector at the stream's rate; releasing finishes the analysis, after which the tempo can be
    read (0 when the finish or the analysis failed). Does not own its input.
*/
class AuftaktImpl : public juce::AudioSource
{
public:
    explicit AuftaktImpl (juce::AudioSource* input);
    ~AuftaktImpl() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    double getTempo() const;
    bool hasFailed() const noexcept  { return failed; }
    juce::int64 getFramesAnalysed() const noexcept  { return framesAnalysed; }
    /** The channel count of the blocks analysed since the last prepare. */
    int getChannelsAnalysed() const noexcept  { return channelsAnalysed; }

private:
    juce::AudioSource* input;
    bool ownsInput = false;
    QLTempoKit* kit = nullptr;
    int kitSetting = 1;
    bool failed = false;
    juce::int64 framesAnalysed = 0;
    int channelsAnalysed = 0;

    JUCE_DECLARE_NON_COPYABLE (AuftaktImpl)
};

/** The key analysis stage: like AuftaktImpl, over the tempo stage, for the key detector. */
class TonartImpl : public juce::AudioSource
{
public:
    explicit TonartImpl (juce::AudioSource* input);
    ~TonartImpl() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The detected key's name ("C major" ... "B minor"); empty without a key. */
    juce::String getKey() const;

private:
    juce::AudioSource* input;
    bool ownsInput = false;
    CtONaRT_If* kit = nullptr;
    int kitSetting = 1;

    JUCE_DECLARE_NON_COPYABLE (TonartImpl)
};

/** One file's tempo and key analysis: made by the caller with the path, run on a juce worker
    thread (it asks the thread after each block whether to stop), read, then released. */
struct QLTempoKeyAnalysis
{
    juce::String path;
    std::unique_ptr<AuftaktImpl> tempoAnalyser;
    std::unique_ptr<TonartImpl> keyAnalyser;

    ~QLTempoKeyAnalysis();
};

/** Decodes the file (every member of its split set as one source), resamples it to 44,100 Hz
    and streams it through both analysers in 512-frame blocks. True when the whole file was
    analysed; false when nothing could be decoded, when the thread was asked to stop (nothing is
    then kept), or on an exception. A second run replaces both analysers. */
bool analyzeTempoAndKey (QLTempoKeyAnalysis& analysis);
/** The tempo in BPM; 0 without an analyser or when its analysis failed. */
double getDetectedTempo (const QLTempoKeyAnalysis& analysis);
/** The key's name; empty without an analyser. */
juce::String getDetectedKey (const QLTempoKeyAnalysis& analysis);
/** Deletes the key analyser, then the tempo analyser, then forgets the path. */
void releaseTempoKeyAnalysers (QLTempoKeyAnalysis& analysis);
