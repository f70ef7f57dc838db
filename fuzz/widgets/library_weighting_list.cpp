// A library order text file imported into the library weighting editor
// (QLLibraryContent::readLibraryOrder): read as a regular file within its bound, its lines
// matched to the current names. Whatever the file holds, the order is nothing (the list stays)
// or every current name once.
#include "FuzzSupport.h"

#include "widgets/pickers/QLLibraryContent.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static const juce::StringArray current { "Ambience", "Foley", "foley", "Music", juce::String::fromUTF8 ("Bo\xc3\xaete"),
                                             "Drones", "Foley", "\"Quoted\"", "" };
    const auto file = qlfuzz::scratchFile ("library_weighting_list", "order.txt", data, size);
    const auto order = QLLibraryContent::readLibraryOrder (file, current);
    if (order.isEmpty())
        return 0;

    std::set<juce::String> names (current.begin(), current.end()), ordered (order.begin(), order.end());
    if (ordered != names || (size_t) order.size() != names.size())
        __builtin_trap();
    return 0;
}
