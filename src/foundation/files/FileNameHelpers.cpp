/*
 * Reads the structure held in audio file names: extension, channel token, volume, track and index,
 * and the words fit for display. The text rules work on strings alone, while the search for split
 * sets, firstAChannelSiblingExists and isSameFile ask the file system. findSplitChannelSiblings
 * tries its rules in a fixed order and hands the path to one of three finders, which build the
 * name of a possible sibling, look for it, and append path and channel to two parallel arrays. The
 * regular expressions are kept per thread, and cantarMode, which is set elsewhere, switches the
 * underscore rules on.
 */
#include "foundation/files/FileNameHelpers.h"
#include "foundation/files/QLSoundLength.h"

#include "app/preferences/CantarMode.h"
#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/text/QLRegEx.h"
#include "foundation/values/QLCFDictionary.h"

#include <cstdlib>
#include <map>
#include <sys/stat.h>

// A length of 0 can mean an empty file or one that no format could read; opened tells the two
// apart and is overwritten by each call.
juce::int64 lengthInSamples (juce::AudioFormatManager& formats, const juce::File& file, bool& opened)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    opened = reader != nullptr;
    return opened ? reader->lengthInSamples : 0;
}

namespace
{
// The text from the last '.' on, dot included; empty when there is no dot.
juce::String tailFromLastDot (const juce::String& text)
{
    const auto dot = text.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : text.substring (dot);
}

bool isAllDigits (const juce::String& text)
{
    // An empty text passes too, as containsOnly finds no character to reject, so callers also
    // require a value above 0.
    return text.containsOnly ("0123456789");
}

/** Finds candidate files by the spelling the naming rules produce (x.R.wav). The rules were made
    for file systems that ignore case; where the folder holds x.r.wav instead, the lookup falls
    back to a case-blind match over one listing of the folder, and answers with the real path. */
class SiblingLookup
{
public:
    SiblingLookup (const juce::File& fileInSet, bool ignoreCase)
        : folder (fileInSet.getParentDirectory()), caseBlind (ignoreCase)
    {
    }

