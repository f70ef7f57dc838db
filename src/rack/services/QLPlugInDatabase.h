#pragma once

#include "QLJuce.h"

#include <memory>

class QLSQLite;

/** A handle on the process-wide store of known plug-ins, "winplugins.sqlite" in the support
    folder: the first handle opens (or creates) the file, the last one closes it. The
    application object owns one handle for the whole run. The plug-in scanner fills the store's
    tables; until it is built the store opens the file and keeps no tables. */
class QLPlugInDatabase
{
public:
    /** Opens the store in the support folder, or in the given folder (tools, tests). */
    explicit QLPlugInDatabase (const juce::File& folder = {});
    ~QLPlugInDatabase();

    /** The store's connection; null when the file could not be opened. */
    std::shared_ptr<QLSQLite> getConnection() const;
    juce::File getFile() const;

    /** The shared store behind every handle. */
    struct Store;

private:
    std::shared_ptr<Store> store;

    JUCE_DECLARE_NON_COPYABLE (QLPlugInDatabase)
};
