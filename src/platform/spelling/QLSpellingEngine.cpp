#include "platform/spelling/QLSpellingEngine.h"

#include "platform/files/FileReplacement.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLUTF8Text.h"

#include <hunspell.hxx>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace QLSpellingEngine
{
namespace
{
using Utf16Char = juce::CharPointer_UTF16::CharType;

juce::String fromUnits (const Unit* units, int count)
{
    const auto* start = reinterpret_cast<const Utf16Char*> (units);
    return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + count));
}

/** Bytes of a lexicon or of the engine's answers as text; whatever is not well-formed UTF-8 reads
    as U+FFFD, since a juce::String reads past the end of malformed bytes. */
juce::String textOf (const std::string& bytes)
{
    return QLUTF8Text::toString (bytes.data(), (int) bytes.size());
}

/** Writes the bytes whole over the file (see writeFileWhole); false, logged, when that failed. A
    path that is not UTF-8 names no file a juce::File can name, and is refused. */
bool spellingWriteWhole (const std::string& path, const std::string& bytes, QLReplacementCopy::Attributes attributes)
{
    if (! QLUTF8Text::isValid (path.data(), (int) path.size()))
        return false;
    const juce::File file (textOf (path));
    const auto written = writeFileWhole (file, [&bytes] (juce::OutputStream& out) { return out.write (bytes.data(), bytes.size()); },
                                         attributes);
    if (written.failed())
        juce::Logger::writeToLog (written.getErrorMessage());
    return written.wasOk();
}

/** One of the small files the suggestion engine is made from; a failure is logged, and the engine
    then starts without what the file would have told it. */
void spellingWriteTemporary (const juce::File& file, const juce::String& text)
{
    spellingWriteWhole (file.getFullPathName().toStdString(), text.toStdString(), QLReplacementCopy::Attributes::mode);
}

bool isValidWord (const Unit* word, int length)
{
    if (word == nullptr || length <= 0 || length > maximumWordLength)
        return false;
    for (int i = 0; i < length; ++i)
        if (word[i] == 0 || word[i] == '\t' || word[i] == '\n' || word[i] == '\r')
            return false;
    return true;
}

// A dictionary takes words in its own encoding: UTF-8, or the 8-bit Latin-1 of older ones.
std::string dictionaryBytes (const juce::String& word, bool utf8)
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

juce::String dictionaryText (const std::string& bytes, bool utf8)
{
    if (utf8)
        return textOf (bytes);
    juce::String text;
    for (auto c : bytes)
        text += (juce::juce_wchar) (unsigned char) c;
    return text;
}

std::string lowered (const juce::String& text)  { return text.toLowerCase().toStdString(); }

/** A hunspell instance with the words added to it at run time, which alone may be removed again:
    deleting a learned word must not take a dictionary word with it. */
struct Speller
{
    std::unique_ptr<Hunspell> engine;
    bool utf8 = true;
    std::unordered_set<std::string> added;

    void add (const juce::String& word)
    {
        const auto bytes = dictionaryBytes (word, utf8);
        if (! engine->spell (bytes) && added.insert (bytes).second)
            engine->add (bytes);
    }

    void remove (const juce::String& word)
    {
        const auto bytes = dictionaryBytes (word, utf8);
        if (added.erase (bytes) > 0)
            engine->remove (bytes);
    }
};

struct Lexicon
{
    bool isDictionary = false;
    Speller speller;                       // dictionary lexicons
    std::string path;                      // word lexicons; empty: in memory
    std::vector<std::string> entries;      // word lexicons: UTF-8 entries, in order
    std::vector<std::string> lowerWords;   // the entries' words, lower-cased, in the same order
    std::unordered_set<std::string> words, lowerSet;

    static std::string wordOf (const std::string& entry)  { return entry.substr (0, entry.find ('\t')); }

