#pragma once

#include "QLJuce.h"

class QLListboxModel;
class QLPanelFieldSource;

/**
    The column operations of the main content over the results table: building the header from
    a list of visible fields and a set of widths (the fixed mark, artwork, waveform and
    spectrogram columns first, then the fields, then the hidden fields and the numeric search
    column), reading each database's stored layout, the show-all and basic layouts, the
    screensets (numbered snapshots of the layout and row height under v5Prefs "screensets") and
    what the header reports back. The main content owns one beside its table; the field list of
    the current database is handed in by the caller (the controller knows it).
*/
class QLResultsColumns
{
public:
    static constexpr int flagVisible = 1;

    /** refreshResults updates and repaints the table (the content's own refresh). */
    QLResultsColumns (juce::TableListBox& table, QLListboxModel* model, std::function<void()> refreshResults = {});

    void setFilterHolder (QLPanelFieldSource* holder) noexcept  { filterHolder = holder; }

    void buildColumns (const juce::StringArray& fields, juce::StringArray visible, const juce::PropertySet& widths);
    void readColumnPreferences (const juce::String& databaseUUID, juce::StringArray& visible, juce::PropertySet& widths);
    void showColumnsFromPreferences (const juce::StringArray& fields, const juce::String& databaseUUID);
    juce::ValueTree ensureDatabasePreferences (const juce::String& databaseUUID);
    void showAllColumns (const juce::StringArray& fields);
    void showBasicColumns (const juce::StringArray& fields);

    void saveScreenset (int index);
    void recallScreenset (const juce::StringArray& fields, int index);

    /** The sort column's field (empty when none) and whether it sorts forwards. */
    std::pair<juce::String, bool> getSortField() const;
    /** Columns resized: remembers the waveform width and drops the model's pending row work. */
    void columnsResized();
    /** Columns added, removed, shown, hidden or moved: stores the visible fields as
        displayFields; a spectrogram column makes the rows 46 high. */
    void columnsChanged();

    static constexpr int spectrogramRowHeight = 46;

private:
    juce::StringArray visibleFields() const;
    juce::ValueTree leftPanelEntry (int index, bool create);

    juce::TableListBox& table;
    QLListboxModel* model;
    std::function<void()> refresh;
    QLPanelFieldSource* filterHolder = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLResultsColumns)
};
