/*
 * Builds the playback chain once, then opens sounds into it, attaches it to an output, and moves
 * that output between auditioning files, playing the sampler and recording. Opening creates
 * decoders that the splitter owns and sets the rate stage from file rate, output rate and pitch.
 * play attaches the source processor; stop detaches it, leaves it running for a recording, or puts
 * the sampler in its place. Changes to the rack, position or recording follow one pattern: note
 * whether it plays, stop, change, play again. After each rendered block, blockRendered counts down
 * the plug-in tail and arms the closing fade from atomic mirrors.
 */
#include "audition/player/QLAudioPlayer.h"

#include "app/preferences/QLApplication.h"
#include "audition/chain/FadeAudioSource.h"
#include "audition/chain/QLReadChainStages.h"
#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/io/QLAudioRecorder.h"
#include "audition/io/QLReWireOutput.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "audition/output/AudioCardOutput.h"
#include "audition/output/QLAudioSourceProcessor.h"
#include "audition/player/QLAudioPlayerLua.h"
#include "audition/player/QLSamplerSide.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/files/WholeFileCopy.h"
#include "rack/state/QLPlugInRecall.h"
#include "rack/hosting/QLVSTSource.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "sampler/engine/output/QLMonitorMatrix.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"
#include "scripting/mainstate/QLLua.h"

namespace
{
QLAudioPlayer* qlPlayerInstance = nullptr;
juce::CriticalSection qlPlayerCreation;
// True only while getInstance runs the constructor. The lock above is re-entrant, so it does not
// stop the creating thread from entering getInstance again; this flag does.
bool qlPlayerCreating = false;

constexpr int qlRateStageChannels = 20;
constexpr int qlRateStageConverter = 2;   // libsamplerate's fastest sinc converter
}

QLAudioPlayer::QLAudioPlayer()
{
    auto application = QLApplication::getInstance();
    // The preferences are stored before the listeners are attached further down, so no change
    // callback can be relied on for them. The explicit refreshMirrors call is what first copies
    // them into the atomics.
    tailSeconds = application->getDoublePreference ("vstTail", 0.0);
    fadeOutSeconds = application->getDoublePreference ("auditionFadeOut", 0.0);

    // The split and final stages are the transfer subsystem's, installed before any player exists.
    const auto& stages = readChainStages();
    jassert (stages.makeSplitSource != nullptr && stages.makeFinalStage != nullptr);
    // Each stage receives a raw pointer to the one before it, which fixes this order of
    // construction. The members are declared in the same order, so destruction runs backwards and
    // no stage outlives the one it pulls from.
    splitter = stages.makeSplitSource();
    rateStage = std::make_unique<SampleRateProcessor> (splitter.get(), false, qlRateStageChannels, qlRateStageConverter);
    rateStage->setVariableRate (true);   // the pitch moves while the sound plays
    matrix = std::make_unique<QLMonitorMatrix> (rateStage.get());
    fade = std::make_unique<FadeAudioSource> (matrix.get());
    rack = std::make_unique<QLVSTSource> (fade.get(), true);
    finalStage = stages.makeFinalStage (rack.get(), false);
    recorder = std::make_unique<QLAudioRecorder> (finalStage.get());
    sampler = std::make_unique<QLSamplerAudioProcessor>();
    // The sampler's MIDI inputs and main page; what reaches them comes here.
    samplerSide = QLSamplerSide::make (*sampler, {
        [this] (const juce::MidiMessage& m) { primaryMidiReceived (m); },
        [this] (const juce::MidiMessage& m) { secondaryMidiReceived (m); },
        [this] (const juce::MidiMessage& m) { queueForSampler (m); },
        [this] (const juce::StringArray& paths) { forwardStringListRequest (paths); },
        [this] (boost::shared_ptr<QLCFDictionary> record) { forwardDictionaryRequest (record); } });
    // The recorder finishes the sampler's blocks (the rack and final stage work on them in place
    // in sampler mode) and takes the MIDI trigger and the stems.
    samplerWrapper = std::make_unique<QLSamplerWrapperAudioProcessor> (sampler.get(), recorder.get(), recorder.get());
    // The buffer is looked up through the sampler at each call instead of being captured here. The
    // raw pointer holds because the wrapper is declared after the sampler and is destroyed first.
    samplerWrapper->stemsBuffer = [engine = sampler.get()] { return &engine->getStemsBuffer(); };
    // The sampler page asks for a render of its patch; the file comes back (none when nothing
    // was written). The render runs at the rate of the sampler's transfer settings.
    renderConnection = sampler->recordingFileSignal.connect ([this] (std::shared_ptr<QLCFDictionary> properties)
    {
        boost::shared_ptr<QLCFDictionary> shared;
        // Bridges two kinds of shared pointer. The boost pointer's deleter frees nothing, but it
        // holds a copy of the std pointer, so the dictionary lives until the last boost copy is
        // gone.
        if (properties != nullptr)
            shared = boost::shared_ptr<QLCFDictionary> (properties.get(), [properties] (QLCFDictionary*) {});
        const double rate = (double) QLApplication::getInstance()->ferritePrefs.getProperty ("sampleRate", 48000);
        const auto path = renderSamplerSlot (rate, shared);
        return path.isNotEmpty() ? juce::File (path) : juce::File();
    });

    sourceProcessor = std::make_unique<QLAudioSourceProcessor> (recorder.get());
    blockConnection = sourceProcessor->blockRendered.connect ([this] (int n) { blockRendered (n); });

    for (auto* value : { &pitchValue, &tailSeconds, &fadeOutSeconds })
        value->addListener (this);
    refreshMirrors();

    if (auto* lua = QLLua::getInstance())
    {
        const bool registered = publishAudioPlayerInLua (lua->getLuaState(), this);
        jassert (registered);
        juce::ignoreUnused (registered);
    }

    // Comes last because starting an output opens the way for MIDI and audio threads, and the
    // chain, sampler and block hook they reach must exist by then.
    createOutput (false);
}