    juce::File find (const juce::String& path)
    {
        const juce::File candidate (path);

        // The exact spelling goes first: where a folder holds both x.R.wav and x.r.wav, the one
        // the rules spell wins, and no listing is needed.
        if (candidate.existsAsFile())
            return candidate;

        if (! caseBlind)
            return {};

        if (! listed)
        {
            // Set before the loop and whatever it finds, so even an empty folder is listed only
            // once per lookup.
            listed = true;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
                byLowerName.emplace (entry.getFile().getFileName().toLowerCase(), entry.getFile());
        }

        // Only the file name is compared here, so the path asked for must lie in the folder of the
        // file the lookup was made with.
        const auto found = byLowerName.find (candidate.getFileName().toLowerCase());
        return found != byLowerName.end() ? found->second : juce::File();
    }

private:
    juce::File folder;
    bool caseBlind;
    bool listed = false;
    std::map<juce::String, juce::File> byLowerName;
};


int findChannelNameSiblings (const juce::String& path, QLRegEx& leftToken, const juce::String& matchedToken,
                             juce::StringArray& outPaths, juce::StringArray& outChannels)
{
    // A token spelt exactly .L asks for the exact spelling of the other members as well. With .l,
    // the names built here in capitals need the case-blind match, even to find the given file
    // itself.
    SiblingLookup lookup (juce::File (path), matchedToken != ".L");
    const auto hasMid = lookup.find (leftToken.replaceAll (path, ".M", false)) != juce::File();

    for (const auto& name : channelNames())
    {
        // With a mid file beside it, an S file is the side of a mid/side pair, not a surround channel.
        if (name == "M" || (name == "S" && hasMid))
            continue;

        const auto member = lookup.find (leftToken.replaceAll (path, "." + name, false));

        if (member != juce::File())
        {
            outPaths.add (member.getFullPathName());
            outChannels.add (name);
        }
    }

    return outChannels.size();
}

// Gathers the files that differ from the given one only in the number after the underscore. The
// given file comes first, whatever its number, and its length is the measure for the others.
int findNumberedSiblings (const juce::File& file, const juce::String& suffix,
                          juce::StringArray& outPaths, juce::StringArray& outChannels)
{
    const auto path = file.getFullPathName();
    outPaths.add (path);
    outChannels.add (suffix);

    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    bool opened = false;
    const auto firstLength = lengthInSamples (formats, file, opened);

    // Only the file name is renumbered: a folder such as Day_1 above Take_1.wav must stay as it is.
    const auto name = file.getFileName();
    auto sibling = [&] (const juce::String& replacement) { return file.getSiblingFile (name.replace (suffix, replacement)); };

    for (int n = 2; n <= 29; ++n)
    {
        // Both spellings of a number are tried: beside Take_1.wav, n = 2 looks for Take_2.wav and
        // then for Take_02.wav.
        auto candidate = sibling ("_" + juce::String (n));

        if (candidate != file && ! candidate.existsAsFile())
            candidate = sibling ("_0" + juce::String (n));

        // The given file is in the list already; without this test Take_2.wav would find itself at
        // n = 2 and be added twice.
        if (candidate == file || ! candidate.existsAsFile())
            continue;

        const auto length = lengthInSamples (formats, candidate, opened);

        // Numbered files can also be unrelated takes, so only lengths less than 1000 samples apart
        // count as one set: beside a file of 480000 samples, one of 480999 joins and one of 481000
        // does not.
        if (opened && std::abs (length - firstLength) < 1000)
        {
            outPaths.add (candidate.getFullPathName());
            // The channel name carries no padding, so a file found as Take_02.wav is still listed
            // as _2.
            outChannels.add ("_" + juce::String (n));
        }
    }

    if (outChannels.size() < 2)
    {
        // A file without partners is no set: the channel goes, while its path stays in outPaths,
        // which matches the plain result of findSplitChannelSiblings.
        outChannels.clear();
        return 1;
    }

    return outChannels.size();
}

// Gathers A1 to A29 by replacing the A1 token. A gap in the numbers does not end the search, and
// an A1 file without partners gives 1 but keeps the channel name A1.
int findAChannelSiblings (const juce::String& path, QLRegEx& firstToken, const juce::String& matchedToken,
                          juce::StringArray& outPaths, juce::StringArray& outChannels)
{
    SiblingLookup lookup (juce::File (path), matchedToken != ".A1");
    outPaths.add (path);
    outChannels.add ("A1");

    for (int n = 2; n <= 29; ++n)
    {
        const auto member = lookup.find (firstToken.replaceAll (path, ".A" + juce::String (n), false));

        if (member != juce::File())
        {
            outPaths.add (member.getFullPathName());
            outChannels.add ("A" + juce::String (n));
        }
    }

    return outChannels.size();
}

// The "_" and digits that end a name while cantarMode is on, when the number is above 0.
juce::String numberedSuffixOf (const juce::String& name)
{
    const auto underscore = name.lastIndexOfChar ('_');

    if (underscore < 0)
        return {};

    // Take_012 gives "_012" with its zeros, so the caller can replace it literally; Take_0, Take_
    // and Take_1b give an empty text.
    const auto suffix = name.substring (underscore);
    const auto digits = suffix.substring (1);
    return (digits.isNotEmpty() && isAllDigits (digits) && digits.getLargeIntValue() > 0) ? suffix : juce::String();
}
} // namespace

juce::StringArray knownAudioExtensions()
{
    return { ".wav", ".aif", ".aiff", ".bwf", ".amb", ".mp3", ".ogg", ".aac", ".mp4", ".m4a", ".mov",
             ".flac", ".sd2", ".mp3", ".aaf", ".mxf", ".rex", ".rx2", ".caf", ".rpp-prox" };
}

juce::StringArray mediaExtensions()
{
    // The known extensions without .mov, .sd2 and .aaf: those three are stripped from names but do
    // not make a text count as media.
    return { ".wav", ".aif", ".aiff", ".bwf", ".amb", ".mp3", ".ogg", ".aac", ".mp4", ".m4a",
             ".flac", ".mp3", ".mxf", ".rex", ".rx2", ".caf", ".rpp-prox" };
}

