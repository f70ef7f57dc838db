/*
 * Checks, suggests and completes words by passing them to the spelling kit through two sessions,
 * one for checking and one for completion. A counted SharedLexicons holds both sessions, their
 * lexicons and the replacement map, and the public methods mostly forward to it. A word is
 * normally lower-cased, turned into UTF-16 units and handed to the kit, whose zero-separated
 * answer is split into strings again, then filtered and ordered here. The SharedLexicons
 * constructor has to open the checking session and the main lexicon before the user and ignore
 * lists, and the user lexicon before the learned words can be copied into the completions.
 */
#include "tags/spelling/SSCELookupWord.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/text/QLICUConverter.h"
#include "platform/files/RegularFileRead.h"
#include "platform/shm/SharedFileMapping.h"
#include "platform/spelling/QLSpellingEngine.h"
#include "platform/system/QLSystemFolders.h"
#include "platform/text/QLUTF8Text.h"

#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kit = QLSpellingEngine;

const char* const SSCELookupWord::defaultCompletionListKey = "wub27";

namespace
{
/** A text as the kit's UTF-16 units. */
struct Units
{
    // Copies the units, so the object may be built from a temporary such as the result of
    // lowerWord and still be used after that string is gone. The closing zero is left out, because
    // the kit calls get the length separately. A character outside the basic plane gives two
    // units, so size() can exceed the text's length() and the reserve is only an estimate.
    explicit Units (const juce::String& text)
    {
        const auto utf16 = text.toUTF16();
        units.reserve ((size_t) text.length() + 1);
        for (auto* p = reinterpret_cast<const kit::Unit*> (utf16.getAddress()); *p != 0; ++p)
            units.push_back (*p);
    }

    // Null for an empty text, together with a size of 0; callers that must not hand the kit an
    // empty word test for it first.
    const kit::Unit* data() const noexcept  { return units.empty() ? nullptr : units.data(); }
    int size() const noexcept               { return (int) units.size(); }

    std::vector<kit::Unit> units;
};

juce::String lowerWord (const juce::String& word)  { return QLICUConverter::toLowerCase (word); }

/** The entries of a kit list: each ended by a zero unit, the list by an empty entry; at most
    maxUnits units are read. */
juce::StringArray readList (const kit::Unit* buffer, int maxUnits)
{
    // Traced on "ab", 0, "cd", 0, 0: the zero at 2 adds "ab" and moves start to 3, the zero at 5
    // adds "cd" and moves start to 6, and the zero at 6 equals start and ends the list. An entry
    // still without its zero at maxUnits is dropped rather than returned cut short.
    juce::StringArray entries;
    int start = 0;
    for (int i = 0; i < maxUnits; ++i)
    {
        if (buffer[i] != 0)
            continue;
        if (i == start)
            break;
        const auto* begin = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (buffer + start);
        entries.add (juce::String (juce::CharPointer_UTF16 (begin), juce::CharPointer_UTF16 (begin + (i - start))));
        start = i + 1;
    }
    return entries;
}

// Keeps the first spelling met and the order of the list, so whatever a caller puts in front wins:
// "the", "The", "then" becomes "the", "then".
juce::StringArray withoutCaseDuplicates (const juce::StringArray& list)
{
    juce::StringArray result;
    for (const auto& entry : list)
        if (! result.contains (entry, true))
            result.add (entry);
    return result;
}

// Counts whole characters, not bytes, and is case-sensitive: "stone" and "stolen" share 3. It
// stops at the end of the shorter text, so an empty one gives 0.
int commonPrefixLength (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer(), q = b.getCharPointer();
    int n = 0;
    while (! p.isEmpty() && ! q.isEmpty() && p.getAndAdvance() == q.getAndAdvance())
        ++n;
    return n;
}

// Busy and invalid-word results are expected at run time and only logged; another negative result
// stops a debug build. Nothing is returned, so the caller of a failed change goes on as if it had
// worked.
void logKitFailure (kit::Result result, const char* busyText, const juce::String& word)
{
    if (result == kit::errorBusy)
        juce::Logger::writeToLog (busyText);
    else if (result == kit::errorInvalidWord)
        juce::Logger::writeToLog ("Invalid word:" + word);
    else if (result < 0)
        jassertfalse;
}

// Far above the shipped list of words to complete (under a megabyte).
constexpr juce::int64 maxCompletionListBytes = 64 * 1024 * 1024;

juce::File resourcesFolder()  { return QLApplication::getProgramFolder().getChildFile ("Resources"); }
}

