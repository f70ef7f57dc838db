// The Tag to Database field lists that "Import List" reads: JSON text turned into assignment rows,
// then everything the panel does with rows it did not make itself: assignments, checks, the
// list written back, natural sorting.
#include "FuzzSupport.h"

#include "platform/text/QLJSONReader.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTree.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    juce::var parsed;
    // Read as "Import List" reads a list, which "Export List" wrote with the framework's writer.
    if (QLJSONReader::read (qlfuzz::text (input.bytes, input.length), parsed, QLJSONReader::Escapes::frameworkWriter).failed())
        return 0;

    namespace assign = QLSpotToDatabaseTree;
    juce::ValueTree rows ("choices");
    assign::fromList (parsed, rows);

    // Check every n-th node, as a user clicking down the list would.
    int index = 0;
    std::function<void (juce::ValueTree)> visit = [&] (juce::ValueTree node)
    {
        for (auto child : node)
        {
            if ((++index % (1 + (input.selector & 3))) == 0)
            {
                child.setProperty ("checked", true, nullptr);
                assign::applyCheckRule (child, nullptr);
            }
            visit (child);
        }
    };
    visit (rows);

    assign::collectEntries (rows);
    assign::sortByName (rows, nullptr);
    juce::JSON::toString (assign::toList (rows));
    return 0;
}
