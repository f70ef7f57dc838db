// iTunes library files through the streaming SAX reader into its scratch database (in /dev/shm,
// so the disk is not worn by millions of runs). The reader is a progress window, so the target
// runs under Xvfb with the window-manager atoms the test main also interns.
#include "FuzzSupport.h"

#include "foundation/stores/QLSaxParser.h"
#include "QLTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static const bool atoms = [] { qltest::prepareXServer(); return true; }();
    juce::ignoreUnused (atoms);
    // Never destroyed: JUCE's shutdown from an exit handler would run after the statics it uses.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    const auto folder = qlfuzz::scratchFolder ("itunes_library");

    const auto library = folder.getChildFile ("Library.xml");
    library.replaceWithData (data, size);

    QLSaxParser parser (folder.getChildFile ("itunes.sqlite"));
    parser.setInputFile (library);
    parser.run();
    parser.getPlaylists();
    return 0;
}