QLAudioPlayer::~QLAudioPlayer()
{
    {
        // The collector belongs to the output's processor player. Clearing the pointer under the
        // lock waits for a MIDI thread that is inside queueForSampler and makes later messages
        // drop, so the output can then be destroyed.
        const juce::SpinLock::ScopedLockType sl (midiTargetLock);
        midiTarget = nullptr;
        midiConnected = false;
    }
    jassert (output != nullptr);
    if (output != nullptr)
    {
        output->close();
        output.reset();
    }

    if (auto* lua = QLLua::getInstanceWithoutCreating())
        unpublishAudioPlayerInLua (lua->getLuaState(), this);

    blockConnection.disconnect();
    // The splitter owns the decoders and deletes them here, after the output has closed; the array
    // holds plain pointers that dangle from this moment, so it is emptied at once.
    splitter->removeAllSources();
    decoders.clear();
    firstDecoder = nullptr;

    const juce::ScopedLock sl (qlPlayerCreation);
    // Only the singleton clears the global pointer. A player constructed directly leaves it alone,
    // and after deleteInstance it is already null.
    if (qlPlayerInstance == this)
        qlPlayerInstance = nullptr;
}

QLAudioPlayer* QLAudioPlayer::getInstance()
{
    const juce::ScopedLock sl (qlPlayerCreation);
    if (qlPlayerInstance == nullptr)
    {
        jassert (! qlPlayerCreating);
        // Reached when something called from the constructor asks for the player on the same
        // thread. It gets null instead of starting a second construction, so code that runs during
        // start-up has to accept null.
        if (qlPlayerCreating)
            return nullptr;
        qlPlayerCreating = true;
        qlPlayerInstance = new QLAudioPlayer();
        qlPlayerCreating = false;
    }
    return qlPlayerInstance;
}

QLAudioPlayer* QLAudioPlayer::getInstanceWithoutCreating()
{
    const juce::ScopedLock sl (qlPlayerCreation);
    return qlPlayerInstance;
}

void QLAudioPlayer::deleteInstance()
{
    QLAudioPlayer* player = nullptr;
    {
        const juce::ScopedLock sl (qlPlayerCreation);
        // The pointer is taken out under the lock, but the player is deleted after the lock is
        // released. While the destructor runs, getInstanceWithoutCreating already returns null.
        std::swap (player, qlPlayerInstance);
    }
    delete player;
}

void QLAudioPlayer::refreshMirrors()
{
    // Copies the shared values into atomics, since a juce::Value must not be read on the audio
    // thread. Runs from the constructor, from play and from each value-change callback.
    pitchMirror = (float) (double) pitchValue.getValue();
    fadeMirror = (float) (double) fadeOutSeconds.getValue();
    tailMirror = (float) (double) tailSeconds.getValue();
}

QTAudioProcessor* QLAudioPlayer::getDecoder (int index) const
{
    return decoders[index];
}

//==============================================================================
void QLAudioPlayer::loadFile (const juce::String& basePath, const juce::String& suffix)
{
    if (basePath.isNotEmpty())
        openSource (basePath + suffix);
}

void QLAudioPlayer::loadSource (const juce::String& pathOrUrl)  { openSource (pathOrUrl); }
void QLAudioPlayer::openPath (const juce::String& pathOrUrl)    { loadSource (pathOrUrl); }