juce::StringArray channelNames()
{
    // The order matters: findChannelNameSiblings returns the members of a set in it. Lookups in
    // splitChannelSuffix ignore case, so no two entries should differ in case alone.
    return { "L", "R", "C", "M", "LFE", "Lf", "Lb", "Rb", "S", "Ls", "Rs", "Lc", "Rc",
             "Lsr", "Rsr", "Lss", "Rss", "Lts", "Rts", "Tfl", "Tfr", "Tbl", "Tbr" };
}

// The lists as the name rules look them up, made once: a scan asks for them for every file.
static const juce::StringArray& knownAudioExtensionList()
{
    static const auto list = knownAudioExtensions();
    return list;
}

static const juce::StringArray& channelNameList()
{
    static const auto list = channelNames();
    return list;
}

juce::String nameWithoutKnownExtension (const juce::String& name)
{
    // A tail that is no known extension stays, so the channel token of "Door.L" is kept while
    // "Door.L.wav" becomes "Door.L".
    const auto tail = tailFromLastDot (name);

    if (tail.isNotEmpty() && knownAudioExtensionList().contains (tail, true))
        return name.upToLastOccurrenceOf (".", false, false);

    return name;
}

bool hasKnownAudioExtension (const juce::File& file)
{
    return knownAudioExtensions().contains (file.getFileExtension().toLowerCase(), true);
}

juce::String knownAudioExtensionOf (const juce::String& path)
{
    const auto tail = tailFromLastDot (path);
    return (tail.isNotEmpty() && knownAudioExtensionList().contains (tail, true)) ? tail : juce::String();
}

bool isMediaFileOrURL (const juce::String& text)
{
    // The extension is not looked at here, so an address that ends without one passes as well. The
    // comparison is case-sensitive.
    if (text.startsWith ("http"))
        return true;

    const auto tail = tailFromLastDot (text);
    return tail.isNotEmpty() && mediaExtensions().contains (tail, true);
}

// A scan makes a readable name for every file it reads, and a QLRegEx made per call compiles its
// pattern again whenever no other QLRegEx keeps the process's pattern cache alive: each thread
// keeps its own seven expressions (cloned from the cache, or compiled once) for its life.
namespace
{
struct ReadableNamePatterns
{
    QLRegEx capitalisedWord { "([A-Z][a-z]+)", true };
    QLRegEx punctuation { "[_\\.#!:\\'\\-]", false };
    // Together with the next expression this sets numbers apart on both sides: "Take12Dogs"
    // becomes "Take 12 Dogs".
    QLRegEx digitsThenOther { "(\\d++)(\\D)", false };
    QLRegEx otherThenDigits { "(\\D)(\\d++)", false };
    // A bracket is not a stray character: it stays, and the blanks the splits put before a
    // closing one go ("Door Creak (Old Barn)", not "Door Creak (Old Barn").
    QLRegEx loneCharacter { "(\\s[^()\\[\\]\\{\\}]\\s)|(\\s[^()\\[\\]\\{\\}]$)|(^.\\s)", false };
    QLRegEx blankRun { "\\s{2,}", false };
    QLRegEx blankBeforeClosingBracket { "\\s+([)\\]\\}])", false };
};

/** The calling thread's own set of expressions, made at its first use there. */
template <typename Patterns>
Patterns& patternsOfThisThread()
{
    // find() leaves its match in the expression for group() to read, so two threads must not share
    // one. Each Patterns type has its own set per thread, and the reference should not be handed
    // to another thread.
    thread_local Patterns patterns;
    return patterns;
}
} // namespace

