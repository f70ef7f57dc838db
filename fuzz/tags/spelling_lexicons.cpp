// The spelling kit's lexicon files: the bytes as a word lexicon (one entry a line, a word and
// optionally a tab and data) and as a main lexicon naming a dictionary, opened in a session,
// listed back, checked, suggested from, changed and rewritten.
#include "FuzzSupport.h"

#include "platform/spelling/QLSpellingEngine.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    namespace kit = QLSpellingEngine;
    const qlfuzz::Split input (data, size);

    static const auto folder = qlfuzz::scratchFolder ("spelling_lexicons");
    const auto file = folder.getChildFile ((input.selector & 1) != 0 ? "main.clx" : "words.qll");
    file.replaceWithData (input.bytes, input.length);

    const auto session = kit::openSession();
    const auto lexicon = kit::openLex (session, file.getFullPathName().toRawUTF8());
    if (lexicon >= 0)
    {
        const auto size = kit::getLexInfo (session, lexicon);
        if (size > 0 && size < (1 << 24))
        {
            std::vector<kit::Unit> entries ((size_t) size);
            if (kit::getLex (session, lexicon, entries.data(), size) < 0)
                __builtin_trap();   // the size it gave must hold the list

            // The first entry's word (up to 80 units), checked, suggested from and changed.
            std::vector<kit::Unit> word;
            for (size_t i = 0; i < entries.size() && entries[i] != 0 && entries[i] != '\t' && word.size() < 80; ++i)
                word.push_back (entries[i]);
            std::vector<kit::Unit> work (1024), buffer (1024);
            if (! word.empty())
            {
                kit::checkWord (session, word.data(), (int) word.size(), work.data(), (int) work.size());
                if (kit::suggest (session, word.data(), (int) word.size(), buffer.data(), (int) buffer.size(), nullptr, 30) > 30)
                    __builtin_trap();
                kit::delFromLex (session, lexicon, word.data(), (int) word.size());
                kit::addToLex (session, lexicon, word.data(), (int) word.size());
            }
        }
        kit::closeLex (session, lexicon);
    }
    kit::closeSession (session);
    return 0;
}
