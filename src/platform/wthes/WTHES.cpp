/*
 * Answers thesaurus lookups from a plain text lexicon: the categories of a word and the terms of a
 * category. Opening a session reads the whole file into memory and hands back a number; the
 * lookups then work from that copy and never touch the file again. A first-call finds the list and
 * returns its first item, and the next-calls walk on until they return 0. One mutex guards all
 * sessions, so calls may come from several threads, but those sharing a session also share its
 * position.
 */
#include "platform/wthes/WTHES.h"

#include "QLJuce.h"
#include "platform/text/QLUTF8Text.h"

#include <map>
#include <mutex>

namespace
{
// Both maps are keyed by the folded names that keyOf makes; the items keep the spelling of the
// file.
struct Lexicon
{
    std::map<juce::String, juce::StringArray> categoriesOfWord, termsOfCategory;
};

// The position in one list. It holds its own copy of the items, and next is the index of the item
// to hand out next.
struct Cursor
{
    juce::StringArray items;
    int next = 0;
};

// The two cursors are separate, so a caller can walk the terms of each category while still in the
// middle of a word's categories.
struct Session
{
    Lexicon lexicon;
    Cursor categories, terms;
};

// Guards the session table and the last number given out.
std::mutex sessionsLock;
std::map<WTHES_Session, Session> sessions;
WTHES_Session lastNumber = 0;

juce::String keyOf (const juce::String& name)
{
    // Only A to Z fold, the same folding the search parser applies to the words it looks up.
    juce::String key;
    for (auto c : name.trim())
        key += (c >= 'A' && c <= 'Z') ? juce::juce_wchar (c + ('a' - 'A')) : c;
    return key;
}

bool readLexicon (const juce::File& file, Lexicon& lexicon)
{
    if (! file.existsAsFile())
        return false;

    juce::StringArray lines;
    file.readLines (lines);

    for (auto& line : lines)
    {
        const auto entry = line.trim();
        const auto equals = entry.indexOfChar ('=');

        if (entry.isEmpty() || entry.startsWithChar ('#') || equals < 0)
            continue;

        // "word Blue = colour, mood," gives the kind "word", the name "blue" and the items
        // "colour" and "mood"; the empty item after the last comma is dropped.
        const auto head = entry.substring (0, equals).trim();
        const auto kind = head.upToFirstOccurrenceOf (" ", false, false);
        const auto name = keyOf (head.fromFirstOccurrenceOf (" ", false, false));

        juce::StringArray items;
        items.addTokens (entry.substring (equals + 1), ",", "");
        items.trim();
        items.removeEmptyStrings();

        if (name.isEmpty())
            continue;

        // Lines that repeat a name add to its list instead of replacing it. A line of another kind
        // is ignored.
        if (kind == "word")
            lexicon.categoriesOfWord[name].addArray (items);
        else if (kind == "category")
            lexicon.termsOfCategory[name].addArray (items);
    }

    return true;
}

// Returns 1 even without a buffer: the result says that an item exists, and the cursor has already
// moved past it. Text too long for the buffer is cut to fit.
int copyOut (const juce::String& value, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return 1;

    value.copyToUTF8 (buffer, (size_t) bufferSize);
    return 1;
}

int startCursor (WTHES_Session number, const char* name, bool categories, char* buffer, int bufferSize)
{
    std::lock_guard<std::mutex> guard (sessionsLock);
    auto found = sessions.find (number);

    if (found == sessions.end() || name == nullptr)
        return 0;

    auto& session = found->second;
    auto& table = categories ? session.lexicon.categoriesOfWord : session.lexicon.termsOfCategory;
    auto& cursor = categories ? session.categories : session.terms;
    const auto entry = table.find (keyOf (QLUTF8Text::toString (name)));

    // Cleared before the search result is looked at, so after an unknown name the next-calls
    // return 0 and do not carry on with the previous list.
    cursor = {};
    if (entry != table.end())
        cursor.items = entry->second;

    if (cursor.next >= cursor.items.size())
        return 0;

    return copyOut (cursor.items[cursor.next++], buffer, bufferSize);
}

int advanceCursor (WTHES_Session number, bool categories, char* buffer, int bufferSize)
{
    std::lock_guard<std::mutex> guard (sessionsLock);
    auto found = sessions.find (number);

    if (found == sessions.end())
        return 0;

    auto& cursor = categories ? found->second.categories : found->second.terms;

    if (cursor.next >= cursor.items.size())
        return 0;

    return copyOut (cursor.items[cursor.next++], buffer, bufferSize);
}
}

WTHES_Session WTHES_OpenSession (const char* lexiconPath, bool categoriesOnly)
{
    if (lexiconPath == nullptr)
        return 0;

    const auto path = QLUTF8Text::toString (lexiconPath);

    if (! juce::File::isAbsolutePath (path))
        return 0;

    const juce::File file (path);

    // Read before the lock is taken, so a long file does not hold up lookups in other sessions.
    Lexicon lexicon;
    if (! readLexicon (file, lexicon))
        return 0;

    std::lock_guard<std::mutex> guard (sessionsLock);

    // Numbers are reused only after the whole positive range has gone round.
    for (int attempts = 0; attempts < 0x7fff; ++attempts)
    {
        // Runs from 1 to 0x7ffe and then starts at 1 again, so 0 stays free to mean failure. The
        // flag only turns the sign: after 4, the next session is 5 or -5.
        lastNumber = (WTHES_Session) (lastNumber >= 0x7fff - 1 ? 1 : lastNumber + 1);
        const auto number = (WTHES_Session) (categoriesOnly ? -lastNumber : lastNumber);

        if (sessions.find (number) == sessions.end())
        {
            sessions[number].lexicon = std::move (lexicon);
            return number;
        }
    }

    return 0;
}

void WTHES_CloseSession (WTHES_Session session)
{
    std::lock_guard<std::mutex> guard (sessionsLock);
    // Closing an unknown number or closing twice does nothing.
    sessions.erase (session);
}

int WTHES_GetFirstCategory (WTHES_Session session, const char* word, char* category, int categorySize)
{
    return startCursor (session, word, true, category, categorySize);
}

int WTHES_GetNextCategory (WTHES_Session session, char* category, int categorySize)
{
    return advanceCursor (session, true, category, categorySize);
}

int WTHES_GetFirstTerm (WTHES_Session session, const char* category, char* term, int termSize)
{
    return startCursor (session, category, false, term, termSize);
}

int WTHES_GetNextTerm (WTHES_Session session, char* term, int termSize)
{
    return advanceCursor (session, false, term, termSize);
}