juce::String makeReadableName (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    auto s = removeDiacritics (text);

    // A name that loses all its characters in the conversion is used as it came, rather than
    // giving an empty display name.
    if (s.isEmpty())
        s = text;

    // This has to come before the punctuation pass, which would turn the dot into a blank and
    // leave "wav" behind as a word.
    if (knownAudioExtensionOf (s).isNotEmpty())
        s = s.upToLastOccurrenceOf (".", false, false);

    // A pass that cannot match a name of ASCII characters alone is left out: each pass takes the
    // text to the expression's form and back, and a scan makes a name for every file it reads.
    // (Each pass can only add ASCII blanks.) Any other name takes every pass.
    const auto ascii = [] (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p >= 0x80)
                return false;
        return true;
    };
    const auto holds = [] (const juce::String& text, auto&& wanted)
    {
        // Looking at p[1] stays within the text: at the last character it is the closing zero,
        // which none of the tests accepts as a second letter.
        for (auto p = text.toRawUTF8(); *p != 0; ++p)
            if (wanted ((unsigned char) p[0], (unsigned char) p[1]))
                return true;
        return false;
    };
    const auto isDigit = [] (unsigned char c, unsigned char) { return c >= '0' && c <= '9'; };
    // Every character the expressions' \s may match among the ASCII ones, and more.
    const auto isBlank = [] (unsigned char c, unsigned char) { return (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20); };
    const auto capitalThenSmall = [] (unsigned char c, unsigned char next) { return c >= 'A' && c <= 'Z' && next >= 'a' && next <= 'z'; };
    const auto isPunctuation = [] (unsigned char c, unsigned char)
    {
        return c == '_' || c == '.' || c == '#' || c == '!' || c == ':' || c == '\'' || c == '-';
    };

    // The tests in holds() look at single bytes, which are whole characters only in ASCII text;
    // for other names this flag skips them and runs each pass.
    const bool plain = ascii (s);
    auto& patterns = patternsOfThisThread<ReadableNamePatterns>();
    // "DogBark_01" becomes "Dog Bark _01" here. The punctuation pass makes the underscore a blank,
    // the digit pass adds another, and the blank passes bring the three blanks back to one: "Dog
    // Bark 01".
    if (! plain || holds (s, capitalThenSmall))
        s = patterns.capitalisedWord.replaceAll (s, "$1 ", true);
    if (! plain || holds (s, isPunctuation))
        s = patterns.punctuation.replaceAll (s, " ", true);
    if (! plain || holds (s, isDigit))
    {
        s = patterns.digitsThenOther.replaceAll (s, "$1 $2", true);
        s = patterns.otherThenDigits.replaceAll (s, "$1 $2", true);
    }
    // The blank passes come last, and their test looks at the text as it now stands, since the
    // passes above put in blanks that the original name did not have.
    if (! plain || holds (s, isBlank))
    {
        // Drops a character standing alone, so "Door  A Slam" becomes "Door  Slam". It can leave a
        // double blank, which is why the run of blanks is reduced after it.
        s = patterns.loneCharacter.replaceAll (s, " ", true);
        s = patterns.blankRun.replaceAll (s, " ", true);
        s = patterns.blankBeforeClosingBracket.replaceAll (s, "$1", true);
    }
    return s.trim();
}

namespace
{
// Every file a scan, an embed or a drop reads is looked at for channel siblings: each thread keeps
// the two expressions, as it keeps the readable-name ones above.
struct SplitChannelPatterns
{
    // The extension is matched by look-ahead only, so a replacement changes the token and leaves
    // ".wav" in place. The first alternative serves a path that ends in the token.
    QLRegEx leftToken { "\\.L$|\\.L(?=\\..{3,4}$)", false };
    QLRegEx firstAToken { "\\.A1$|\\.A1(?=\\..{3,4}$)", false };
};
} // namespace

int findSplitChannelSiblings (const juce::File& file, juce::StringArray& outPaths, juce::StringArray& outChannels)
{
    const auto path = file.getFullPathName();

    // The rules are tried in this order and the first that fits decides alone: a .L file is not
    // tried as a numbered one, even when its set turns out to have a single member.
    auto& leftToken = patternsOfThisThread<SplitChannelPatterns>().leftToken;
    if (leftToken.find (path))
        return findChannelNameSiblings (path, leftToken, leftToken.group (0), outPaths, outChannels);

    if (cantarMode)
    {
        const auto suffix = numberedSuffixOf (file.getFileNameWithoutExtension());
        if (suffix.isNotEmpty())
            return findNumberedSiblings (file, suffix, outPaths, outChannels);
    }

    auto& firstAToken = patternsOfThisThread<SplitChannelPatterns>().firstAToken;
    if (firstAToken.find (path))
        return findAChannelSiblings (path, firstAToken, firstAToken.group (0), outPaths, outChannels);

    // Other names end here, including further members such as Door.R.wav or Door.A2.wav: those
    // sets are found from their .L or .A1 file.
    outPaths.add (path);
    return 1;
}

