/*
 * Checks how sound file names are turned into readable text, split into base, channel and
 * extension, and grouped into sets of mono files that belong together. The readable names are
 * compared with a fixed table, with a plain pass-by-pass model and across threads. The grouping
 * tests write real mono files into temporary folders, since the search depends on which files
 * exist and, for numbered names, on their lengths. Numbered suffixes also depend on the global
 * cantarMode, which the tests set through a scoped guard.
 */
#include "QLTestSupport.h"
#include "SoundFileFixtures.h"

#include "app/preferences/CantarMode.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/text/QLRegEx.h"
#include "foundation/values/QLCFDictionary.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Sets the global flag for one scope and puts the former value back, so a case cannot change the
// mode for later tests. The former value is read in the initialiser list, before the body
// overwrites it.
struct ScopedCantarMode
{
    explicit ScopedCantarMode (bool on) : previous (cantarMode.load())  { cantarMode = on; }
    ~ScopedCantarMode()                                                 { cantarMode = previous; }
    bool previous;
};

// Drops the folders, so the expected lists need not know the temporary path. The order is kept,
// which means the comparisons check the order of the siblings too.
juce::StringArray namesOf (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& p : paths)
        names.add (juce::File (p).getFileName());
    return names;
}
} // namespace

namespace
{
// Both strings are plain bytes. The text is decoded as UTF-8 before use, while the expected name
// is ASCII.
struct ReadableNameCase { const char* text; const char* expected; };

// Shared by the table test and the thread test, so a case added here is run by both.
const ReadableNameCase readableNameCases[] =
{
    { "DogBark_01.wav",     "Dog Bark 01" },
    { "Door Slam.aif",      "Door Slam" },
    { "Door Buzzer.mp3",    "Door Buzzer" },
    { "glass_break#2.mp3",  "glass break" },     // a lone character disappears
    { "Cr\xc3\xa8meDoor",   "Creme Door" },
    { "_rain_01_.wav",      "rain 01" },         // nor a blank at either end
    { "notes.txt",          "notes txt" },        // unknown extension: kept as a word
    { "Door Creak (Old Barn).wav",   "Door Creak (Old Barn)" },   // brackets are kept whole
    { "Hit [Metal 2].flac", "Hit [Metal 2]" },
    { "",                   "" },
};
} // namespace

TEST (FileNameHelpers, MakeReadableNameSplitsWordsAndDigitsWithNoBlankAtEitherEnd)
{
    for (const auto& c : readableNameCases)
        EXPECT_EQ (makeReadableName (juce::String::fromUTF8 (c.text)), juce::String (c.expected)) << c.text;
}

