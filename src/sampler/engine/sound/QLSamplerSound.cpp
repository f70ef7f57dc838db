/*
 * Keeps one sample with its note set and playback settings, edits its audio and turns both into
 * saved forms. Reversing and flipping work in place and toggle their entry in processHistory,
 * while stretching starts each time from originalAudio and publishes a new buffer through
 * setAudio. Settings travel through createStateTree and restoreFromTree; restoreProcessHistory
 * then repeats the edits on freshly read audio and needs the restored sample rate, so it has to
 * come second. The audio itself leaves as FLAC data or as a hash.
 */
#include "sampler/engine/sound/QLSamplerSound.h"

#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/files/FileReplacement.h"
#include "sampler/engine/analysis/QLEnvelopeExtractor.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/stretch/QLSamplerStretch.h"
#include "sampler/engine/sound/QLSamplerSoundArchiver.h"

#include <zlib.h>

#include <algorithm>

// These names and the ones in soundIds are part of the saved trees. A renamed one is no longer
// found in an existing tree, and its value is then read as missing.
const juce::Identifier QLSamplerSound::sampleType ("sample");
const juce::Identifier QLSamplerSound::historyType ("processHistory");
const juce::Identifier QLSamplerSound::processEntry ("p");
const juce::Identifier QLSamplerSound::processProperty ("process");

namespace
{
namespace soundIds
{
// pitch and pitchScale differ only in case in the saved text: "Pitch" belongs to the pAttribs
// child and "pitch" to a stretch entry in the history.
const juce::Identifier version ("version"), sourceSampleRate ("sourceSampleRate"), midiRootNote ("midiRootNote"),
    midiNotes ("midiNotes"), startOffset ("startOffset"), stopOffset ("stopOffset"), pauseDelay ("pauseDelay"),
    loopStart ("loopStart"), loopStop ("loopStop"), loopXfade ("loopXfade"), loopType ("loopType"), name ("name"),
    fadeOut ("fadeOut"), rndmute ("rndmute"), midiChannel ("midiChannel"), hq ("hq"), scrub ("scrub"),
    pAttribs ("pAttribs"), sourcePath ("sourcePath"), pitch ("Pitch"), inPoint ("InPoint"), outPoint ("OutPoint"),
    stretch ("stretch"), pitchScale ("pitch");
}

QLSamplerSound::BufferPtr copyOfBuffer (const QLSamplerSound::Buffer& b)
{
    return std::make_shared<QLSamplerSound::Buffer> (b);
}

void reverseChannels (QLSamplerSound::Buffer& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        auto* s = b.getWritePointer (c);
        std::reverse (s, s + b.getNumSamples());
    }
}

void flipChannelOrder (QLSamplerSound::Buffer& b)
{
    const int n = b.getNumChannels();
    if (n < 2)
        return;
    auto* const* channels = b.getArrayOfWritePointers();
    // Swaps pairs from the outside in: three channels exchange 0 and 2 and leave 1 alone.
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        std::swap_ranges (channels[i], channels[i] + b.getNumSamples(), channels[j]);
}
}

QLSamplerSound::QLSamplerSound (const juce::String& soundName, boost::shared_ptr<playerAttributes> attrs, BufferPtr buffer,
                                double rate, const juce::BigInteger& notes, int rootNote, int channel,
                                QLLayerParameterHolder* owner)
    : layer (owner), audio (std::move (buffer)), name (soundName), sourceSampleRate (rate), midiNotes (notes),
      midiRootNote (rootNote), midiChannel (channel), attributes (std::move (attrs))
{
    lengthInSamples = audio != nullptr ? audio->getNumSamples() : 0;
    // The copy lets mirrorRegions change this sound's regions without touching the attributes,
    // which are shared. With no regions bound, nextRegion gives the whole sound.
    if (attributes != nullptr && attributes->regions.isValid() && attributes->regions.getNumChildren() > 0)
        regions.setRegions (std::make_shared<juce::ValueTree> (attributes->regions.createCopy()));
}

