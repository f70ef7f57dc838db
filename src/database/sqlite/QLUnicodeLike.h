#pragma once

struct sqlite3;

/** Replaces SQLite's like() on the connection (two and three arguments, so both "a LIKE b" and
    "a LIKE b ESCAPE c") by one that folds case over all of Unicode with ICU: 'É' LIKE 'é' holds.
    "%" matches any run of characters and "_" exactly one, counted after case folding. A NULL
    argument gives NULL, as SQLite's own like() does. Use it under the SQLite lock; 0 on success,
    else the SQLite result code. */
int registerUnicodeLike (sqlite3* db);
