// Sound files as audition decodes them: the decoder QTManager picks by extension (JUCE's readers
// for WAV, AIFF, FLAC, Ogg Vorbis and MP3, each file stream with a leading ID3v2 tag skipped)
// read unbuffered from the start, then from a position inside, as the player and the overview
// builder read; Ogg Vorbis files also go through the gateway's OggScanner (audio properties).
// The first byte picks the extension (bits 0-2, modulo 6: wav, aif, flac, ogg, mp3, and
// "sound" with none), bit 3 a seek to the middle, bits 4-5 the read size (512 to 4096 frames).
// The decode is held to a few blocks: a header may claim hours.
#include "FuzzSupport.h"

#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/ogg/OggScanner.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    // As the application starts: the metadata readers (which also decode WAV and AIFF audio for
    // audition) and the Ogg reader.
    static const bool installed = [] { QLMetadataChunkReaders::install(); OggScanner::install(); return true; }();
    juce::ignoreUnused (installed);
    const qlfuzz::Split input (data, size);

    static const char* const names[] = { "sound.wav", "sound.aif", "sound.flac", "sound.ogg", "sound.mp3", "sound" };
    const auto* name = names[(input.selector & 7) % 6];
    const auto file = qlfuzz::scratchFile ("audition", name, input.bytes, input.length);

    if (file.hasFileExtension ("ogg"))
    {
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, true, false));
        if (io != nullptr)
            io->readAudioProperties();
    }

    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, -1);
    if (decoder == nullptr)
        return 0;

    const int frames = 512 << ((input.selector >> 4) & 3);
    const int channels = juce::jlimit (1, 64, decoder->getNumChannels());
    decoder->prepareToPlay (frames, 48000.0);
    juce::AudioBuffer<float> buffer (channels, frames);
    const auto readBlocks = [&]
    {
        for (int i = 0; i < 8 && ! decoder->isFinished(); ++i)
        {
            juce::AudioSourceChannelInfo info (&buffer, 0, frames);
            decoder->getNextAudioBlock (info);
        }
    };
    readBlocks();
    if ((input.selector & 8) != 0)
    {
        decoder->setNextReadPosition (decoder->getTotalLength() / 2);
        readBlocks();
    }
    decoder->releaseResources();
    return 0;
}
