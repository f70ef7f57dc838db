// REX loops as the gateway reads them (QLRexReader: length, rate, depth, channels, tempo and the
// creator texts) and as the audition engine renders them (RexAudioSource: every slice placed at
// its position). The loop bytes are handed to the REX library, which here is the stand-in the
// metadata tests use (tests/metadata/RexTestLibrary.c, built beside this target): it reads the
// bytes in its own small layout and answers with what they say, so every value the program takes
// from the library (counts, lengths, positions, tempo, texts) is the fuzzer's. The first byte
// picks the extension (.rx2 or .rex) and whether the loop is also rendered.
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/formats/QLRexReader.h"
#include "metadata/rex/RexAudioSource.h"
#include "metadata/rex/RexLoop.h"
#include "platform/rex/RexLibrary.h"
#include "scanning/gateway/QLAudioScanner.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    // The library stays loaded for the process, as the start-up code's reader keeps it.
    static const QLRexReader* keeper = []
    {
        QLMetadataChunkReaders::install();
        const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                 .getParentDirectory().getChildFile ("libqlrexfuzz.so");
        qlrex::setLibraryPath (library.getFullPathName().toStdString());
        return new QLRexReader (juce::File(), "REX ");
    }();
    juce::ignoreUnused (keeper);
    const qlfuzz::Split input (data, size);

    const auto file = qlfuzz::scratchFile ("rex", (input.selector & 1) != 0 ? "loop.rex" : "loop.rx2", input.bytes, input.length);

    auto record = QLAudioScanner (file).getMetadata();
    if (record != nullptr)
        record->toXmlString ("MAGIC", false);

    // Loops of up to ten seconds at the output rate are rendered: longer ones take the same paths,
    // only longer (a five-minute loop takes seconds here, where every loop is instrumented).
    const bool shortLoop = RexLoop (file).getLengthInFrames (RexAudioSource::outputRate) <= (juce::int64) (10 * RexAudioSource::outputRate);
    if ((input.selector & 2) != 0 && shortLoop)
    {
        RexAudioSource source (file);
        juce::AudioBuffer<float> block (2, 512);
        source.setNextReadPosition (source.getTotalLength() / 2);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    }
    return 0;
}