QLSamplerSound::~QLSamplerSound() = default;

bool QLSamplerSound::appliesToNote (int n)
{
    return n >= 0 && midiNotes[n];
}

bool QLSamplerSound::appliesToChannel (int)
{
    return true;
}

void QLSamplerSound::setMidiRootNote (int note)
{
    jassert (note < 128);
    midiRootNote = note;
}

void QLSamplerSound::setLoopType (int type)
{
    loopType = type;
    jassert (type <= 5);
}

//==============================================================================
int QLSamplerSound::getLowNote() const
{
    // An empty set has no next bit (-1), which reads as note 0, the same as a set that holds note
    // 0.
    return juce::jmax (0, midiNotes.findNextSetBit (0));
}

int QLSamplerSound::getHighNote() const
{
    return juce::jmax (0, midiNotes.getHighestBit());
}

void QLSamplerSound::setHighNote (int note)
{
    // The low end has to be read before clear. The result is one unbroken range, so gaps are
    // filled: notes 60 to 72 with a new high note of 64 become 64 - 60 + 1 = 5 notes, 60 to 64. A
    // note below the low end leaves the set empty.
    const int low = midiNotes.findNextSetBit (0);
    jassert (low >= 0);
    midiNotes.clear();
    if (note >= juce::jmax (0, low))
        midiNotes.setRange (juce::jmax (0, low), note - juce::jmax (0, low) + 1, true);
}

void QLSamplerSound::setLowNote (int note)
{
    // The mirror case: 60 to 72 with a new low note of 65 gives 72 - 65 + 1 = 8 notes, 65 to 72. A
    // set that was empty has -1 as its highest bit and stays empty.
    const int high = midiNotes.getHighestBit();
    jassert (high >= 0);
    midiNotes.clear();
    if (high >= note && note >= 0)
        midiNotes.setRange (note, high - note + 1, true);
}

//==============================================================================
juce::ValueTree QLSamplerSound::createStateTree() const
{
    juce::ValueTree t (sampleType);
    t.setProperty (soundIds::version, 1.0, nullptr);
    t.setProperty (soundIds::sourceSampleRate, sourceSampleRate, nullptr);
    t.setProperty (soundIds::midiRootNote, midiRootNote, nullptr);
    // The set is written as one decimal number in which bit n stands for note n, so notes 0 and 2
    // give "5". notesFromText reads it back.
    t.setProperty (soundIds::midiNotes, midiNotes.toString (10, 1), nullptr);
    t.setProperty (soundIds::startOffset, (double) startOffset, nullptr);
    t.setProperty (soundIds::stopOffset, (double) stopOffset, nullptr);
    t.setProperty (soundIds::pauseDelay, (double) pauseDelay, nullptr);
    t.setProperty (soundIds::loopStart, (double) loopStart, nullptr);
    t.setProperty (soundIds::loopStop, (double) loopStop, nullptr);
    t.setProperty (soundIds::loopXfade, (double) loopXfade, nullptr);
    t.setProperty (soundIds::loopType, loopType, nullptr);
    t.setProperty (soundIds::name, name, nullptr);
    t.setProperty (soundIds::fadeOut, (double) fadeOut, nullptr);
    t.setProperty (soundIds::rndmute, rndmute, nullptr);
    t.setProperty (soundIds::midiChannel, midiChannel, nullptr);
    t.setProperty (soundIds::hq, hq, nullptr);
    t.setProperty (soundIds::scrub, scrub, nullptr);

    if (attributes != nullptr)
    {
        // This child only describes the source; restoreFromTree does not read it. It is added only
        // while the sound has audio.
        juce::ValueTree p (soundIds::pAttribs);
        p.setProperty (soundIds::sourcePath, attributes->sourcePath, nullptr);
        if (attributes->metadata != nullptr)
        {
            p.setProperty (soundIds::pitch, attributes->metadata->getDouble ("Pitch", 1.0), nullptr);
            p.setProperty (soundIds::inPoint, attributes->metadata->getDouble ("InPoint", 0.0), nullptr);
            p.setProperty (soundIds::outPoint, attributes->metadata->getDouble ("OutPoint", 1.0), nullptr);
        }
        if (getAudioBuffer() != nullptr)
            t.appendChild (p, nullptr);
    }
    return t;
}

