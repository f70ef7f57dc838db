#pragma once

#include <cstdint>

/**
    The thesaurus kit: synonyms of a word, grouped in categories, read from a lexicon file.

    A lexicon is plain UTF-8 text, one entry a line; "#" starts a comment line:

        word dog = hound, canine
        category hound = mutt, pooch

    A "word" line lists the categories a word belongs to, a "category" line the terms of a
    category, both in the order they are to be given back. Words and categories are matched
    without regard to the case of A to Z. Later lines for the same word or category append.

    A session is numbered above zero; a session opened for categories only is numbered below
    zero, which tells its users to ask for categories and not for their terms. Each session
    keeps one category cursor and one term cursor, so a session is walked by one thread at a time.
    Every call copies its result into the caller's buffer as NUL-terminated UTF-8 (cut to fit)
    and returns 1 when there was a result, 0 when there was none or the session is not open.
*/
using WTHES_Session = int16_t;

/** Opens a session over a lexicon file; returns 0 when the file cannot be read. */
WTHES_Session WTHES_OpenSession (const char* lexiconPath, bool categoriesOnly);
void WTHES_CloseSession (WTHES_Session session);

int WTHES_GetFirstCategory (WTHES_Session session, const char* word, char* category, int categorySize);
int WTHES_GetNextCategory (WTHES_Session session, char* category, int categorySize);
int WTHES_GetFirstTerm (WTHES_Session session, const char* category, char* term, int termSize);
int WTHES_GetNextTerm (WTHES_Session session, char* term, int termSize);
