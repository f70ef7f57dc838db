/*
 * Streams a decoded sound through a tempo detector and a key detector in one pass and reads both
 * answers afterwards. Each block is pulled from the top: the final source asks the key stage,
 * which asks the tempo stage, which asks the resampler over the split source. Preparing creates
 * the detectors, and the release that travels down the same chain completes the tempo result. The
 * stages borrow their inputs, so the key stage has to go before the tempo stage, and once a run
 * has returned only the detectors' results may be read, because the resampler below them is gone.
 */
#include "transfer/derived/QLTempoKeyAnalysis.h"

#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "foundation/files/FileNameHelpers.h"
#include "platform/analysis/QLKeyKit.h"
#include "platform/analysis/QLTempoKit.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
constexpr double analysisRate = 44100.0;
constexpr int analysisBlock = 512;
constexpr int analysisConverterSincFastest = 2;

/** The block's channel pointers, as the detectors read them. */
juce::Array<const float*> analysisChannelPointers (const juce::AudioSourceChannelInfo& info)
{
    // The pointers already include startSample, so a detector reads from index 0 of the block.
    // They are borrowed from the buffer and hold only while it keeps its storage.
    juce::Array<const float*> pointers;
    for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        pointers.add (info.buffer->getReadPointer (c, info.startSample));
    return pointers;
}
}

//==============================================================================
AuftaktImpl::AuftaktImpl (juce::AudioSource* source) : input (source) {}

AuftaktImpl::~AuftaktImpl()
{
    QLTempoKit::DestroyInstance (kit);
    if (ownsInput)
        delete input;
}

void AuftaktImpl::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // A stage can be prepared again: the counters, the failure flag and the detector all start
    // afresh, so nothing carries over from an earlier stream.
    framesAnalysed = 0;
    channelsAnalysed = 0;
    failed = false;
    QLTempoKit::DestroyInstance (kit);
    // An error is only logged here. If kit stays null, blocks still pass through and
    // releaseResources marks the analysis as failed.
    if (const int error = QLTempoKit::CreateInstance (kit, (float) sampleRate, kitSetting, 1, 30.0f); error != 0)
        juce::Logger::writeToLog (juce::String::formatted ("Auftakt Error:%i", error));
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void AuftaktImpl::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
    if (kit == nullptr)
    {
        failed = true;
        return;
    }

    // The order matters: Analyse runs only when FinishPreAnalysis has reported no error, and
    // either error sets the flag that makes getTempo answer 0.
    if (const int error = kit->FinishPreAnalysis (1); error != 0)
    {
        juce::Logger::writeToLog (juce::String::formatted ("Zplane FinishPreAnalysis Error:%i", error));
        failed = true;
    }
    else if (const int analysed = kit->Analyse (0.0, nullptr, nullptr, nullptr); analysed != 0)
    {
        juce::Logger::writeToLog (juce::String::formatted ("Zplane Process Error:%i", analysed));
        failed = true;
    }
}

void AuftaktImpl::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The input fills the buffer first, as the detector reads the same memory. The temporary
    // pointer array lives until ProcessBlock has returned.
    if (input != nullptr)
        input->getNextAudioBlock (info);
    if (kit != nullptr && info.buffer->getNumChannels() > 0)
        kit->ProcessBlock (analysisChannelPointers (info).getRawDataPointer(), info.numSamples);
    // Counts the frames requested, with or without a detector, so in analyzeTempoAndKey it grows
    // by a full 512 per block, even for the last one.
    framesAnalysed += info.numSamples;
    channelsAnalysed = info.buffer->getNumChannels();
}

double AuftaktImpl::getTempo() const
{
    // The flag is also false between prepare and release, so it does not tell that the analysis is
    // complete; read the tempo after releaseResources.
    return kit != nullptr && ! failed ? kit->GetTempo (0) : 0.0;
}

//==============================================================================
TonartImpl::TonartImpl (juce::AudioSource* source) : input (source) {}

TonartImpl::~TonartImpl()
{
    CtONaRT_If::DestroyInstance (kit);
    if (ownsInput)
        delete input;
}

void TonartImpl::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    CtONaRT_If::DestroyInstance (kit);
    // This detector takes a whole-number rate, so 44100.0 is passed as 44100.
    const int error = CtONaRT_If::CreateInstance (kit, juce::roundToInt (sampleRate), kitSetting, 0.0, true);
    jassert (error == 0);
    if (error != 0)
        juce::Logger::writeToLog (juce::String::formatted ("key detector error:%i", error));
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void TonartImpl::releaseResources()
{
    // The key needs no closing step, but the call must be passed on: the tempo stage below does
    // its final analysis in its own releaseResources.
    if (input != nullptr)
        input->releaseResources();
}

void TonartImpl::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (input != nullptr)
        input->getNextAudioBlock (info);
    if (kit != nullptr && info.buffer->getNumChannels() > 0)
    {
        const int error = kit->ProcessBlock (analysisChannelPointers (info).getRawDataPointer(), info.numSamples);
        jassert (error == 0);
        // jassert compiles to nothing in release builds, which would leave the variable unused. An
        // error in one block does not stop the stream.
        juce::ignoreUnused (error);
    }
}

