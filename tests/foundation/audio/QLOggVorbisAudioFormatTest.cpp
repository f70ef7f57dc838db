#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "foundation/audio/QLOggVorbisAudioFormat.h"

#include <memory>

// The comments of an Ogg Vorbis file that ffmpeg made, as the program's reader gives them: the
// UTF-8 the format holds, not its bytes read one by one as Latin-1.
TEST (QLOggVorbisAudioFormat, CommentsAreReadAsTheirUTF8)
{
    qltest::TempFolder folder;
    const auto ogg = folder.child ("comments.ogg");
    const auto title = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x93 \xe9\x9b\xa8 \xf0\x9f\x94\x94");
    ASSERT_TRUE (qltest::runToolOrFail ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                          "-c:a", "libvorbis", "-metadata", "title=" + title, "-metadata", "artist=" + juce::String::fromUTF8 ("Ren\xc3\xa9"),
                                          ogg.getFullPathName() }));

    QLOggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (ogg.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues[juce::OggVorbisAudioFormat::id3title], title);
    EXPECT_EQ (reader->metadataValues[juce::OggVorbisAudioFormat::id3artist], juce::String::fromUTF8 ("Ren\xc3\xa9"));
}
