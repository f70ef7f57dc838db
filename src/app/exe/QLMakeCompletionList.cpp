// Build tool: writes the spelling service's completion list (Resources/qllex.enc) from a
// hunspell dictionary's words, their affix flags cut off, one a line, enciphered as the service
// reads it (a length-prefixed Blowfish block under the list's key).
//
//     ql_make_completion_list <dictionary.dic> <output.enc> <key>

#include "foundation/crypto/JUCEBlowFish.h"
#include "platform/files/FileReplacement.h"
#include "platform/text/QLUTF8Text.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <dictionary.dic> <output.enc> <key>\n", argv[0]);
        return 2;
    }

    juce::StringArray lines;
    juce::File (QLUTF8Text::toString (argv[1])).readLines (lines);
    juce::StringArray words;
    for (int i = 1; i < lines.size(); ++i)   // the first line is the dictionary's word count
    {
        const auto word = lines[i].upToFirstOccurrenceOf ("/", false, false).trim();
        if (word.isNotEmpty())
            words.addIfNotAlreadyThere (word);
    }
    if (words.isEmpty())
    {
        std::fprintf (stderr, "%s: no words\n", argv[1]);
        return 1;
    }

    const auto text = words.joinIntoString ("\n");
    const juce::MemoryBlock plain (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto block = JUCEBlowFish::encryptMemoryBlock (plain, JUCEBlowFish::Key (QLUTF8Text::toString (argv[3])));
    const juce::File output (QLUTF8Text::toString (argv[2]));
    if (block.isEmpty() || writeFileWhole (output, [&block] (juce::OutputStream& out) { return out.write (block.getData(), block.getSize()); }).failed())
    {
        std::fprintf (stderr, "%s: not written\n", argv[2]);
        return 1;
    }
    return 0;
}
