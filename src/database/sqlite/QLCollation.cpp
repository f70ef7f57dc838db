#include "database/sqlite/QLSQLite.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>

namespace
{
int compareWithCollator (void* context, int lengthA, const void* a, int lengthB, const void* b)
{
    auto* collator = static_cast<UCollator*> (context);

    UCharIterator iterA, iterB;
    uiter_setUTF8 (&iterA, static_cast<const char*> (a), lengthA);
    uiter_setUTF8 (&iterB, static_cast<const char*> (b), lengthB);

    UErrorCode status = U_ZERO_ERROR;
    const auto result = ucol_strcollIter (collator, &iterA, &iterB, &status);

    if (U_FAILURE (status))
        return 0;

    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

void closeCollator (void* context)
{
    ucol_close (static_cast<UCollator*> (context));
}
}

int registerCollation (sqlite3* db)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open ("en_US", &status);

    if (U_FAILURE (status) || collator == nullptr)
        return -1;

    ucol_setAttribute (collator, UCOL_STRENGTH, UCOL_PRIMARY, &status);

    // From here SQLite owns the collator and closes it when the collation is dropped, except
    // when the registration fails: then it is ours to close.
    const int rc = sqlite3_create_collation_v2 (db, "qlcollate", SQLITE_UTF8, collator, compareWithCollator, closeCollator);

    if (rc != SQLITE_OK)
        ucol_close (collator);

    return rc;
}
