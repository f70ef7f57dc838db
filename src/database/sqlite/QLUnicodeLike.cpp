/*
 * Replaces SQLite's like() on one connection so that LIKE ignores case across Unicode. Each call
 * folds pattern and value into code points, then walks the two sequences together. The escape
 * character is folded as well, because it is looked for in the folded pattern. Calls share no
 * state.
 */
#include "database/sqlite/QLUnicodeLike.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <vector>

namespace
{
// Full case folding, one code point at a time, so that a pattern and a value are compared in
// the same folded alphabet ("ß" and "SS" both become "ss").
std::vector<UChar32> foldedCodePoints (const unsigned char* text, int length)
{
    std::vector<UChar32> folded;
    folded.reserve ((size_t) length);

    for (int i = 0; i < length;)
    {
        UChar32 c;
        U8_NEXT (text, i, length, c);

        // Ill-formed bytes become U+FFFD, since a negative value cannot be encoded as UTF-16
        // below.
        if (c < 0)
            c = 0xfffd;

        UChar source[2];
        int32_t sourceLength = 0;
        U16_APPEND_UNSAFE (source, sourceLength, c);

        UChar target[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t targetLength = u_strFoldCase (target, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);

        if (U_FAILURE (status) || targetLength > 8)
        {
            folded.push_back (u_foldCase (c, U_FOLD_CASE_DEFAULT));
            continue;
        }

        for (int32_t j = 0; j < targetLength;)
        {
            UChar32 f;
            U16_NEXT (target, j, targetLength, f);
            folded.push_back (f);
        }
    }

    return folded;
}

// Iterative matching with one backtrack point for the last "%": linear in practice and never
// recursive, so a long pattern of wildcards cannot exhaust the stack.
bool matches (const std::vector<UChar32>& pattern, const std::vector<UChar32>& value, UChar32 escape)
{
    constexpr size_t none = static_cast<size_t> (-1);
    size_t p = 0, v = 0;
    size_t starP = none, starV = 0;

    while (v < value.size())
    {
        if (p < pattern.size())
        {
            const UChar32 c = pattern[p];

            // Tested before the wildcards, so an escaped "%" or "_" matches only itself. A
            // mismatch falls through to the backtracking below.
            if (c == escape && p + 1 < pattern.size())
            {
                if (pattern[p + 1] == value[v])
                {
                    p += 2;
                    ++v;
                    continue;
                }
            }
            else if (c == '%')
            {
                // The "%" first takes nothing; starV marks where its match ends.
                starP = p++;
                starV = v;
                continue;
            }
            else if (c == '_' || c == value[v])
            {
                ++p;
                ++v;
                continue;
            }
        }

        if (starP == none)
            return false;

        // Lets the last "%" take one more code point and retries. "%ab" on "aab" fails at the
        // second "a", restarts there and matches.
        p = starP + 1;
        v = ++starV;
    }

    // The value is used up, and a remaining "%" can still match nothing: "a%" matches "a".
    while (p < pattern.size() && pattern[p] == '%')
        ++p;

    return p == pattern.size();
}

void likeFunction (sqlite3_context* context, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
    {
        if (sqlite3_value_type (argv[i]) == SQLITE_NULL)
        {
            sqlite3_result_null (context);
            return;
        }
    }

    // like(X, Y) implements "Y LIKE X": the pattern comes first.
    const auto* pattern = sqlite3_value_text (argv[0]);
    // Asked for after the text, because fetching the text may convert the value and change its
    // byte count.
    const int patternLength = sqlite3_value_bytes (argv[0]);
    const auto* value = sqlite3_value_text (argv[1]);
    const int valueLength = sqlite3_value_bytes (argv[1]);

    UChar32 escape = -1;

    if (argc == 3)
    {
        const auto* escapeText = sqlite3_value_text (argv[2]);
        const int escapeLength = sqlite3_value_bytes (argv[2]);
        int offset = 0;
        UChar32 c = -1;

        if (escapeLength > 0)
            U8_NEXT (escapeText, offset, escapeLength, c);

        // An empty ESCAPE leaves c at -1; a longer one leaves offset short of the end.
        if (c < 0 || offset != escapeLength)
        {
            sqlite3_result_error (context, "ESCAPE expression must be a single character", -1);
            return;
        }

        // With ESCAPE 'X' the pattern "aX%" is folded to "ax%", so only "x" would be found.
        escape = u_foldCase (c, U_FOLD_CASE_DEFAULT);
    }

    const auto foldedPattern = foldedCodePoints (pattern, patternLength);
    const auto foldedValue = foldedCodePoints (value, valueLength);

    sqlite3_result_int (context, matches (foldedPattern, foldedValue, escape) ? 1 : 0);
}
}

int registerUnicodeLike (sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // SQLite calls the three-argument form for LIKE with ESCAPE, so both need replacing.
    int rc = sqlite3_create_function (db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);

    if (rc == SQLITE_OK)
        rc = sqlite3_create_function (db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);

    return rc;
}
