#pragma once

#include "QLJuce.h"

#include <memory>
#include <vector>

class Hunspell;

/** The spelling engine of this platform, over hunspell: the lexicons (an .aff file with its .dic
    beside it) found in the given folders, opened on construction and closed with the object.

    A word counts as correct when any lexicon knows it. Suggestions are at most 20, the engine's
    own first correction first and the rest sorted, without duplicates; everything is empty when
    no lexicon was found. One object is used by one thread at a time. */
class QLSpellingEngine
{
public:
    explicit QLSpellingEngine (const juce::Array<juce::File>& lexiconFolders);
    ~QLSpellingEngine();

    bool hasLexicon() const noexcept  { return ! lexicons.empty(); }
    int getNumLexicons() const noexcept  { return (int) lexicons.size(); }

    bool isCorrect (const juce::String& word) const;
    /** Empty for an empty or correct word. */
    juce::StringArray getSuggestions (const juce::String& word) const;
    /** The first suggestion; empty when there is none. */
    juce::String getBestReplacement (const juce::String& word) const;

    static constexpr int maximumSuggestions = 20;

private:
    struct Lexicon
    {
        std::unique_ptr<Hunspell> engine;
        bool utf8 = true;
    };
    std::vector<Lexicon> lexicons;

    JUCE_DECLARE_NON_COPYABLE (QLSpellingEngine)
};
