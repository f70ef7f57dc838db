/*
 * Turns lists of field names and widths into the header of the results table, and turns the header
 * back into stored preferences. The stored layout, show-all, basic and screenset paths each gather
 * a visible list and a width set, then hand both to buildColumns, which rebuilds the header from
 * nothing. A field's column id is its position in the caller's field list plus one, so ids hold
 * only for that list. Captions are localised on the way in and delocalised on the way out, so what
 * is stored are field names.
 */
#include "app/results/QLResultsColumns.h"

#include "app/results/QLListboxModel.h"
#include "app/preferences/QLApplication.h"
#include "search/panelfields/QLPanelFieldSource.h"

namespace
{
const char* const resultsFixedCaptions[] = { "Mark", "Artwork", "Waveform", "Spectrogram", "SpectralSearch" };

// This match is case-sensitive, unlike the one for ignored fields below.
bool resultsIsFixedCaption (const juce::String& name)
{
    for (auto* caption : resultsFixedCaptions)
        if (name == caption)
            return true;
    return false;
}

// The true asks for a match that ignores case, so an ignored "bpm" also covers "BPM".
bool resultsIgnored (const juce::StringArray& ignored, const juce::String& name)
{
    return ignored.contains (name, true);
}
}

QLResultsColumns::QLResultsColumns (juce::TableListBox& tableToUse, QLListboxModel* modelToUse, std::function<void()> refreshResults)
    : table (tableToUse), model (modelToUse), refresh (std::move (refreshResults))
{
}

// The visible list is taken by value because an empty one is replaced here by the application's
// display fields. The order of the visible list becomes the order of the field columns; the
// remaining fields follow as hidden columns.
void QLResultsColumns::buildColumns (const juce::StringArray& fields, juce::StringArray visible, const juce::PropertySet& widths)
{
    auto app = QLApplication::getInstance();
    auto& header = table.getHeader();

    // This clears the selection, so a caller that wants to keep it must copy it first, as
    // recallScreenset does.
    table.deselectAllRows();
    header.removeAllColumns();

    if (visible.isEmpty())
        visible = app->getDisplayFields();

    // Expects an odd value, whose lowest bit is the header's visible flag; subtracting one clears
    // just that bit. For example 13 becomes 12 for a caption not in the visible list, so the
    // column still exists and can be shown later.
    auto flagsFor = [&visible] (const char* caption, int listed)
    {
        return visible.contains (caption) ? listed : listed - 1;
    };

    header.addColumn ("Mark", QLListboxModel::markColumn, 50, 50, 50, flagsFor ("Mark", 13));
    header.addColumn ("Artwork", QLListboxModel::artworkColumn, 56, 56, 56, flagsFor ("Artwork", 29));

    // The layout's own width wins, then the width columnsResized remembered under "mini", and the
    // result is never below 100. A layout width of 0 with 240 remembered gives 240; a layout width
    // of 60 counts as set and is raised to 100.
    int waveformWidth = 0;
    if (visible.contains ("Waveform"))
        waveformWidth = widths.getIntValue ("Waveform", 0);
    if (waveformWidth <= 0)
        waveformWidth = app->v5Prefs.getChildWithName ("mini").getProperty ("width", 0);
    header.addColumn ("Waveform", QLListboxModel::waveformColumn, juce::jmax (100, waveformWidth), 100, 500, flagsFor ("Waveform", 15));
    header.addColumn ("Spectrogram", QLListboxModel::spectrogramColumn, 172, 172, 172, flagsFor ("Spectrogram", 13));

    // The fixed columns are named in the visible list by their captions; a library field of
    // the same name would give the header a second column for one caption, so it gets none.
    juce::Array<int> added;
    for (const auto& name : visible)
    {
        // A stored layout may name a field this library lacks, which gives -1 and is skipped. The
        // check on the added ids drops a name listed twice, since a column id must be unique in
        // the header. One is added to the position because the header uses id 0 for "no column".
        const auto position = fields.indexOf (name);
        if (position < 0 || resultsIsFixedCaption (name) || added.contains (position + 1))
            continue;

        header.addColumn (app->localise (name), position + 1, widths.getIntValue (name, 300), 50, 1000, 31);
        added.add (position + 1);
    }

    // The ignored list is consulted only for the hidden columns: a field that the visible list
    // names gets its column even if it is ignored or starts with an underscore.
    const auto& ignored = app->getIgnoredFields();
    for (int position = 0; position < fields.size(); ++position)
    {
        const auto& name = fields[position];
        if (name.startsWith ("_") || visible.contains (name) || resultsIgnored (ignored, name)
            || resultsIsFixedCaption (name) || added.contains (position + 1))
            continue;

        // 30 is the 31 used above without the visible bit, so the column starts hidden but is
        // otherwise set up alike.
        header.addColumn (app->localise (name), position + 1, widths.getIntValue (name, 300), 50, 1000, 30);
        added.add (position + 1);
    }

    if (fields.contains ("_QLINT"))
        header.addColumn ("SpectralSearch", QLListboxModel::spectralSearchColumn, 100, 100, 100, 1);

    // This has to follow the last addColumn, because the model builds its map from the header as
    // it stands now.
    if (model != nullptr)
        model->rebuildColumnMap (header);
    table.scrollToEnsureRowIsOnscreen (0);
    if (model != nullptr)
        model->cancelPendingWork();

    if (refresh)
        refresh();
    else
    {
        table.updateContent();
        table.repaint();
    }
}

