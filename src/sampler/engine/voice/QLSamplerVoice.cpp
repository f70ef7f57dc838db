/*
 * Sets a note up once in startNote, then moves it on block by block in renderNextBlock, which adds
 * the result to the output. updatePitchRatio turns note, offsets and wheel into a base speed; each
 * block works on a copy of it, scaled by the pitch curve and applyTimedEnvelopes, before
 * renderSamples fills the scratch buffer that pan, envelope and filters then shape. Reversals are
 * requested through targetDirection and directionXfadeState. A note ends in resetVoice, which
 * drops the audio; renderNextBlock does nothing until startNote supplies new audio. The layer's
 * parameters, curves, random generator and currentVoice live outside the voice and are reached
 * through the layer pointer.
 */
#include "sampler/engine/voice/QLSamplerVoice.h"

#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/engine/voice/QLVSEProcessing.h"

#include <array>
#include <cmath>

namespace
{
// The values index the table built in layerParams, so their order has to match the names listed
// there; numLayerParams sizes both arrays and must stay last.
enum LayerParam
{
    pitchMod, rndMute, bendUpParam, bendDownParam, scrubFwd, scrubBackParam, pitchLag, attack, hold, decay, sustain,
    release, rndAttack, octavePitch, semiPitch, centsPitch, octaveRatio, rndOctave, rndSemi, rndCents, rndDir,
    rndDelay, rndPan, rndStart, rndGain, layerGain, numLayerParams
};

// row stays null when the parameter table does not know the name; mapped then hands back the
// stored value unconverted.
struct LayerParamRow
{
    juce::Identifier id;
    const SamplerParameterInfo* row = nullptr;
    float defaultNormalised = 0.0f;
};

/** Identifiers and table rows made once, on the thread that builds the first voice, so that
    the audio thread only reads them. */
const LayerParamRow* layerParams()
{
    // A function-local static is initialised once, by the first caller; the voice constructor
    // makes that call so that no lookup or Identifier creation is left for rendering.
    static const auto rows = []
    {
        static const char* const names[numLayerParams] = {
            "layer_pitchmod", "layer_rndmute", "layer_pitchbendup", "layer_pitchbenddown", "layer_scrubfwd",
            "layer_scrubback", "layer_pitchlag", "layer_attack", "layer_hold", "layer_decay", "layer_sustain",
            "layer_release", "layer_rndattack", "layer_octavepitch", "layer_semipitch", "layer_centspitch",
            "layer_octaveratio", "layer_rndoctave", "layer_rndsemi", "layer_rndcents", "layer_rnddir",
            "layer_rnddelay", "layer_rndpan", "layer_rndstart", "layer_rndgain", "layer_gain"
        };
        std::array<LayerParamRow, numLayerParams> table;
        for (int i = 0; i < numLayerParams; ++i)
        {
            table[(size_t) i].id = juce::Identifier (names[i]);
            const auto& info = findSamplerParameterInfo (names[i]);
            if (! info.id.empty())
            {
                // Only the address is kept, so the parameter table has to outlive every voice.
                table[(size_t) i].row = &info;
                table[(size_t) i].defaultNormalised = samplerParameterToNormalised (info, info.defaultValue);
            }
        }
        return table;
    }();
    return rows.data();
}

// Names and TimedIndex run in parallel: applyTimedEnvelopes looks a slot up by name and then
// switches on the same index, so a new envelope goes into both at the same place.
const char* const timedNames[] = { "tseamp", "tsepan", "tsedirection", "tsehpf", "tselpf", "tsedoppler", "tsepitch" };
enum TimedIndex { tseAmp, tsePan, tseDirection, tseHpf, tseLpf, tseDoppler, tsePitch, numTimed };

double voiceNoteHz (double n) noexcept
{
    // Equal temperament with note 69 at 440 Hz; n may be fractional, so 81 gives 880 and 69.5 lies
    // a quarter tone above 440.
    return 440.0 * std::pow (2.0, (n - 69.0) / 12.0);
}

int voiceSignOf (double v) noexcept
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// Accepts null, so the result of findTimedEnvelope can be passed in directly; a slot without a
// current curve counts as off.
bool isTimedEnvelopeOn (const QLLayerParameterHolder::TimedEnvelopeSlot* slot) noexcept
{
    return slot != nullptr && slot->current != nullptr && ! slot->off;
}
}