    void append (const std::string& entry)
    {
        const auto word = wordOf (entry);
        if (word.empty() || words.count (word) > 0)
            return;
        entries.push_back (entry);
        words.insert (word);
        const auto lower = lowered (textOf (word));
        lowerWords.push_back (lower);
        lowerSet.insert (lower);
    }

    void erase (const std::string& word)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (wordOf (entries[i]) == word)
            {
                entries.erase (entries.begin() + (long) i);
                lowerWords.erase (lowerWords.begin() + (long) i);
                break;
            }
        words.erase (word);
        lowerSet.clear();
        lowerSet.insert (lowerWords.begin(), lowerWords.end());
    }
};

struct Session
{
    std::uint32_t options = optionCaseSensitive | optionBackupLexicon;
    std::map<Result, Lexicon> lexicons;
    Result nextLexicon = 0;
    // Near words of a session without a dictionary, over the entries of its word lexicons;
    // made on the first suggestion.
    std::unique_ptr<Speller> nearWords;

    bool hasDictionary() const
    {
        for (const auto& [id, lexicon] : lexicons)
            if (lexicon.isDictionary)
                return true;
        return false;
    }

    bool anyWordLexiconHolds (const std::string& word) const
    {
        for (const auto& [id, lexicon] : lexicons)
            if (! lexicon.isDictionary && lexicon.words.count (word) > 0)
                return true;
        return false;
    }

    void addToSpellers (const juce::String& word)
    {
        for (auto& [id, lexicon] : lexicons)
            if (lexicon.isDictionary)
                lexicon.speller.add (word);
        if (nearWords != nullptr)
            nearWords->add (word);
    }

    void removeFromSpellers (const juce::String& word)
    {
        for (auto& [id, lexicon] : lexicons)
            if (lexicon.isDictionary)
                lexicon.speller.remove (word);
        if (nearWords != nullptr)
            nearWords->remove (word);
    }

    Result add (Lexicon&& lexicon)
    {
        if (lexicons.size() >= 0x7fff)
            return errorNoRoom;
        while (lexicons.count (nextLexicon) > 0)
            nextLexicon = (Result) ((nextLexicon + 1) & 0x7fff);
        const auto id = nextLexicon;
        auto& stored = lexicons.emplace (id, std::move (lexicon)).first->second;

        if (stored.isDictionary)
        {
            for (const auto& [other, existing] : lexicons)
                if (! existing.isDictionary)
                    for (const auto& word : existing.words)
                        stored.speller.add (textOf (word));
        }
        else
        {
            for (const auto& word : stored.words)
                addToSpellers (textOf (word));
        }
        return id;
    }
};

struct Kit
{
    std::recursive_mutex lock;
    std::map<Result, Session> sessions;
    Result nextSession = 0;

    Session* find (Result id)
    {
        const auto it = sessions.find (id);
        return it != sessions.end() ? &it->second : nullptr;
    }

    static Kit& get()
    {
        static Kit kit;
        return kit;
    }
};

// Far above any list of learned words or lexicon naming a dictionary.
constexpr juce::int64 maxLexiconFileBytes = 32 * 1024 * 1024;

/** The whole lexicon file, when it is a regular file within the bound that is not a symbolic
    link (a name planted beside the user's lexicon is no list of theirs); a refusal is logged. */
bool readWholeFile (const char* path, std::string& contents,
                    qlfiles::WhenTooLarge whenTooLarge = qlfiles::WhenTooLarge::keep)
{
    const juce::File file (QLUTF8Text::toString (path));
    struct stat info {};
    if (::lstat (path, &info) == 0 && S_ISLNK (info.st_mode))
    {
        qlfiles::logRefusal (file.getFullPathName(), "is a symbolic link");
        return false;
    }

    juce::MemoryBlock bytes;
    if (qlfiles::readStartFile (file, maxLexiconFileBytes, bytes, whenTooLarge) != qlfiles::ReadOutcome::read)
        return false;
    contents.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return true;
}