// Adds to the two containers without clearing them, so pass them in empty. With an empty UUID they
// stay as they were, and no Identifier is made from an empty string, which JUCE does not allow.
void QLResultsColumns::readColumnPreferences (const juce::String& databaseUUID, juce::StringArray& visible, juce::PropertySet& widths)
{
    if (databaseUUID.isEmpty())
        return;

    // A first start has no layouts yet: the list of them is made with the first library's, so
    // that the results model has a tree to save the columns into from then on.
    auto app = QLApplication::getInstance();
    auto browserPrefs = app->displayPrefs.getOrCreateChildWithName ("browserFieldPrefs", nullptr);
    auto databaseTree = browserPrefs.getOrCreateChildWithName (juce::Identifier (databaseUUID), nullptr);
    for (auto column : databaseTree)
    {
        // The width is kept for hidden columns too, so buildColumns can give them their old size.
        // An entry without a field name goes under "invalid", which buildColumns skips unless the
        // library has such a field.
        const auto field = column.getProperty ("field", "invalid").toString();
        widths.setValue (field, (int) column.getProperty ("width", 300));
        if ((bool) column.getProperty ("visible", false))
            visible.add (field);
    }
}

// A library without a stored layout leaves the visible list empty, so buildColumns falls back to
// the display fields.
void QLResultsColumns::showColumnsFromPreferences (const juce::StringArray& fields, const juce::String& databaseUUID)
{
    juce::StringArray visible;
    juce::PropertySet widths;
    readColumnPreferences (databaseUUID, visible, widths);
    buildColumns (fields, visible, widths);
}

// The returned tree shares its data with displayPrefs, so properties set on it land in the
// preferences. It is invalid when the UUID is empty.
juce::ValueTree QLResultsColumns::ensureDatabasePreferences (const juce::String& databaseUUID)
{
    if (databaseUUID.isEmpty())
        return {};

    auto app = QLApplication::getInstance();
    return app->displayPrefs.getOrCreateChildWithName ("databasePrefs", nullptr)
        .getOrCreateChildWithName (juce::Identifier (databaseUUID), nullptr);
}

void QLResultsColumns::showAllColumns (const juce::StringArray& fields)
{
    // Without this return, an empty visible list would make buildColumns show the display fields
    // instead.
    if (fields.isEmpty())
        return;

    juce::StringArray visible;
    juce::PropertySet widths;
    for (const auto& name : fields)
    {
        if (name == "AuditionLevel" || name.startsWith ("_"))
            continue;
        visible.add (name);
        widths.setValue (name, 300);
    }
    buildColumns (fields, visible, widths);
}

void QLResultsColumns::showBasicColumns (const juce::StringArray& fields)
{
    if (fields.isEmpty())
        return;

    juce::StringArray visible;
    juce::PropertySet widths;
    // The order here, not the library's, is the order of the columns. Names the library lacks are
    // left out.
    for (auto* name : { "Filename", "Description", "CategoryFull", "Duration", "FXName", "TrackTitle" })
    {
        if (! fields.contains (name))
            continue;
        visible.add (name);
        widths.setValue (name, 300);
    }
    buildColumns (fields, visible, widths);
}

//==================================================================================================
juce::StringArray QLResultsColumns::visibleFields() const
{
    auto app = QLApplication::getInstance();
    auto& header = table.getHeader();
    juce::StringArray fields;
    // The true makes both calls count visible columns only. They must agree, or the index would
    // point at the wrong column.
    for (int i = 0; i < header.getNumColumns (true); ++i)
        fields.add (app->delocalise (header.getColumnName (header.getColumnIdOfIndex (i, true))));
    return fields;
}

// Without create, a missing "leftpanel" or an index past its end gives an invalid tree, which
// iterates as empty. With create, empty panels are added until the index exists: index 2 in an
// empty list adds three.
juce::ValueTree QLResultsColumns::leftPanelEntry (int index, bool create)
{
    auto app = QLApplication::getInstance();
    auto leftPanel = create ? app->v5Prefs.getOrCreateChildWithName ("leftpanel", nullptr)
                            : app->v5Prefs.getChildWithName ("leftpanel");
    if (! leftPanel.isValid())
        return {};

    while (create && leftPanel.getNumChildren() <= index)
        leftPanel.appendChild (juce::ValueTree ("panel"), nullptr);

    return leftPanel.getChild (index);
}