void splitChannelSuffix (const juce::String& path, juce::String& outBase, juce::String& outSuffix, juce::String& outExtension)
{
    // outSuffix is written only when a suffix is found, so the caller must pass it in empty; the
    // other two results are always set.
    outExtension = knownAudioExtensionOf (path);
    outBase = nameWithoutKnownExtension (path);

    if (cantarMode && outBase.containsChar ('_'))
    {
        const auto tail = outBase.fromLastOccurrenceOf ("_", true, false);
        const auto digits = tail.substring (1);

        // With cantarMode on, "Take_2.wav" gives base "Take" and suffix "_2", underscore included.
        // "Take_" has no digits, reads as 0 and goes on to the dot rule.
        if (! tail.containsChar ('.') && isAllDigits (digits) && digits.getLargeIntValue() > 0)
        {
            outSuffix = tail;
            outBase = outBase.dropLastCharacters (tail.length());
            return;
        }
    }

    const auto token = outBase.containsChar ('.') ? outBase.fromLastOccurrenceOf (".", false, false) : outBase;
    // The rest after the A may be empty or hold blanks and underscores, so "A", "A2" and "a_2" all
    // count as tokens.
    const auto isAToken = (token.startsWithChar ('A') || token.startsWithChar ('a'))
                          && token.substring (1).containsOnly (" _0123456789");

    if (channelNameList().contains (token, true) || isAToken)
    {
        outSuffix = token;
        // The dot belongs to neither part: "Door.Ls.wav" gives base "Door", suffix "Ls" and
        // extension ".wav".
        outBase = outBase.upToLastOccurrenceOf (".", false, false);
    }
}

void parseTrackAndIndexFromName (const juce::String& text, QLCFDictionary& record)
{
    if (text.isEmpty())
        return;

    // The defaults are stored first, so a track or index that is not a number leaves 0 and 1 in
    // the record. An empty text returns earlier and changes nothing.
    record.setInt (0, "Track");
    record.setInt (1, "Index");

    juce::String rest;
    // The slash is tried first, so in "SFX_2/7" the volume is "SFX_2" and the underscore does not
    // split it.
    for (const auto* separator : { "/", "_" })
    {
        if (text.contains (separator))
        {
            record.setString (text.upToFirstOccurrenceOf (separator, false, false), "Volume");
            rest = text.fromFirstOccurrenceOf (separator, false, false);
            break;
        }
    }

    if (! text.containsAnyOf ("/_"))
        record.setString (text, "Volume");

    if (rest.isEmpty())
        return;

    auto track = rest;
    juce::String index ("1");
    // "SFX001_05.2" arrives here as "05.2" and gives track 5 and index 2; the "7" of "CD12/7" has
    // no second separator and keeps index 1.
    const auto split = rest.indexOfAnyOf (":_.");

    if (split >= 0)
    {
        track = rest.substring (0, split);
        index = rest.substring (split + 1);
    }

    if (track.containsOnly ("0123456789 "))
        record.setInt (track.trim().getIntValue(), "Track");

    if (index.containsOnly ("0123456789 "))
        record.setInt (index.trim().getIntValue(), "Index");
}

juce::String aChannelToken (const juce::File& file)
{
    if (file.getFileExtension().length() < 3)
        return {};

    const auto name = file.getFileNameWithoutExtension();

    if (! name.containsChar ('.'))
        return {};

    const auto token = name.fromLastOccurrenceOf (".", false, false);

    // atoi reads the leading digits and gives 0 when there are none, so A2 and A12 are tokens
    // while "Amb" and A0 are not. Unlike splitChannelSuffix, this wants a capital A.
    if (token.startsWithChar ('A') && std::atoi (token.substring (1).toRawUTF8()) > 0)
        return token;

    return {};
}

bool hasAChannelToken (const juce::File& file)
{
    return aChannelToken (file).isNotEmpty();
}

