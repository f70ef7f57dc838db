#pragma once

#include "QLJuce.h"

#include <map>

/** The fixed table that turns an Amazon S3 region code as the "s3region" preference stores it
    ("us-east-2") into the text the HTTP preferences page shows ("us-east-2 (Ohio)"). Never
    changed after construction, so lookups take no lock.

    One table is shared by every open HTTP page: each page holds a `QLS3RegionNames::Holder`,
    the first holder builds the table and the last one deletes it, both under one spin lock, so
    a page opened later builds it afresh. */
class QLS3RegionNames
{
public:
    QLS3RegionNames();

    /** The label of the code, or the code itself when the table has no such key. Codes are
        matched as whole texts, case-sensitively and untrimmed: "US-EAST-1" or " us-east-1" are
        not regions and come back unchanged. */
    juce::String getLabel (const juce::String& code) const;

    int size() const noexcept  { return (int) labels.size(); }
    const std::map<juce::String, juce::String>& getEntries() const noexcept  { return labels; }

    /** A page's share of the one table: raises the holder count (building the table on the
        first) and lowers it again when destroyed (deleting the table with the last). */
    class Holder
    {
    public:
        Holder();
        ~Holder();
        const QLS3RegionNames& get() const noexcept  { return *table; }

    private:
        QLS3RegionNames* table = nullptr;
        JUCE_DECLARE_NON_COPYABLE (Holder)
    };

    /** How many holders there are now, and the shared table (null while nobody holds it). */
    static int getHolderCount();
    static const QLS3RegionNames* getShared();

private:
    // juce::String's operator< compares by code point, which is the order the table is kept in.
    std::map<juce::String, juce::String> labels;
};
