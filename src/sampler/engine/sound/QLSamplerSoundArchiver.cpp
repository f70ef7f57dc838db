#include "sampler/engine/sound/QLSamplerSoundArchiver.h"

#include "foundation/audio/QLSampleConversion.h"

#include <memory>

juce::String QLSamplerSoundArchiver::writeFlac (const juce::AudioBuffer<float>& audio, double sampleRate, juce::MemoryBlock& destination)
{
    // Not appending: the block holds only the new image afterwards.
    auto stream = std::make_unique<juce::MemoryOutputStream> (destination, false);

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate,
                                                                            (unsigned int) audio.getNumChannels(),
                                                                            24, {}, 5));
    if (writer == nullptr)
    {
        // The format hands a refused stream back to its caller, which deletes it here.
        jassertfalse;
        return "unable to create writer";
    }
    stream.release();   // the writer owns it now

    QLSampleConversion::writeBuffer (*writer, audio, 0, audio.getNumSamples());
    writer->flush();
    writer.reset();     // finishes the stream into the block
    return {};
}
