/*
 * Runs SSCELookupWord against a small Hunspell dictionary and an enciphered completion list in
 * folders made for each test. Lookups, replacements, learned words, ignore lists and completions
 * are checked by what the service returns, by its log lines and by the files it leaves. Where a
 * second object named restarted follows a closed block, the first has already gone, so the new one
 * has only the files to start from. Files and preferences a test wants changed are therefore
 * written before its service is built.
 */
#include "SpellingTestLexicons.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{
/** Collects the log lines written while it lives. */
struct LogRecorder : public juce::Logger
{
    juce::StringArray lines;
    // Member initialisers run before the constructor body, so this still reads the old logger. The
    // destructor puts it back, which means nested recorders must end in the reverse order of their
    // making.
    juce::Logger* previous = juce::Logger::getCurrentLogger();
    LogRecorder()  { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    // Matches the beginning of a line, in exact case. For a whole line the tests ask the array
    // itself.
    bool has (const juce::String& text) const
    {
        for (const auto& line : lines)
            if (line.startsWith (text))
                return true;
        return false;
    }
};

// The lexicons member is complete before the constructor body runs, so the folders and TMPDIR are
// set when clearIgnoreLists asks for the two paths. No test then inherits ignored words from the
// one before.
struct SpellingServiceTest : public ::testing::Test
{
    qltest::SpellingTestLexicons lexicons;
    SpellingServiceTest()  { qltest::SpellingTestLexicons::clearIgnoreLists(); }
};

TEST_F (SpellingServiceTest, CorrectWordsHaveNoSuggestionsAndAChosenReplacementComesFirstOnce)
{
    // In place before the service is built, or the line about the opened lexicon would go to the
    // previous logger.
    LogRecorder log;
    SSCELookupWord spelling;
    ASSERT_TRUE (spelling.hasMainLexicon());
    EXPECT_TRUE (log.has ("Opening lexicon:" + lexicons.program.child ("Resources/qllex.clx").getFullPathName()));

    EXPECT_TRUE (spelling.getSuggestions ("the").isEmpty());
    EXPECT_EQ (spelling.getBestSuggestion ("The"), "");
    // The dictionary lists only "Paris", and Hunspell by itself rejects the lower-case form of a
    // capitalised entry, so this passes only if the service tries other cases too.
    EXPECT_TRUE (spelling.isCorrect ("paris"));   // checked in any case

    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "the");
    // Both sides are taken without regard to case: "teh" is found again as "Teh", and "Ten" comes
    // back as "ten". As "ten" is also a dictionary word one letter away from "teh", the engine can
    // offer it too, hence the count of one below.
    spelling.setReplacement ("teh", "Ten");
    auto suggestions = spelling.getSuggestions ("Teh");
    ASSERT_FALSE (suggestions.isEmpty());
    EXPECT_EQ (suggestions[0], "ten");
    EXPECT_EQ (std::count (suggestions.begin(), suggestions.end(), juce::String ("ten")), 1);
    EXPECT_TRUE (suggestions.contains ("the"));

    // Without the chosen replacement the engine's own first choice leads again.
    spelling.removeReplacement ("TEH");
    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "the");
}

TEST_F (SpellingServiceTest, ALearnedWordIsStoredLowerCaseAcceptedInAnyCaseAndCompletedAtOnce)
{
    {
        SSCELookupWord spelling;
        EXPECT_FALSE (spelling.isCorrect ("myword"));
        spelling.learnWord ("MyWord");
        // Read while the service still lives: learnWord has written the word by the time it
        // returns, in lower case and with a newline after it.
        EXPECT_EQ (lexicons.support.child ("user_lexicon.qll").loadFileAsString(), "myword\n");
        EXPECT_TRUE (spelling.isCorrect ("MYWORD"));
        EXPECT_TRUE (spelling.getCompletions ("myw").contains ("myword"));
        // The list comes as a pointer, so the test stops here on null instead of dereferencing it
        // below.
        ASSERT_NE (spelling.getUserLexiconWords(), nullptr);
        EXPECT_EQ (*spelling.getUserLexiconWords(), juce::StringArray ("myword"));
    }
    {
        SSCELookupWord restarted;
        EXPECT_TRUE (restarted.isCorrect ("myword"));
        EXPECT_TRUE (restarted.getCompletions ("myw").contains ("myword"));   // from the user lexicon
        // Unlearning changes the lookup at once but leaves the completions already in memory as
        // they are, so the two answers differ below.
        restarted.unlearnWord ("MYWORD");
        EXPECT_FALSE (restarted.isCorrect ("myword"));
        EXPECT_TRUE (restarted.getCompletions ("myw").contains ("myword"));   // until the next start
    }
}