void QLAudioPlayer::setMetadata (boost::shared_ptr<QLCFDictionary> metadata)
{
    // The channel layout is looked up for the routing that is still to come; nothing uses it yet.
    if (metadata != nullptr)
        juce::ignoreUnused (metadata->getString ("ChannelLayout"));
}

void QLAudioPlayer::openSource (const juce::String& path)
{
    stop (false);
    closeFiles();
    channelLayout.clear();

    // This snapshot of the rate is what the tail, the fade and setPitch calculate with until the
    // next sound is opened. A rate of zero would make the speed division below meaningless, so
    // nothing is opened then.
    outputSampleRate = output != nullptr ? output->getOutputSampleRate() : 0.0;
    if (outputSampleRate.load() == 0.0)
    {
        const auto device = output != nullptr ? output->getOutputName() : juce::String();
        if (! nullRateTold || device != nullRateDevice)
            QLAlertPresenter::showMessage ("Output Device Error",
                                           "The output device is running at a NULL sample rate.  Make sure the device is not in exclusive use.");
        nullRateTold = true;
        nullRateDevice = device;
        closeFiles();
        return;
    }
    nullRateTold = false;

    juce::StringArray files;
    // A URL goes to the decoder unchanged, while a local file may bring in the other members of
    // its split set. A path that is neither leaves the list empty: no decoder is made and no
    // message is shown, yet currentPath is still set, so hasFileReadyToPlay is what tells whether
    // a sound is loaded.
    if (path.startsWith ("http"))
    {
        files.add (path);
    }
    else if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        juce::StringArray channels;
        findSplitChannelSiblings (juce::File (path), files, channels);
        if (files.isEmpty())
            files.add (path);
    }

    QTAudioProcessor* last = nullptr;
    for (auto& file : files)
    {
        auto decoder = QTManager::createProcessor (file, true, 0);
        if (decoder == nullptr)
        {
            QLAlertPresenter::showMessage ("Error", "Unable to open the soundfile.  The file will not be available for auditioning");
            // Members opened before the failure stay loaded. If the second of three files fails,
            // the first remains in the splitter and the third is never tried.
            break;
        }
        // The plain pointer must be kept before release() hands ownership to the splitter, because
        // the unique_ptr is null afterwards.
        last = decoder.get();
        decoders.add (last);
        splitter->addSource (decoder.release());
    }

    firstDecoder = decoders.getFirst();
    // The speed is the number of file frames used per output frame. A 44100 Hz file on a 48000 Hz
    // output gives 0.91875 at pitch 1 and 1.8375 at pitch 2.
    if (last != nullptr)
        rateStage->setSpeed ((float) (getPitch() * (double) last->getSampleRate() / outputSampleRate.load()));

    currentPath = path;
    splitter->setSkipSilence ((bool) skipSilence.getValue());
    // A mono file still runs the later stages with two channels; a six-channel set uses six. Both
    // stages get the same number so that they agree on the block layout.
    const int channels = juce::jmax (2, splitter->getNumChannels());
    rateStage->setNumChannels (channels);
    matrix->setNumInputChannels (channels);
}

void QLAudioPlayer::closeFiles()
{
    // The listening time has to be read while the decoders still exist. A record is posted only if
    // something was actually heard, so opening and closing a file without playing it logs nothing.
    // The dictionary setters take the value first and the key second.
    if (currentPath.isNotEmpty() && ! decoders.isEmpty())
    {
        const double seconds = getAuditionedTime();
        if (seconds > 0.0)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString (currentPath, "name");
            record->setDouble (seconds, "duration");
            QLNotificationCenter::getInstance()->postNotification ("PlaybackEngineLogging", record, true);
        }
    }

    // Nulled before the decoders go, so that a blockRendered call starting after this point finds
    // no decoder and returns early.
    firstDecoder = nullptr;
    splitter->removeAllSources();
    decoders.clear();
    currentPath.clear();
}

//==============================================================================
void QLAudioPlayer::setAuditionVolume (float volume)
{
    if (volume != finalStage->gain.load())
    {
        // Listeners are told before the gain is stored, so one that reads the final stage during
        // the signal still sees the previous volume. Setting the same value again signals nothing,
        // which also ends a loop in which a listener sets the volume back.
        volumeChanged (volume);
        finalStage->gain = volume;
    }
}

void QLAudioPlayer::setOutputGain (float gain)  { finalStage->gainTrim = gain; }