std::vector<std::string> linesOf (const std::string& contents)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < contents.size())
    {
        auto end = contents.find ('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        auto line = contents.substr (start, end - start);
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (! line.empty())
            lines.push_back (std::move (line));
        start = end + 1;
    }
    return lines;
}

/** The exclusive lock of a lexicon file, on a sibling ".lock" file: the file itself is replaced
    by every change, so a lock on it would not outlive the change. */
class FileLock
{
public:
    explicit FileLock (const std::string& lexiconPath)
    {
        fd = ::open ((lexiconPath + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (100);
        while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                ::close (fd);
                fd = -1;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    ~FileLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isLocked() const noexcept  { return fd >= 0; }

private:
    int fd = -1;
    FileLock (const FileLock&) = delete;
    FileLock& operator= (const FileLock&) = delete;
};

Result rewrite (const Lexicon& lexicon, std::uint32_t options)
{
    std::string contents;
    for (const auto& entry : lexicon.entries)
        contents += entry + "\n";

    // Both written whole: the old backup, and the lexicon itself, stay as they were when a write
    // fails. A backup that cannot be made is logged and the lexicon still rewritten.
    if ((options & optionBackupLexicon) != 0)
    {
        std::string old;
        if (readWholeFile (lexicon.path.c_str(), old))
            spellingWriteWhole (lexicon.path + ".bak", old, QLReplacementCopy::Attributes::userOnly);
    }

    return spellingWriteWhole (lexicon.path, contents, QLReplacementCopy::Attributes::mode) ? 0 : errorFile;
}

bool openDictionary (const std::string& clxPath, const std::string& contents, Lexicon& lexicon)
{
    const auto lines = linesOf (contents);
    // A dictionary named by malformed bytes names no file of ours.
    if (lines.empty() || ! QLUTF8Text::isValid (lines.front().data(), (int) lines.front().size()))
        return false;
    auto base = textOf (lines.front()).trim();
    const juce::File clx (textOf (clxPath));
    const auto baseFile = juce::File::isAbsolutePath (base) ? juce::File (base) : clx.getSiblingFile (base);
    const auto affix = baseFile.getFullPathName() + ".aff";
    const auto words = baseFile.getFullPathName() + ".dic";
    // The dictionary's files are read by the engine itself, whole: only regular files (a FIFO
    // under such a name would hold the opening up for ever).
    auto isRegular = [] (const juce::String& name)
    {
        struct stat info {};
        return ::stat (name.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    };
    if (! isRegular (affix) || ! isRegular (words))
    {
        juce::Logger::writeToLog ("Not read: the dictionary " + baseFile.getFullPathName() + " (.aff and .dic) is not there as regular files");
        return false;
    }

    lexicon.isDictionary = true;
    lexicon.speller.engine = std::make_unique<Hunspell> (affix.toRawUTF8(), words.toRawUTF8());
    const auto encoding = QLUTF8Text::toString (lexicon.speller.engine->get_dict_encoding().c_str()).toUpperCase();
    lexicon.speller.utf8 = encoding.isEmpty() || encoding.contains ("UTF-8") || encoding.contains ("UTF8");
    return true;
}

bool endsWith (const std::string& text, const char* suffix)
{
    const std::string end (suffix);
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}

/** Whether b is a one-letter slip of a, letter case aside: one letter wrong, missing or extra, or
    two neighbours swapped. */
bool isOneSlipApart (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    const int n = x.length(), m = y.length();
    if (x == y || std::abs (n - m) > 1)
        return false;
    int i = 0;
    while (i < juce::jmin (n, m) && x[i] == y[i])
        ++i;
    if (n == m)
        return x.substring (i + 1) == y.substring (i + 1)
               || (i + 1 < n && x[i] == y[i + 1] && x[i + 1] == y[i] && x.substring (i + 2) == y.substring (i + 2));
    return n > m ? x.substring (i + 1) == y.substring (i) : x.substring (i) == y.substring (i + 1);
}

/** The dictionary's suggestions for a word, those its user most likely meant first: the
    one-letter slips that keep its first letter (a slip is seldom in the first letter), then the
    other one-letter slips, then the rest, each group in the dictionary's own order. */
juce::StringArray rankedAsSlips (const juce::String& word, const juce::StringArray& suggestions)
{
    juce::StringArray keptFirst, slips, rest;
    for (const auto& s : suggestions)
    {
        if (! isOneSlipApart (word, s))
            rest.add (s);
        else if (s.substring (0, 1).equalsIgnoreCase (word.substring (0, 1)))
            keptFirst.add (s);
        else
            slips.add (s);
    }
    keptFirst.addArray (slips);
    keptFirst.addArray (rest);
    return keptFirst;
}

/** Writes the entries as the kit's list: each ended by a zero unit, the list by an empty entry,
    within bufferSize - 1 units. Returns how many fitted. */
int writeList (const juce::StringArray& list, int maxCount, Unit* buffer, int bufferSize, std::int16_t* scores)
{
    int used = 0, count = 0;
    const int limit = bufferSize - 1;   // room for the empty entry that ends the list
    for (const auto& entry : list)
    {
        if (count >= maxCount)
            break;
        const auto units = entry.toUTF16();
        const auto* p = reinterpret_cast<const Unit*> (units.getAddress());
        int n = 0;
        while (p[n] != 0)
            ++n;
        if (n == 0 || used + n + 1 > limit)
            break;
        std::copy (p, p + n, buffer + used);
        used += n;
        buffer[used++] = 0;
        if (scores != nullptr)
            scores[count] = (std::int16_t) juce::jmax (0, 100 - count);
        ++count;
    }
    buffer[used] = 0;
    return count;
}
}

//==================================================================================================
Result openSession()
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    if (kit.sessions.size() >= 0x7fff)
        return errorNoRoom;
    while (kit.sessions.count (kit.nextSession) > 0)
        kit.nextSession = (Result) ((kit.nextSession + 1) & 0x7fff);
    const auto id = kit.nextSession;
    kit.sessions[id];
    kit.nextSession = (Result) ((id + 1) & 0x7fff);
    return id;
}

Result closeSession (Result session)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    return kit.sessions.erase (session) > 0 ? 0 : errorUnknownId;
}

Result openLex (Result session, const char* path)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    if (path == nullptr || *path == 0)
        return errorBadArgument;