//==================================================================================================
struct SSCELookupWord::SharedLexicons
{
    // A kit result is a handle when it is zero or more and an error when negative. The initial -1
    // therefore means "not open", and the methods test for it before using a handle, which lets
    // the constructor return half way and leave an object that can still be called and destroyed.
    kit::Result checkingSession = -1, mainLexicon = -1, userLexicon = -1;
    kit::Result temporaryIgnore = -1, permanentIgnore = -1;
    kit::Result completionSession = -1, completionLexicon = -1;

    // Written on the message thread (the panel's replacements), read by the spell-check thread.
    mutable std::mutex replacementLock;
    // Keys and values are both lower case; a lookup with a capital in the key finds nothing. Hold
    // replacementLock for every access.
    std::unordered_map<juce::String, juce::String> replacements;

    SharedLexicons()
    {
        replacements.reserve (101);
        const auto mainFile = resourcesFolder().getChildFile ("qllex.clx");
        auto app = QLApplication::getInstance();
        const auto supportFolder = app->getSupportFolder();
        if (! supportFolder.isDirectory())
            jassertfalse;
        const auto userFile = supportFolder.getChildFile ("user_lexicon.qll");

        // Kept in a local until the main lexicon file is known to exist. If it is missing,
        // checkingSession stays -1 and the completion session is not opened either: isCorrect
        // answers false, and suggestions and completions are empty.
        const auto session = kit::openSession();
        if (session < 0)
        {
            jassertfalse;
            return;
        }
        if (! mainFile.existsAsFile())
        {
            kit::closeSession (session);
            return;
        }
        checkingSession = session;

        juce::Logger::writeToLog ("Opening lexicon:" + mainFile.getFullPathName());
        mainLexicon = kit::openLex (session, mainFile.getFullPathName().toRawUTF8());
        // On failure the checking session stays open, but the user and ignore lexicons keep their
        // -1. The completion session is still set up below, then without learned words.
        if (mainLexicon < 0)
        {
            juce::Logger::writeToLog ("unable to open lexicon");
            jassertfalse;
        }
        else
        {
            openOrCreate (userLexicon, userFile, false);

            // Made anew at every start, in the user's own 0700 folder: nothing planted there by
            // another user can be read as our list, and creation refuses an existing name.
            if (const auto temporary = temporaryIgnoreFile(); temporary != juce::File())
            {
                temporary.deleteFile();
                temporaryIgnore = kit::createLex (session, temporary.getFullPathName().toRawUTF8());
            }
            if (temporaryIgnore < 0)
                jassertfalse;

            openOrCreate (permanentIgnore, permanentIgnoreFile(), true);
        }

        kit::setOption (session, kit::optionCaseSensitive);
        kit::setOption (session, kit::optionBackupLexicon);

        completionSession = kit::openSession();
        if (completionSession < 0)
            return;
        completionLexicon = kit::createLex (completionSession, nullptr);
        loadCompletionList (app->getPreference ("completionListKey", defaultCompletionListKey));
        // Null when the user lexicon is not open or has no words, hence the test before the loop.
        // The copy is what makes words learned in earlier runs appear as completions.
        if (auto learned = getLexiconWords (userLexicon))
            for (const auto& word : *learned)
                addCompletion (word);
    }

    ~SharedLexicons()
    {
        if (checkingSession >= 0)
        {
            // Lexicons are closed before the session they belong to, since closeLex needs that
            // session's handle. Those that did not open are skipped.
            for (auto lexicon : { mainLexicon, userLexicon, temporaryIgnore, permanentIgnore })
                if (lexicon >= 0)
                    kit::closeLex (checkingSession, lexicon);
            kit::closeSession (checkingSession);
        }
        if (completionSession >= 0)
        {
            if (completionLexicon >= 0)
                kit::closeLex (completionSession, completionLexicon);
            kit::closeSession (completionSession);
        }
        const std::lock_guard<std::mutex> guard (replacementLock);
        replacements.clear();
    }

    // Needs checkingSession to be set already, and writes the handle, or the kit's error, into the
    // member passed by reference. An invalid file leaves the member at -1.
    void openOrCreate (kit::Result& lexicon, const juce::File& file, bool assertOnFailure)
    {
        if (file == juce::File())
        {
            jassertfalse;
            return;
        }
        const auto path = file.getFullPathName();
        // The file is looked at again after a failure: if opening failed and the file is still
        // there, it is left alone and the lexicon stays closed, so a list that cannot be read is
        // not overwritten with an empty one.
        lexicon = file.existsAsFile() ? kit::openLex (checkingSession, path.toRawUTF8())
                                      : kit::createLex (checkingSession, path.toRawUTF8());
        // One the kit set aside as too large to be a list is made anew.
        if (lexicon < 0 && ! file.exists())
            lexicon = kit::createLex (checkingSession, path.toRawUTF8());
        if (lexicon < 0)
        {
            juce::ignoreUnused (assertOnFailure);
            jassertfalse;
        }
    }