void QLAudioPlayer::setCurrentPlayPosition (float fraction, bool start)
{
    // Has to be read before stop, after which isPlaying returns false and the restart at the end
    // would be lost.
    const bool wasPlaying = isPlaying();
    if (decoders.isEmpty())
        return;

    stop (false);
    // The fraction refers to the whole sound, not to the play limits: 0.25 of 480000 frames seeks
    // to frame 120000.
    splitter->setNextReadPosition ((juce::int64) ((double) splitter->getTotalLength() * fraction));
    splitter->setSkipSilence ((bool) skipSilence.getValue());
    if (wasPlaying || start)
        play();
}

void QLAudioPlayer::setPlayLimits (float startFraction, float endFraction, bool startNow)
{
    const bool wasPlaying = isPlaying();
    if (decoders.isEmpty())
        return;

    stop (false);
    for (auto* decoder : decoders)
    {
        splitter->setNextReadPosition ((juce::int64) ((double) decoder->getTotalLength() * startFraction));
        decoder->setStartFraction (startFraction);
        decoder->setEndFraction (endFraction);
        // A looping sound returns to the start of the selected range, not to the beginning of the
        // file.
        decoder->setLoopStartFraction (startFraction);
    }

    if (wasPlaying || startNow)
        play();
}

void QLAudioPlayer::setMaxPlayableFrame (float fraction)
{
    // Unlike setPlayLimits, this moves only the end and does not stop playback, so it can be
    // called while the sound runs.
    for (auto* decoder : decoders)
        decoder->setEndFraction (fraction);
}

float QLAudioPlayer::currentPlayPosition()
{
    // The first decoder stands for the whole set here and in the time queries below. An empty
    // player or a sound without length reports 0, which also avoids dividing by zero.
    auto* first = decoders.getFirst();
    if (first == nullptr || first->getTotalLength() <= 0)
        return 0.0f;
    return (float) ((double) first->getNextReadPosition() / (double) first->getTotalLength());
}

void QLAudioPlayer::togglePlay()
{
    if (isPlaying())
        stop (false);
    else
        play();
}

double QLAudioPlayer::getTotalTime()
{
    auto* first = decoders.getFirst();
    return first != nullptr ? first->getTotalSeconds() : 0.0;
}

double QLAudioPlayer::getRealTimePosition()
{
    auto* first = decoders.getFirst();
    return first != nullptr ? first->getPositionSeconds() : 0.0;
}

double QLAudioPlayer::getAuditionedTime()
{
    auto* first = decoders.getFirst();
    return first != nullptr ? first->getAuditionedSeconds() : 0.0;
}

//==============================================================================
void QLAudioPlayer::play()
{
    if (isPlaying())
        return;

    {
        const juce::ScopedLock sl (playerLock);
        // Value listeners are called asynchronously, so a change made just before play might not
        // have reached the mirrors yet.
        refreshMirrors();

        // Something may still be attached: the sampler wrapper in sampler mode, or this same chain
        // after a stop that was left pending for a recording. It is detached before the flags
        // below are changed.
        if (output != nullptr)
            output->removeSource();
        tailCountdown = 0;
        // This and the rack input below undo what stop switched off, so every start has to set
        // both again.
        finalStage->processingOn = true;

        rack->setInputEnabled (true);
        // Without an active plug-in there is nothing to ring out and the countdown stays at 0.
        // With a tail of 2 seconds at 48000 Hz it becomes 96000 samples, which blockRendered uses
        // up once the decoder has finished.
        if (rack->hasActivePlugIn())
            tailCountdown = (int) (tailMirror.load() * outputSampleRate.load());

        fade->restart = true;
        for (auto* decoder : decoders)
            decoder->setLoop (loop);
        // isPlaying reports false on the sound card while this is set, so it must be cleared for
        // the new run to count as playing.
        stopPending = false;

        if (output != nullptr)
            output->setSource (sourceProcessor.get());
    }

    // Emitted after this method's own lock scope has ended. startRecording and stopRecording call
    // play with playerLock held, though, so a handler can still run under it.
    started();
}

void QLAudioPlayer::stop (bool immediate)
{
    const juce::ScopedLock sl (playerLock);
    jassert (output != nullptr);

    if (! reWire)
        sampler->prepared = false;

    // The signal has to precede the detaching below, since isPlaying depends on the attached
    // source. Handlers run with playerLock held, and a stop while nothing plays emits nothing.
    if (isPlaying())
        stopped();

    // While a recording runs, a soft stop only cuts the rack's input. The recorder is part of the
    // chain and receives blocks only as long as the output pulls them, so the source stays
    // attached; stopPending makes isPlaying answer false on the sound card meanwhile.
    if (! immediate && recorder->isRecording() && ! recorder->isFinishing())
    {
        rack->setInputEnabled (false);
        stopPending = true;
        return;
    }

    if (output != nullptr)
        output->removeSource();

    if (samplerMode != 0 && ! reWire && output != nullptr)
    {
        // The sampler stays playable from MIDI while nothing is auditioned.
        rack->setInputEnabled (false);
        // The blocks now come from the sampler through the wrapper; play turns this back on for
        // the file chain.
        finalStage->processingOn = false;
        // The wrapper has an output bus only (the sampler takes no input from the device): it
        // is configured for its own buses, which the framework accepts.
        samplerWrapper->setPlayConfigDetails (0, 2, outputSampleRate.load(), 512);
        sampler->setPlayConfigDetails (2, 2, outputSampleRate.load(), 512);
        output->setSource (samplerWrapper.get());
    }
}

