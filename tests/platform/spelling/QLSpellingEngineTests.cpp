/*
 * Exercises the spelling engine through its C-style calls, which take UTF-16 units with a length
 * and answer with ids, counts or negative errors. A session is opened first, lexicons are opened
 * or created within it, and words are then checked, suggested, added or removed by session and
 * lexicon id. Small helpers turn strings into units and the engine's zero-separated buffers back
 * into lists. The tests use real files in temporary folders, because much of what they pin is how
 * a change reaches the disk: backup, lock, file mode and refusal.
 */
#include "QLTestSupport.h"
#include "QLFaultInjection.h"

#include "platform/spelling/QLSpellingEngine.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include <vector>

namespace
{
namespace kit = QLSpellingEngine;

// The closing zero is left out, since the engine is given a length. A zero inside a word would end
// the copy early, so such a word has to be built by hand.
std::vector<kit::Unit> unitsOf (const juce::String& text)
{
    std::vector<kit::Unit> units;
    const auto utf16 = text.toUTF16();
    for (auto* p = reinterpret_cast<const kit::Unit*> (utf16.getAddress()); *p != 0; ++p)
        units.push_back (*p);
    return units;
}

// Reads entries that each end in a zero, up to an empty entry: c a t 0 t e n 0 0 gives "cat" and
// "ten". Units after the last zero are dropped, so an entry the engine failed to end is missing
// from the list.
juce::StringArray listOf (const std::vector<kit::Unit>& buffer)
{
    juce::StringArray list;
    size_t start = 0;
    for (size_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] == 0)
        {
            // A zero right where an entry would start is the empty entry, so whatever lies behind
            // it is not read.
            if (i == start)
                break;
            juce::String entry;
            for (size_t j = start; j < i; ++j)
                entry += (juce::juce_wchar) buffer[j];
            list.add (entry);
            start = i + 1;
        }
    return list;
}

/** A folder with a tiny hunspell dictionary and its ".clx" naming it. */
struct TinyDictionary
{
    qltest::TempFolder folder;
    juce::File clx;

    TinyDictionary()
    {
        folder.get().getChildFile ("tiny.aff").replaceWithText ("SET UTF-8\nTRY esiantrolcdugmfphbyvkw\n");
        // The first line of a .dic file is its word count. "Paris" is the one capitalised word,
        // which the case-sensitivity checks rely on.
        folder.get().getChildFile ("tiny.dic").replaceWithText ("6\ncat\nthe\nthen\nten\ntea\nParis\n");
        clx = folder.get().getChildFile ("qllex.clx");
        clx.replaceWithText ("tiny\n");   // relative to the .clx
    }
};

// Ties an engine session to a scope, so it is closed even when an ASSERT leaves the test early. Do
// not copy it: the copy's destructor would close the same id again.
struct Session
{
    kit::Result id = kit::openSession();
    ~Session() { kit::closeSession (id); }

    // Passes the engine's answer on: 0 for an accepted word, 1 for one it does not know.
    kit::Result check (const juce::String& word)
    {
        const auto units = unitsOf (word);
        std::vector<kit::Unit> work (1024);
        return kit::checkWord (id, units.data(), (int) units.size(), work.data(), (int) work.size());
    }

    juce::StringArray suggest (const juce::String& word, int maxCount = 20, int bufferSize = 1024)
    {
        const auto units = unitsOf (word);
        // Filled with a value other than zero, so that an ending zero found later was written by
        // the engine and was not there from the start.
        std::vector<kit::Unit> buffer ((size_t) bufferSize, 0xffff);
        const auto n = kit::suggest (id, units.data(), (int) units.size(), buffer.data(), bufferSize, nullptr, maxCount);
        EXPECT_GE (n, 0);
        const auto list = listOf (buffer);
        // The returned count has to match the entries really in the buffer; every test that
        // suggests through this helper checks that too.
        EXPECT_EQ (list.size(), (int) n);
        return list;
    }

    kit::Result add (kit::Result lexicon, const juce::String& word)
    {
        const auto units = unitsOf (word);
        return kit::addToLex (id, lexicon, units.data(), (int) units.size());
    }

    kit::Result remove (kit::Result lexicon, const juce::String& word)
    {
        const auto units = unitsOf (word);
        return kit::delFromLex (id, lexicon, units.data(), (int) units.size());
    }
};
}

