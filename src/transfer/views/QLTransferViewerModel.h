#pragma once

#include "QLJuce.h"

#include "controller/loadedsound/playerAttributes.h"

#include <functional>
#include <unordered_map>
#include <vector>

/** One row of the transfer history: a main-stem row of log_filetransfer. */
struct TransferHistoryRow
{
    int logId = 0;
    juce::String destFilename, destFile, timestamp;
    bool used = false;
};

/**
    The rows of the transfer history's list ("transferLB"): the 100 newest files the conversion
    engine wrote (the first file of each transfer, sampler loads and hidden rows left out),
    newest first, read from log_filetransfer of the metrics store, with a lookup by log id. Its
    drags are described as "transferViewerDrag", which the main content turns into an external
    drag of the files. Owned by QLTransferViewer; message thread only. A store that is not open,
    or a query that fails, leaves the rows as they were; nothing here writes the library.
*/
class QLTransferViewerModel : public juce::ListBoxModel
{
public:
    /** The history's query, exactly as the store has always been asked (its blanks included). */
    static juce::String historyQuery();

    explicit QLTransferViewerModel (juce::ListBox* list = nullptr)  : listBox (list) {}

    void setListBox (juce::ListBox* list) noexcept  { listBox = list; }

    /** Replaces the rows with what the store holds now. */
    void loadHistory();
    /** Brings the rows up to what the store holds now by reading only the rows logged since the
        last load (a finished transfer adds a few; the history can hold any number): the same
        rows, in the same order, as loadHistory would give, as long as no earlier row was hidden
        or marked meanwhile other than through this model. False, changing nothing, when there
        was no load to build on or the store could not be read; the caller then loads. */
    bool loadNewRows();
    void clear();

    /** Puts an in-memory row for a path at the top, until the next load (log id 0: no store
        row is ever written for it). */
    void addPath (const juce::String& path);

    TransferHistoryRow getRow (int index) const;
    TransferHistoryRow getFirstRow() const  { return getRow (0); }
    /** The destination path of the row; empty past the end. */
    juce::String getPathAt (int index) const;
    /** The index of the row with that log id; 0 when none has it. */
    int indexOfLogId (int logId) const;
    /** Marks the row used or unused, in the list and in the store; past the end does nothing. */
    void setUsed (bool used, int index);
    bool isUsed (int index) const;

    void setHighlightColour (juce::Colour colour) noexcept  { highlight = colour; }
    juce::Colour getHighlightColour() const noexcept  { return highlight; }

    /** The sound of a row the user opened: the file with its metadata as source type 2. */
    std::function<void (const playerAttributes&)> openRowCallback;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    /** A row whose file exists and is no ".aaf" composition goes to openRowCallback as a sound. */
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    juce::String getTooltipForRow (int row) override;

private:
    void reindex();

    static bool newerFirst (const TransferHistoryRow& a, const TransferHistoryRow& b);

    std::vector<TransferHistoryRow> rows;
    std::unordered_map<int, size_t> byLogId;
    // The newest log id of the whole table when the rows were last read; 0 before a load.
    juce::int64 lastLogIdRead = 0;
    juce::ListBox* listBox = nullptr;
    juce::Colour highlight { juce::Colours::transparentBlack };

    JUCE_DECLARE_NON_COPYABLE (QLTransferViewerModel)
};