    // A list of words the kit keeps and rewrites that is too large to be one is set aside, so
    // that the caller can make the list anew; a lexicon naming a dictionary is left as it is.
    const bool namesDictionary = endsWith (path, ".clx");
    std::string contents;
    if (! readWholeFile (path, contents, namesDictionary ? qlfiles::WhenTooLarge::keep : qlfiles::WhenTooLarge::setAside))
        return errorFile;

    Lexicon lexicon;
    if (namesDictionary)
    {
        if (! openDictionary (path, contents, lexicon))
            return errorFile;
    }
    else
    {
        lexicon.path = path;
        // Kept as the text they read as, so that a rewrite stores well-formed UTF-8.
        for (const auto& line : linesOf (contents))
            lexicon.append (textOf (line).toStdString());
    }
    return s->add (std::move (lexicon));
}

Result createLex (Result session, const char* path)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;

    Lexicon lexicon;
    if (path != nullptr && *path != 0)
    {
        // A new file only: a name someone else planted (a file or a symbolic link) is refused.
        const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return errorFile;
        ::close (fd);
        lexicon.path = path;
    }
    return s->add (std::move (lexicon));
}

Result closeLex (Result session, Result lexicon)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    const auto it = s->lexicons.find (lexicon);
    if (it == s->lexicons.end())
        return errorUnknownId;
    const auto words = it->second.words;
    s->lexicons.erase (it);
    for (const auto& word : words)
        if (! s->anyWordLexiconHolds (word))
            s->removeFromSpellers (textOf (word));
    return 0;
}

Result setOption (Result session, std::uint32_t mask)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    s->options &= ~mask;
    return 0;
}

