#pragma once

#include "QLJuce.h"

#include <memory>

class QLSpellingEngine;

/** A word-lookup handle of the spelling engine: the program's lexicons opened on construction
    and closed with the object. The lexicons are those in "Resources" beside the program and in
    the support folder; when neither holds one, the system's hunspell lexicons. Each handle belongs to one thread at a time. */
class SSCELookupWord
{
public:
    SSCELookupWord();
    explicit SSCELookupWord (const juce::Array<juce::File>& lexiconFolders);
    virtual ~SSCELookupWord();

    bool hasLexicon() const;
    /** Up to 20, the engine's own correction first, sorted, without duplicates; empty for an
        empty or correct word and without a lexicon. */
    juce::StringArray getSuggestions (const juce::String& word) const;
    /** The first suggestion; empty when there is none. */
    juce::String getBestReplacement (const juce::String& word) const;

    /** The folders searched for lexicons, in order. */
    static juce::Array<juce::File> getLexiconFolders();

private:
    std::unique_ptr<QLSpellingEngine> engine;

    JUCE_DECLARE_NON_COPYABLE (SSCELookupWord)
};
