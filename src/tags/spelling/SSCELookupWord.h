#pragma once

#include "QLJuce.h"

#include <memory>

/**
    The program's one spelling service, over the platform's spelling kit (QLSpellingEngine).

    Every object shares one engine state: the first one made opens the lexicons, the last one
    destroyed closes them. The application holds one for the whole run; panels, editors, the
    spell-check thread and the Lua module make their own wherever they need one. Any thread may
    call: the kit serialises its own calls and the replacement map has a lock of its own.

    Lexicons of the checking session: "qllex.clx" in Resources beside the program (without it
    nothing is ever misspelt), the learned words "user_lexicon.qll" in the support folder, the
    temporary ignore list "ignore.qll" (made anew at every start) in the user's private temporary
    folder, and the permanent one "permignore.qll" in the user's private cache folder, where
    clearing the temporary folder does not lose it. A second session completes words from the
    list "qllex.enc" of Resources and the learned words. Words reach the kit in lower case.
*/
class SSCELookupWord
{
public:
    SSCELookupWord();
    virtual ~SSCELookupWord();

    /** Up to 20 for a misspelt word: the replacement the user chose for it first, then the
        kit's order, without duplicates (ignoring case). Empty for a correct word, an empty one,
        and without the main lexicon. */
    juce::StringArray getSuggestions (const juce::String& word) const;
    /** The first suggestion; empty when there is none. */
    juce::String getBestSuggestion (const juce::String& word) const;
    /** Words that complete the typed one: the word itself when known, then the words beginning
        with it in the kit's order, then the others by the longer common prefix and code point;
        all in the typed word's capitalisation, none shorter than it. */
    juce::StringArray getCompletions (const juce::String& typed) const;

    void setReplacement (const juce::String& oldWord, const juce::String& newWord);
    void removeReplacement (const juce::String& word);

    void ignoreWord (const juce::String& word);
    void ignoreWordPermanently (const juce::String& word);
    void unignoreWord (const juce::String& word);
    void unignoreWordPermanently (const juce::String& word);
    /** Into the user lexicon, then into the completions of this run. */
    void learnWord (const juce::String& word);
    /** Out of the user lexicon; it stays a completion until the next start. */
    void unlearnWord (const juce::String& word);

    /** False for an empty word and while the checking session or the temporary ignore lexicon
        is not open. */
    bool isCorrect (const juce::String& word) const;
    /** True while the main lexicon is open. */
    bool hasMainLexicon() const;

    /** The learned words; null when there are none. */
    std::shared_ptr<juce::StringArray> getUserLexiconWords() const;

    /** The order of completions that do not begin with the typed word: the longer common prefix
        with the lower-cased typed word first, then plain code points (so "Z" before "a"). */
    static bool compareSuggestionsByCommonPrefix (const juce::String& a, const juce::String& b,
                                                  const juce::String& lowerTyped);

    /** The completion list's cipher key is the preference "completionListKey"; the shipped list
        is enciphered with this default. It only obscures a word list. */
    static const char* const defaultCompletionListKey;

    /** Where the two ignore lists are kept (invalid when the private folder cannot be had). */
    static juce::File temporaryIgnoreFile();
    static juce::File permanentIgnoreFile();

    struct SharedLexicons;

private:
    SharedLexicons& shared;

    JUCE_DECLARE_NON_COPYABLE (SSCELookupWord)
};