TEST (FileNameHelpers, MakeReadableNameGivesWhatEveryPassOfItsExpressionsGives)
{
    // The name as all seven passes make it, each one run whatever the text holds.
    const auto everyPass = [] (const juce::String& text)
    {
        // The empty text returns early and goes through none of the passes.
        if (text.isEmpty())
            return juce::String();
        auto s = removeDiacritics (text);
        // If removing diacritics leaves nothing, the original text is used, so such a name does
        // not become empty.
        if (s.isEmpty())
            s = text;
        // The extension has to go before the separators are replaced, since that pass turns the
        // dot into a blank. An unknown extension stays and becomes a word: "notes.txt" gives
        // "notes txt".
        if (knownAudioExtensionOf (s).isNotEmpty())
            s = s.upToLastOccurrenceOf (".", false, false);
        // Adds a blank after each capital followed by small letters: "DogBark_01" becomes "Dog
        // Bark _01". The later passes turn the underscore into a blank and shrink the run of
        // blanks to one, giving "Dog Bark 01".
        s = QLRegEx ("([A-Z][a-z]+)", true).replaceAll (s, "$1 ", true);
        s = QLRegEx ("[_\\.#!:\\'\\-]", false).replaceAll (s, " ", true);
        // The two digit passes split after and then before a run of digits: "AB12cd" becomes "AB12
        // cd", then "AB 12 cd". The possessive \d++ takes the whole run, so a number is not split
        // inside.
        s = QLRegEx ("(\\d++)(\\D)", false).replaceAll (s, "$1 $2", true);
        s = QLRegEx ("(\\D)(\\d++)", false).replaceAll (s, "$1 $2", true);
        // Removes a character that stands alone between blanks, at the end or at the start. It
        // follows the passes that set such characters free: in "glass_break#2" the 2 is alone only
        // once the # is a blank. Brackets are excluded because "(Old Barn)" is "(Old Barn )" by
        // now, and its last bracket would otherwise count as a lone character.
        s = QLRegEx ("(\\s[^()\\[\\]\\{\\}]\\s)|(\\s[^()\\[\\]\\{\\}]$)|(^.\\s)", false).replaceAll (s, " ", true);
        s = QLRegEx ("\\s{2,}", false).replaceAll (s, " ", true);
        // Takes back the blank that the capital pass put before a closing bracket: "Barn )"
        // becomes "Barn)" again.
        s = QLRegEx ("\\s+([)\\]\\}])", false).replaceAll (s, "$1", true);
        return s.trim();
    };

    // Names as libraries hold them, and names of every ASCII character and some others at random.
    juce::StringArray names { "DoorSlam_01.wav", "take123", "take 7.wav", "A", "a b", " x ", "AB12cd", "x\ty\tz",
                              "Hit (a)", "-_-", "Caf\xc3\xa9 Noir", "\xe9\x9b\xa8 rain loop", "v1.2.3", "ZZTop", "a\x0b" "b" };
    // The seed is fixed, so every run tests the same 3000 names and a failure can be repeated.
    std::mt19937 random (20261231);
    const char* const alphabet = " \t\x0b\x0c_.#!:'-()[]{}aAzZbQ0123456789xyz";
    for (int i = 0; i < 3000; ++i)
    {
        std::string name;
        const int length = 1 + (int) (random() % 14);
        // About one character in seven is any printable ASCII character, from 0x20 to 0x7E. The
        // rest come from the alphabet above, which is dense in blanks, separators, digits and
        // brackets, so that the passes meet each other's results often.
        for (int c = 0; c < length; ++c)
            name += random() % 7 == 0 ? (char) (0x20 + random() % 95) : alphabet[random() % std::strlen (alphabet)];
        // About one name in ten ends in an accented letter, so the diacritics step has work to do
        // as well.
        if (random() % 10 == 0)
            name += "\xc3\xa9";
        names.add (juce::String::fromUTF8 (name.c_str()));
    }
    // Stops at the first name that differs and prints it, instead of reporting up to thousands of
    // them.
    for (const auto& name : names)
        ASSERT_EQ (everyPass (name), makeReadableName (name)) << name;
}

TEST (FileNameHelpers, MakeReadableNameGivesTheSameNamesOnEveryThreadAndEveryCall)
{
    // Each thread keeps its expressions between calls: what one call matched must not leak into the next.
    std::atomic<int> wrong { 0 };
    // Four threads run 50 rounds over the ten cases, 2000 calls in all. They add to one atomic
    // counter, and the expectation is checked on the main thread.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int round = 0; round < 50; ++round)
                for (const auto& c : readableNameCases)
                    if (makeReadableName (juce::String::fromUTF8 (c.text)) != juce::String (c.expected))
                        ++wrong;
        });
    // The threads hold references to the counter, so they must be joined before it is read and
    // before it goes out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (wrong.load(), 0);
}

TEST (FileNameHelpers, FindSplitChannelSiblingsByChannelNameSkipsSideWhenMidExists)
{
    qltest::TempFolder folder;
    qltest::writeMonoWavs (folder.get(), { "X.L.wav", "X.R.wav", "X.C.wav", "X.S.wav", "other.R.wav" });

    juce::StringArray paths, channels;
    // "other.R.wav" has a different base and is left out. The result equals the number of paths,
    // and the channels come as L, R, C, S, not in alphabetical order.
    EXPECT_EQ (findSplitChannelSiblings (folder.child ("X.L.wav"), paths, channels), 4);
    EXPECT_EQ (namesOf (paths), juce::StringArray ({ "X.L.wav", "X.R.wav", "X.C.wav", "X.S.wav" }));
    EXPECT_EQ (channels, juce::StringArray ({ "L", "R", "C", "S" }));

    qltest::writeMonoWav (folder.child ("X.M.wav"), 480);
    // Both lists are emptied so that the second comparison sees nothing from the first call. With
    // M present, neither S nor M is reported, and the count falls from 4 to 3.
    paths.clear(); channels.clear();
    EXPECT_EQ (findSplitChannelSiblings (folder.child ("X.L.wav"), paths, channels), 3);
    EXPECT_EQ (channels, juce::StringArray ({ "L", "R", "C" }));
}