//==============================================================================
QLSamplerVoice::QLSamplerVoice()
    : envelope (std::make_unique<QLVoiceEnvelope>())
{
    layerParams();
    envelope->exponential = true;
    scratch.clear();
    hardStop.clear();
    tail.clear();
    for (auto& f : scrubFilters)
        f.setHighPass (20.0, 0.707, getSampleRate(), 1.0);
    for (auto& h : crossfadeHeads)
        h.index = -1;
    // 8192 is the wheel's centre, the value at which updatePitchRatio leaves out the bend.
    wheelSmoother.setCurrentAndTargetValue (8192.0f);
}

QLSamplerVoice::~QLSamplerVoice() = default;

bool QLSamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<QLSamplerSound*> (s) != nullptr;
}

// Reads the stored property as it is, without mapping it to a unit. A missing layer or property
// gives defaultValue, which is 0 for most callers, so an unset random depth means no randomness.
float QLSamplerVoice::raw (int param, float defaultValue) const noexcept
{
    if (layer == nullptr)
        return defaultValue;
    const auto& p = layerParams()[param];
    const auto* value = layer->audioTree.getPropertyPointer (p.id);
    return value != nullptr ? (float) *value : defaultValue;
}

// Converts the stored normalised value to the parameter's own range. An unset property uses the
// table's default, normalised beforehand, so both cases go through the same conversion.
float QLSamplerVoice::mapped (int param) const noexcept
{
    const auto& p = layerParams()[param];
    if (p.row == nullptr)
        return raw (param);
    return samplerParameterFromNormalised (*p.row, raw (param, p.defaultNormalised));
}

// playFraction is written at the start of a block, so the result can trail the true position by up
// to one block.
float QLSamplerVoice::getPlayPosition() const noexcept
{
    return audio != nullptr ? playFraction : 0.0f;
}

bool QLSamplerVoice::isInRelease() const noexcept
{
    return envelope->stage == QLVoiceEnvelope::releaseStage;
}

// The target always turns over. In state 2 the travel reverses immediately; otherwise state 1
// requests a crossfade and direction keeps its old value here.
void QLSamplerVoice::flipDirection() noexcept
{
    targetDirection = -targetDirection;
    if (directionXfadeState == 2)
        direction = -direction;
    else
        directionXfadeState = 1;
}

void QLSamplerVoice::commitPendingEnvelopes() noexcept
{
    if (layer != nullptr)
        layer->commitPendingEnvelopes();
}

void QLSamplerVoice::resetVoice() noexcept
{
    if (layer != nullptr)
    {
        // The layer is given up only if it still names this voice, since a later note may have
        // claimed it. The exchange needs a local copy because it overwrites its expected value on
        // failure.
        QLSamplerVoice* self = this;
        layer->currentVoice.compare_exchange_strong (self, nullptr);
    }
    sound = nullptr;
    layer = nullptr;
    audio.reset();
    clearCurrentNote();
    envelope->stage = QLVoiceEnvelope::finishedStage;
    random.setSeedRandomly();
    speed = 0.0;
    flipPending = false;
}

//==============================================================================
void QLSamplerVoice::updatePitchRatio() noexcept
{
    const double rootHz = voiceNoteHz (rootNote);
    // Key tracking is a percentage with its fraction cut off: note 72 on root 60 gives 72 at 100
    // and 66 at 50. pitchOffset is in semitones and pitchModulation in hundredths of one.
    double g = (note - rootNote) * std::trunc (keyTracking) / 100.0 + rootNote + pitchOffset + pitchModulation / 100.0;
    // Taken before the bend, so startNote scales the pause by the note's pitch alone: an octave
    // above the root gives 0.5 and halves the pause.
    inversePitchRatio = rootHz / voiceNoteHz (g);

    if (! scrub && wheel != 8192)
    {
        // The divisor 16383 makes the top of the wheel exactly 1, but puts the centre slightly
        // above 0, which is why 8192 is excluded beforehand. bendUp is in hundredths of a
        // semitone: 200 at full wheel adds 2.
        const double o = wheel * 2.0 / 16383.0 - 1.0;
        if (o > 0.0)
            g += bendUp * o / 100.0;
        else if (o < 0.0)
            g -= bendDown * o / 100.0;
    }

    // Source samples per output sample. At the root, a 44100 Hz sound on a 88200 Hz output
    // advances by 0.5.
    speed = voiceNoteHz (g) * sourceRate / (rootHz * getSampleRate());

    if (! scrub)
        return;

    // Dividing by 16384 here, not 16383, makes the centre 8192 exactly 0, so a resting wheel
    // really stands still.
    const double r = wheel * 2.0 / 16384.0 - 1.0;
    int previousTarget = targetDirection;
    if (directionXfadeState != 0)
    {
        // While a crossfade runs the target must not change under it, so the wanted sign is
        // parked; renderNextBlock calls this method again once the state is back to 0.
        if (r != 0.0)
            pendingDirection = voiceSignOf (r);
    }
    else if (r != 0.0)
        targetDirection = voiceSignOf (r);
    else if (pendingDirection != 0)
    {
        previousTarget = pendingDirection;
        pendingDirection = 0;
    }

    if (previousTarget != targetDirection)
    {
        // Cannot be reached through the branches above: with a crossfade running they leave
        // targetDirection as it was.
        if (directionXfadeState != 0)
            jassertfalse;
        else
            directionXfadeState = 1;
    }

    // Scales from scrubBase at the centre to a twelfth of the scrub setting at full wheel. With
    // base 0 and scrubForward 24, half a turn up (r = 0.5) gives a factor of 1.
    double t = scrubBase;
    if (r > 0.0)
        t = (scrubForward / 12.0 - scrubBase) * r + scrubBase;
    else if (r < 0.0)
        t = scrubBase - (scrubBack / 12.0 - scrubBase) * r;

    // Kept before scaling because a centred wheel makes the scrub speed 0, and startNote divides
    // by this value.
    speedBeforeScrub = (float) speed;
    // The speed stays free of sign; direction alone says which way the position moves.
    speed = std::abs (speed * t);
}