TEST_F (SpellingServiceTest, TemporaryIgnoresEndAtARestartPermanentOnesSurviveIt)
{
    {
        SSCELookupWord spelling;
        spelling.ignoreWord ("Zorp");
        spelling.ignoreWordPermanently ("Blix");
        EXPECT_TRUE (spelling.getSuggestions ("zorp").isEmpty());
        EXPECT_TRUE (spelling.isCorrect ("blix"));
    }
    {
        SSCELookupWord restarted;
        // The temporary folder outlives the first block, so "zorp" is gone because the service
        // drops the list, not because its folder went away.
        EXPECT_FALSE (restarted.isCorrect ("zorp"));
        EXPECT_TRUE (restarted.isCorrect ("blix"));
        restarted.unignoreWordPermanently ("blix");
        EXPECT_FALSE (restarted.isCorrect ("blix"));
        restarted.ignoreWord ("zorp");
        restarted.unignoreWord ("ZORP");
        EXPECT_FALSE (restarted.isCorrect ("zorp"));
    }
}

TEST_F (SpellingServiceTest, TheIgnoreListsLiveInTheUsersPrivateFoldersAndRefuseAPlantedLink)
{
    const auto temporary = SSCELookupWord::temporaryIgnoreFile();
    const auto permanent = SSCELookupWord::permanentIgnoreFile();
    // An empty File has no useful name or parent, so the checks below would mean nothing with one.
    ASSERT_NE (temporary, juce::File());
    ASSERT_NE (permanent, juce::File());
    EXPECT_EQ (temporary.getFileName(), "ignore.qll");
    EXPECT_EQ (permanent.getFileName(), "permignore.qll");
    EXPECT_NE (temporary.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (permanent.isAChildOf (qltest::testHome()));

    for (const auto& file : { temporary, permanent })
    {
        struct stat info {};
        ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits: a directory mode of 040700 leaves 0700, which is
        // access for the owner alone.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << file.getFullPathName();
    }

    // A link planted where the permanent list goes is neither read nor written through.
    qltest::TempFolder elsewhere;
    const auto target = elsewhere.child ("target.qll");
    target.replaceWithText ("planted\n");
    // symlink fails if the name is taken, so this relies on the fixture having deleted the
    // permanent list.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), permanent.getFullPathName().toRawUTF8()), 0);
    {
        SSCELookupWord spelling;
        EXPECT_FALSE (spelling.isCorrect ("planted"));
        spelling.ignoreWordPermanently ("other");
    }
    // Still the one planted word: "other" was not added through the link.
    EXPECT_EQ (target.loadFileAsString().trim(), "planted");
    permanent.deleteFile();
}

TEST_F (SpellingServiceTest, ABusyLexiconIsLoggedAndTheNextCallWorks)
{
    SSCELookupWord spelling;
    const auto lockPath = lexicons.support.child ("user_lexicon.qll").getFullPathName() + ".lock";
    // O_CREAT because the lock file need not exist yet. The service is built first, so only
    // learnWord meets the lock.
    const int fd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    // An flock lock belongs to the open file description, so it also holds off another descriptor
    // opened by this same process. One thread can therefore play both sides.
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);
    {
        LogRecorder log;
        // Returns although the lock is still held: the call gives up with a log line rather than
        // waiting for the holder.
        spelling.learnWord ("busyword");
        EXPECT_TRUE (log.lines.contains ("AddToLex BUSY"));
    }
    ::close (fd);
    // Closing the descriptor released the lock, and the same service object can write without
    // being built again.
    spelling.learnWord ("busyword");
    EXPECT_TRUE (spelling.isCorrect ("busyword"));

    LogRecorder log;
    spelling.learnWord ("has\ttab");
    EXPECT_TRUE (log.lines.contains ("Invalid word:has\ttab"));
}

TEST_F (SpellingServiceTest, CompletionsKeepTheTypedCaseNeverShorterExactMatchFirst)
{
    SSCELookupWord spelling;

    const auto lower = spelling.getCompletions ("rai");
    ASSERT_FALSE (lower.isEmpty());
    // "rai" is the last word of the list, yet an exact match moves to the front.
    EXPECT_EQ (lower[0], "rai");
    for (const auto& entry : lower)
        EXPECT_GE (entry.length(), 3) << entry;
    // The list's words beginning with "rai", in its order, in the typed style, then the rest.
    EXPECT_EQ (lower[1], "rainbow");
    // The list has "Rain" and "rain" after "rainbow". In the typed style both become "rain", which
    // appears once, so "raining" follows directly.
    EXPECT_EQ (lower[2], "rain");
    EXPECT_EQ (lower[3], "raining");
    EXPECT_EQ (lower[4], "rainfall");

    // Typing in capitals turns the entries into capitals. "rai" equals the typed text only after
    // that change, so it is not moved ahead of the first word in list order.
    const auto upper = spelling.getCompletions ("RAI");
    ASSERT_FALSE (upper.isEmpty());
    for (const auto& entry : upper)
        EXPECT_EQ (entry, entry.toUpperCase());
    EXPECT_EQ (upper[0], "RAINBOW");   // no exact match in this case

    const auto title = spelling.getCompletions ("Rain");
    ASSERT_GE (title.size(), 3);
    EXPECT_EQ (title[0], "Rain");
    EXPECT_EQ (title[1], "Rainbow");
    EXPECT_EQ (title[2], "Raining");

    // An empty beginning gives nothing, not the whole list.
    EXPECT_TRUE (spelling.getCompletions ({}).isEmpty());

    // The others: longer common prefix first, then code points, a capital Z before an a.
    auto cmp = &SSCELookupWord::compareSuggestionsByCommonPrefix;
    // "raxx" shares two letters with "rai" and "rbxx" one. In the next pair neither shares any, so
    // the code points decide: Z is 90 and a is 97.
    EXPECT_TRUE (cmp ("raxx", "rbxx", "rai"));
    EXPECT_TRUE (cmp ("Zebra", "apple", "rai"));
    EXPECT_FALSE (cmp ("apple", "Zebra", "rai"));
}