TEST (FileNameHelpers, FindSplitChannelSiblingsFindsLowerCaseTokensOnCaseSensitiveVolumes)
{
    qltest::TempFolder folder;
    qltest::writeMonoWavs (folder.get(), { "x.l.wav", "x.r.wav" });

    juce::StringArray paths, channels;
    // The paths keep the case found on disk, while the channels are reported in upper case.
    EXPECT_EQ (findSplitChannelSiblings (folder.child ("x.l.wav"), paths, channels), 2);
    EXPECT_EQ (namesOf (paths), juce::StringArray ({ "x.l.wav", "x.r.wav" }));
    EXPECT_EQ (channels, juce::StringArray ({ "L", "R" }));
}

TEST (FileNameHelpers, FindSplitChannelSiblingsByNumberedSuffixNeedsCantarModeAndMatchingLength)
{
    // Lengths are in samples and pair with the files by index. Against the first file's 48000,
    // differences of 500 and 800 are accepted, while 43000 is 5000 short and drops out. The
    // channel is written without padding, so "Take_02.wav" gives "_2". A file without siblings
    // still counts as one member, but with no channel.
    const struct { const char* name; juce::StringArray files; juce::Array<int> lengths; bool cantar; int result;
                   juce::StringArray members; juce::StringArray channels; } cases[] =
    {
        { "same length, padded name", { "Take_1.wav", "Take_02.wav", "Take_3.wav" }, { 48000, 48500, 47200 }, true, 3,
          { "Take_1.wav", "Take_02.wav", "Take_3.wav" }, { "_1", "_2", "_3" } },
        { "one 5000 samples short",   { "Take_1.wav", "Take_2.wav", "Take_3.wav" }, { 48000, 43000, 48000 }, true, 2,
          { "Take_1.wav", "Take_3.wav" }, { "_1", "_3" } },
        { "cantar mode off",          { "Take_1.wav", "Take_2.wav" },               { 48000, 48000 },        false, 1,
          { "Take_1.wav" }, {} },
        { "no sibling at all",        { "Take_1.wav" },                             { 48000 },               true, 1,
          { "Take_1.wav" }, {} },
    };

    for (const auto& c : cases)
    {
        // A new folder for each case keeps the files of one case from turning up as siblings in
        // the next.
        qltest::TempFolder session;
        const auto folder = session.child ("Day_1");   // the suffix in a folder name is no channel
        ASSERT_TRUE (folder.createDirectory());
        for (int i = 0; i < c.files.size(); ++i)
            ASSERT_TRUE (qltest::writeMonoWav (folder.getChildFile (c.files[i]), c.lengths[i]));

        ScopedCantarMode mode (c.cantar);
        juce::StringArray paths, channels;
        EXPECT_EQ (findSplitChannelSiblings (folder.getChildFile (c.files[0]), paths, channels), c.result) << c.name;
        EXPECT_EQ (namesOf (paths), c.members) << c.name;
        EXPECT_EQ (channels, c.channels) << c.name;
    }
}

TEST (FileNameHelpers, FindSplitChannelSiblingsByAChannelAndForLoneFiles)
{
    qltest::TempFolder folder;
    qltest::writeMonoWavs (folder.get(), { "Drum.A1.wav", "Drum.A2.wav", "Drum.A4.wav", "Lone.wav", "Half.L.wav" });

    // A gap does not end the search: A4 is found although A3 is missing. A file alone is its own
    // single member; it has a channel if its name carries a token, as "Half.L.wav" does, and none
    // otherwise.
    const struct { const char* file; int result; juce::StringArray members; juce::StringArray channels; } cases[] =
    {
        { "Drum.A1.wav", 3, { "Drum.A1.wav", "Drum.A2.wav", "Drum.A4.wav" }, { "A1", "A2", "A4" } },
        { "Lone.wav",    1, { "Lone.wav" }, {} },
        { "Half.L.wav",  1, { "Half.L.wav" }, { "L" } },   // its right channel is missing: not a member
    };

    for (const auto& c : cases)
    {
        juce::StringArray paths, channels;
        EXPECT_EQ (findSplitChannelSiblings (folder.child (c.file), paths, channels), c.result) << c.file;
        EXPECT_EQ (namesOf (paths), c.members) << c.file;
        EXPECT_EQ (channels, c.channels) << c.file;
    }
}