juce::BigInteger QLSamplerSound::notesFromText (const juce::String& text)
{
    // Digits are counted before anything is parsed, so an overlong text gives an empty set instead
    // of a huge number. Leading zeros do not count: "0060" has two significant digits. A set of
    // all 128 notes needs 39.
    int significant = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= '0' && *p <= '9' && (significant > 0 || *p != '0') && ++significant > maxNoteSetDigits)
            return {};

    juce::BigInteger notes;
    notes.parseString (text, 10);
    return notes;
}

void QLSamplerSound::restoreFromTree (const juce::ValueTree& t)
{
    if (! t.isValid())
        return;
    jassert (t.hasType (sampleType));

    sourceSampleRate = t.getProperty (soundIds::sourceSampleRate);
    midiNotes = notesFromText (t.getProperty (soundIds::midiNotes).toString());
    midiChannel = t.getProperty (soundIds::midiChannel);
    hq = t.getProperty (soundIds::hq, true);
    scrub = t.getProperty (soundIds::scrub, false);
    // Values missing from the tree take these defaults; start 0 and stop 1 span the full length.
    startOffset = t.getProperty (soundIds::startOffset, 0.0);
    stopOffset = t.getProperty (soundIds::stopOffset, 1.0);
    pauseDelay = t.getProperty (soundIds::pauseDelay, 0.0);
    fadeOut = t.getProperty (soundIds::fadeOut, 0.0);
    rndmute = t.getProperty (soundIds::rndmute, false);
    loopStart = t.getProperty (soundIds::loopStart, 0.0);
    loopStop = t.getProperty (soundIds::loopStop, 0.0);
    loopXfade = t.getProperty (soundIds::loopXfade, 0.0);
    setMidiRootNote (t.getProperty (soundIds::midiRootNote));
    setLoopType (t.getProperty (soundIds::loopType, 0));
    name = t.getProperty (soundIds::name).toString();
}

//==============================================================================
int QLSamplerSound::findHistoryEntry (const juce::String& process) const
{
    for (int i = 0; i < processHistory.getNumChildren(); ++i)
        if (processHistory.getChild (i).getProperty (processProperty).toString() == process)
            return i;
    return -1;
}

void QLSamplerSound::toggleHistoryEntry (const juce::String& process)
{
    // Doing such an edit twice undoes it, so the second call removes the entry: reversing,
    // flipping and reversing again leaves just "flip".
    const int index = findHistoryEntry (process);
    if (index >= 0)
    {
        processHistory.removeChild (index, nullptr);
        return;
    }
    juce::ValueTree entry (processEntry);
    entry.setProperty (processProperty, process, nullptr);
    processHistory.appendChild (entry, nullptr);
}

bool QLSamplerSound::isReversed() const
{
    return findHistoryEntry ("rvs") >= 0;
}

void QLSamplerSound::reverse (bool mirrorRegions)
{
    auto buffer = getAudioBuffer();
    if (buffer == nullptr)
        return;
    if (mirrorRegions && regions.getNumEntries() > 0)
        regions.mirrorRegions();
    reverseChannels (*buffer);
    // originalAudio is turned as well, since the next stretch starts from it and would otherwise
    // bring back the old direction.
    if (originalAudio != nullptr)
        reverseChannels (*originalAudio);
    toggleHistoryEntry ("rvs");
}

void QLSamplerSound::flipChannels()
{
    auto buffer = getAudioBuffer();
    if (buffer == nullptr)
        return;
    flipChannelOrder (*buffer);
    if (originalAudio != nullptr)
        flipChannelOrder (*originalAudio);
    toggleHistoryEntry ("flip");
}

