#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLSQLite;
class SQLiteStatement;

/**
    The process-wide store of per-file caches that outlive a run: the overview blocks of every
    file shown (one WaveData blob per file in "waveforms.sqlite") and the results list's grey
    spectrogram thumbnails (one SpectrumData blob per file in "spectrallogtemp.sqlite"), keyed by
    the path hash. "dupes.sqlite" starts empty every run; two older file names are deleted.

    getInstance creates the shared instance on first use; it lives until exit. Without a support
    folder no database opens: loads are empty and stores do nothing. Any thread may call; one
    lock serialises every statement of the three databases (inside the process-wide SQLite lock).
*/
class QLSpectroDBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLSpectroDBase>;
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    static Ptr getInstance();

    /** Opens the databases in the Caches folder of the application's support folder. Normally
        reached through getInstance; tools and tests may make their own. */
    QLSpectroDBase();
    ~QLSpectroDBase() override;

    /** Replaces the row of the path with the archived blocks; nothing for no blocks. */
    void storeOverviews (const Blocks& channelBlocks, const juce::String& path);
    Blocks loadOverviews (const juce::String& path);
    void deleteOverviews (const juce::String& path);

    /** The stored grey thumbnail of the hash, or a null image. */
    juce::Image loadSpectrogram (const juce::String& pathHash);
    /** Stores a thumbnail once per hash: a later store for the same hash keeps the first. */
    void storeSpectrogram (const juce::String& path, const juce::String& pathHash, const juce::Image& image);

    bool hasOverviewDatabase() const;

    /** The message box shown when the overview database cannot be read. */
    static const char* const corruptedTitle;
    static const char* const corruptedText;

private:
    void createSchema();
    void resetSchemaVersion (QLSQLite& db, const juce::String& applicationName, bool isWaveformDb);
    void dropShearedThumbnails (QLSQLite& db);

    /** The thumbnail store's SQLite user version: 1 since the magnitude bitmap is always 4096
        pixels wide. */
    static constexpr int thumbnailStoreVersion = 1;

    boost::shared_ptr<QLSQLite> spectrumDb, waveformDb, dupesDb;
    juce::CriticalSection lock;
    boost::shared_ptr<SQLiteStatement> selectSpectralData, insertSpectral, selectSpectrum, insertSpectrum;

    JUCE_DECLARE_NON_COPYABLE (QLSpectroDBase)
};
