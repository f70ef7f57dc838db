#pragma once

#include "QLJuce.h"

#include <memory>

class QLSQLite;

/**
    The UCS category index of one type-ahead editor: an in-memory SQLite database with the FTS5
    table "fulltext" (category, subcategory, explanation, synonyms, catid, localcatfull; the
    unicode61 tokenizer) over a copy of the CatID tree (temp "catids": one "id" child per CatID
    whose "entry" children hold "name" and "value"). The row id of a row is its "id" child's
    index. Used by its editor on the message thread only; SQLite is called under the process-wide
    SQLite lock.
*/
class UCSCategoryIndex
{
public:
    UCSCategoryIndex();
    ~UCSCategoryIndex();

    /** The tree's copy, or an invalid tree for an index that could not be built. */
    const juce::ValueTree& getTree() const noexcept  { return tree; }
    bool isUsable() const noexcept                  { return database != nullptr; }

private:
    friend std::unique_ptr<UCSCategoryIndex> buildUCSCategoryIndex (const juce::ValueTree&, const juce::String&);
    friend juce::ValueTree searchUCSCategoryIndex (UCSCategoryIndex&, const juce::String&);

    juce::ValueTree tree;
    std::unique_ptr<QLSQLite> database;

    JUCE_DECLARE_NON_COPYABLE (UCSCategoryIndex)
};

/** Indexes every "id" child of the tree; localcatfull comes from CategoryFull_<languageCode>
    when the code is not empty. A failure leaves an index that finds nothing. Never null. */
std::unique_ptr<UCSCategoryIndex> buildUCSCategoryIndex (const juce::ValueTree& catids, const juce::String& languageCode);

/** A "results" tree of deep copies of the matching "id" children in row-id (CatID) order, the
    query being an FTS5 MATCH expression bound as a parameter; invalid when nothing matched or the
    query is rejected (an unbalanced quote, say). */
juce::ValueTree searchUCSCategoryIndex (UCSCategoryIndex& index, const juce::String& query);

/** The MATCH expression for text typed in the field: "&", ",", "." and "'s" removed, "-" and
    "=" made spaces, words split at spaces (a double-quoted phrase stays one word), repeated
    words dropped ignoring case, and every word without "*" made a prefix term ("door - wood"
    gives "door* wood*"). Empty for text of fewer than 2 characters. */
juce::String ucsCategoryQueryForText (const juce::String& text);