// The completion list holds the dictionary's stems: a correct inflected word ("stones") that
// no entry continues is offered no near words, while a misspelt one still is. With the
// installed Debian dictionary, as the program uses it.
TEST_F (SpellingServiceTest, ACorrectWordThatNoEntryContinuesIsOfferedNoCorrections)
{
    const juce::File debian ("/usr/share/hunspell/en_US.dic");
    ASSERT_TRUE (debian.existsAsFile());
    const auto resources = lexicons.program.child ("Resources");
    // The lexicon file names a dictionary without its extension: here an absolute path, in the
    // fixture just "tiny" beside it. Both files must be replaced before the service is built.
    resources.getChildFile ("qllex.clx").replaceWithText (debian.withFileExtension ({}).getFullPathName() + "\n");
    const juce::String words ("stone\nstoner\nstenos\nstony\nstoneware");
    juce::MemoryBlock plain (words.toRawUTF8(), words.getNumBytesAsUTF8());
    const auto block = JUCEBlowFish::encryptMemoryBlock (plain, JUCEBlowFish::Key (SSCELookupWord::defaultCompletionListKey));
    resources.getChildFile ("qllex.enc").replaceWithData (block.getData(), block.getSize());

    SSCELookupWord spelling;
    // "stones" is accepted through the dictionary's affix rules although the completion list lacks
    // it, which is the case the next line needs.
    ASSERT_TRUE (spelling.isCorrect ("stones"));
    EXPECT_EQ (spelling.getCompletions ("stones").joinIntoString ("|"), "");
    // "stenos" and "stony" do not begin with "stone", so only the two words that continue it
    // follow the exact match.
    EXPECT_EQ (spelling.getCompletions ("Stone").joinIntoString ("|"), "Stone|Stoner|Stoneware");
    ASSERT_FALSE (spelling.isCorrect ("stonr"));
    EXPECT_TRUE (spelling.getCompletions ("stonr").contains ("stoner")) << spelling.getCompletions ("stonr").joinIntoString ("|");
}

TEST_F (SpellingServiceTest, ADifferentCompletionKeyIsAPreference)
{
    // The list is enciphered again under the new key and the preference names that key, both
    // before the service reads them.
    qltest::SpellingTestLexicons::writeCompletionList (lexicons.program.child ("Resources/qllex.enc"), "other");
    lexicons.app->setPreference ("completionListKey", "other");
    LogRecorder log;
    {
        SSCELookupWord spelling;
        EXPECT_TRUE (spelling.getCompletions ("rai").contains ("rainbow"));
    }
    for (const auto& line : log.lines)
        EXPECT_FALSE (line.contains ("other")) << line;   // the key is never logged
    lexicons.app->removePreference ("completionListKey");
}

// Not a fixture test, because the fixture always supplies both files. With neither, each lookup
// answers as if the word were correct, and learning a word leaves no lexicon file behind.
TEST (SpellingServiceWithoutLexicons, NothingIsMisspeltWithoutTheMainLexiconAndChangesOnlyAssert)
{
    qltest::SpellingTestLexicons lexicons (false, false);
    SSCELookupWord spelling;
    EXPECT_FALSE (spelling.hasMainLexicon());
    EXPECT_TRUE (spelling.getSuggestions ("teh").isEmpty());
    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "");
    spelling.learnWord ("anything");
    spelling.ignoreWord ("anything");
    spelling.ignoreWordPermanently ("anything");
    EXPECT_FALSE (lexicons.support.child ("user_lexicon.qll").exists());
    // No completion list: the learned words alone (none here) complete.
    EXPECT_TRUE (spelling.getCompletions ("rai").isEmpty());
}

TEST_F (SpellingServiceTest, TheReplacementMapTakesWritersAndReadersOnTwoThreads)
{
    SSCELookupWord spelling;
    std::atomic<bool> done { false };
    std::thread reader ([&]
    {
        // The reader has a service object of its own, so the two threads meet only in the state
        // that such objects share.
        SSCELookupWord own;
        while (! done)
            own.getBestSuggestion ("teh");
    });
    for (int i = 0; i < 2000; ++i)
    {
        // The value runs through "the0", "the1" and "the2", and each is removed again before the
        // next. What the reader gets depends on timing, so its answers are not compared.
        spelling.setReplacement ("teh", "the" + juce::String (i % 3));
        spelling.removeReplacement ("teh");
    }
    done = true;
    // Joined before the last check, which then sees a settled map with no replacement left for
    // "teh".
    reader.join();
    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "the");
}
}