juce::String TonartImpl::getKey() const
{
    if (kit == nullptr)
        return {};
    // Zeroed first, so that the name reads as an empty string when GetKey fills nothing in.
    CtONaRT_If::KeyResult result {};
    int windows = 0;
    float strength = 0.0f;
    // Without a key the record's name stays empty, which is the answer then.
    kit->GetKey (result, &windows, &strength);
    return QLUTF8Text::toString (result.name);
}

//==============================================================================
QLTempoKeyAnalysis::~QLTempoKeyAnalysis()
{
    releaseTempoKeyAnalysers (*this);
}

bool analyzeTempoAndKey (QLTempoKeyAnalysis& analysis)
{
    try
    {
        auto split = std::make_unique<SplitAudioSource>();
        QTAudioProcessor* first = nullptr;
        const auto addDecoder = [&split, &first] (const juce::String& path)
        {
            auto decoder = QTManager::createProcessor (path, false, 0);
            // A decoder that offers no channels is deleted here and never joins the split source.
            if (decoder == nullptr || decoder->getNumChannels() == 0)
                return;
            // Remembered as a plain pointer because the split source takes the decoder over. It
            // sets the source rate and decides when the loop ends, so it may be used only while
            // split lives.
            if (first == nullptr)
                first = decoder.get();
            split->addSource (decoder.release());
        };

        if (juce::File::isAbsolutePath (analysis.path) && juce::File (analysis.path).existsAsFile())
        {
            juce::StringArray members, suffixes;
            findSplitChannelSiblings (juce::File (analysis.path), members, suffixes);
            for (const auto& member : members)
                addDecoder (member);
        }
        // Reached for a path that is no existing absolute file, and for a file none of whose
        // members gave a usable decoder.
        if (split->getNumSources() == 0)
            addDecoder (analysis.path);
        // Leaves before the analysers are replaced, so results of an earlier run on the same
        // record remain.
        if (split->getNumSources() == 0)
            return false;

        const int channels = split->getNumChannels();
        auto converter = std::make_unique<SampleRateProcessor> (split.get(), false, channels, analysisConverterSincFastest);
        // Speed is source frames per output frame: a 48,000 Hz file gives about 1.088, a 22,050 Hz
        // file 0.5.
        converter->setSpeed ((float) (first->getSampleRate() / analysisRate));

        // The old key stage points at the old tempo stage, so it goes before the next line
        // replaces that one.
        analysis.keyAnalyser.reset();
        analysis.tempoAnalyser = std::make_unique<AuftaktImpl> (converter.get());
        analysis.keyAnalyser = std::make_unique<TonartImpl> (analysis.tempoAnalyser.get());

        auto final = std::make_unique<QLFinalAudioSource> (analysis.keyAnalyser.get(), false);
        final->foldToMono = true;
        final->prepareToPlay (analysisBlock, analysisRate);

        juce::AudioBuffer<float> block (channels, analysisBlock);
        const juce::AudioSourceChannelInfo info (&block, 0, analysisBlock);
        // Null when the caller is not on a juce thread; the analysis then runs to the end without
        // a way to stop it.
        auto* thread = juce::Thread::getCurrentThread();

        while (! first->isFinished())
        {
            block.clear();
            jassert (info.startSample == 0);
            final->getNextAudioBlock (info);

            if (thread != nullptr && thread->threadShouldExit())
            {
                // A stopped analysis keeps nothing: its detectors saw only part of the file.
                final.reset();
                // The resampler does not own the split source, so it is deleted first. The
                // analysers' input pointers are stale from here on, which their destructors
                // tolerate because ownsInput is false.
                converter.reset();
                split.reset();
                analysis.keyAnalyser.reset();
                analysis.tempoAnalyser.reset();
                return false;
            }
        }

        // Needed before the tempo is read: this starts the tempo stage's closing analysis while
        // the whole chain still exists.
        final->releaseResources();
        return true;
    }
    catch (...)
    {
        jassertfalse;
        juce::Logger::writeToLog ("The tempo and key analysis failed with an exception");
        // The local chain has already been unwound here, so the analysers must not be pulled again
        // and are dropped, top stage first.
        analysis.keyAnalyser.reset();
        analysis.tempoAnalyser.reset();
        return false;
    }
}

double getDetectedTempo (const QLTempoKeyAnalysis& analysis)
{
    return analysis.tempoAnalyser != nullptr ? analysis.tempoAnalyser->getTempo() : 0.0;
}

juce::String getDetectedKey (const QLTempoKeyAnalysis& analysis)
{
    return analysis.keyAnalyser != nullptr ? analysis.keyAnalyser->getKey() : juce::String();
}

void releaseTempoKeyAnalysers (QLTempoKeyAnalysis& analysis)
{
    analysis.keyAnalyser.reset();
    analysis.tempoAnalyser.reset();
    analysis.path = {};
}
