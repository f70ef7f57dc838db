#pragma once

#include "QLJuce.h"

#include <cstdint>

/**
    The spelling kit of this platform over hunspell: numbered sessions, each with numbered
    lexicons, and 16-bit results where a negative value is a failure. The spelling service above
    relies on these calls and results only; what a lexicon is on disk is the kit's business:

    - a dictionary lexicon (a file whose name ends in ".clx") is a text file whose first line names
      a hunspell dictionary by its base path (base.aff and base.dic); a session checks and suggests
      with it, and every word of the session's other lexicons is added to it at run time, so a word
      of any lexicon is accepted and suggested;
    - every other lexicon is UTF-8 text, one entry a line, an entry a word optionally followed by a
      tab and other data; a change rewrites the file through a temporary sibling and a rename,
      under an exclusive lock of a sibling ".lock" file that must be taken within 100 ms; with the
      backup option on, the old file is first copied to a ".bak" sibling;
    - a lexicon created without a path lives in memory; a session whose lexicons are all such
      (the completion session) suggests the entries that begin with the word, in their order,
      or, when none does, the near words hunspell finds among its entries.

    Words are UTF-16 (no terminator needed: a length is given), paths UTF-8. Files are opened
    without following a symbolic link, and a new lexicon file must not exist yet. Every call takes
    one process-wide lock, so any thread may call.
*/
namespace QLSpellingEngine
{
using Result = std::int16_t;
using Unit = std::uint16_t;   // one UTF-16 code unit

enum : Result
{
    errorBadArgument  = -1,
    errorUnknownId    = -2,
    errorFile         = -3,
    errorNoRoom       = -4,
    errorNotFound     = -5,
    errorInvalidWord  = -19,
    errorBusy         = -24
};

/** Options, all on in a new session; setOption switches the given bits off. */
enum : std::uint32_t
{
    optionCaseSensitive = 512,       // off: a word is accepted in any capitalisation
    optionBackupLexicon = 4194304    // on: a lexicon file is copied to ".bak" before a change
};

/** The longest word a lexicon takes, in UTF-16 units. */
constexpr int maximumWordLength = 63;

Result openSession();
Result closeSession (Result session);

/** An existing lexicon file. */
Result openLex (Result session, const char* path);
/** A new, empty lexicon: a file that must not exist yet, or in memory when path is null. */
Result createLex (Result session, const char* path);
Result closeLex (Result session, Result lexicon);

Result setOption (Result session, std::uint32_t mask);

/** 0 when any lexicon of the session accepts the word, 1 when none does. The work buffer is
    the caller's (at least 1,024 units) and only checked for room. */
Result checkWord (Result session, const Unit* word, int wordLength, Unit* work, int workSize);

/** At most maxCount suggestions into buffer, in the kit's order (with a dictionary: its
    one-letter slips of the word that keep the first letter, then its other one-letter slips,
    then the rest, each in hunspell's order), each ended by a zero unit and
    the list by an empty entry, within bufferSize - 1 units (at most 1,023); the number of
    suggestions written. Scores, when given, get one value each (higher is nearer). */
Result suggest (Result session, const Unit* word, int wordLength, Unit* buffer, int bufferSize,
                std::int16_t* scores, int maxCount);

/** errorBusy when the lexicon's file lock is not taken within 100 ms; errorInvalidWord for an
    empty word, one longer than maximumWordLength, or one holding a zero unit, a tab or a line
    break. Adding a word already there, or deleting one that is not, succeeds. */
Result addToLex (Result session, Result lexicon, const Unit* word, int wordLength);
Result delFromLex (Result session, Result lexicon, const Unit* word, int wordLength);

/** The size, in units, of the lexicon's entry list as getLex writes it (each entry and its
    ending zero unit); 0 when the lexicon is empty. */
std::int32_t getLexInfo (Result session, Result lexicon);
/** The entries, each ended by a zero unit, into a buffer of at least getLexInfo units; the
    number of entries. */
Result getLex (Result session, Result lexicon, Unit* buffer, std::int32_t bufferSize);
}