void QLResultsColumns::saveScreenset (int index)
{
    auto app = QLApplication::getInstance();
    auto& header = table.getHeader();

    juce::ValueTree screenset ("currentscreenset");
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, true);
        juce::ValueTree column ("column");
        column.setProperty ("width", header.getColumnWidth (id), nullptr);
        column.setProperty ("field", app->delocalise (header.getColumnName (id)), nullptr);
        screenset.appendChild (column, nullptr);
    }
    screenset.setProperty ("height", table.getRowHeight(), nullptr);

    auto screensets = app->v5Prefs.getOrCreateChildWithName ("screensets", nullptr);
    if (screenset.getNumChildren() > 0 && index >= 0)
    {
        // Fills the gap with empty "col" entries so the snapshot gets its own number: saving at
        // index 3 with one entry present adds three.
        while (screensets.getNumChildren() < index + 1)
            screensets.appendChild (juce::ValueTree ("col"), nullptr);

        // The label belongs to the slot and not to the new snapshot, so it has to be read before
        // the old entry is removed.
        const auto label = screensets.getChild (index).getProperty ("label").toString();
        screensets.removeChild (index, nullptr);
        if (label.isNotEmpty())
            screenset.setProperty ("label", label, nullptr);
        else
            screenset.removeProperty ("label", nullptr);
        screensets.addChild (screenset, index, nullptr);
    }

    // The filter panel's fields are stored under the same index in "leftpanel", where
    // recallScreenset looks for them.
    if (filterHolder != nullptr && index >= 0)
    {
        auto entry = leftPanelEntry (index, true);
        entry.removeAllChildren (nullptr);
        for (const auto& field : filterHolder->getPanelFields())
        {
            juce::ValueTree item ("item");
            item.setProperty ("name", field, nullptr);
            entry.appendChild (item, nullptr);
        }
    }
}

// An index out of range, or a slot holding only a placeholder, yields no columns, and buildColumns
// then shows the display fields.
void QLResultsColumns::recallScreenset (const juce::StringArray& fields, int index)
{
    auto app = QLApplication::getInstance();
    juce::StringArray visible;
    juce::PropertySet widths;

    auto screensets = app->v5Prefs.getChildWithName ("screensets");
    if (screensets.isValid() && index >= 0 && index < screensets.getNumChildren())
    {
        auto screenset = screensets.getChild (index);
        for (auto column : screenset)
        {
            if (! column.hasType ("column"))
                continue;
            const auto field = column.getProperty ("field", "invalid").toString();
            widths.setValue (field, (int) column.getProperty ("width", 300));
            visible.add (field);
        }

        if (screenset.hasProperty ("height"))
            app->v5Prefs.setProperty ("tableRowHeight", screenset.getProperty ("height"), nullptr);
    }

    // Copied before buildColumns deselects everything, then put back by row number.
    const auto selected = table.getSelectedRows();
    buildColumns (fields, visible, widths);
    table.setSelectedRows (selected, juce::sendNotification);

    if ((bool) app->v5Prefs.getProperty ("recallFilters", false) && filterHolder != nullptr)
    {
        // Only fields of the current library are passed on. If none remains, the filter panel
        // keeps what it has.
        juce::StringArray kept;
        for (auto item : leftPanelEntry (index, false))
        {
            const auto name = item.getProperty ("name").toString();
            if (fields.contains (name))
                kept.add (name);
        }
        if (! kept.isEmpty())
            filterHolder->setPanelFields (kept);
    }
}

//==================================================================================================
std::pair<juce::String, bool> QLResultsColumns::getSortField() const
{
    auto& header = table.getHeader();
    const auto id = header.getSortColumnId();
    // Id 0 is the header's way of saying that no column is sorted.
    if (id == 0)
        return { {}, header.isSortedForwards() };
    return { QLApplication::getInstance()->delocalise (header.getColumnName (id)), header.isSortedForwards() };
}

void QLResultsColumns::columnsResized()
{
    auto& header = table.getHeader();
    // A hidden waveform column leaves the remembered width alone. buildColumns reads it when a
    // layout gives none.
    if (header.isColumnVisible (QLListboxModel::waveformColumn))
        QLApplication::getInstance()->v5Prefs.getOrCreateChildWithName ("mini", nullptr)
            .setProperty ("width", header.getColumnWidth (QLListboxModel::waveformColumn), nullptr);

    if (model != nullptr)
        model->cancelPendingWork();
}

void QLResultsColumns::columnsChanged()
{
    // Fixed columns are in this list too, under their captions, which is how the spectrogram is
    // found below.
    const auto fields = visibleFields();
    QLApplication::getInstance()->setStringArrayPreference ("displayFields", fields);

    if (fields.contains ("Spectrogram"))
    {
        if (model != nullptr)
            model->setRowHeight (spectrogramRowHeight);
        table.setRowHeight (spectrogramRowHeight);
    }
}
