#pragma once

#include "QLJuce.h"

#include "scripting/stores/QLLuaProcessLogger.h"

#include <boost/shared_ptr.hpp>

#include <deque>
#include <functional>
#include <map>

class QLCFDictionary;
class QLFlexiProgressThread;

/**
    The table model of a process log's errors: rows fetched on demand through two functions (the
    row count and the record of a row), one query per row not cached; at most 2000 records are
    kept, the one cached longest ago dropped first. The cache is guarded, since an export's
    thread reads rows while the table may paint.
*/
class QLCopyFilesLoggerModel : public juce::TableListBoxModel
{
public:
    explicit QLCopyFilesLoggerModel (const std::map<int, juce::String>& columns);

    std::function<int()> numRowsFunction;
    std::function<boost::shared_ptr<QLCFDictionary> (int)> rowFunction;

    /** The row's record (cached, or fetched and cached when not null); null when there is none. */
    boost::shared_ptr<QLCFDictionary> getRow (int row);
    int getNumCachedRows() const;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int) override {}

    static constexpr int maximumCachedRows = 2000;

private:
    std::map<int, juce::String> columns;
    mutable juce::CriticalSection cacheLock;
    std::map<int, boost::shared_ptr<QLCFDictionary>> cache;
    std::deque<int> cacheOrder;

    JUCE_DECLARE_NON_COPYABLE (QLCopyFilesLoggerModel)
};

/**
    Shows the errors of a process log (the mirror run's mirror.sqlite) in a two-column table
    ("error", "type") and exports the selected rows, or every row when none is selected, as a
    tab-separated UTF-16 report ("Export Text"). Reads the log only; holds a counted reference to
    it. Message thread, apart from the report's writing on its progress thread.
*/
class QLCopyFilesLoggerViewer : public juce::Component,
                                private juce::Button::Listener
{
public:
    explicit QLCopyFilesLoggerViewer (QLLuaProcessLogger::Ptr log);
    ~QLCopyFilesLoggerViewer() override;

    /** The button's action: asks for a file ("Query Export", *.txt) and writes the report there
        on a progress thread ("Exporting List"). Nothing without rows or when cancelled. */
    void exportText();
    /** Writes the header and the rows to export into the file (thread may be null). */
    void writeReport (QLFlexiProgressThread* thread, const juce::File& file);

    /** Runs the export's progress thread; tests replace it to run the body in place. */
    static std::function<void (QLFlexiProgressThread&)>& progressRunner();

    juce::TableListBox& getTable() noexcept  { return table; }
    QLCopyFilesLoggerModel& getModel() noexcept  { return model; }
    juce::TextButton& getExportButton() noexcept  { return exportButton; }

    int getNumRows()  { return model.getNumRows(); }
    /** The row as "error (type)"; empty for a row that is not there. */
    juce::String getRowText (int row);

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    std::map<int, juce::String> columns;
    std::map<juce::String, int> widths;
    juce::TextButton exportButton;
    QLCopyFilesLoggerModel model;
    juce::TableListBox table;
    QLLuaProcessLogger::Ptr log;
    juce::SparseSet<int> rowsToExport;

    JUCE_DECLARE_NON_COPYABLE (QLCopyFilesLoggerViewer)
};