    void loadCompletionList (const juce::String& key)
    {
        const auto file = resourcesFolder().getChildFile ("qllex.enc");
        juce::MemoryBlock block;
        if (qlfiles::readStartFile (file, maxCompletionListBytes, block) != qlfiles::ReadOutcome::read)
        {
            jassertfalse;   // completions then come from the learned words alone
            return;
        }
        const auto plain = JUCEBlowFish::decryptMemoryBlock (block, JUCEBlowFish::Key (key));
        if (plain == nullptr)
        {
            jassertfalse;
            return;
        }

        const auto text = QLUTF8Text::toString (static_cast<const char*> (plain->getData()), (int) plain->getSize());
        // Lines end with LF, CR LF or a lone CR; the last is taken even when empty. Walked once
        // with a pointer: indexing a UTF-8 text by position starts from its beginning each time.
        auto start = text.getCharPointer();
        // "start" marks the beginning of the current line and "here" the character just read, so
        // the line is the text between them without its ending. "ab", CR, LF, "cd", LF gives "ab",
        // "cd" and an empty last line; the LF after a CR is skipped so that the pair does not
        // count as two endings. Both pointers point into "text", which must outlive the loop.
        for (auto p = start;;)
        {
            const auto here = p;
            const auto c = p.getAndAdvance();
            if (c != 0 && c != '\n' && c != '\r')
                continue;
            addCompletion (juce::String (start, here));
            if (c == 0)
                break;
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
        }
    }

    // Passes the word on without lower-casing it: lines of the list go in as written, and words
    // stored by learnWord are already lower case.
    void addCompletion (const juce::String& word)
    {
        const Units units (word);
        if (kit::addToLex (completionSession, completionLexicon, units.data(), units.size()) < 0)
            jassertfalse;
    }

    // Unlike readList, an empty entry does not end the walk; the size reported by the kit does.
    // Whatever follows a tab in an entry is cut off: the 8 units "ab", 0, "cd", tab, "x", 0 give
    // "ab" and "cd". Null stands for a closed lexicon, an empty one and a failed read alike, so
    // callers must test the pointer.
    std::shared_ptr<juce::StringArray> getLexiconWords (kit::Result lexicon) const
    {
        if (checkingSession < 0 || lexicon < 0)
            return nullptr;
        const auto size = kit::getLexInfo (checkingSession, lexicon);
        if (size <= 0)
            return nullptr;
        std::vector<kit::Unit> buffer ((size_t) size + 1, 0);
        if (kit::getLex (checkingSession, lexicon, buffer.data(), size) < 0)
        {
            jassertfalse;
            return nullptr;
        }
        auto words = std::make_shared<juce::StringArray>();
        int start = 0;
        for (int i = 0; i < size; ++i)
            if (buffer[(size_t) i] == 0)
            {
                const auto* begin = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (buffer.data() + start);
                const juce::String entry (juce::CharPointer_UTF16 (begin), juce::CharPointer_UTF16 (begin + (i - start)));
                words->add (entry.upToFirstOccurrenceOf ("\t", false, false));
                start = i + 1;
            }
        return words->isEmpty() ? nullptr : words;
    }

    // Only a result of exactly 0 means correct; a kit error counts as not correct. The temporary
    // ignore list is opened only after the main lexicon, so testing its handle also covers a main
    // lexicon that failed to open.
    bool isCorrect (const juce::String& word) const
    {
        if (word.isEmpty() || checkingSession < 0 || temporaryIgnore < 0)
            return false;
        const Units units (lowerWord (word));
        // The kit only checks the work buffer's room: it stays on the stack, unfilled.
        kit::Unit work[1024];
        const auto result = kit::checkWord (checkingSession, units.data(), units.size(), work, (int) std::size (work));
        if (result < 0)
            jassertfalse;
        return result == 0;
    }