TEST (FileNameHelpers, SplitChannelSuffixSeparatesBaseSuffixAndExtension)
{
    // A dotted token is returned without its dot, "Ls", but a numbered one keeps its underscore,
    // "_2", and needs cantar mode. Zero is no channel number, so "Rain_0" stays whole. One
    // extension is taken off, which leaves ".flac" in the base of "Rain.flac.ogg", and an unknown
    // one such as ".txt" stays in the base with an empty extension. Letter case is kept.
    const struct { const char* path; bool cantar; const char* base; const char* suffix; const char* extension; } cases[] =
    {
        { "Rain.Ls.wav",   false, "Rain",      "Ls", ".wav" },
        { "Rain_2.wav",    true,  "Rain",      "_2", ".wav" },
        { "Rain_2.wav",    false, "Rain_2",    "",   ".wav" },
        { "Rain_0.wav",    true,  "Rain_0",    "",   ".wav" },
        { "Rain.flac.ogg", false, "Rain.flac", "",   ".ogg" },
        { "Drum.A12.aif",  false, "Drum",      "A12", ".aif" },
        { "door.l.WAV",    false, "door",      "l",  ".WAV" },
        { "Ambience.txt",  false, "Ambience.txt", "", "" },
    };

    for (const auto& c : cases)
    {
        ScopedCantarMode mode (c.cantar);
        juce::String base, suffix, extension;
        splitChannelSuffix (c.path, base, suffix, extension);
        EXPECT_EQ (base, juce::String (c.base)) << c.path;
        EXPECT_EQ (suffix, juce::String (c.suffix)) << c.path;
        EXPECT_EQ (extension, juce::String (c.extension)) << c.path;
    }
}

TEST (FileNameHelpers, ParseTrackAndIndexFromNameReadsVolumeTrackAndIndex)
{
    // In "SFX001_05.2" the volume ends at the separator, "05" is read as track 5 and the digits
    // after the dot as index 2. Without those parts the record holds track 0 and index 1.
    const struct { const char* text; const char* volume; int track; int index; } cases[] =
    {
        { "CD12/7",        "CD12",     7, 1 },
        { "SFX001_05.2",   "SFX001",   5, 2 },
        { "Ambience",      "Ambience", 0, 1 },
        { "Vol/Side A",    "Vol",      0, 1 },   // not digits: the stored defaults stay
        { "Disc_3:",       "Disc",     3, 0 },   // an empty index counts as digits
    };

    for (const auto& c : cases)
    {
        QLCFDictionary record;
        parseTrackAndIndexFromName (c.text, record);
        EXPECT_EQ (record.getString ("Volume", ""), juce::String (c.volume)) << c.text;
        // The fallback of -1 is no expected value, so a key that was not stored cannot pass for a
        // stored 0.
        EXPECT_EQ (record.getInt ("Track", -1), c.track) << c.text;
        EXPECT_EQ (record.getInt ("Index", -1), c.index) << c.text;
    }

    // An empty name leaves the record alone; not even the default track is written.
    QLCFDictionary untouched;
    parseTrackAndIndexFromName ("", untouched);
    EXPECT_FALSE (untouched.hasKey ("Track"));
}

