// Times the UCS category work that runs on the message thread:
//   1. a keystroke in the UCS type-ahead field (the query made from the text, the FTS5 search of
//      the editor's index and the results tree of copied "id" nodes) over a 750-row list, beside
//      the bare FTS5 query of the same terms on a table of the same rows;
//   2. the chooser grid's layout (UCSCatHolder::resized) at zoom 0.5, beside one pass of
//      setBounds over the same tiles;
//   3. QLLocaleManager::sortStrings of 100,000 facet values, beside std::sort on sort keys the
//      collator made beforehand.
// Each case runs several times; the best is printed with its ratio to its reference.
//
//   bench_ucs

#include "app/preferences/QLApplication.h"
#include "tags/locale/QLLocaleManager.h"
#include "tags/suggest/UCSCategoryIndex.h"
#include "tags/ucs/UCSCatHolder.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// benchCatIDs and benchSort index this table with a literal 33, its length. A change in the number
// of words must be carried into both, and into the 759 in benchCatIDs, which is 33 x 23.
const char* const benchWords[] = { "AIR", "AMBIENCE", "ANIMALS", "BELLS", "BIRDS", "BOATS", "CERAMICS", "CHAINS", "CLOCKS",
                                   "CLOTH", "COMMUNICATIONS", "COMPUTERS", "CREATURES", "CROWDS", "DESIGNED", "DESTRUCTION",
                                   "DIRT", "DOORS", "DRAWERS", "ELECTRICITY", "EQUIPMENT", "EXPLOSIONS", "FARTS", "FIGHT",
                                   "FIRE", "FIREWORKS", "FOLEY", "FOOD", "GAMES", "GEOTHERMAL", "GLASS", "GORE", "GUNS" };
// Has 23 entries, a number benchCatIDs also writes out as a literal.
const char* const benchSubs[] = { "BURST", "HISS", "WOOD", "METAL", "GLASS", "PLASTIC", "RUBBER", "STONE", "WATER", "CREAK",
                                  "SLAM", "KNOCK", "HANDLE", "LOCK", "RATTLE", "SQUEAK", "IMPACT", "MOVEMENT", "MISC",
                                  "GENERAL", "LARGE", "SMALL", "DISTANT" };

// Keeps the shortest run, because other load on the machine can only lengthen one. The work is
// called again each time, so it must leave a state from which the next run does the same amount of
// work.
double bestOf (int runs, const std::function<void()>& work)
{
    double best = 1.0e9;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        best = juce::jmin (best, juce::Time::getMillisecondCounterHiRes() - start);
    }

    return best;
}

// The category changes with each row and the subcategory after every 33 rows, so a pair repeats
// only after 759 rows, when the number behind the subcategory goes up. Row 40 gives CHAINS (40 %
// 33 = 7) and HISS0 (40 / 33 = 1, 40 / 759 = 0), with the CatID CHAIHISS40. The row number at its
// end keeps each CatID distinct.
juce::ValueTree benchCatIDs (int rows)
{
    juce::ValueTree tree ("catids");

    for (int i = 0; i < rows; ++i)
    {
        const juce::String category = benchWords[i % 33], sub = juce::String (benchSubs[(i / 33) % 23]) + juce::String (i / 759);
        const auto catId = category.substring (0, 4) + sub.substring (0, 4) + juce::String (i);
        juce::ValueTree id ("id");
        id.setProperty ("name", catId, nullptr);
        // The order matters: benchKeystroke reads these entries by position, not by name.
        const std::pair<const char*, juce::String> fields[] = {
            { "Category", category }, { "SubCategory", sub }, { "CatID", catId }, { "CategoryFull", category + "-" + sub },
            { "Explanations", "Sounds of " + category.toLowerCase() + " " + sub.toLowerCase() + ", recorded close and far" },
            { "Synonyms - Comma Separated", "door, wood, metal, creak, slam, hit" },
        };

        for (auto& [name, value] : fields)
        {
            juce::ValueTree entry ("entry");
            entry.setProperty ("name", name, nullptr);
            entry.setProperty ("value", value, nullptr);
            id.appendChild (entry, nullptr);
        }

        tree.appendChild (id, nullptr);
    }

    return tree;
}