    // Expects a word already lower-cased by lowerWord. Returns a copy, so the lock is not held
    // while the caller uses it; an empty string means there is no replacement.
    juce::String replacementFor (const juce::String& lower) const
    {
        const std::lock_guard<std::mutex> guard (replacementLock);
        const auto it = replacements.find (lower);
        return it != replacements.end() ? it->second : juce::String();
    }

    juce::StringArray getSuggestions (const juce::String& word) const
    {
        if (word.isEmpty() || checkingSession < 0 || mainLexicon < 0 || isCorrect (word))
            return {};

        const auto lower = lowerWord (word);
        const Units units (lower);
        std::vector<kit::Unit> buffer (2048, 0);
        if (kit::suggest (checkingSession, units.data(), units.size(), buffer.data(), (int) buffer.size(), nullptr, 20) < 0)
            return {};

        // The replacement goes in first because the duplicate filter keeps the first spelling.
        // With the replacement "the" and the kit's "The", "then", the result is "the", "then".
        juce::StringArray result;
        const auto replacement = replacementFor (lower);
        if (replacement.isNotEmpty())
            result.add (replacement);
        for (const auto& entry : readList (buffer.data(), 1024))
            if (entry != replacement)
                result.add (entry);
        return withoutCaseDuplicates (result);
    }

    juce::StringArray getCompletions (const juce::String& typed) const
    {
        if (typed.isEmpty() || completionSession < 0 || completionLexicon < 0)
            return {};

        const auto lower = lowerWord (typed);
        const Units units (lower);
        std::vector<kit::Unit> buffer (1024, 0);
        if (kit::suggest (completionSession, units.data(), units.size(), buffer.data(), (int) buffer.size(), nullptr, 30) < 0)
            return {};

        // For the typed "ston" and the entries "sto", "stone", "stop", "ston": "sto" is too short
        // and dropped, "stone" continues the word, "stop" goes to the others, and "ston" is put in
        // front. The exact match respects case, so for a typed "Stone" the entry "stone" takes the
        // second branch and gets the typed capitalisation there.
        juce::StringArray result, others;
        const int typedLength = typed.length();
        for (const auto& entry : withoutCaseDuplicates (readList (buffer.data(), 1024)))
        {
            if (entry.length() < typedLength)
                continue;
            if (entry == typed)
                result.insert (0, typed);
            else if (entry.startsWithIgnoreCase (typed))
                result.addIfNotAlreadyThere (QLICUConverter::applyCaseStyle (typed, entry));
            else
                others.add (QLICUConverter::applyCaseStyle (typed, entry));
        }

        // Words that do not continue the typed one are corrections: a word the dictionary takes
        // ("stones", whose stem alone is listed) needs none.
        if (! others.isEmpty() && isCorrect (typed))
            return result;

        // The longer the common prefix with what was typed, the nearer; then plain code points.
        std::vector<juce::String> sorted (others.begin(), others.end());
        // The comparison must stay a strict ordering, false for two equal strings, as std::sort
        // requires.
        std::sort (sorted.begin(), sorted.end(), [&lower] (const juce::String& a, const juce::String& b)
        {
            return compareSuggestionsByCommonPrefix (a, b, lower);
        });
        for (const auto& entry : sorted)
            result.add (entry);
        return result;
    }

    // Shared by the learn, ignore and unignore calls. Lower-casing here for both adding and
    // removing is what lets a word added as "Paris" be removed as "paris".
    void change (kit::Result session, kit::Result lexicon, const juce::String& word, bool adding)
    {
        if (word.isEmpty() || checkingSession < 0 || lexicon < 0)
        {
            jassertfalse;
            return;
        }
        const auto lower = lowerWord (word);
        const Units units (lower);
        const auto result = adding ? kit::addToLex (session, lexicon, units.data(), units.size())
                                   : kit::delFromLex (session, lexicon, units.data(), units.size());
        logKitFailure (result, adding ? "AddToLex BUSY" : "DelFromLex BUSY", lower);
    }
};

//==================================================================================================
namespace
{
juce::SpinLock sharedLock;
SSCELookupWord::SharedLexicons* sharedState = nullptr;
// Counts the living SSCELookupWord objects and, like sharedState, is touched only under
// sharedLock. Going 0 to 1 creates the state, 1 to 2 reuses it, and coming back to 0 deletes it.
int liveObjects = 0;

// The lexicons are loaded while the lock is held, so a second thread making its first object waits
// until they are ready instead of seeing a half-built state. The spin lock is not re-entrant:
// nothing in the SharedLexicons constructor or destructor may create or destroy an SSCELookupWord.
SSCELookupWord::SharedLexicons& acquireShared()
{
    const juce::SpinLock::ScopedLockType sl (sharedLock);
    if (liveObjects++ == 0)
        sharedState = new SSCELookupWord::SharedLexicons();
    return *sharedState;
}
}