// Only sets the smoother's target. renderNextBlock takes one step per block and recalculates the
// speed when the whole-number wheel value changes.
void QLSamplerVoice::pitchWheelMoved (int value)
{
    used = true;
    if ((float) value != wheelSmoother.getTargetValue())
        wheelSmoother.setTargetValue ((float) value);
}

//==============================================================================
void QLSamplerVoice::resetResampler (ReadHead& head, double fraction) noexcept
{
    head.resampler.reset (fraction);
}

void QLSamplerVoice::placeCrossfadeHeads (double at) noexcept
{
    // floor instead of a cast keeps the fraction within 0..1 below zero too: 100.25 gives index
    // 100 and 0.25, -0.5 gives index -1 and 0.5.
    const double whole = std::floor (at);
    for (auto& h : crossfadeHeads)
    {
        h.index = (int) whole;
        resetResampler (h, at - whole);
    }
}

// The order matters: the layer comes first because raw and mapped read through it, detune precedes
// the speed, the speed precedes the pause, and range and loop precede the read heads. Draws from
// the layer's generator also form a sequence, so adding or moving one changes the random values of
// everything after it.
void QLSamplerVoice::startNote (int midiNoteNumber, float vel, juce::SynthesiserSound* s, int pitchWheel)
{
    used = true;
    random.setSeedRandomly();
    auto* samplerSound = dynamic_cast<QLSamplerSound*> (s);
    if (vel <= 0.0f || samplerSound == nullptr)
    {
        resetVoice();
        return;
    }

    layer = samplerSound->getLayer();
    // The stored value is the chance to sound, not to be muted: 0.25 plays about one note in four,
    // 0 none and 1 all, as nextFloat stays below 1.
    if (samplerSound->isRandomMute() && ! (raw (rndMute) > random.nextFloat()))
    {
        resetVoice();
        return;
    }

    sound = samplerSound;
    velocity = (int) (vel * 127.0f);
    // The voice holds its own share of the buffer, so the samples stay valid for the whole note
    // even if the sound takes a new one.
    audio = sound->getAudioBuffer();
    if (audio == nullptr || audio->getNumChannels() < 1 || layer == nullptr)
    {
        resetVoice();
        return;
    }
    scratch.setSize (juce::jlimit (1, 2, audio->getNumChannels()), scratchCapacity, false, false, true);
    highQuality = sound->isHighQuality();
    scrub = sound->isScrub();
    sourceRate = sound->getSourceSampleRate() > 0.0 ? sound->getSourceSampleRate() : getSampleRate();
    commitPendingEnvelopes();

    note = midiNoteNumber;
    wheel = pitchWheel;
    wheelSmoother.setCurrentAndTargetValue ((float) wheel);
    bendUp = (int) (mapped (bendUpParam) * 100.0f);
    bendDown = (int) (mapped (bendDownParam) * 100.0f);
    scrubForward = (int) mapped (scrubFwd);
    scrubBack = (int) mapped (scrubBackParam);
    scrubBase = 0.0f;
    // The ramp counts blocks, as one step is taken per block. A lag of 100 ms at 48000 Hz gives
    // 0.1 * 48000 / 512, so 9 steps, which is close to 100 ms with blocks of 512 samples.
    wheelSmoother.reset (getSampleRate(), mapped (pitchLag) / 1000.0 / 512.0);

    rootNote = sound->getMidiRootNote();
    auto& env = *envelope;
    env.attack = mapped (attack);
    env.hold = mapped (hold);
    env.decay = mapped (decay);
    env.sustain = mapped (sustain);
    env.release = mapped (release);
    if (raw (rndAttack) > 0.0f)
        env.attack += layer->random.nextFloat() * raw (rndAttack);
    env.delay = 0.0f;
    env.startLevel = 0.0f;
    env.sampleRate = (float) sourceRate;
    env.exponential = true;
    env.start();

    // In semitones, with the fraction of each setting cut off: one octave, -2 semitones and 50
    // cents make 12 - 2 + 0.5 = 10.5.
    pitchOffset = (int) mapped (octavePitch) * 12 + (int) mapped (semiPitch) + (int) mapped (centsPitch) / 100.0;
    keyTracking = mapped (octaveRatio);
    pitchModulation = mapped (pitchMod);

    // Has to stand before updatePitchRatio, which in scrub mode compares the wheel's direction
    // with this target.
    direction = targetDirection = 1;
    directionXfadeState = 0;
    // The voice started last owns the layer's playhead; renderNextBlock checks this before moving
    // it.
    if (layer != nullptr)
        layer->currentVoice.store (this);
    length = audio->getNumSamples();
    fadeOutLength = (float) (sound->getFadeOut() * sourceRate);

    const float v = (float) velocity;
    // Works out to (v / 127) squared: velocity 64 gives 4096 / 16129, about 0.25. A velocity
    // truncated to 0 divides to infinity and ends as gain 0.
    leftGain = rightGain = std::pow (10.0f, std::log10 (16129.0f / (v * v)) * -20.0f / 20.0f);

    auto& layerRandom = layer->random;
    // Adds a random whole number of units up or down. For semitones, depth 0.5 and a draw of 0.8
    // give 0.5 * 0.8 * 12 = 4.8, rounded to 5. A depth of 0 returns before drawing, so it uses up
    // no random numbers.
    auto detune = [&] (int param, double scale, double unit)
    {
        const float depth = raw (param);
        if (depth <= 0.0f)
            return;
        const double amount = juce::roundToInt (layerRandom.nextFloat() * depth * scale) * unit;
        pitchOffset += layerRandom.nextBool() ? amount : -amount;
    };
    detune (rndOctave, 5.0, 12.0);
    detune (rndSemi, 12.0, 1.0);
    {
        const float depth = raw (rndCents);
        if (depth > 0.0f)
        {
            // Rounded to hundredths of a semitone, at most one semitone either way.
            const double cents = juce::roundToInt (layerRandom.nextFloat() * depth * 100.0f) / 100.0;
            pitchOffset += layerRandom.nextBool() ? cents : -cents;
        }
    }
    updatePitchRatio();

    // The note starts facing the way the wheel already points, as updatePitchRatio has just read
    // it.
    if (scrub)
        direction = targetDirection;
    const int soundLoopType = sound->getLoopType();
    // Only sounds that play once can start backward at random, in about half the notes; the draw
    // comes from the voice's own generator and leaves the layer's sequence alone.
    if ((soundLoopType == 0 || soundLoopType == 5) && raw (rndDir) > 0.5f && random.nextBool())
        direction = -1;
    targetDirection = direction;

    const double outputRate = getSampleRate();
    // In output samples: a pause of 0.5 s at 48000 Hz, played an octave above the root, lasts
    // 12000.
    pauseCountdown = (int) (outputRate * inversePitchRatio * sound->getPauseDelay());
    if (raw (rndDelay) > 0.0f)
    {
        const int d = juce::roundToInt (outputRate * inversePitchRatio * layerRandom.nextFloat() * raw (rndDelay));
        // The random part lengthens or shortens the fixed pause with equal chance, never below 0;
        // without a fixed pause it can only lengthen.
        if (layerRandom.nextBool() || pauseCountdown == 0)
            pauseCountdown = pauseCountdown + d;
        else
            pauseCountdown = juce::jmax (0, pauseCountdown - d);
    }

    // A count above 0 makes renderNextBlock use the loop start as lower bound, so scrubbing is
    // confined to an existing loop from its first block.
    loopCounter = scrub ? 1 : 0;
    position = 0.0;
    for (auto& h : crossfadeHeads)
    {
        h.index = -1;
        resetResampler (h, 0.0);
    }
    loopXfadeRunning = false;
    previousPosition = 0.0;
    start = endTrim = 0;
    playFraction = 0.0f;
    pan = 0.0f;
    if (raw (rndPan) > 0.0f)
    {
        const float p = layerRandom.nextFloat() * raw (rndPan);
        pan = layerRandom.nextBool() ? p : -p;
    }

    auto& soundRegions = sound->getRegions();
    // With two or more regions each note takes the next one as its range and its loop; otherwise
    // the sound's start and stop offsets set the range.
    useRegions = soundRegions.getNumEntries() >= 2;
    if (! useRegions)
    {
        start = (int) (length * sound->getStartOffset());
        // Samples cut from the end: a stop offset of 0.75 on 1000 samples trims 250, so end
        // becomes 750.
        endTrim = (int) ((1.0f - sound->getStopOffset()) * length);
    }
    else
    {
        const auto region = soundRegions.nextRegion();
        start = (int) (length * region.first);
        endTrim = (int) ((1.0 - region.second) * length);
        regionLoopStart = start;
        regionLoopEnd = length - endTrim;
    }
    end = length - endTrim;

    int c = 0;
    if (raw (rndStart) > 0.0f)
    {
        const float depth = raw (rndStart);
        if (soundLoopType == 3)
        {
            const double loopTop = length * (double) sound->getLoopStop();
            position = loopTop - std::trunc (layerRandom.nextFloat() * depth * (loopTop - length * (double) sound->getLoopStart()));
        }
        else
            c = (int) (layerRandom.nextFloat() * depth * (float) (end - start));
    }
    // The random offset c always leads into the range: forward from start, backward from end.
    position = direction == -1 ? (double) (end - c) : start + c + position;

    speedIndependentLength = (int) (end / speedBeforeScrub);
    bounce = false;
    // Release-trigger layers override the sound's loop type with mode 5, so stopNote lets them
    // play out.
    loopMode = isReleaseTriggerLayer() ? 5 : soundLoopType;
    // Equal loop points mean no loop; modes 0 and 5 keep them that way.
    loopStart = loopEnd = 0;
    loopXfadeLength = loopXfadeHalf = 0.0f;

    if (loopMode >= 1 && loopMode <= 4)
    {
        refreshLoopPoints();
        if (loopMode == 4)
            bounce = true;
        if (loopMode == 3)
            direction = -1;
        if (loopMode <= 3)
        {
            // The crossfade may not exceed the loop. The points are unsigned, so the difference is
            // taken in signed 64 bits: start 500 and end 300 give -200, which the next step raises
            // to 0, instead of a huge number.
            loopXfadeLength = (float) juce::jmin ((juce::int64) loopEnd - (juce::int64) loopStart,
                                                  (juce::int64) (sound->getLoopXfade() * sourceRate));
            loopXfadeLength = juce::jmax (0.0f, loopXfadeLength);
            loopXfadeHalf = loopXfadeLength * 0.5f;
        }
    }

    directionXfadeLength = (int) (sourceRate * 0.1);
    if (loopMode == 3)
    {
        position = (double) loopEnd - c;
        if (position < (double) loopStart)
            position = loopEnd;
    }
    if (bounce)
        loopXfadeLength = loopXfadeHalf = 0.0f;

    if (raw (rndGain) > 0.0f)
    {
        // Drawn to keep the layer's random sequence as it always was; the gain stays as it is.
        (void) layerRandom.nextFloat();
        (void) layerRandom.nextBool();
    }

    // Placed only now, because the loop mode above can still move the position.
    for (auto& h : mainHeads)
    {
        h.index = (int) position;
        resetResampler (h, position - std::floor (position));
    }

    const auto& ampCurve = layer->curves[QLLayerParameterHolder::sampleAmpCurve];
    const float startFraction = length > 0 ? (float) (position / length) : 0.0f;
    if (ampCurve == nullptr || layer->ampEnvOff)
        sampleAmp.setTargetValue (1.0f);
    else
        sampleAmp.setTargetValue (ampCurve->getValueAt (startFraction));
    // Resetting after setting the target moves the current value onto it, so the note begins at
    // the curve's level without a ramp.
    sampleAmp.reset (1);

    const float gainFactor = mapped (layerGain);
    leftGain *= gainFactor;
    rightGain *= gainFactor;

    timedAmp.reset (1);
    timedAmp.setCurrentAndTargetValue (1.0f);
    timedPan.reset (1);
    timedPan.setCurrentAndTargetValue (0.5f);
    timedDirection = 0.0f;
    timedHighPass.appliedCutoff = -1.0f;
    timedLowPass.appliedCutoff = -1.0f;
    doppler.reset();
    // applyTimedEnvelopes only ever raises these flags, so a filter or Doppler once active keeps
    // processing until the next note starts.
    dopplerActive = highPassActive = lowPassActive = false;
    noteTime = releaseTime = 0.0;
    auxiliary.reset (outputRate, sourceRate, position);

    auto* panSlot = layer->findTimedEnvelope (timedNames[tsePan]);
    // Drawn once per note, so a mirrored pan keeps its side throughout.
    panSideFlag = isTimedEnvelopeOn (panSlot) && panSlot->flag ? random.nextBool() : false;
    auto* dirSlot = layer->findTimedEnvelope (timedNames[tseDirection]);
    directionSideFlag = isTimedEnvelopeOn (dirSlot) && dirSlot->flag ? random.nextBool() : false;

    flipPending = false;
    sampleLoopEnded = false;
    for (auto& h : tailHeads)
    {
        h.index = -1;
        resetResampler (h, 0.0);
    }
    pendingDirection = 0;
}