Result checkWord (Result session, const Unit* word, int wordLength, Unit* work, int workSize)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    if (work == nullptr || workSize < 1024)
        return errorNoRoom;
    if (word == nullptr || wordLength <= 0)
        return errorInvalidWord;

    const auto text = fromUnits (word, wordLength);
    const bool anyCase = (s->options & optionCaseSensitive) == 0;
    const auto utf8 = text.toStdString();
    // Made only when a word lexicon is reached: a word the dictionary accepts never needs it.
    std::string lower;

    for (const auto& [id, lexicon] : s->lexicons)
    {
        if (lexicon.isDictionary)
        {
            auto& engine = *lexicon.speller.engine;
            const bool utf = lexicon.speller.utf8;
            if (engine.spell (utf ? utf8 : dictionaryBytes (text, false)))
                return 0;
            // A word checked in lower case is still a name's or an acronym's.
            if (anyCase && (engine.spell (dictionaryBytes (text.substring (0, 1).toUpperCase() + text.substring (1), utf))
                            || engine.spell (dictionaryBytes (text.toUpperCase(), utf))))
                return 0;
        }
        else
        {
            if (lexicon.words.count (utf8) > 0)
                return 0;
            if (anyCase)
            {
                if (lower.empty())
                    lower = lowered (text);
                if (lexicon.lowerSet.count (lower) > 0)
                    return 0;
            }
        }
    }
    return 1;
}

Result suggest (Result session, const Unit* word, int wordLength, Unit* buffer, int bufferSize,
                std::int16_t* scores, int maxCount)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    if (buffer == nullptr || bufferSize < 2 || maxCount < 0)
        return errorBadArgument;
    buffer[0] = 0;
    if (word == nullptr || wordLength <= 0)
        return errorInvalidWord;
    bufferSize = juce::jmin (bufferSize, 1024);

    const auto text = fromUnits (word, wordLength);
    juce::StringArray list;

    if (s->hasDictionary())
    {
        for (auto& [id, lexicon] : s->lexicons)
            if (lexicon.isDictionary)
                for (const auto& suggestion : lexicon.speller.engine->suggest (dictionaryBytes (text, lexicon.speller.utf8)))
                    list.addIfNotAlreadyThere (dictionaryText (suggestion, lexicon.speller.utf8));
        list = rankedAsSlips (text, list);
    }
    else
    {
        // Completions: the entries that begin with the word, in their order ...
        const auto prefix = lowered (text);
        for (const auto& [id, lexicon] : s->lexicons)
            for (size_t i = 0; i < lexicon.lowerWords.size() && list.size() < maxCount; ++i)
                if (lexicon.lowerWords[i].compare (0, prefix.size(), prefix) == 0)
                    list.addIfNotAlreadyThere (textOf (Lexicon::wordOf (lexicon.entries[i])));

        // ... then, only when none begins with it, the near words among them: a word that
        // begins some entry is being typed correctly so far, and its near words (corrections of
        // it as if it were whole) would only push the real completions away. It is kept for the
        // typing it helps, a slip in what was typed: one letter missing, extra, wrong or swapped.
        if (list.isEmpty() && maxCount > 0)
        {
            if (s->nearWords == nullptr)
            {
                // Hunspell sizes its word table from the count on a dictionary's first line:
                // without one every word lands in a single chain and each add is a walk of it.
                size_t count = 0;
                for (const auto& [id, lexicon] : s->lexicons)
                    count += lexicon.words.size();
                const juce::TemporaryFile sizing (".dic");
                spellingWriteTemporary (sizing.getFile(), juce::String ((juce::int64) count + 1000) + "\n");
                // The slips are found by trying the letters of TRY at each place, a lookup each.
                // Its n-gram search, a pass over every word (tens of milliseconds per keystroke),
                // is turned off: a keystroke must not wait for it.
                const juce::TemporaryFile affixes (".aff");
                spellingWriteTemporary (affixes.getFile(), "TRY esianrtolcdugmphbyfvkwzxjqESIANRTOLCDUGMPHBYFVKWZXJQ'-\n"
                                                           "MAXNGRAMSUGS 0\n");
                s->nearWords = std::make_unique<Speller>();
                s->nearWords->engine = std::make_unique<Hunspell> (affixes.getFile().getFullPathName().toRawUTF8(),
                                                                   sizing.getFile().getFullPathName().toRawUTF8());
                s->nearWords->utf8 = false;
                for (const auto& [id, lexicon] : s->lexicons)
                    for (const auto& w : lexicon.words)
                        s->nearWords->add (textOf (w));
            }
            for (const auto& near : s->nearWords->engine->suggest (dictionaryBytes (text, false)))
                list.addIfNotAlreadyThere (dictionaryText (near, false));
        }
    }

    return (Result) writeList (list, maxCount, buffer, bufferSize, scores);
}

