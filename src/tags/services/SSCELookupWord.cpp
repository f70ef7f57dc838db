/*
 * Chooses the folders to read lexicons from and passes word lookups on to a spelling engine opened
 * on them. The folder list is worked out once, in the default constructor, so a lexicon added
 * later needs a new handle.
 */
#include "tags/services/SSCELookupWord.h"

#include "app/services/QLApplication.h"
#include "platform/spelling/QLSpellingEngine.h"

namespace
{
// Debian's hunspell lexicons (hunspell-en-us), for a program that ships none of its own.
const char* const systemLexiconFolder = "/usr/share/hunspell";

// Counts an affix file only with its word list beside it: en_US.aff needs en_US.dic. Subfolders
// are not searched.
bool folderHasLexicon (const juce::File& folder)
{
    for (const auto& affix : folder.findChildFiles (juce::File::findFiles, false, "*.aff"))
        if (affix.withFileExtension ("dic").existsAsFile())
            return true;
    return false;
}
}

SSCELookupWord::SSCELookupWord() : SSCELookupWord (getLexiconFolders()) {}

SSCELookupWord::SSCELookupWord (const juce::Array<juce::File>& lexiconFolders)
    : engine (std::make_unique<QLSpellingEngine> (lexiconFolders))
{
}

// Defined here because the header only forward-declares the engine, and unique_ptr needs the
// complete type to delete it.
SSCELookupWord::~SSCELookupWord() = default;

juce::Array<juce::File> SSCELookupWord::getLexiconFolders()
{
    juce::Array<juce::File> folders { QLApplication::getProgramFolder().getChildFile ("Resources") };
    if (auto app = QLApplication::getInstance())
        folders.add (app->getSupportFolder());

    bool any = false;
    for (const auto& folder : folders)
        any = any || folderHasLexicon (folder);
    if (! any)
        folders.add (juce::File (systemLexiconFolder));
    return folders;
}

bool SSCELookupWord::hasLexicon() const                                       { return engine->hasLexicon(); }
juce::StringArray SSCELookupWord::getSuggestions (const juce::String& word) const { return engine->getSuggestions (word); }
juce::String SSCELookupWord::getBestReplacement (const juce::String& word) const { return engine->getBestReplacement (word); }