TEST (QLSpellingKit, ADictionaryLexiconChecksAndSuggestsInHunspellsOrderWithTheOtherLexiconsWords)
{
    // Declared before the session, so it is destroyed after it and the folder outlives the
    // engine's use of its files.
    TinyDictionary dictionary;
    Session session;
    ASSERT_GE (session.id, 0);
    ASSERT_GE (kit::openLex (session.id, dictionary.clx.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (session.check ("cat"), 0);
    EXPECT_EQ (session.check ("teh"), 1);
    EXPECT_EQ (session.check ("paris"), 1);   // case-sensitive until the option is off
    // Called without a value, this turns the option off, as the changed answer for "paris" shows.
    kit::setOption (session.id, kit::optionCaseSensitive);
    EXPECT_EQ (session.check ("paris"), 0);

    const auto suggestions = session.suggest ("teh");
    ASSERT_FALSE (suggestions.isEmpty());
    // Swapping the last two letters gives "the", while "ten" and "tea" are also only one wrong
    // letter away, so the order is really put to the test.
    EXPECT_EQ (suggestions[0], "the");
    EXPECT_LE (session.suggest ("teh", 2).size(), 2);

    // A word lexicon's words are accepted and suggested by the session's dictionary.
    const auto words = dictionary.folder.get().getChildFile ("user.qll");
    // A line of a word lexicon is the word, then a tab and its data. Only "wombat" is checked as a
    // word.
    words.replaceWithText ("wombat\tnote\n");
    const auto lexicon = kit::openLex (session.id, words.getFullPathName().toRawUTF8());
    ASSERT_GE (lexicon, 0);
    EXPECT_EQ (session.check ("wombat"), 0);
    EXPECT_TRUE (session.suggest ("wombet").contains ("wombat"));
    // The size counts units with the data and the ending zero: 6 + 1 + 4 + 1 = 12.
    EXPECT_EQ (kit::getLexInfo (session.id, lexicon), juce::String ("wombat\tnote").length() + 1);

    // Deleting a word the dictionary has of its own leaves the dictionary's.
    EXPECT_EQ (session.add (lexicon, "cat"), 0);
    // "cat" is now in both places. Taking it out of the lexicon must not also remove it from the
    // dictionary the session checks against.
    EXPECT_EQ (session.remove (lexicon, "cat"), 0);
    EXPECT_EQ (session.check ("cat"), 0);
    EXPECT_EQ (session.remove (lexicon, "wombat"), 0);
    EXPECT_EQ (session.check ("wombat"), 1);
}

// With Debian's English dictionary, as the program opens it: the word a slip of one letter was
// meant to be comes first (hunspell's first for "wodden" is "sodden", one letter off at the
// start), and every one of hunspell's suggestions is still offered.
TEST (QLSpellingKit, TheDictionarysOneLetterSlipsThatKeepTheFirstLetterComeFirst)
{
    // A missing dictionary fails the test instead of skipping it, so the package is needed
    // wherever the tests run.
    const juce::File english ("/usr/share/hunspell/en_US.dic");
    ASSERT_TRUE (english.existsAsFile()) << "Debian's hunspell-en-us";
    qltest::TempFolder folder;
    const auto clx = folder.child ("qllex.clx");
    // The path is absolute and has no extension, unlike the relative name in the tiny dictionary's
    // .clx.
    clx.replaceWithText ("/usr/share/hunspell/en_US\n");
    Session session;
    ASSERT_GE (kit::openLex (session.id, clx.getFullPathName().toRawUTF8()), 0);

    struct Case { const char* typed; const char* first; const char* alsoOffered; };
    // For "wodden", "wooden" changes the third letter and "sodden" the first. Both are one letter
    // off, so only the rule about the first letter puts "wooden" ahead.
    const Case cases[] = {
        { "wodden", "wooden", "sodden" },    // a letter wrong, kept first over one at the start
        { "teh", "the", "tech" },            // two neighbours swapped
        { "recieve", "receive", "relieve" },
        { "doorr", "door", "doors" },        // a letter too many
        { "wndow", "window", nullptr },      // a letter missing
    };
    for (const auto& c : cases)
    {
        const auto suggestions = session.suggest (c.typed);
        ASSERT_FALSE (suggestions.isEmpty()) << c.typed;
        EXPECT_EQ (suggestions[0], juce::String (c.first)) << c.typed << ": " << suggestions.joinIntoString (", ");
        // A null third field means that only the first suggestion is checked.
        if (c.alsoOffered != nullptr)
            EXPECT_TRUE (suggestions.contains (c.alsoOffered)) << c.typed << ": " << suggestions.joinIntoString (", ");
    }
}

TEST (QLSpellingKit, SuggestionsStayWithinTheBufferAndEndWithAnEmptyEntry)
{
    Session session;
    const auto memory = kit::createLex (session.id, nullptr);
    // Each word is "rain" and 40 digits, 44 units long, so a few entries soon fill the space and
    // the limit is reached by length, not by count.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (session.add (memory, "rain" + juce::String (i).paddedLeft ('0', 40)), 0);

    const auto units = unitsOf ("rain");
    std::vector<kit::Unit> buffer (2048, 0xffff);
    // Thirty entries would take 30 * 45 = 1350 units, which this buffer of 2048 could hold, so the
    // limit checked below has to come from the engine itself.
    const auto n = kit::suggest (session.id, units.data(), (int) units.size(), buffer.data(), (int) buffer.size(), nullptr, 30);
    ASSERT_GT (n, 0);
    int used = 0;
    for (int i = 0; i < n; ++i)
        used += 45;                            // 44 units and the zero that ends each
    // At most 22 entries fit, as 22 * 45 = 990 and 23 would take 1035. With the empty entry's zero
    // the whole answer stays within 1024 units.
    EXPECT_LE (used, 1023);
    // The buffer was filled with 0xffff, so a zero at this place proves that the engine wrote the
    // end of the list.
    EXPECT_EQ (buffer[(size_t) used], 0);      // the empty entry
    EXPECT_EQ (listOf (buffer).size(), (int) n);
}

TEST (QLSpellingKit, AMemoryLexiconCompletesByPrefixInOrderThenByNearWords)
{
    Session session;
    const auto memory = kit::createLex (session.id, nullptr);
    // Added out of alphabetical order on purpose: "rainbow" comes before "rain", which tells the
    // order of adding from a sorted one. "Brain" and "train" contain "rai" but do not begin with
    // it.
    for (auto word : { "rainbow", "Brain", "rain", "radish", "train", "raining" })
        ASSERT_EQ (session.add (memory, word), 0);

    const auto completions = session.suggest ("rai", 30);
    ASSERT_GE (completions.size(), 3);
    EXPECT_EQ (completions[0], "rainbow");
    EXPECT_EQ (completions[1], "rain");
    EXPECT_EQ (completions[2], "raining");
    // "radish" may be offered as a near word, but not ahead of the three real completions.
    EXPECT_FALSE (completions.contains ("radish") && completions.indexOf ("radish") < 3);
    EXPECT_EQ (session.suggest ("rai", 2).size(), 2);
    // With no entry beginning with the word, one slip of a letter finds its near word.
    for (auto [typed, meant] : { std::pair { "trian", "train" },     // swapped
                                 std::pair { "tain", "train" },      // missing
                                 std::pair { "trainn", "train" },    // extra
                                 std::pair { "trsin", "train" } })   // wrong
        EXPECT_TRUE (session.suggest (typed, 30).contains (meant)) << typed;
}

TEST (QLSpellingKit, WordLexiconChangesRewriteTheFileAndRefuseBadWords)
{
    qltest::TempFolder folder;
    const auto file = folder.get().getChildFile ("words.qll");
    Session session;
    const auto lexicon = kit::createLex (session.id, file.getFullPathName().toRawUTF8());
    ASSERT_GE (lexicon, 0);
    EXPECT_LT (kit::createLex (session.id, file.getFullPathName().toRawUTF8()), 0);   // exists already

    EXPECT_EQ (session.add (lexicon, "myword"), 0);
    EXPECT_EQ (session.add (lexicon, "other"), 0);
    // Each change is on disk when the call returns, with the words in the order they were added.
    EXPECT_EQ (file.loadFileAsString(), "myword\nother\n");
    EXPECT_TRUE (file.getSiblingFile ("words.qll.bak").existsAsFile());   // the backup option is on

    kit::setOption (session.id, kit::optionBackupLexicon);
    // The old backup is removed first, so that finding none after the next change proves none was
    // written.
    file.getSiblingFile ("words.qll.bak").deleteFile();
    EXPECT_EQ (session.remove (lexicon, "myword"), 0);
    EXPECT_EQ (file.loadFileAsString(), "other\n");
    EXPECT_FALSE (file.getSiblingFile ("words.qll.bak").existsAsFile());

    // One unit over the limit is refused and exactly the limit is accepted below, which pins the
    // limit as inclusive.
    const juce::String tooLong = juce::String::repeatedString ("a", kit::maximumWordLength + 1);
    // A tab or line break would split the entry when the file is read again, since they separate
    // data and lines there.
    for (const auto& bad : { juce::String(), juce::String ("tab\tword"), juce::String ("line\nbreak"), tooLong })
        EXPECT_EQ (session.add (lexicon, bad), kit::errorInvalidWord) << bad;
    EXPECT_EQ (session.add (lexicon, juce::String::repeatedString ("a", kit::maximumWordLength)), 0);

    // Calls the engine directly, because the helper that makes units would stop at the zero and
    // pass just "a".
    std::vector<kit::Unit> withZero { 'a', 0, 'b' };
    EXPECT_EQ (kit::addToLex (session.id, lexicon, withZero.data(), 3), kit::errorInvalidWord);

    // Another holder of the file's lock: busy after 100 ms, and the next call works.
    const int fd = ::open ((file.getFullPathName() + ".lock").toRawUTF8(), O_RDWR | O_CLOEXEC);
    // Opened without O_CREAT, so this also shows that the earlier changes left the lock file in
    // place.
    ASSERT_GE (fd, 0);
    // flock locks belong to the open file, not to the process, so this second descriptor shuts the
    // engine out even within one process. Closing it lets the lock go.
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);
    EXPECT_EQ (session.add (lexicon, "busy"), kit::errorBusy);
    ::close (fd);
    EXPECT_EQ (session.add (lexicon, "busy"), 0);

    // The file opens again with its words.
    Session again;
    const auto reopened = kit::openLex (again.id, file.getFullPathName().toRawUTF8());
    ASSERT_GE (reopened, 0);
    EXPECT_EQ (again.check ("busy"), 0);
}

// The backup used to be deleted before its new copy was written, unchecked: a full disk left the
// lexicon's backup empty. Both now stay as they were, and the change is refused.
TEST (QLSpellingKit, AChangeOnAFullDiskLeavesTheLexiconAndItsBackupAsTheyWere)
{
    qltest::TempFolder folder;
    const auto file = folder.get().getChildFile ("words.qll");
    const auto backup = file.getSiblingFile ("words.qll.bak");
    Session session;
    const auto lexicon = kit::createLex (session.id, file.getFullPathName().toRawUTF8());
    ASSERT_GE (lexicon, 0);
    ASSERT_EQ (session.add (lexicon, "first"), 0);
    ASSERT_EQ (session.add (lexicon, "second"), 0);
    // The backup is one change behind: it holds the lexicon as it was before "second" was added.
    ASSERT_EQ (backup.loadFileAsString(), "first\n");
    // A mode set by hand, so that a rewrite which replaced the file with default permissions would
    // show at the end.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);

    kit::Result added = 0;
    {
        // Makes writes in this folder fail with ENOSPC. The inner braces end the fault before the
        // files are read and the same word is added again.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder.get().getFullPathName().toStdString(), 0, -1 });
        added = session.add (lexicon, "third");
    }
    EXPECT_EQ (added, kit::errorFile);
    EXPECT_EQ (file.loadFileAsString(), "first\nsecond\n");
    EXPECT_EQ (backup.loadFileAsString(), "first\n");

    // With room, the rewrite keeps the lexicon's mode and leaves no other file.
    ASSERT_EQ (session.add (lexicon, "third"), 0);
    EXPECT_EQ (file.loadFileAsString(), "first\nsecond\nthird\n");
    EXPECT_EQ (backup.loadFileAsString(), "first\nsecond\n");
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    // The three are the lexicon, its backup and its lock file; a temporary file left by the
    // rewrite would make a fourth.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 3);   // with the .lock
}

TEST (QLSpellingKit, LexiconFilesAreNeverReachedThroughASymbolicLink)
{
    qltest::TempFolder folder;
    const auto target = folder.get().getChildFile ("target.qll");
    // The contents are a valid word lexicon, so the refusal to open is owed to the link and not to
    // what it leads to.
    target.replaceWithText ("planted\n");
    const auto link = folder.get().getChildFile ("link.qll");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    Session session;
    EXPECT_LT (kit::openLex (session.id, link.getFullPathName().toRawUTF8()), 0);
    EXPECT_LT (kit::createLex (session.id, link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (target.loadFileAsString().trim(), "planted");
}

TEST (QLSpellingKit, UnknownIdsAndMissingFilesFail)
{
    Session session;
    EXPECT_LT (kit::openLex (session.id, "/nonexistent/qllex.clx"), 0);
    EXPECT_LT (kit::openLex (0x7000, "/nonexistent.qll"), 0);
    // The session is real and only the lexicon id is unknown, unlike the call above, where the
    // session id is.
    EXPECT_EQ (session.add (42, "word"), kit::errorUnknownId);
    EXPECT_LT (kit::closeSession (0x7ffe), 0);
}

TEST (QLSpellingKit, LexiconBytesThatAreNotUTF8ReadAsReplacementsAndADictionaryNamedByThemIsRefused)
{
    // Found by fuzzing the lexicon files: malformed lines were lower-cased and listed as JUCE
    // strings, which read past their ends.
    const juce::String replacement = juce::String::charToString (0xfffd);
    struct Case { const char* name; std::string line; juce::String word; };
    // The number of replacements depends on the bytes: the five-byte form gives one for each byte,
    // the cut sequence e2 82 a single one, and the overlong c0 af two. The literal is split before
    // "b" because b is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        { "five-byte form",          "a\xfb\xb4\xa7\xb2\xbc" "b", "a" + juce::String::repeatedString (replacement, 5) + "b" },
        { "cut short",               "ab\xe2\x82", "ab" + replacement },
        { "lone continuation byte",  "\x80z", replacement + "z" },
        { "overlong",                "\xc0\xaf" "x", replacement + replacement + "x" },
        { "well formed",             "caf\xc3\xa9", juce::CharPointer_UTF8 ("caf\xc3\xa9") },
    };

    qltest::TempFolder folder;
    for (const auto& c : cases)
    {
        const auto file = folder.get().getChildFile ("words.qll");
        // The malformed line stands between two good ones, so a reader that ran past its end would
        // disturb "last" or the count of three.
        const std::string contents = "first\n" + c.line + "\tdata\nlast\n";
        ASSERT_TRUE (file.replaceWithData (contents.data(), contents.size()));

        Session session;
        const auto lexicon = kit::openLex (session.id, file.getFullPathName().toRawUTF8());
        ASSERT_GE (lexicon, 0) << c.name;
        const auto size = kit::getLexInfo (session.id, lexicon);
        ASSERT_GT (size, 0) << c.name;
        // The spare zero unit stands after everything getLex may write, so the list always has an
        // end to stop at.
        std::vector<kit::Unit> entries ((size_t) size + 1, 0);
        EXPECT_EQ (kit::getLex (session.id, lexicon, entries.data(), size), 3) << c.name;
        EXPECT_EQ (listOf (entries)[1], c.word + "\tdata") << c.name;
        EXPECT_EQ (session.check (c.word), 0) << c.name;

        // A change rewrites the lexicon as the text it read as: well-formed UTF-8 only.
        EXPECT_EQ (session.add (lexicon, "added"), 0) << c.name;
        juce::MemoryBlock rewritten;
        ASSERT_TRUE (file.loadFileAsData (rewritten));
        EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (rewritten.getData()), (int) rewritten.getSize())
                         == "first\n" + c.word + "\tdata\nlast\nadded\n") << c.name;
        // Removes this round's lexicon and backup, so the next case starts without them.
        file.deleteFile();
        file.getSiblingFile ("words.qll.bak").deleteFile();
    }

    TinyDictionary dictionary;
    // In a word list bad bytes become replacements, but in the name of a dictionary they are an
    // error, so no file with a different name is looked for.
    const std::string malformed = "tin\xfb\xb4\xa7\xb2\xbcy\n";
    ASSERT_TRUE (dictionary.clx.replaceWithData (malformed.data(), malformed.size()));
    Session session;
    EXPECT_EQ (kit::openLex (session.id, dictionary.clx.getFullPathName().toRawUTF8()), kit::errorFile);
}
