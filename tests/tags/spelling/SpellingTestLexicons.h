#pragma once

#include "QLTestHome.h"
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "tags/spelling/SSCELookupWord.h"

#include <cstdlib>

namespace qltest
{
/** A program folder whose Resources hold a tiny hunspell dictionary, the main lexicon naming it
    and an enciphered completion list, and a support folder of its own; the spelling service's
    shared state is made afresh by the first SSCELookupWord after construction. */
struct SpellingTestLexicons
{
    TempFolder program, support;
    QLApplication::Ptr app;

    static constexpr const char* dictionaryWords[] = {
        "the", "cat", "then", "ten", "tea", "rain", "wind", "heavy", "brain", "train", "hello",
        "name", "sound", "water", "record", "field", "good", "Paris"
    };
    static constexpr const char* completionWords[] = {
        "rainbow", "Rain", "rain", "raining", "radish", "brain", "train", "rainfall", "rai"
    };

    explicit SpellingTestLexicons (bool withMainLexicon = true, bool withCompletionList = true)
    {
        // The temporary ignore list goes into the user's temporary folder, which every test
        // process of this user shares: each keeps one of its own inside its home.
        const auto temporary = testHome().getChildFile ("tmp");
        temporary.createDirectory();
        ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

        QLApplication::setSupportFolderOverride (support.get());
        QLApplication::setProgramFolderOverride (program.get());
        app = QLApplication::getInstance();

        const auto resources = program.child ("Resources");
        resources.createDirectory();
        juce::String dic (juce::numElementsInArray (dictionaryWords));
        for (auto* word : dictionaryWords)
            dic << "\n" << word;
        resources.getChildFile ("tiny.aff").replaceWithText ("SET UTF-8\nTRY esiantrolcdugmfphbyvkw\n");
        resources.getChildFile ("tiny.dic").replaceWithText (dic + "\n");
        if (withMainLexicon)
            resources.getChildFile ("qllex.clx").replaceWithText ("tiny\n");
        if (withCompletionList)
            writeCompletionList (resources.getChildFile ("qllex.enc"), SSCELookupWord::defaultCompletionListKey);
    }

    ~SpellingTestLexicons()
    {
        app = nullptr;
        QLApplication::setProgramFolderOverride ({});
        QLApplication::setSupportFolderOverride ({});
    }

    static void writeCompletionList (const juce::File& file, const juce::String& key)
    {
        juce::StringArray lines;
        for (auto* word : completionWords)
            lines.add (word);
        const auto text = lines.joinIntoString ("\r\n");
        juce::MemoryBlock plain (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto block = JUCEBlowFish::encryptMemoryBlock (plain, JUCEBlowFish::Key (key));
        file.replaceWithData (block.getData(), block.getSize());
    }

    /** Empties the two ignore lists a previous test may have left. */
    static void clearIgnoreLists()
    {
        SSCELookupWord::permanentIgnoreFile().deleteFile();
        SSCELookupWord::temporaryIgnoreFile().deleteFile();
    }
};
}