TEST (FileNameHelpers, NameAndPathTextHelpers)
{
    EXPECT_EQ (changeExtension ("x.flac", "mp3"), juce::String ("x.flac.mp3"));
    EXPECT_EQ (changeExtension ("x.wav", "aif"), juce::String ("x.aif"));
    EXPECT_EQ (extensionOf ("x.wav"), juce::String ("wav"));
    EXPECT_EQ (extensionOf ("x.flac"), juce::String ("flac"));
    EXPECT_EQ (extensionOf ("noext"), juce::String ("noext"));
    EXPECT_EQ (baseNameOf ("/a/b/door.wav"), juce::String ("door"));
    // Backslashes separate folders as well, so Windows paths work on any platform.
    EXPECT_EQ (baseNameOf ("C:\\sfx\\door.wav"), juce::String ("door"));
    EXPECT_EQ (baseNameOf ("/a/door.flac"), juce::String());
    EXPECT_EQ (channelTokenOf ("C:\\sfx\\door.Ls.wav"), juce::String ("Ls"));
    EXPECT_EQ (channelTokenOf ("a.L.wav"), juce::String ("L"));
    EXPECT_EQ (channelTokenOf ("door.wav"), juce::String());
    EXPECT_EQ (channelTokenOf ("long.name.Centre.wav"), juce::String());   // the first dot is too far back

    // The parent of a top-level entry is the root itself, and a name without a slash comes back
    // unchanged.
    EXPECT_EQ (posixParentPath ("/a"), juce::String ("/"));
    EXPECT_EQ (posixParentPath ("name"), juce::String ("name"));
    EXPECT_EQ (posixParentPath ("/a/b"), juce::String ("/a"));
    EXPECT_EQ (posixFileName ("/a/b.wav"), juce::String ("b.wav"));
    // The volume is recognised when something follows it, so "/Volumes/SFX" alone gives an empty
    // name and an empty path. A path outside /Volumes just loses its leading slash.
    EXPECT_EQ (volumeNameOfPath ("/Volumes/SFX/a/b.wav"), juce::String ("SFX"));
    EXPECT_EQ (volumeNameOfPath ("/Volumes/SFX"), juce::String());
    EXPECT_EQ (pathWithinVolume ("/Volumes/SFX/a/b.wav"), juce::String ("a/b.wav"));
    EXPECT_EQ (pathWithinVolume ("/Volumes/SFX"), juce::String());
    EXPECT_EQ (pathWithinVolume ("/home/a.wav"), juce::String ("home/a.wav"));

    // Tab, 0x85 and 0x7F are removed, while line feed and carriage return stay. The 0x85 is added
    // as a character code because juce::String expects plain ASCII in a char literal.
    EXPECT_EQ (stripControlCharacters (juce::String ("a\tb\nc\rd") + juce::String::charToString (0x85) + "e\x7f"), juce::String ("ab\nc\rde"));
    // A text with a quote or a comma is put in quotes, with each inner quote doubled; other text
    // stays bare.
    EXPECT_EQ (csvQuoted ("say \"hi\" \"there\""), juce::String ("\"say \"\"hi\"\" \"\"there\"\"\""));
    EXPECT_EQ (csvQuoted ("a,b"), juce::String ("\"a,b\""));
    EXPECT_EQ (csvQuoted ("plain"), juce::String ("plain"));

    EXPECT_EQ (nameWithoutKnownExtension ("door.WAV"), juce::String ("door"));
    EXPECT_EQ (nameWithoutKnownExtension ("door.txt"), juce::String ("door.txt"));
    EXPECT_EQ (knownAudioExtensionOf ("a.b.Rpp-Prox"), juce::String (".Rpp-Prox"));
    EXPECT_TRUE (hasKnownAudioExtension (juce::File ("/a/b.AIFF")));
    EXPECT_TRUE (isMediaFileOrURL ("http://host/x"));
    EXPECT_TRUE (isMediaFileOrURL ("x.flac"));
    EXPECT_FALSE (isMediaFileOrURL ("x.mov"));   // known, but not a media extension
    // These sizes pin the lists: whoever adds or removes an extension or channel name must change
    // the numbers here too.
    EXPECT_EQ (knownAudioExtensions().size(), 20);
    EXPECT_EQ (mediaExtensions().size(), 17);
    EXPECT_EQ (channelNames().size(), 23);
}

TEST (FileNameHelpers, AChannelTokenAndItsFirstSibling)
{
    qltest::TempFolder folder;
    qltest::writeMonoWavs (folder.get(), { "Drum.A1.wav", "Drum.A3.wav" });

    // The token comes from the name alone: "Drum.A0.wav" was not written, and neither was
    // "Snare.A2.wav" below. Numbers start at 1, so A0 is no token.
    EXPECT_EQ (aChannelToken (folder.child ("Drum.A3.wav")), juce::String ("A3"));
    EXPECT_EQ (aChannelToken (folder.child ("Drum.a3.wav")), juce::String());    // upper-case A only
    EXPECT_EQ (aChannelToken (folder.child ("Drum.A0.wav")), juce::String());
    EXPECT_EQ (aChannelToken (folder.child ("Drum.wav")), juce::String());
    // The sibling is the same name with A1 in place of the token. Without a token there is nothing
    // to replace, and the result is an empty File.
    EXPECT_EQ (firstAChannelSibling (folder.child ("Drum.A3.wav")), folder.child ("Drum.A1.wav"));
    EXPECT_TRUE (firstAChannelSiblingExists (folder.child ("Drum.A3.wav")));
    EXPECT_FALSE (firstAChannelSiblingExists (folder.child ("Snare.A2.wav")));
    EXPECT_EQ (firstAChannelSibling (folder.child ("Drum.wav")), juce::File());
}