bool QLAudioPlayer::isPlaying()
{
    if (output == nullptr)
        return false;
    if (reWire)
        return output->hasSource();

    // On the sound card an attached source is not enough: in sampler mode it is the wrapper, which
    // does not count as playing. Only the file chain's processor does, and only without a pending
    // stop.
    auto* player = output->getProcessorPlayer();
    if (player == nullptr || player->getCurrentProcessor() != sourceProcessor.get() || stopPending)
        return false;
    return output->hasSource();
}

bool QLAudioPlayer::hasFileReadyToPlay()  { return ! decoders.isEmpty(); }

bool QLAudioPlayer::isFinishedPlaying()
{
    auto* first = decoders.getFirst();
    if (first == nullptr)
        return true;
    // Both conditions are needed: the file may have ended while the plug-ins are still ringing
    // out. A player with no sound loaded counts as finished.
    return first->isFinished() && tailCountdown.load() <= 0;
}

int QLAudioPlayer::getNumChannels()  { return splitter->getNumChannels(); }
void QLAudioPlayer::setMonoSum (int on)  { finalStage->foldToMono = on != 0; }
// Either switch turns the matrix's sum and difference on.
void QLAudioPlayer::setMidSideEncode (int on)  { midSideEncode = on != 0; matrix->decodeMS = midSideEncode || midSideDecode; }
void QLAudioPlayer::setMidSideDecode (int on)  { midSideDecode = on != 0; matrix->decodeMS = midSideEncode || midSideDecode; }
float QLAudioPlayer::currentPeakLevel()  { return finalStage->peak.load(); }

void QLAudioPlayer::setPitch (float pitch)
{
    pitchValue = pitch;
    // Written directly because the listener that refreshes the mirrors is called later. Otherwise
    // the fade calculation could work with the old pitch for some blocks.
    pitchMirror = pitch;
    auto* first = decoders.getFirst();
    if (first != nullptr)
    {
        jassert (outputSampleRate.load() > 0.0);
        if (outputSampleRate.load() > 0.0)
            rateStage->setSpeed ((float) (pitch * (double) first->getSampleRate() / outputSampleRate.load()));
    }
}

//==============================================================================
void QLAudioPlayer::blockRendered (int numSamples)
{
    const float fadeSeconds = fadeMirror.load();
    auto* first = firstDecoder.load();
    if (first == nullptr)
        return;

    // The tail starts to count only when the file has ended. It may pass below zero: 96000 samples
    // in blocks of 512 end at -256 after 188 blocks, which is why isFinishedPlaying tests for <=
    // 0.
    if (first->isFinished() && tailCountdown.load() > 0)
        tailCountdown -= numSamples;

    const double rate = outputSampleRate.load();
    // A looping sound does not run out, so it gets no closing fade.
    if (fadeSeconds <= 0.0f || first->isLooping() || rate <= 0.0)
        return;

    const int fadeLength = (int) (fadeSeconds * rate);
    // File frames used per output sample, as in the rate stage's speed. A 96000 Hz file on a 48000
    // Hz output at pitch 1 gives 2.
    const float ratio = (float) ((double) first->getSampleRate() / rate * (double) pitchMirror.load());
    if (ratio <= 0.0f)
        return;

    // Frames left up to the end frame as of now (after this block), so that the ramp ends
    // exactly there.
    const auto remaining = (float) (first->getEndFrame() - first->getNextReadPosition());

    // Compares the file frames the ramp needs with those left after one more block, so that the
    // fade is armed before its start would be missed. With a fade of 24000 samples, ratio 2 and
    // blocks of 512, it needs 48000 frames and becomes due once fewer than 49024 remain.
    if ((float) (int) ((float) fadeLength * ratio) > remaining - (float) numSamples * ratio)
    {
        if (fade->fadeOut)
        {
            fade->fadeOut = true;
            return;
        }

        // Converts the remaining file frames into output samples, the unit in which the ramp is
        // measured. Below one sample there is nothing left to fade.
        const int n = (int) (remaining / ratio);
        if (n < 1)
            return;

        // With a 24000-sample fade and 24500 samples left, the ramp waits 500 samples. With only
        // 10000 left it has no delay and begins 14000 samples in, so it still ends at the end
        // frame instead of being cut off.
        int progress = 0, delay = n - fadeLength;
        if (delay < 0)
        {
            delay = 0;
            progress = -(n - fadeLength);
        }
        fade->arm (fadeLength, progress, delay);
    }
}