juce::File firstAChannelSibling (const juce::File& file)
{
    if (! hasAChannelToken (file))
        return {};

    const auto base = file.getFileNameWithoutExtension().upToLastOccurrenceOf (".", false, false);
    // Only builds the name: Door.A3.wav gives Door.A1.wav whether or not that exists, and an A1
    // file gives itself.
    return file.getSiblingFile (base + ".A1" + file.getFileExtension());
}

bool firstAChannelSiblingExists (const juce::File& file)
{
    return firstAChannelSibling (file).existsAsFile();
}

juce::String changeExtension (const juce::String& name, const juce::String& newExtension)
{
    const auto length = name.length();

    if (length >= 4 && name[length - 4] == '.')
        return name.dropLastCharacters (3) + newExtension;

    return name + "." + newExtension;
}

juce::String extensionOf (const juce::String& name)
{
    const auto length = name.length();

    // The result has no dot: "x.wav" gives "wav". A longer extension comes from the last dot
    // below, and a name without any dot is returned whole.
    if (length > 3 && name[length - 4] == '.')
        return name.getLastCharacters (3);

    return name.fromLastOccurrenceOf (".", false, false);
}

juce::String baseNameOf (const juce::String& path)
{
    const auto length = path.length();
    // A drive letter, colon and backslash mark a Windows path; other paths are split at the slash.
    const auto separator = (length > 3 && path[1] == ':' && path[2] == '\\') ? '\\' : '/';

    if (length < 4 || path[length - 4] != '.')
        return {};

    const auto start = path.lastIndexOfChar (separator) + 1;
    // The dot can belong to a folder: in "dir.a/b" it is at 3 but the name starts at 6, so the
    // result is empty instead of a reversed range.
    return start <= length - 4 ? path.substring (start, length - 4) : juce::String();
}

juce::String channelTokenOf (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("\\", false, false);
    // Both dots must lie within the last eight characters, which keeps ordinary words from passing
    // as tokens: "Door.Ls.wav" gives "Ls", "Door.Creak.wav" gives nothing.
    const auto from = name.length() < 9 ? 0 : name.length() - 8;
    const auto last = name.lastIndexOfChar ('.');

    if (last < from)
        return {};

    const auto previous = name.substring (0, last).lastIndexOfChar ('.');

    if (previous < from)
        return {};

    return name.substring (previous + 1, last);
}

juce::String posixParentPath (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');

    if (slash < 0)
        return path;

    // The parent of "/a" is the root itself, which cutting at the slash would turn into an empty
    // text.
    return slash == 0 ? juce::String ("/") : path.substring (0, slash);
}

juce::String posixFileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

juce::String volumeNameOfPath (const juce::String& path)
{
    static const juce::String prefix ("/Volumes/");

    if (! path.startsWith (prefix))
        return {};

    const auto rest = path.substring (prefix.length());
    // The name counts only when a slash follows it: "/Volumes/Disk/x.wav" gives "Disk",
    // "/Volumes/Disk" alone gives nothing.
    return rest.containsChar ('/') ? rest.upToFirstOccurrenceOf ("/", false, false) : juce::String();
}

juce::String pathWithinVolume (const juce::String& path)
{
    static const juce::String prefix ("/Volumes/");

    if (! path.startsWith (prefix))
        return path.substring (1);

    return path.substring (prefix.length()).fromFirstOccurrenceOf ("/", false, false);
}

juce::String stripControlCharacters (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Tabs go as well; only line feed and carriage return are kept. The test is on whole
        // characters, so UTF-8 bytes from 128 to 159 inside an accented letter do no harm.
        const auto isControl = (c < 32 && c != '\n' && c != '\r') || (c >= 127 && c <= 159);

        if (! isControl)
            result += juce::String::charToString (c);
    }

    return result;
}

juce::String csvQuoted (const juce::String& text)
{
    if (! text.containsAnyOf (",\""))
        return text;

    // Inner quotes are doubled before the outer ones are added: Door, "old" becomes "Door,
    // ""old""".
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};

    if (::stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;

    // Inode numbers are unique only within one device, so both must agree.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