bool QLSamplerVoice::isReleaseTriggerLayer() const
{
    return layer != nullptr && layer->isReleaseTrigger();
}

// Repeated every block for looping modes, so moved loop points reach a sounding note, while a
// region keeps the bounds chosen at its start. The loop end is capped at the trimmed end: on 1000
// samples with end 750, a stop of 0.9 gives 750.
void QLSamplerVoice::refreshLoopPoints() noexcept
{
    if (useRegions)
    {
        loopStart = (juce::uint32) juce::jmax (0, regionLoopStart);
        loopEnd = (juce::uint32) juce::jmax (0, regionLoopEnd);
        return;
    }
    loopStart = (juce::uint32) juce::jmax (0, (int) (length * sound->getLoopStart()));
    loopEnd = (juce::uint32) juce::jmax (0, juce::jmin (end, (int) (length * sound->getLoopStop())));
}

//==============================================================================
void QLSamplerVoice::stopNote (float, bool allowTailOff)
{
    // A voice still in its pause has sounded nothing and is simply reset below; mode 5 goes
    // through this branch even then, so that a note-off cannot cancel it.
    if (pauseCountdown <= 0 || loopMode == 5)
    {
        if (allowTailOff)
        {
            if (audio != nullptr)
            {
                hardStopActive = false;
                // A second note-off must not restart the release. The voice stays allocated here;
                // renderNextBlock resets it once the envelope has finished.
                if (loopMode != 5 && ! isInRelease())
                    envelope->releaseNote();
            }
            return;
        }

        if (audio != nullptr && ! renderingHardStop)
        {
            // A cut without tail would click, so the next 1024 samples are rendered ahead and
            // faded to 0. They survive resetVoice and are mixed under the next note started on
            // this voice. The render has to come before the reset, which drops the audio and layer
            // it needs.
            renderingHardStop = true;
            hardStop.clear();
            hardStopActive = false;
            renderNextBlock (hardStop, 0, hardStopLength);
            hardStop.applyGainRamp (0, hardStopLength, 1.0f, 0.0f);
            hardStopIndex = 0;
            hardStopActive = true;
            renderingHardStop = false;
        }
        resetVoice();
        return;
    }
    resetVoice();
}

