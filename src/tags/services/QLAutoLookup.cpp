#include "tags/services/QLAutoLookup.h"

#include "audition/chain/QLReadChainStages.h"
#include "transfer/services/QLFileLinker.h"

namespace QLAutoLookup
{
juce::File locateFile (const juce::String& storedPath)
{
    // Remote files are streamed by their address; a file object carries the text unchanged.
    if (storedPath.startsWith ("http"))
        return juce::File::getCurrentWorkingDirectory().getChildFile (storedPath);

    return fileLinkOptionsInstance().lookupLinkedPath (storedPath);
}

void install()
{
    readChainStages().lookUpFile = &locateFile;
}
}