SSCELookupWord::SSCELookupWord() : shared (acquireShared()) {}

SSCELookupWord::~SSCELookupWord()
{
    const juce::SpinLock::ScopedLockType sl (sharedLock);
    if (--liveObjects == 0)
    {
        delete sharedState;
        sharedState = nullptr;
    }
}

bool SSCELookupWord::compareSuggestionsByCommonPrefix (const juce::String& a, const juce::String& b,
                                                       const juce::String& lowerTyped)
{
    // For the typed "ston", "stop" shares 3 characters and "sting" 2, so "stop" comes first.
    // "stop" and "stoke" both share 3, and "stoke" wins because "k" sorts before "p".
    const auto pa = commonPrefixLength (a, lowerTyped), pb = commonPrefixLength (b, lowerTyped);
    if (pa != pb)
        return pa > pb;
    return a.compare (b) < 0;
}

juce::File SSCELookupWord::temporaryIgnoreFile()
{
    const auto folder = qlshm::userTempFolder();
    // The name is appended without a separator, so the folder's path has to bring its own.
    return folder.empty() ? juce::File() : juce::File (QLUTF8Text::toString (folder.c_str()) + "ignore.qll");
}

juce::File SSCELookupWord::permanentIgnoreFile()
{
    const auto folder = QLSystemFolders::userCacheFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("permignore.qll");
}

juce::StringArray SSCELookupWord::getSuggestions (const juce::String& word) const   { return shared.getSuggestions (word); }
// Indexing an empty StringArray yields an empty string, so no test for a missing suggestion is
// needed.
juce::String SSCELookupWord::getBestSuggestion (const juce::String& word) const      { return shared.getSuggestions (word)[0]; }
juce::StringArray SSCELookupWord::getCompletions (const juce::String& typed) const  { return shared.getCompletions (typed); }
bool SSCELookupWord::isCorrect (const juce::String& word) const                     { return shared.isCorrect (word); }
bool SSCELookupWord::hasMainLexicon() const                                         { return shared.mainLexicon >= 0; }

std::shared_ptr<juce::StringArray> SSCELookupWord::getUserLexiconWords() const
{
    return shared.getLexiconWords (shared.userLexicon);
}

void SSCELookupWord::setReplacement (const juce::String& oldWord, const juce::String& newWord)
{
    const std::lock_guard<std::mutex> guard (shared.replacementLock);
    // A second call for the same word overwrites the first. After "Teh" to "The" the map holds
    // "teh" to "the", which getSuggestions finds for any capitalisation. The pair lives only in
    // memory and goes with the shared state.
    shared.replacements[lowerWord (oldWord)] = lowerWord (newWord);
}

void SSCELookupWord::removeReplacement (const juce::String& word)
{
    const std::lock_guard<std::mutex> guard (shared.replacementLock);
    shared.replacements.erase (lowerWord (word));
}

void SSCELookupWord::ignoreWord (const juce::String& word)              { shared.change (shared.checkingSession, shared.temporaryIgnore, word, true); }
void SSCELookupWord::ignoreWordPermanently (const juce::String& word)   { shared.change (shared.checkingSession, shared.permanentIgnore, word, true); }
void SSCELookupWord::unignoreWord (const juce::String& word)            { shared.change (shared.checkingSession, shared.temporaryIgnore, word, false); }
void SSCELookupWord::unignoreWordPermanently (const juce::String& word) { shared.change (shared.checkingSession, shared.permanentIgnore, word, false); }
void SSCELookupWord::unlearnWord (const juce::String& word)             { shared.change (shared.checkingSession, shared.userLexicon, word, false); }

void SSCELookupWord::learnWord (const juce::String& word)
{
    if (word.isEmpty() || shared.checkingSession < 0 || shared.userLexicon < 0)
    {
        jassertfalse;
        return;
    }
    shared.change (shared.checkingSession, shared.userLexicon, word, true);
    if (shared.completionSession < 0 || shared.completionLexicon < 0)
        return;
    // Added to the running completion session as well, because the constructor copies the user
    // lexicon only once; otherwise the word would not be completed until the shared state is built
    // again.
    const Units units (lowerWord (word));
    if (kit::addToLex (shared.completionSession, shared.completionLexicon, units.data(), units.size()) < 0)
        jassertfalse;
}