namespace
{
Result changeLexicon (Result session, Result lexiconId, const Unit* word, int wordLength, bool adding)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    const auto it = s->lexicons.find (lexiconId);
    if (it == s->lexicons.end())
        return errorUnknownId;
    auto& lexicon = it->second;
    if (lexicon.isDictionary)
        return errorBadArgument;
    if (! isValidWord (word, wordLength))
        return errorInvalidWord;

    const auto text = fromUnits (word, wordLength);
    const auto utf8 = text.toStdString();
    if (adding == (lexicon.words.count (utf8) > 0))
        return 0;

    std::unique_ptr<FileLock> fileLock;
    if (! lexicon.path.empty())
    {
        fileLock = std::make_unique<FileLock> (lexicon.path);
        if (! fileLock->isLocked())
            return errorBusy;
    }

    if (adding)
        lexicon.append (utf8);
    else
        lexicon.erase (utf8);

    if (! lexicon.path.empty())
        if (const auto written = rewrite (lexicon, s->options); written < 0)
        {
            if (adding)
                lexicon.erase (utf8);
            else
                lexicon.append (utf8);
            return written;
        }

    if (adding)
        s->addToSpellers (text);
    else if (! s->anyWordLexiconHolds (utf8))
        s->removeFromSpellers (text);
    return 0;
}
}

Result addToLex (Result session, Result lexicon, const Unit* word, int wordLength)
{
    return changeLexicon (session, lexicon, word, wordLength, true);
}

Result delFromLex (Result session, Result lexicon, const Unit* word, int wordLength)
{
    return changeLexicon (session, lexicon, word, wordLength, false);
}

std::int32_t getLexInfo (Result session, Result lexiconId)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    const auto it = s->lexicons.find (lexiconId);
    if (it == s->lexicons.end())
        return errorUnknownId;
    std::int32_t size = 0;
    for (const auto& entry : it->second.entries)
        size += (std::int32_t) textOf (entry).toUTF16().sizeInBytes() / 2;
    return size;
}

Result getLex (Result session, Result lexiconId, Unit* buffer, std::int32_t bufferSize)
{
    auto& kit = Kit::get();
    std::lock_guard<std::recursive_mutex> guard (kit.lock);
    auto* s = kit.find (session);
    if (s == nullptr)
        return errorUnknownId;
    const auto it = s->lexicons.find (lexiconId);
    if (it == s->lexicons.end())
        return errorUnknownId;
    if (buffer == nullptr)
        return errorBadArgument;

    std::int32_t used = 0;
    int count = 0;
    for (const auto& entry : it->second.entries)
    {
        const auto text = textOf (entry);
        const auto units = text.toUTF16();
        const auto* p = reinterpret_cast<const Unit*> (units.getAddress());
        std::int32_t n = 0;
        while (p[n] != 0)
            ++n;
        if (used + n + 1 > bufferSize)
            return errorNoRoom;
        std::copy (p, p + n, buffer + used);
        used += n;
        buffer[used++] = 0;
        ++count;
    }
    return (Result) juce::jmin (count, 0x7fff);
}
}