//==============================================================================
void QLAudioPlayer::startRecording (const juce::File& file, bool waitForTrigger, int stemChannels)
{
    // The lock is re-entrant, so the nested stop and play can take it again. It keeps the sequence
    // of stopping, starting the recorder and resuming in one piece.
    const juce::ScopedLock sl (playerLock);
    const bool wasPlaying = isPlaying();
    stop (false);
    // The choice lives with the sampler's, whose recordings and clip lamp follow the same one.
    const int bits = (bool) QLApplication::getInstance()->v5Prefs.getProperty ("recThirtyTwoBit", false) ? 32 : 24;
    // The output's own rate: in sampler mode nothing may have been loaded that set the mirror.
    const double rate = output != nullptr ? output->getOutputSampleRate() : outputSampleRate.load();
    recorder->startRecording (file, rate, waitForTrigger, bits, stemChannels);
    if (wasPlaying)
        play();
}

juce::String QLAudioPlayer::stopRecording (int stemSwitch)
{
    const juce::ScopedLock sl (playerLock);
    const bool wasPlaying = isPlaying();
    // An immediate stop is needed here: a soft one would see the running recording, only mark
    // itself pending and leave the source attached.
    stop (true);
    const auto path = recorder->stopRecording (stemSwitch);
    if (wasPlaying)
        play();
    return path;
}

void QLAudioPlayer::finishRecording (bool finishing)
{
    recorder->setFinishing (finishing);
}

float QLAudioPlayer::getRecordedSeconds()  { return recorder->getRecordedSeconds(); }

juce::Component* QLAudioPlayer::getSamplerEditor()
{
    return samplerSide != nullptr ? samplerSide->getPage() : nullptr;
}

void QLAudioPlayer::samplerEditorVisibilityChanged (bool visible)
{
    if (samplerSide != nullptr)
        samplerSide->pageVisibilityChanged (visible);
}

void QLAudioPlayer::setSamplerWindowShown (bool shown)
{
    if (shown == samplerWindowShown)
        return;
    samplerWindowShown = shown;
    setSamplerMode (shown ? 1 : 0);
}

void QLAudioPlayer::setSamplerMode (int mode)
{
    // The mode is stored first because stop reads it to decide what to attach: 1 puts the sampler
    // on the sound card, 0 leaves the output without a source.
    samplerMode = mode;
    stop (false);
}

//==============================================================================
void QLAudioPlayer::resetMonitorMatrix()
{
    matrix->settings.reset();
    monitorOutputs.clear();
    monitorRoutingChanged = false;
}

void QLAudioPlayer::soloMonitorOutput (int n)
{
    jassert (n >= 0);
    monitorRoutingChanged = true;
    matrix->settings.clearRoutes();
    // One channel is routed to both sides, so a soloed channel is heard left and right.
    matrix->settings.setRoute (n, 0);
    matrix->settings.setRoute (n, 1);
    monitorOutputs.clear();
    if (n >= 0)
        monitorOutputs.setBit (n);
}

void QLAudioPlayer::setMonitorOutputs (const juce::BigInteger& outputs)
{
    jassert (! outputs.isZero());
    monitorRoutingChanged = true;
    monitorOutputs = outputs;
    matrix->settings.clearRoutes();
    int k = 0;
    // The chosen channels are packed onto consecutive outputs in ascending order. Bits 2 and 5
    // give the routes 2 to 0 and 5 to 1.
    for (int bit = outputs.findNextSetBit (0); bit >= 0; bit = outputs.findNextSetBit (bit + 1))
        matrix->settings.setRoute (bit, k++);
}

juce::String QLAudioPlayer::getMonitorMatrixText()
{
    if (! monitorRoutingChanged)
        return {};

    // The text is built from the remembered channel set in a separate settings object, not from
    // the live matrix. It is empty as long as no routing has been chosen since the last reset.
    QLMonitorMatrixSettings settings;
    settings.clearRoutes();
    int k = 0;
    for (int bit = monitorOutputs.findNextSetBit (0); bit >= 0; bit = monitorOutputs.findNextSetBit (bit + 1))
        settings.setRoute (bit, k++);
    return settings.toXmlText();
}

//==============================================================================
double QLAudioPlayer::getOutputSampleRate()
{
    jassert (output != nullptr);
    return output != nullptr ? output->getOutputSampleRate() : 0.0;
}

