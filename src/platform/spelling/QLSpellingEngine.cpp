#include "platform/spelling/QLSpellingEngine.h"

#include <hunspell.hxx>

#include <string>

namespace
{
// Words go to a lexicon in its own encoding: UTF-8, or the 8-bit Latin-1 of older lexicons.
std::string spellingBytes (const juce::String& word, bool utf8)
{
    if (utf8)
        return word.toStdString();
    std::string bytes;
    for (auto p = word.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        bytes += c < 256 ? (char) c : '?';
    }
    return bytes;
}

juce::String spellingText (const std::string& bytes, bool utf8)
{
    if (utf8)
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    juce::String text;
    for (auto c : bytes)
        text += (juce::juce_wchar) (unsigned char) c;
    return text;
}
}

QLSpellingEngine::QLSpellingEngine (const juce::Array<juce::File>& lexiconFolders)
{
    for (const auto& folder : lexiconFolders)
    {
        if (! folder.isDirectory())
            continue;
        auto affixFiles = folder.findChildFiles (juce::File::findFiles, false, "*.aff");
        affixFiles.sort();
        for (const auto& affix : affixFiles)
        {
            const auto dictionary = affix.withFileExtension ("dic");
            if (! dictionary.existsAsFile())
                continue;
            Lexicon lexicon;
            lexicon.engine = std::make_unique<Hunspell> (affix.getFullPathName().toRawUTF8(),
                                                         dictionary.getFullPathName().toRawUTF8());
            const auto encoding = juce::String (lexicon.engine->get_dict_encoding()).toUpperCase();
            lexicon.utf8 = encoding.isEmpty() || encoding.contains ("UTF-8") || encoding.contains ("UTF8");
            lexicons.push_back (std::move (lexicon));
        }
    }
}

QLSpellingEngine::~QLSpellingEngine() = default;

bool QLSpellingEngine::isCorrect (const juce::String& word) const
{
    for (const auto& lexicon : lexicons)
        if (lexicon.engine->spell (spellingBytes (word, lexicon.utf8)))
            return true;
    return false;
}

juce::StringArray QLSpellingEngine::getSuggestions (const juce::String& word) const
{
    if (word.isEmpty() || ! hasLexicon() || isCorrect (word))
        return {};

    juce::StringArray all;
    for (const auto& lexicon : lexicons)
        for (const auto& s : lexicon.engine->suggest (spellingBytes (word, lexicon.utf8)))
            all.add (spellingText (s, lexicon.utf8));
    if (all.isEmpty())
        return {};

    const auto first = all[0];
    juce::StringArray rest;
    for (int i = 1; i < all.size(); ++i)
        if (all[i] != first)
            rest.addIfNotAlreadyThere (all[i]);
    rest.sort (true);

    juce::StringArray result { first };
    for (const auto& s : rest)
    {
        if (result.size() >= maximumSuggestions)
            break;
        result.add (s);
    }
    return result;
}

juce::String QLSpellingEngine::getBestReplacement (const juce::String& word) const
{
    return getSuggestions (word)[0];
}