void QLSamplerSound::setAudio (BufferPtr buffer)
{
    // The pointer is replaced atomically; a thread that still holds the old buffer keeps it alive
    // through its own shared pointer.
    std::atomic_store (&audio, std::move (buffer));
}

QLSamplerSound::BufferPtr QLSamplerSound::takeUnprocessedCopy (int& rbIndex)
{
    // Removes the "rb" entry and reports where it stood, so that the caller can put the new one in
    // the same place; -1 when there was none. Working from originalAudio keeps stretches from
    // piling up: a stretch of 2 followed by 1.5 gives 1.5 times the original, not 3.
    rbIndex = findHistoryEntry ("rb");
    if (rbIndex >= 0)
        processHistory.removeChild (rbIndex, nullptr);

    if (originalAudio != nullptr)
        return copyOfBuffer (*originalAudio);

    auto current = getAudioBuffer();
    if (current == nullptr)
        return nullptr;
    // Two separate copies: one stays as the unprocessed audio, the other is the caller's to
    // change.
    originalAudio = copyOfBuffer (*current);
    return copyOfBuffer (*current);
}

void QLSamplerSound::stretchAndPitch (float stretch, float pitch)
{
    // With both factors at 1 the unprocessed audio comes back and no "rb" entry is written.
    // Without originalAudio there is nothing to undo.
    const bool processes = stretch != 1.0f || pitch != 1.0f;
    if (originalAudio == nullptr && ! processes)
        return;

    int index = -1;
    auto work = takeUnprocessedCopy (index);
    if (work == nullptr)
        return;

    if (! processes)
    {
        setAudio (work);
        return;
    }

    auto stretched = stretchBuffer (*work, sourceSampleRate, stretch, pitch);
    if (stretched == nullptr)
        return;
    setAudio (stretched);

    juce::ValueTree entry (processEntry);
    entry.setProperty (processProperty, "rb", nullptr);
    entry.setProperty (soundIds::stretch, (double) stretch, nullptr);
    entry.setProperty (soundIds::pitchScale, (double) pitch, nullptr);
    // An index of -1 appends. With rvs, rb, flip in the history the index is 1, and the new entry
    // goes back between the other two.
    processHistory.addChild (entry, index, nullptr);
}

void QLSamplerSound::applyCurves (const QLEnvelope& stretchCurve, const QLEnvelope& pitchCurve)
{
    if (originalAudio == nullptr && getAudioBuffer() == nullptr)
        return;

    int index = -1;
    auto work = takeUnprocessedCopy (index);
    if (work == nullptr)
        return;

    auto processed = stretchBufferByCurves (*work, sourceSampleRate, stretchCurve, pitchCurve);
    if (processed == nullptr)
        return;
    setAudio (processed);

    juce::ValueTree entry (processEntry);
    entry.setProperty (processProperty, "rb", nullptr);
    processHistory.addChild (entry, index, nullptr);
}

void QLSamplerSound::applyAudioScale (float factor)
{
    if (originalAudio == nullptr && factor == 1.0f)
        return;

    BufferPtr work;
    if (originalAudio != nullptr)
        work = copyOfBuffer (*originalAudio);
    else if (auto current = getAudioBuffer())
    {
        originalAudio = copyOfBuffer (*current);
        work = copyOfBuffer (*current);
    }
    if (work == nullptr)
        return;

    // Scaling by anything but 1 is not offered: the unprocessed audio is restored as it is.
    if (factor != 1.0f)
        for (int c = 0; c < work->getNumChannels(); ++c)
            jassertfalse;

    setAudio (work);
}