void QLAudioPlayer::createOutput (bool useReWire)
{
    {
        // The MIDI threads must lose the collector before the output that owns it is destroyed.
        // The new output gets no source here; a later play or stop attaches one.
        const juce::SpinLock::ScopedLockType sl (midiTargetLock);
        midiTarget = nullptr;
        midiConnected = false;
    }
    output.reset();

    if (useReWire)
    {
        reWire = true;
        output = std::make_unique<QLReWireOutput>();
        // start returns an error text, empty on success. A failed ReWire start drops the object,
        // and the block below then falls back to the sound card, so this method always leaves an
        // output in place.
        if (output->start().isNotEmpty())
            output.reset();
    }

    if (output == nullptr)
    {
        reWire = false;
        output = std::make_unique<AudioCardOutput>();
        output->start();
        jassert (output->getProcessorPlayer() != nullptr);

        // The sampler's MIDI reaches the player's handlers while the sound card is the output.
        const juce::SpinLock::ScopedLockType sl (midiTargetLock);
        if (auto* processorPlayer = output->getProcessorPlayer())
            midiTarget = &processorPlayer->getMidiMessageCollector();
        midiConnected = true;
    }
}

void QLAudioPlayer::primaryMidiReceived (const juce::MidiMessage& message)
{
    if (! midiConnected)
        return;
    jassert (message.getRawDataSize() <= 999);
    if (message.getRawDataSize() > 3)
        return;   // system exclusive and the like reach neither the sampler nor MIDI learn
    queueForSampler (message);
    QLMidiLearn::getInstance()->queueLiveMessage (message);
}

void QLAudioPlayer::queueForSampler (const juce::MidiMessage& message)
{
    // Held through the whole call, so createOutput and the destructor cannot take the collector
    // away while a message is being added. Without a collector the message is dropped.
    const juce::SpinLock::ScopedLockType sl (midiTargetLock);
    if (midiTarget != nullptr)
        midiTarget->addMessageToQueue (message);
}

void QLAudioPlayer::secondaryMidiReceived (const juce::MidiMessage& message)
{
    // Only a note-on starts a waiting recording; juce counts a note-on with velocity 0 as a
    // note-off, so releasing a key does not trigger it.
    if (midiConnected && message.isNoteOn() && recorder->isWaitingForTrigger())
        recorder->trigger();
}

juce::String QLAudioPlayer::connectReWire()
{
    if (output != nullptr)
        output->close();
    createOutput (true);
    // A failed attempt shows itself by reWire being false, since createOutput has already fallen
    // back to the sound card. The card output is then closed and made afresh before the error text
    // is returned.
    if (output == nullptr || ! reWire)
    {
        disconnectReWire();
        return "Unable to connect to ReWire";
    }
    return {};
}

void QLAudioPlayer::disconnectReWire()
{
    if (output != nullptr)
        output->close();
    createOutput (false);
}

juce::AudioDeviceManager* QLAudioPlayer::getAudioDeviceManager()
{
    jassert (output != nullptr);
    if (auto* card = dynamic_cast<AudioCardOutput*> (output.get()))
        return &card->getDeviceManager();
    return nullptr;
}

//==============================================================================
void QLAudioPlayer::restoreRackState()
{
    // The sampler's own preferences name the folder it keeps its state in.
    const auto path = QLApplication::getInstance()->ferritePrefs.getProperty ("libraryPath").toString();
    // An unset preference gives an empty string, which is not an absolute path, so nothing is
    // restored in that case.
    if (! juce::File::isAbsolutePath (path))
        return;
    const juce::File folder (path);

    auto candidate = folder.getChildFile ("backup.fe88");
    // backup.fe88 takes precedence; lastrackstate.fe88 is read only when there is no backup.
    if (! candidate.existsAsFile())
        candidate = candidate.getSiblingFile ("lastrackstate.fe88");
    if (! candidate.existsAsFile())
        return;

    // Load a copy and delete only the copy: the original is the one state there is, and it stays
    // when the copy cannot be made.
    const auto copy = candidate.getSiblingFile ("lastrackstatebu.fe88");
    const bool copied = copyFileWhole (candidate, copy).wasOk();
    const auto loaded = copied ? copy : candidate;

    juce::MemoryBlock bytes;
    if (loaded.loadFileAsData (bytes))
        sampler->setStateInformation (bytes.getData(), (int) bytes.getSize());

    if (copied)
        copy.deleteFile();
}