//==============================================================================
void QLSamplerVoice::applyTimedEnvelopes (double& d) noexcept
{
    const double outputRate = getSampleRate();
    for (int i = 0; i < numTimed; ++i)
    {
        auto* slot = layer->findTimedEnvelope (timedNames[i]);
        if (! isTimedEnvelopeOn (slot))
            continue;

        // The slot's clock picks the time since release or since the start, counted in output
        // samples: 24000 at 48000 Hz with a duration of 2 gives t = 0.25.
        const double elapsed = slot->clock ? releaseTime : noteTime;
        float t = (float) (elapsed / outputRate / slot->duration);
        // 0 / 0 from a duration of 0 at time 0 has no place on the curve, so the envelope is left
        // out for this block.
        if (std::isnan (t))
            continue;
        // A looped envelope keeps t beyond 1, since its evaluation wraps it.
        if (! slot->loop)
            t = juce::jlimit (0.0f, 1.0f, t);
        const auto& curve = slot->current;

        switch (i)
        {
            case tseAmp:
                QLVSEProcessing::applyAmpEnvelope (timedAmp, t, curve, outputRate, slot->loop);
                break;
            case tsePan:
            {
                QLVSEProcessing::applyPanEnvelope (timedPan, t, curve, outputRate, slot->loop);
                // Curve values 0..1 become -1..1, with 0.5 in the centre; without the side flag
                // the upper half of the curve leans left.
                const float p = 2.0f * timedPan.getNextValue() - 1.0f;
                pan = panSideFlag ? p : -p;
                break;
            }
            case tseDirection:
            {
                QLVSEProcessing::evaluateEnvelope (timedDirection, t, curve, slot->loop);
                float s = 2.0f * timedDirection - 1.0f;
                if (directionSideFlag)
                    s = -s;
                // Only the curve's exact ends 0 and 1 ask for a direction. Comparing with the
                // target keeps a curve resting at an end from flipping again, and the flip itself
                // waits for the start of the next block.
                if ((s == 1.0f || s == -1.0f) && (int) s != targetDirection)
                    flipPending = true;
                break;
            }
            case tseHpf:
                timedHighPass.setPosition (t, curve, (float) outputRate, slot->loop);
                highPassActive = true;
                break;
            case tseLpf:
                timedLowPass.setPosition (t, curve, (float) outputRate, slot->loop);
                lowPassActive = true;
                break;
            case tseDoppler:
            {
                doppler.setPosition (t, curve, (float) outputRate, slot->loop, slot->range);
                dopplerActive = true;
                double g;
                if (slot->range == -1)
                {
                    jassertfalse;
                    const double offset = doppler.pitchOffset.getNextValue();
                    g = offset >= 0.0 ? offset + 1.0 : 1.0 / (1.0 - offset);
                }
                else
                    g = doppler.pitchRatio.getNextValue();
                d *= g;
                // Outside scrub mode the speed is kept at 0.01 or more so that the note still
                // reaches its end; scrubbing may stand still.
                if (! scrub)
                    d = juce::jmax (0.01, d);
                break;
            }
            case tsePitch:
            {
                const float p = slot->loop ? curve->getWrappedValueAt (t) : curve->getValueAt (t);
                const double m = 2.0 * p - 1.0;
                double f;
                // Below range 1 the factor runs from 1/7 through 1 to 7. Otherwise range is in
                // semitones either way: 12 with p = 0.75 gives m = 0.5 and a factor of 2^0.5,
                // about 1.41.
                if (slot->range < 1)
                    f = m > 0.0 ? 1.0 + 6.0 * m : (m < 0.0 ? 1.0 / (1.0 - 6.0 * m) : 1.0);
                else
                    f = std::pow (2.0, slot->range * m / 12.0);
                d *= f;
                if (! scrub)
                    d = juce::jmax (0.01, d);
                break;
            }
            default:
                break;
        }
    }
}

void QLSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (audio == nullptr || numSamples <= 0)
        return;

    // Longer blocks than the scratch holds render in parts, so nothing is reallocated.
    if (numSamples > scratchCapacity)
    {
        // Any part can end the note and drop the audio, so that is checked before each one.
        for (int done = 0; done < numSamples && audio != nullptr; done += scratchCapacity)
            renderNextBlock (output, startSample + done, juce::jmin (scratchCapacity, numSamples - done));
        return;
    }

    if (flipPending)
    {
        flipDirection();
        flipPending = false;
    }

    const float newModulation = mapped (pitchMod);
    bool pitchChanged = newModulation != pitchModulation;
    pitchModulation = newModulation;
    const int smoothedWheel = (int) wheelSmoother.getNextValue();
    if (smoothedWheel != wheel)
    {
        wheel = smoothedWheel;
        pitchChanged = true;
    }
    if (scrub && pendingDirection != 0 && directionXfadeState == 0)
        pitchChanged = true;
    if (pitchChanged)
        updatePitchRatio();

    commitPendingEnvelopes();
    playFraction = (float) (position / length);
    // Always two channels, because pan, envelope and filters work on both; the split above keeps
    // the size within the scratch's capacity.
    scratch.setSize (2, numSamples, false, false, true);

    if (loopMode >= 1 && loopMode <= 4)
        refreshLoopPoints();

    // The first pass runs from the trimmed start into the loop; once the loop counter is above 0
    // the loop start becomes the lower bound. Mode 3 begins inside the loop and uses it at once.
    lower = (loopEnd > loopStart && (loopCounter > 0 || loopMode == 3)) ? loopStart : (juce::uint32) juce::jmax (0, start);
    // Never below lower, so the reader gets no inverted range.
    upper = juce::jmax (lower, (juce::uint32) juce::jmax (0, (int) (loopEnd > loopStart ? (int) loopEnd : end)));

    // Lets a released note leave its loop. Without a crossfade the loop is dropped and the note
    // runs on to end; with one it stays, and the fade is shortened to the samples before the loop
    // start: 300 there cuts 500 to 300. refreshLoopPoints restores the points every block, so this
    // repeats as well.
    if (loopEnd > loopStart && isInRelease())
    {
        if (bounce)
            direction = 1;
        if (loopXfadeLength == 0.0f)
        {
            loopStart = loopEnd = 0;
            upper = (juce::uint32) juce::jmax (0, end);
            lower = juce::jmin (lower, upper);
        }
        else if ((float) loopStart - loopXfadeLength < 0.0f)
        {
            loopXfadeLength = (float) loopStart;
            loopXfadeHalf = loopXfadeLength * 0.5f;
        }
    }

    // A copy, so that the envelope factors below apply to this block only and do not pile up in
    // speed.
    double d = speed;
    if (speedIndependentLength > 0 && speed != 0.0)
        envelopeFraction = (float) (position / length);
    const auto& pitchCurve = layer->curves[QLLayerParameterHolder::samplePitchCurve];
    if (pitchCurve != nullptr && ! layer->pitchEnvOff)
    {
        // A curve value of 0.5 leaves the speed as it is and 1 doubles it.
        d *= 2.0 * pitchCurve->getValueAt (envelopeFraction);
        if (! scrub)
            d = juce::jmax (0.01, d);
    }

    applyTimedEnvelopes (d);

    if (layer->currentVoice.load() == this && ! std::isnan (envelopeFraction))
        layer->setPlayheadPosition (envelopeFraction);

    const auto& ampCurve = layer->curves[QLLayerParameterHolder::sampleAmpCurve];
    if (ampCurve != nullptr && ! layer->ampEnvOff && speed != 0.0)
    {
        const float fraction = (float) (position / length);
        if (std::isnan (fraction))
            jassertfalse;
        else
            sampleAmp.setTargetValue (ampCurve->getValueAt (fraction));
    }

    blockSpeed = (float) d;
    int silent = 0;
    const int produced = renderSamples (scratch, numSamples, (float) d, lower, upper, silent);

    // A block that lies wholly in the pause skips the envelope, and the loop below starts at
    // silent, so the attack begins with the first audible sample.
    if (silent < numSamples)
    {
        if (pan != 0.0f)
        {
            // Linear pan: 0.5 gives 0.25 on the left and 0.75 on the right.
            scratch.applyGain (0, 0, numSamples, 1.0f - (pan + 1.0f) / 2.0f);
            scratch.applyGain (1, 0, numSamples, (pan + 1.0f) / 2.0f);
        }

        auto* l = scratch.getWritePointer (0);
        auto* r = scratch.getWritePointer (1);
        for (int i = silent; i < produced; ++i)
        {
            if (envelope->isFinished())
            {
                juce::FloatVectorOperations::clear (l + i, numSamples - i);
                juce::FloatVectorOperations::clear (r + i, numSamples - i);
                break;
            }
            const float g = envelope->step();
            l[i] *= g;
            r[i] *= g;
        }
    }

    if (highPassActive)
        timedHighPass.process (scratch);
    if (lowPassActive)
        timedLowPass.process (scratch);
    if (dopplerActive)
        doppler.process (scratch);
    if (scrub)
        for (int c = 0; c < 2; ++c)
            scrubFilters[c].processBlock (scratch.getWritePointer (c), numSamples);

    // Added, not copied, as other voices share the output.
    for (int c = 0; c < juce::jmin (2, output.getNumChannels()); ++c)
        output.addFrom (c, startSample, scratch, c, 0, numSamples);

    // During stopNote's own render the output is hardStop itself, which must not be mixed into
    // itself.
    if (! renderingHardStop && hardStopActive)
    {
        const int n = juce::jmin (hardStopLength - hardStopIndex, output.getNumSamples());
        for (int c = 0; c < juce::jmin (hardStopChannels, output.getNumChannels()); ++c)
            output.addFrom (c, 0, hardStop, c, hardStopIndex, n);
        hardStopIndex += n;
        if (hardStopIndex >= hardStopLength)
            hardStopActive = false;
    }

    const bool finished = envelope->isFinished();
    // Loops and scrubbing end through the envelope alone. Played once, a note is over at end when
    // moving forward, or before start when moving backward.
    const bool playedOut = ! scrub && (loopMode == 0 || loopMode == 5)
                           && ((direction > 0 && position >= (double) juce::jmax ((int) loopEnd, end))
                               || (direction < 0 && position < (double) start));
    if (finished || playedOut)
        resetVoice();
}