void QLSamplerSound::restoreProcessHistory (juce::ValueTree history)
{
    jassert (history.isValid());
    if (! history.isValid())
        return;

    // The edits are repeated in their stored order on audio that must still be unprocessed; a
    // reversal on audio already reversed would turn it back.
    for (int i = 0; i < history.getNumChildren(); ++i)
    {
        const auto entry = history.getChild (i);
        const auto process = entry.getProperty (processProperty).toString();
        if (process == "rvs")
            reverse (false);
        else if (process == "flip")
            flipChannels();
        else if (process == "rb")
        {
            if (entry.hasProperty (soundIds::stretch) && entry.hasProperty (soundIds::pitchScale))
                stretchAndPitch ((float) entry.getProperty (soundIds::stretch), (float) entry.getProperty (soundIds::pitchScale));
            else
                jassertfalse;
        }
        else
            jassertfalse;
    }
    // The calls above have written entries of their own, which the stored tree now replaces.
    processHistory = history;
}

juce::var QLSamplerSound::extractEnvelope() const
{
    auto buffer = getAudioBuffer();
    if (buffer == nullptr)
        return {};
    // The extractor takes its own kind of shared pointer; this one keeps the sound's alive.
    boost::shared_ptr<Buffer> held (buffer.get(), [buffer] (Buffer*) {});
    return QLEnvelopeExtractor::extractAmplitudeEnvelope (held, sourceSampleRate);
}

//==============================================================================
juce::String QLSamplerSound::hashOf (const Buffer& buffer)
{
    // The start value is 1, and the sum runs on from channel to channel, so the order of the
    // channels counts. The sample rate is not part of the hash.
    uLong sum = adler32 (0L, Z_NULL, 0);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        sum = adler32 (sum, reinterpret_cast<const Bytef*> (buffer.getReadPointer (c)),
                       (uInt) (sizeof (float) * (size_t) buffer.getNumSamples()));
    // Going through uint32 keeps the number positive, so the text has at most eight digits.
    return juce::String::toHexString ((juce::int64) (juce::uint32) sum);
}

juce::String QLSamplerSound::getAudioHash() const
{
    auto buffer = getAudioBuffer();
    jassert (buffer != nullptr);
    return buffer != nullptr ? hashOf (*buffer) : juce::String();
}

juce::String QLSamplerSound::getOriginalAudioHash() const
{
    // Empty until there is unprocessed audio apart from the current buffer, after a stretch for
    // instance.
    return originalAudio != nullptr ? hashOf (*originalAudio) : juce::String();
}

std::shared_ptr<juce::MemoryBlock> QLSamplerSound::encode (const BufferPtr& buffer) const
{
    if (buffer == nullptr)
        return nullptr;
    auto block = std::make_shared<juce::MemoryBlock>();
    if (QLSamplerSoundArchiver::writeFlac (*buffer, sourceSampleRate, *block).isNotEmpty())
        return nullptr;
    return block;
}

std::shared_ptr<juce::MemoryBlock> QLSamplerSound::getAudioData() const
{
    return encode (getAudioBuffer());
}

std::shared_ptr<juce::MemoryBlock> QLSamplerSound::getOriginalAudioData() const
{
    return encode (originalAudio);
}

juce::String QLSamplerSound::writeAudio (const juce::File& target) const
{
    auto buffer = getAudioBuffer();
    if (buffer == nullptr)
        return "no audio in buffer";

    // Encoding into memory first means that a FLAC error returns before the target is touched.
    juce::MemoryBlock block;
    const auto error = QLSamplerSoundArchiver::writeFlac (*buffer, sourceSampleRate, block);
    if (error.isNotEmpty())
        return error;

    // Whole or not at all: the old file stays when the new one cannot be written.
    bool opened = false;
    const auto written = writeFileWhole (target, [&block, &opened] (juce::OutputStream& out)
    {
        // Reached only once a stream exists, which tells a failed write from a target that could
        // not be opened.
        opened = true;
        return out.write (block.getData(), block.getSize());
    });
    if (written.wasOk())
        return {};
    juce::Logger::writeToLog (written.getErrorMessage());
    return opened ? "failed to write buffer" : "unable to create output stream";
}
