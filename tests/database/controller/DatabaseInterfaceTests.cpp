/*
 * Pins down the binary layout and the base behaviour of the database interfaces. The first half
 * turns pointers to virtual members into vtable slots and compares them with positions written out
 * by hand, so reordering, inserting or removing a virtual function shows up as a mismatch. The
 * second half instantiates the controller base with nothing overridden and separates two kinds of
 * default: operations that log one assertion and return an empty value, and operations that answer
 * without logging. Both kinds are told apart by counting assertions in a log capture.
 */
#include "../DatabaseTestSupport.h"

#include "database/controller/QLDatabaseController.h"

#include <cstring>

namespace
{
/** The vtable slot a pointer to a virtual member designates (Itanium C++ ABI: 1 + byte offset).
    Slots 0 and 1 of each vtable hold the destructors, so interface position p sits in slot p + 1. */
template <typename MemberFunction>
std::ptrdiff_t slotOf (MemberFunction function)
{
    // Under this ABI a pointer to member function is a pair of pointer-sized words: the function
    // part and an adjustment to the object pointer. Compilation stops here where the
    // representation has another size, before the copy below could read past it or leave half of
    // raw unset.
    static_assert (sizeof (function) == 2 * sizeof (std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    // C++ offers no cast from a member pointer to an integer, so the bytes are copied out. Only
    // raw[0] is used afterwards; the adjustment in raw[1] has no bearing on the slot.
    std::memcpy (raw, &function, sizeof (raw));
    // An odd first word marks a virtual function. With 8-byte pointers, slot 5 lies at byte offset
    // 40 and is stored as 41, and (41 - 1) / 8 gives 5 again. A function that is not virtual holds
    // its even address instead and yields -1, which matches no expected slot, so dropping the word
    // virtual from an operation fails the test as well.
    return (raw[0] & 1) != 0 ? (raw[0] - 1) / (std::ptrdiff_t) sizeof (void*) : -1;
}
}

// Each row pairs a position with the slot computed from the member of that name, so a rename in
// the class breaks the build, while a move of the declaration breaks the expectation. The names
// have to stay free of overloads: slotOf deduces its parameter type from the argument, and the
// address of an overloaded member would leave that deduction ambiguous.
TEST (DatabaseInterface, ControllerOperationsSitAtTheirPositions)
{
    // The first number is typed by hand and must not be derived from the row's index or from the
    // slot, or the comparison would prove nothing. Row 1 expects handleAsyncUpdate in slot 2,
    // which is byte offset 16 with 8-byte pointers. The reserved rows matter as much as the named
    // ones, since each keeps a slot occupied and so holds the later operations in place.
    const std::pair<int, std::ptrdiff_t> positions[] = {
        { 1, slotOf (&QLDatabaseController::handleAsyncUpdate) }, { 2, slotOf (&QLDatabaseController::selectDatabase) }, { 3, slotOf (&QLDatabaseController::createDatabase) },
        { 4, slotOf (&QLDatabaseController::clearLibrary) }, { 5, slotOf (&QLDatabaseController::deleteRecord) }, { 6, slotOf (&QLDatabaseController::beginTransaction) },
        { 7, slotOf (&QLDatabaseController::endTransaction) }, { 8, slotOf (&QLDatabaseController::setSavepoint) }, { 9, slotOf (&QLDatabaseController::releaseSavepoint) },
        { 10, slotOf (&QLDatabaseController::selectRecIDsJoined) }, { 11, slotOf (&QLDatabaseController::runResultQuery) }, { 12, slotOf (&QLDatabaseController::searchOrderedByLibrary) },
        { 13, slotOf (&QLDatabaseController::getArtworkGroups) }, { 14, slotOf (&QLDatabaseController::selectRecIDSet) }, { 15, slotOf (&QLDatabaseController::selectRecIDsWhere) },
        { 16, slotOf (&QLDatabaseController::refreshFullTextColumns) }, { 17, slotOf (&QLDatabaseController::createTempRecIDTable) }, { 18, slotOf (&QLDatabaseController::createTempTableFromResults) },
        { 19, slotOf (&QLDatabaseController::addLocalisedCategoryColumns) }, { 20, slotOf (&QLDatabaseController::recIDsInTempTable) }, { 21, slotOf (&QLDatabaseController::whereAll) },
        { 22, slotOf (&QLDatabaseController::whereAllByReleaseDate) }, { 23, slotOf (&QLDatabaseController::whereDateRange) }, { 24, slotOf (&QLDatabaseController::selectDateRange) },
        { 25, slotOf (&QLDatabaseController::whereDirty) }, { 26, slotOf (&QLDatabaseController::whereEnteredSince) }, { 27, slotOf (&QLDatabaseController::recIDsInTempTableOrdered) },
        { 28, slotOf (&QLDatabaseController::setDirtyFlag) }, { 29, slotOf (&QLDatabaseController::getLastTouchedDate) }, { 30, slotOf (&QLDatabaseController::getTotalRecordCount) },
        { 31, slotOf (&QLDatabaseController::orderRecIDs) }, { 32, slotOf (&QLDatabaseController::reservedSlot32) }, { 33, slotOf (&QLDatabaseController::buildOrderClause) },
        { 34, slotOf (&QLDatabaseController::suggestFacetValues) }, { 35, slotOf (&QLDatabaseController::getSuggestions) }, { 36, slotOf (&QLDatabaseController::hasVoteColumns) },
        { 37, slotOf (&QLDatabaseController::hasTrackColourColumn) }, { 38, slotOf (&QLDatabaseController::hasMarkerListColumn) }, { 39, slotOf (&QLDatabaseController::findMinRecIDPerArtworkVolume) },
        { 40, slotOf (&QLDatabaseController::reservedSlot40) }, { 41, slotOf (&QLDatabaseController::getExportLine) }, { 42, slotOf (&QLDatabaseController::getAlternateExportLine) },
        { 43, slotOf (&QLDatabaseController::addTextColumn) }, { 44, slotOf (&QLDatabaseController::getFacetValuesForResults) }, { 45, slotOf (&QLDatabaseController::getFacetValuesForSearch) },
        { 46, slotOf (&QLDatabaseController::getPathnameForRecID) }, { 47, slotOf (&QLDatabaseController::findRecIDByFieldValue) }, { 48, slotOf (&QLDatabaseController::getFilePathsForFacetValue) },
        { 49, slotOf (&QLDatabaseController::incrementPopularity) }, { 50, slotOf (&QLDatabaseController::reservedSlot50) }, { 51, slotOf (&QLDatabaseController::whereNewest) },
        { 52, slotOf (&QLDatabaseController::buildMultiTagDatabase) }, { 53, slotOf (&QLDatabaseController::whereAllRecIDs) }, { 54, slotOf (&QLDatabaseController::selectAllRecIDs) },
        { 55, slotOf (&QLDatabaseController::whereArtworkHash) }, { 56, slotOf (&QLDatabaseController::whereArtworkHashes) }, { 57, slotOf (&QLDatabaseController::getArtworkCount) },
        { 58, slotOf (&QLDatabaseController::writeIdentity) }, { 59, slotOf (&QLDatabaseController::readIdentity) }, { 60, slotOf (&QLDatabaseController::reservedSlot60) },
        { 61, slotOf (&QLDatabaseController::reservedSlot61) }, { 62, slotOf (&QLDatabaseController::reservedSlot62) }, { 63, slotOf (&QLDatabaseController::reservedSlot63) },
        { 64, slotOf (&QLDatabaseController::reservedSlot64) }, { 65, slotOf (&QLDatabaseController::selectAlbumOfRecord) }, { 66, slotOf (&QLDatabaseController::reservedSlot66) },
        { 67, slotOf (&QLDatabaseController::reservedSlot67) }, { 68, slotOf (&QLDatabaseController::buildBrowseTable) }, { 69, slotOf (&QLDatabaseController::getReleaseGroups) },
        { 70, slotOf (&QLDatabaseController::reservedSlot70) }, { 71, slotOf (&QLDatabaseController::buildLaunchPadByVolume) }, { 72, slotOf (&QLDatabaseController::buildLaunchPadByLibrary) },
        { 73, slotOf (&QLDatabaseController::buildLaunchPadByManufacturer) }, { 74, slotOf (&QLDatabaseController::buildLaunchPadByCategory) }, { 75, slotOf (&QLDatabaseController::buildLaunchPadForLibrary) },
        { 76, slotOf (&QLDatabaseController::buildLaunchPadForResults) }, { 77, slotOf (&QLDatabaseController::reservedSlot77) }, { 78, slotOf (&QLDatabaseController::getLibraryWeighting) },
        { 79, slotOf (&QLDatabaseController::setFacetWeighting) }, { 80, slotOf (&QLDatabaseController::getAudioFileTypes) }, { 81, slotOf (&QLDatabaseController::getAdminPicks) },
        { 82, slotOf (&QLDatabaseController::recordAdminPicks) }, { 83, slotOf (&QLDatabaseController::getAllArtworkHashes) }, { 84, slotOf (&QLDatabaseController::getArtworkHashesForRecIDs) },
        { 85, slotOf (&QLDatabaseController::findRecIDByValue) }, { 86, slotOf (&QLDatabaseController::getArtworkHashForFieldValue) }, { 87, slotOf (&QLDatabaseController::reservedSlot87) },
        { 88, slotOf (&QLDatabaseController::reservedSlot88) }, { 89, slotOf (&QLDatabaseController::reservedSlot89) }, { 90, slotOf (&QLDatabaseController::reservedSlot90) },
        { 91, slotOf (&QLDatabaseController::likeClause) }, { 92, slotOf (&QLDatabaseController::buildContainsClause) }, { 93, slotOf (&QLDatabaseController::buildTagClause) },
        { 94, slotOf (&QLDatabaseController::buildColumnFilter) }, { 95, slotOf (&QLDatabaseController::findRecID) }, { 96, slotOf (&QLDatabaseController::reservedSlot96) },
        { 97, slotOf (&QLDatabaseController::buildFilterClause) }, { 98, slotOf (&QLDatabaseController::getColumnNames) }, { 99, slotOf (&QLDatabaseController::getTextColumnNames) },
        { 100, slotOf (&QLDatabaseController::getFilesInFolder) }, { 101, slotOf (&QLDatabaseController::setArtworkLink) }, { 102, slotOf (&QLDatabaseController::linkArtworkByHash) },
        { 103, slotOf (&QLDatabaseController::findRecIDByFilePath) }, { 104, slotOf (&QLDatabaseController::reservedSlot104) }, { 105, slotOf (&QLDatabaseController::getMetadataForUMID) },
        { 106, slotOf (&QLDatabaseController::changeFilePath) }, { 107, slotOf (&QLDatabaseController::splitVolumeAndPath) }, { 108, slotOf (&QLDatabaseController::addArtwork) },
        { 109, slotOf (&QLDatabaseController::replaceArtwork) }, { 110, slotOf (&QLDatabaseController::replaceArtworkByHash) }, { 111, slotOf (&QLDatabaseController::buildRecIDListClause) },
        { 112, slotOf (&QLDatabaseController::selectRecIDsIn) }, { 113, slotOf (&QLDatabaseController::dropTreeTables) }, { 114, slotOf (&QLDatabaseController::getArtworkImageForRecID) },
        { 115, slotOf (&QLDatabaseController::getArtworkForRecID) }, { 116, slotOf (&QLDatabaseController::getFieldDescriptions) }, { 117, slotOf (&QLDatabaseController::removeOrphanTags) },
        { 118, slotOf (&QLDatabaseController::removeOrphanFacetValues) }, { 119, slotOf (&QLDatabaseController::rebuildSearchIndex) }, { 120, slotOf (&QLDatabaseController::createSearchIndex) },
        { 121, slotOf (&QLDatabaseController::getFieldForResultIndex) }, { 122, slotOf (&QLDatabaseController::getPlaylistNames) }, { 123, slotOf (&QLDatabaseController::getPlaylistTree) },
        { 124, slotOf (&QLDatabaseController::findPlaylist) }, { 125, slotOf (&QLDatabaseController::findRecIDByUMID) }, { 126, slotOf (&QLDatabaseController::reservedSlot126) },
        { 127, slotOf (&QLDatabaseController::addFileToPlaylist) }, { 128, slotOf (&QLDatabaseController::addRecordToPlaylist) }, { 129, slotOf (&QLDatabaseController::addRecordToPlaylistByName) },
        { 130, slotOf (&QLDatabaseController::savePlaylist) }, { 131, slotOf (&QLDatabaseController::removeRecordFromPlaylist) }, { 132, slotOf (&QLDatabaseController::removeRecordFromPlaylistByName) },
        { 133, slotOf (&QLDatabaseController::getPlaylistRecIDs) }, { 134, slotOf (&QLDatabaseController::showPlaylist) }, { 135, slotOf (&QLDatabaseController::deletePlaylist) },
        { 136, slotOf (&QLDatabaseController::deletePlaylistByName) }, { 137, slotOf (&QLDatabaseController::renamePlaylist) }, { 138, slotOf (&QLDatabaseController::escapeString) },
        { 139, slotOf (&QLDatabaseController::quoteIdentifier) }, { 140, slotOf (&QLDatabaseController::getMBTableNames) }, { 141, slotOf (&QLDatabaseController::buildTreeTable) },
        { 142, slotOf (&QLDatabaseController::executeStatement) }, { 143, slotOf (&QLDatabaseController::reservedSlot143) }, { 144, slotOf (&QLDatabaseController::getArtworkUsage) },
        { 145, slotOf (&QLDatabaseController::getFacetsWithValues) }, { 146, slotOf (&QLDatabaseController::hasMultiTags) }, { 147, slotOf (&QLDatabaseController::getFacetTableNames) },
        { 148, slotOf (&QLDatabaseController::getSearchTerms) }, { 149, slotOf (&QLDatabaseController::createFacetTable) }, { 150, slotOf (&QLDatabaseController::clearArtworkGroupCache) },
    };

    // EXPECT rather than ASSERT lets the loop go on, so one run lists every displaced row, and the
    // first one listed points to the place of the change. If a virtual function were inserted
    // between positions 4 and 5, deleteRecord would move from slot 6 to slot 7, and the rows from
    // 5 onwards would fail, while rows 1 to 4 would still pass.
    for (auto& [position, slot] : positions)
        EXPECT_EQ (slot, position + 1) << "position " << position;

    // The loop checks only the rows that exist, so a deleted row would go unnoticed without this
    // count. A virtual function added after position 150 shifts none of these slots, so it needs a
    // row of its own and a higher number here.
    EXPECT_EQ (std::size (positions), 150u);
    // Two positions spelled out apart from the table, one near the start and one near the end.
    // They state the offset rule in the open: position 4 is slot 5, and position 145 is slot 146.
    EXPECT_EQ (slotOf (&QLDatabaseController::clearLibrary), 4 + 1);
    EXPECT_EQ (slotOf (&QLDatabaseController::getFacetsWithValues), 145 + 1);
}

// The same check for the smaller interface. Positions start again at 1 here because a member
// pointer counts slots in the vtable of the class it belongs to, so getDatabaseName is expected in
// slot 2, just as the first controller operation is in its own table.
TEST (DatabaseInterface, ProviderOperationsSitAtTheirPositions)
{
    const std::pair<int, std::ptrdiff_t> positions[] = {
        { 1, slotOf (&DatabaseProvider::getDatabaseName) },     { 2, slotOf (&DatabaseProvider::recordCount) },
        { 3, slotOf (&DatabaseProvider::recIDAtIndex) },        { 4, slotOf (&DatabaseProvider::hashForRecID) },
        { 5, slotOf (&DatabaseProvider::getDatabaseUUID) },     { 6, slotOf (&DatabaseProvider::getCachedFacetNames) },
        { 7, slotOf (&DatabaseProvider::getFieldForRecID) },    { 8, slotOf (&DatabaseProvider::getFieldsForRecID) },
        { 9, slotOf (&DatabaseProvider::getArtworkForHash) },   { 10, slotOf (&DatabaseProvider::getMetadataForRecID) },
        { 11, slotOf (&DatabaseProvider::getFieldForRecIDs) },  { 12, slotOf (&DatabaseProvider::updateRecord) },
        { 13, slotOf (&DatabaseProvider::addRecord) },          { 14, slotOf (&DatabaseProvider::getRecordFields) },
        { 15, slotOf (&DatabaseProvider::getDistinctValues) },  { 16, slotOf (&DatabaseProvider::filePathForRecID) },
    };

    // The last row, filePathForRecID at position 16, has to come out as slot 17.
    for (auto& [position, slot] : positions)
        EXPECT_EQ (slot, position + 1) << "position " << position;
}

namespace
{
/** The base alone: every storage operation is one an implementation lacks. */
struct BareController : public QLDatabaseController
{
};
}

// Runs each unimplemented operation once and checks two things about it: the caller receives a
// harmless empty value, and exactly one assertion reaches the log. What counts as empty depends on
// the return type, so each row brings its own test.
TEST (DatabaseInterface, OperationsWithoutAnImplementationAssertAndReturnEmptyValues)
{
    // This line compiles only while the base has no pure virtual function, its inherited ones
    // included. A new operation therefore needs a body in the base.
    BareController c;
    const juce::Time t;
    const SearchCriteria criteria;
    // Filled through a reference parameter rather than returned, so it has to live outside the
    // lambda that checks it. It starts empty, and getAudioFileTypes must leave it that way.
    juce::StringArray types;

    // std::function<bool()> gives calls with different return types one common shape. Each lambda
    // converts its own notion of empty to true: a null pointer, an empty string, zero, an invalid
    // var or a failed result. The searches findRecID and findPlaylist answer -1 instead, the value
    // recIDAtIndex also gives when there is no record. Lambdas around void calls return a plain
    // true, so for those rows only the assertion count tests anything. All of them capture by
    // reference and must run while the locals above are alive.
    const std::pair<const char*, std::function<bool()>> stubs[] = {
        { "findMinRecIDPerArtworkVolume", [&] { return c.findMinRecIDPerArtworkVolume().getNumChildren() == 0; } },
        { "getAlternateExportLine",       [&] { return c.getAlternateExportLine (0, {}, false, false).isEmpty(); } },
        { "addTextColumn",                [&] { c.addTextColumn ("x"); return true; } },
        { "reservedSlot32",               [&] { return c.reservedSlot32() == nullptr; } },
        { "writeIdentity",                [&] { c.writeIdentity ("id"); return true; } },
        { "reservedSlot60",               [&] { c.reservedSlot60(); return true; } },
        { "reservedSlot62",               [&] { c.reservedSlot62 (juce::var()); return true; } },
        { "reservedSlot63",               [&] { c.reservedSlot63(); return true; } },
        { "reservedSlot64",               [&] { return c.reservedSlot64() == 0; } },
        { "selectAlbumOfRecord",          [&] { c.selectAlbumOfRecord (1); return true; } },
        { "reservedSlot66",               [&] { return c.reservedSlot66() == nullptr; } },
        { "reservedSlot67",               [&] { return c.reservedSlot67() == nullptr; } },
        { "reservedSlot70",               [&] { return c.reservedSlot70() == nullptr; } },
        { "buildLaunchPadByCategory",     [&] { return c.buildLaunchPadByCategory() == nullptr; } },
        { "buildLaunchPadForLibrary",     [&] { return c.buildLaunchPadForLibrary ("Lib") == nullptr; } },
        { "buildLaunchPadForResults",     [&] { return c.buildLaunchPadForResults() == nullptr; } },
        { "reservedSlot77",               [&] { return c.reservedSlot77() == nullptr; } },
        { "getAudioFileTypes",            [&] { c.getAudioFileTypes (types); return types.isEmpty(); } },
        { "getAdminPicks",                [&] { return c.getAdminPicks (nullptr, true).isZero(); } },
        { "recordAdminPicks",             [&] { return ! c.recordAdminPicks ({}); } },
        { "findRecIDByValue",             [&] { return c.findRecIDByValue ("f", "v") == nullptr; } },
        { "getArtworkHashForFieldValue",  [&] { return c.getArtworkHashForFieldValue ("f", "v").isEmpty(); } },
        { "reservedSlot87",               [&] { return c.reservedSlot87() == nullptr; } },
        { "reservedSlot88",               [&] { return c.reservedSlot88() == 0; } },
        { "reservedSlot89",               [&] { return c.reservedSlot89() == nullptr; } },
        { "reservedSlot90",               [&] { return c.reservedSlot90().isEmpty(); } },
        { "likeClause",                   [&] { return c.likeClause ("f", 0).isEmpty(); } },
        { "buildTagClause",               [&] { return c.buildTagClause ("t", "k") == nullptr; } },
        { "findRecID",                    [&] { return c.findRecID ("f", "v") == -1; } },
        { "reservedSlot96",               [&] { return c.reservedSlot96 ({}) == nullptr; } },
        { "reservedSlot104",              [&] { return c.reservedSlot104().isEmpty(); } },
        { "selectRecIDsIn",               [&] { return c.selectRecIDsIn (criteria, 0) == nullptr; } },
        { "getFieldForResultIndex",       [&] { return c.getFieldForResultIndex ("f", 0).isEmpty(); } },
        { "reservedSlot126",              [&] { c.reservedSlot126(); return true; } },
        { "reservedSlot143",              [&] { return c.reservedSlot143() == nullptr; } },
        { "createFacetTable",             [&] { c.createFacetTable ("f", 0); return true; } },
        // Operations of the storage that the base leaves to the implementations.
        { "getFieldDescriptions",         [&] { return ! c.getFieldDescriptions().isValid(); } },
        { "findPlaylist",                 [&] { return c.findPlaylist ("p") == -1; } },
        { "selectDatabase",               [&] { return c.selectDatabase ("x").failed(); } },
        { "getMetadataForRecID",          [&] { return c.getMetadataForRecID (1, false, false) == nullptr; } },
        { "whereDateRange",               [&] { return c.whereDateRange ("f", t, t).isEmpty(); } },
    };

    // The name is carried along for the failure messages, because a lambda cannot tell which
    // operation it wraps.
    for (auto& [name, callReturnsEmpty] : stubs)
    {
        // A new capture for each row starts the count at zero. One capture around the whole loop
        // would add up, and the second row would already see 2.
        qltest::LogCapture log;
        // The call happens inside this expectation, so it has to stand before the count that
        // depends on it.
        EXPECT_TRUE (callReturnsEmpty()) << name;
        // Exactly one, not at least one: a stub that forwards to another asserting stub would log
        // 2, and an operation that had received a silent default would log 0. The second kind
        // belongs in the test of quiet defaults instead.
        EXPECT_EQ (qltest::countAssertions (log), 1) << name;
    }
}

// Covers the defaults that an implementation may leave alone, since the base gives a usable answer
// and logs nothing. Moving an operation between this test and the one before changes what callers
// of a plain base see.
TEST (DatabaseInterface, BaseDefaultsAnswerQuietly)
{
    BareController c;
    // One capture is enough for the whole test, as the expected total is zero and any single
    // assertion spoils it. It must exist before the first call.
    qltest::LogCapture log;
    // Two vars holding objects are equal only when they refer to the same object. The
    // getSearchTerms check below therefore demands the request itself back, and a copy with equal
    // contents would fail.
    const juce::var request (new juce::DynamicObject());

    // Transaction and savepoint calls do nothing visible here, so code that brackets its work with
    // them can run against a controller without transactions. Zero is the base's answer to
    // beginTransaction.
    EXPECT_EQ (c.beginTransaction(), 0);
    c.endTransaction();
    c.setSavepoint ("s");
    c.releaseSavepoint ("s");
    // No database has been selected, yet the statement is accepted without an assertion.
    c.executeStatement ("DELETE FROM x");
    c.reservedSlot50();
    c.reservedSlot61 ("ignored");
    EXPECT_EQ (c.reservedSlot40(), 0);
    // The optional columns are reported as absent unless an implementation says otherwise.
    EXPECT_FALSE (c.hasVoteColumns());
    EXPECT_FALSE (c.hasTrackColourColumn());
    EXPECT_FALSE (c.hasMarkerListColumn());
    EXPECT_EQ (c.readIdentity(), "");
    EXPECT_EQ (c.getSearchTerms (request), request);

    // Sets the remembered state by hand. With 1 stored, hasMultiTags (false) answers true from it.
    // Passing true gives false and leaves -1 behind, so the two calls cannot be swapped: the
    // second overwrites the value the first one reads.
    c.multiTagsState = 1;
    EXPECT_TRUE (c.hasMultiTags (false));
    EXPECT_FALSE (c.hasMultiTags (true));
    EXPECT_EQ (c.multiTagsState, -1);

    // The base answers getDatabaseName from this field, with no storage behind it.
    c.databaseName = "Effects";
    EXPECT_EQ (c.getDatabaseName(), "Effects");
    // Stands last so that it covers every call made above it.
    EXPECT_EQ (qltest::countAssertions (log), 0);
}