void benchKeystroke()
{
    const auto tree = benchCatIDs (750);
    auto index = buildUCSCategoryIndex (tree, {});

    sqlite3* raw = nullptr;
    sqlite3_open (":memory:", &raw);
    sqlite3_exec (raw, "CREATE VIRTUAL TABLE fulltext USING fts5(category, subcategory, explanation, synonyms, catid, localcatfull)",
                  nullptr, nullptr, nullptr);
    sqlite3_exec (raw, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto id = tree.getChild (i);
        // Fetches a field by its place in benchCatIDs' list: 0 category, 1 subcategory, 2 CatID, 4
        // explanation, 5 synonyms. Single quotes are doubled because the value goes into an SQL
        // literal.
        auto value = [&id] (int child) { return id.getChild (child)["value"].toString().replace ("'", "''"); };
        sqlite3_exec (raw, ("INSERT INTO fulltext (rowid, category, subcategory, explanation, synonyms, catid, localcatfull) VALUES ("
                            + juce::String (i) + ", '" + value (0) + "', '" + value (1) + "', '" + value (4) + "', '" + value (5)
                            + "', '" + value (2) + "', '')").toRawUTF8(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec (raw, "COMMIT", nullptr, nullptr, nullptr);

    for (auto* typed : { "do", "door - wood", "metal cr", "air" })
    {
        int matched = 0;
        const double search = bestOf (50, [&]
        {
            // Making the query from the text is part of the timed work here, whereas the reference
            // gets its query ready-made before its clock starts.
            const auto results = searchUCSCategoryIndex (*index, ucsCategoryQueryForText (typed));
            matched = results.getNumChildren();
        });

        const auto query = ucsCategoryQueryForText (typed).toStdString();
        const double bare = bestOf (50, [&]
        {
            sqlite3_stmt* statement = nullptr;
            // Prepared anew in each run, so the reference includes compiling the statement. The
            // rowid is the row's index in the tree, so the matches come in tree order.
            sqlite3_prepare_v2 (raw, "SELECT rowid, * FROM fulltext WHERE fulltext MATCH ? ORDER BY rowid", -1, &statement, nullptr);
            sqlite3_bind_text (statement, 1, query.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step (statement) == SQLITE_ROW)
                ;
            sqlite3_finalize (statement);
        });

        std::printf ("keystroke %-14s %4d rows: %8.3f ms, bare FTS5 %8.3f ms, ratio %.2f\n", ("\"" + juce::String (typed) + "\"").toRawUTF8(),
                     matched, search, bare, search / juce::jmax (0.0001, bare));
    }

    sqlite3_close (raw);
}

void benchGridLayout()
{
    UCSCatHolder grid (benchCatIDs (750), "Category");
    grid.setZoom (0.5f);
    grid.setSize (1200, 100);

    bool wide = false;
    const double layout = bestOf (200, [&]
    {
        // JUCE calls resized only when the size really changes, so the width switches between 1190
        // and 1200 on each run. The first run goes to 1190, away from the 1200 set above. The
        // height is passed back as it stands.
        wide = ! wide;
        grid.setSize (wide ? 1190 : 1200, grid.getHeight());
    });

    int shift = 0;
    const double pass = bestOf (200, [&]
    {
        // Moves every tile by one pixel from pass to pass, since setBounds with unchanged bounds
        // has nothing to do. Tile 5 goes to x = 16 in the first pass and x = 15 in the second.
        shift = 1 - shift;
        for (int i = 0; i < grid.getNumTiles(); ++i)
            grid.getTile (i)->setBounds (i * 3 + shift, i, 87, 17);
    });

    std::printf ("grid layout at zoom 0.5, %d tiles: %8.3f ms, one setBounds pass %8.3f ms, ratio %.2f\n", grid.getNumTiles(), layout,
                 pass, layout / juce::jmax (0.0001, pass));
}

void benchSort()
{
    juce::StringArray values;
    // The fixed seed gives the same values on every run, and the unsigned arithmetic wraps at 32
    // bits. The first step yields 87628868: shifted by 8 and taken modulo 33 it is 24, FIRE, and
    // shifted by 4 modulo 100000 it is 76804, so the first value is FIRE_76804.
    juce::uint32 state = 12345;
    for (int i = 0; i < 100000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        values.add (juce::String (benchWords[(state >> 8) % 33]) + "_" + juce::String ((int) ((state >> 4) % 100000)));
    }

    const double sorted = bestOf (5, [&]
    {
        // Each run sorts a fresh copy, as a second sort of the same array would start from sorted
        // data. The copying is timed here and in the reference alike.
        auto copy = values;
        QLLocaleManager::getInstance()->sortStrings (copy, "de");
    });

    UErrorCode status = U_ZERO_ERROR;
    auto* collator = ucol_open ("de", &status);
    std::vector<std::string> keys;
    // Comparing ICU sort keys byte by byte gives the collator's order, so the reference sort needs
    // no collator calls. The keys are made outside the timed part.
    for (auto& value : values)
    {
        const auto utf16 = value.toUTF16();
        std::string key (256, '\0');
        const int length = ucol_getSortKey (collator, reinterpret_cast<const UChar*> (utf16.getAddress()), -1,
                                            reinterpret_cast<uint8_t*> (&key[0]), (int) key.size());
        // Cuts the buffer to the length ICU reports, which includes the key's closing zero byte.
        // The 256 bytes must hold the whole key: for a longer one ICU returns the size it needs,
        // and resize would then pad with zeros.
        key.resize ((size_t) juce::jmax (0, length));
        keys.push_back (key);
    }
    ucol_close (collator);

    const double keyed = bestOf (5, [&]
    {
        auto copy = keys;
        std::sort (copy.begin(), copy.end());
    });

    std::printf ("sortStrings of 100,000 values: %8.3f ms, std::sort on sort keys %8.3f ms, ratio %.2f\n", sorted, keyed,
                 sorted / juce::jmax (0.0001, keyed));
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto support = juce::File::createTempFile ("ucsbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    {
        // Held through all three cases and released at the end of this block, before the folder
        // override is cleared and the folder deleted.
        auto app = QLApplication::getInstance();
        benchKeystroke();
        benchGridLayout();
        benchSort();
    }
    QLApplication::setSupportFolderOverride ({});
    support.deleteRecursively();
    return 0;
}