juce::String QLAudioPlayer::renderSamplerSlot (double sampleRate, boost::shared_ptr<QLCFDictionary> properties)
{
    stop (false);
    // In sampler mode the stop above has just attached the sampler to the output again. It has to
    // come off, because the render reconfigures and runs that same sampler at its own rate.
    if (output != nullptr)
        output->removeSource();
    sampler->setPlayConfigDetails (2, 2, sampleRate, 512);

    // The patch travels with the render, signed like any stored sampler state.
    if (properties != nullptr && samplerSide != nullptr && samplerSide->hasPage())
    {
        juce::MemoryBlock state;
        sampler->getStateInformation (state);
        if (state.getSize() > 0)
        {
            properties->setData (state, "_ferriteProps");
            properties->setString (QLPlugInRecall::sign (state), "_ferriteSignature");
        }
    }

    const int note = (int) QLApplication::getInstance()->ferritePrefs.getProperty ("renderNote", 60);
    const auto result = sampler->render (note, properties.get());
    // In sampler mode this attaches the wrapper again and sets the sampler back to the output's
    // rate and block size. An audition that was running before the render is not resumed.
    stop (false);
    return result;
}

void QLAudioPlayer::setSamplerState (const juce::MemoryBlock& state)
{
    sampler->setStateInformation (state.getData(), (int) state.getSize());
}

void QLAudioPlayer::addSamplerRecording (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata)
{
    if (juce::File::isAbsolutePath (path))
        sampler->addRecording (juce::File (path), std::move (metadata));
}

void QLAudioPlayer::addSoundToSampler (std::shared_ptr<playerAttributes> request, std::shared_ptr<juce::AudioBuffer<float>> audio,
                                       unsigned sampleRate, int slot)
{
    // The processor's own sink: it moves the sound onto the message thread.
    sampler->handleLoadedSound (std::move (request), std::move (audio), sampleRate, juce::BigInteger(), true, slot, -1);
}

void QLAudioPlayer::setRackPlugIn (juce::ReferenceCountedObjectPtr<QLVSTEffect> effect, int slot, bool bypass)
{
    // The rack is changed only between stop and play, and the playing state has to be noted first.
    // The next three operations work the same way.
    const bool wasPlaying = isPlaying();
    stop (false);
    rack->setPlugIn (std::move (effect), slot, bypass);
    if (wasPlaying)
        play();
}

void QLAudioPlayer::removeRackPlugIn (int slot)
{
    const bool wasPlaying = isPlaying();
    stop (false);
    rack->removePlugIn (slot);
    if (wasPlaying)
        play();
}

void QLAudioPlayer::setRack (std::shared_ptr<VSTPlugInSupport> chain)
{
    if (chain == nullptr)
        return;

    const bool wasPlaying = isPlaying();
    stop (false);
    rack->loadPlugInSupport (std::move (chain));
    if (wasPlaying)
        play();
}

void QLAudioPlayer::moveRackSlot (int from, int to)
{
    const bool wasPlaying = isPlaying();
    stop (false);
    rack->movePlugIn (from, to);
    if (wasPlaying)
        play();
}

void QLAudioPlayer::restoreRackMidiLearn (const juce::var& assignments, int slot)
{
    // Does not interrupt playback, and neither does the bypass below.
    rack->restoreMidiLearn (assignments, slot);
}

void QLAudioPlayer::setRackBypass (int slot, bool bypass)
{
    jassert (slot >= 0 && slot < QLVSTSource::numSlots);
    // jassert disappears in release builds, so the range is tested again; a slot outside the rack
    // is then ignored.
    if (slot >= 0 && slot < QLVSTSource::numSlots)
        rack->setBypass (slot, bypass);
}

//==============================================================================
void QLAudioPlayer::forwardIntRequest (int value)
{
    jassert (intCallback);
    if (intCallback)
        intCallback (value);
}

void QLAudioPlayer::forwardStringListRequest (const juce::StringArray& values)
{
    jassert (stringListCallback);
    if (stringListCallback)
        stringListCallback (values);
}

void QLAudioPlayer::forwardDictionaryRequest (boost::shared_ptr<QLCFDictionary> record)
{
    jassert (dictionaryCallback);
    if (dictionaryCallback)
        dictionaryCallback (record);
}

juce::var QLAudioPlayer::forwardQuery (const juce::var& first, const juce::var& second)
{
    // No assertion here, unlike the other requests: a query without a callback is an ordinary case
    // and answers with a void var.
    if (queryCallback)
        return queryCallback (first, second);
    return {};
}

boost::shared_ptr<QLCFArray> QLAudioPlayer::copyRackState()
{
    return rack->copyRackState();
}

boost::shared_ptr<QLCFDictionary> QLAudioPlayer::getRackSlotState (int slot)
{
    return rack->getSlotState (slot);
}
