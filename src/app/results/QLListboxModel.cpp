/*
 * Feeds the results table from a database provider and handles its cells, selection, marks, column
 * layout and row height. Painting drives the data flow: paintCell looks for the row's record in a
 * cache, and on a miss fetchRecord reads it at once or, in lazy mode, collects ids until the batch
 * timer permits one combined query. The colour and record of the last painted row are kept between
 * cells, so code that changes how a row looks has to reset colourCacheRow. Caches are keyed by
 * record id or path and are emptied before the provider changes.
 */
#include "app/results/QLListboxModel.h"

#include "app/startup/HQInitializer.h"
#include "app/results/ArtworkThread.h"
#include "app/results/CentralButtonHolder.h"
#include "app/results/DBFieldComponent.h"
#include "app/results/MiniSpectroComponent.h"
#include "app/results/MiniWaveformComponent.h"
#include "app/results/QLBatchHelper.h"
#include "app/results/QLPreciseDuration.h"
#include "app/branding/QLCustomization.h"
#include "audition/cache/QLSpectroDBase.h"
#include "audition/cache/QLSpectrogramCache.h"
#include "controller/delegates/AppDelegate.h"
#include "database/controller/DatabaseProvider.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFRetain.h"
#include "mysql/handler/MySQLHandler.h"
#include "waveform/cache/QLWaveformCache.h"
#include "waveform/pathhash/QLPathHash.h"

#include <atomic>

namespace
{
// One flag shared by all list models in the process.
std::atomic<bool> listboxAlternatingRows { false };

const char* const listboxColourProperties[] = { "tableBGColor", "tableFontColor", "tableGridColor", "selectionColor",
                                                "tableFontColor", "textSelectionColor", "playedColor", "highlightedTextColor" };

// The keys whose held state defers the selection callback until they are let go.
const int listboxNavigationKeys[] = { juce::KeyPress::upKey, juce::KeyPress::pageUpKey, juce::KeyPress::downKey,
                                      juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey,
                                      juce::KeyPress::returnKey };
}

void QLListboxModel::setAlternatingRowColours (bool shouldAlternate) noexcept  { listboxAlternatingRows.store (shouldAlternate); }
bool QLListboxModel::getAlternatingRowColours() noexcept                       { return listboxAlternatingRows.load(); }

QLListboxModel::QLListboxModel (juce::TableListBox* tableToShow, AppDelegate* delegateToUse)
    : table (tableToShow), delegate (delegateToUse), application (QLApplication::getInstance())
{
    isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    if (table != nullptr)
    {
        table->setModel (this);
        table->addKeyListener (this);
        table->getHeader().addListener (this);
    }

    auto customization = QLCustomization::getInstance();
    // Stored only when the customization has this colour, because getTextColour tests whether the
    // entry exists, not what it holds.
    if (customization->hasCustomColour ("resultsPlayedSelectedTextColour"))
        colourOverrides["resultsPlayedSelectedTextColour"] = customization->getCustomColour ("resultsPlayedSelectedTextColour", {});
    colourOverrides["ResultsBackgroundAltColour"] = customization->getCustomColour ("ResultsBackgroundAltColour", juce::Colour (0xff008000));

    batchHelper = std::make_unique<QLBatchHelper>();
    // Opens the gate for one batch; fetchRecord swaps the 1 back to 0 when it queries. The slots
    // run in the order they were connected, so the gate is open before updateContent and repaint
    // bring paintCell back to fetchRecord.
    batchHelper->fired.connect ([this] { fetchAllowed.store (1); });
    batchHelper->fired.connect ([this] { if (table != nullptr) table->updateContent(); });
    batchHelper->fired.connect ([this] { if (table != nullptr) table->repaint(); });

    rowHeightValue.addListener (this);

    spectrogramCache = std::make_unique<QLSpectrogramCache>();
    spectroConnection = spectrogramCache->imagesChanged.connect ([this] { if (table != nullptr) table->repaint(); });

    waveformCache = std::make_unique<QLWaveformCache>();
    // Both providers capture this model, so the cache has to be destroyed while the model is still
    // whole, as the destructor does.
    waveformCache->secondaryProvider = [this] (const juce::String& path)
    {
        QLWaveformCache::Blocks blocks;
        if (delegate != nullptr)
            for (auto& block : delegate->fetchRemoteOverview (path))
                blocks.add (block);
        return blocks;
    };
    waveformCache->primaryProvider = [this] (const juce::String& path)
    {
        return delegate != nullptr ? delegate->getServerWaveformData (path) : QLWaveformCache::Blocks();
    };
    waveformConnection = waveformCache->waveformsUpdated.connect ([this] { if (table != nullptr) table->repaint(); });

    // A ValueTree is a handle to shared data, so edits made through the application's colours
    // reach this listener. The loop below applies the values already present, for which no
    // callback will come.
    coloursTree = application->colours;
    coloursTree.addListener (this);
    for (auto* property : listboxColourProperties)
        applyColour (property);

    undoManager.setMaxNumberOfStoredUnits (100000, 30);
}

QLListboxModel::~QLListboxModel()
{
    // The order matters: pending updates, listeners and signal connections go first, so that no
    // callback reaches a model that is being taken apart. Then go the caches, the timer, whose
    // slots capture this, and the artwork thread, which was given the table and provider pointers.
    cancelPendingUpdate();
    coloursTree.removeListener (this);
    rowHeightValue.removeListener (this);

    waveformConnection.disconnect();
    spectroConnection.disconnect();
    waveformCache.reset();
    spectrogramCache.reset();
    batchHelper.reset();
    artworkThread.reset();

    if (table != nullptr)
    {
        table->getHeader().removeListener (this);
        table->removeKeyListener (this);
        // Another model may have been installed in the meantime, and that one must stay.
        if (table->getModel() == this)
            table->setModel (nullptr);
    }
}

//==================================================================================================
void QLListboxModel::setDatabase (QLDatabaseController* newDatabase, int newType)
{
    database = newDatabase;
    databaseType = newType;
    setDataProvider (newDatabase);
    refresh();
}

void QLListboxModel::setDataProvider (DatabaseProvider* newProvider)
{
    // What is held belongs to the old provider. A record id from one database may name a different
    // record in the next, so records, paths, pending ids and undo steps are dropped before the
    // pointer changes.
    colourCacheRow = -1;
    cancelPendingWork();
    undoManager.clearUndoHistory();

    provider = newProvider;
    // The thread object was built with the old provider pointer, so it cannot be kept;
    // paintArtwork makes a new one when it next needs it.
    artworkThread.reset();
    lazy = false;

    if (provider != nullptr)
    {
        // Bit 0 would make local libraries lazy too; the preference only ever sets bit 1.
        const int lazyMask = application->getBoolPreference ("lazyLoadMySQL", false) ? 2 : 0;
        lazy = lazyMask != 0
               && (((lazyMask & 1) != 0 && dynamic_cast<QLSQLiteController*> (provider) != nullptr)
                   || ((lazyMask & 2) != 0 && dynamic_cast<MySQLHandler*> (provider) != nullptr));
    }

    if (provider != nullptr && spectrogramCache != nullptr)
    {
        spectrogramCache->clearAll();
        // Saved spectrograms are found by the SHA-1 of the path, and the integer argument is
        // ignored. Loading and storing must derive the key in the same way, or stored pictures
        // would not be found again.
        spectrogramCache->imageProvider = [] (int, const juce::String& path)
        {
            return QLSpectroDBase::getInstance()->loadSpectrogram (sha1OfString (path));
        };
        spectrogramCache->imageReady = [] (int, const juce::String& path, const juce::Image& image)
        {
            QLSpectroDBase::getInstance()->storeSpectrogram (path, sha1OfString (path), image);
        };
    }
}

void QLListboxModel::refresh()
{
    if (table == nullptr)
        return;

    table->updateContent();
    table->repaint();
}

void QLListboxModel::cancelPendingWork()
{
    // Puts the batching back to its start, so that the next paint begins a new batch. The timer is
    // stopped and the gate closed together with emptying pendingIds: with the gate left at 1, the
    // first row painted afterwards would be queried alone instead of with its neighbours.
    pendingRow = -1;
    colourCacheRow = -1;
    if (artworkThread != nullptr)
        artworkThread->clearImageCache();

    recordCache.clear();
    pathCache.clear();
    currentRecord = nullptr;
    if (batchHelper != nullptr)
        batchHelper->stop();
    fetchAllowed.store (0);
    pendingIds.clear();
    clearImageCaches();
}

void QLListboxModel::clearImageCaches()
{
    if (waveformCache != nullptr)
        waveformCache->clearAll();
    if (spectrogramCache != nullptr)
        spectrogramCache->clearAll();
}

//==================================================================================================
void QLListboxModel::loadDisplayFieldsIfEmpty()
{
    // The application's field list is a fallback; once tableColumnsChanged has stored visible
    // columns, this returns here and leaves them alone.
    if (! displayFields.isEmpty())
        return;

    displayFields = application->getDisplayFields();
    artworkThread.reset();
}

// Gives the record at once when the provider is not lazy. In lazy mode the result is null even if
// this very call ran the batch query: the rows go into recordCache, and the repaint asked for
// below shows them.
QLListboxModel::Record QLListboxModel::fetchRecord (int recordId)
{
    if (recordId <= 0 || provider == nullptr)
        return nullptr;

    loadDisplayFieldsIfEmpty();

    if (! lazy)
    {
        currentRecord = provider->getRecordFields (recordId, displayFields);
        // A failed read is not cached, so a later paint can try again.
        if (currentRecord != nullptr)
            recordCache.put (recordId, currentRecord);
        return currentRecord;
    }

    // The set holds one bit per record id, so a row that several repaints ask for counts once: ids
    // 7, 9 and 7 again give a count of 2.
    pendingIds.setBit (recordId);

    if (pendingIds.countNumberOfSetBits() <= maxPendingRows)
    {
        batchHelper->start (50);

        int allowed = 1;
        // The swap from 1 to 0 makes one pause pay for one query. Say records 5 to 8 are painted
        // with the gate closed: each only sets its bit and restarts the timer. After 50 ms of
        // quiet the gate opens and the table repaints; the call for record 5 then fetches all
        // four, and the other three are found in the cache.
        if (fetchAllowed.compare_exchange_strong (allowed, 0) && ! pendingIds.isZero())
        {
            if (auto rows = provider->getFieldForRecIDs (pendingIds, displayFields))
            {
                for (int i = 0; i < rows->count(); ++i)
                {
                    const auto value = rows->getValueAt (i);
                    // Null entries and values of other types are skipped, since the cast below
                    // holds only for a dictionary.
                    if (value == nullptr || CFGetTypeID (value) != CFDictionaryGetTypeID())
                        continue;

                    auto row = boost::make_shared<QLCFDictionary> ((CFDictionaryRef) qlcfRetained (value));
                    const auto id = row->getInt ("RecID");
                    jassert (id > 0);
                    if (id > 0)
                        recordCache.put (id, row);
                }
            }

            // Cleared even if the query failed or left some ids out. A row that is still uncached
            // sets its bit again when it is next painted, and the timer started above opens the
            // gate for another try.
            pendingIds.clear();
            if (table != nullptr)
                table->repaint();
        }
    }
    else
    {
        // Scrolling through this many uncached rows without a pause: the rows are long gone from
        // the screen, so the batch is dropped instead of asking for all of them at once.
        fetchAllowed.store (0);
        pendingIds.clear();
        // The timer runs although the set is now empty: once scrolling pauses it opens the gate
        // and repaints, and the rows then on screen ask for themselves again.
        batchHelper->start (50);
    }

    return nullptr;
}

juce::String QLListboxModel::pathForRecord (int recordId)
{
    auto path = pathCache.get (recordId);
    // An empty path also stands for "not cached", so a record without a path is looked up again at
    // each call.
    if (path.isEmpty() && provider != nullptr && recordId > 0)
    {
        path = provider->filePathForRecID (recordId);
        pathCache.put (recordId, path);
    }
    return path;
}

//==================================================================================================
juce::Colour QLListboxModel::overrideColour (const juce::String& name) const
{
    const auto found = colourOverrides.find (name);
    // An unknown name gives the default Colour, which is fully transparent, so a fill with it
    // leaves the background as it was.
    return found != colourOverrides.end() ? found->second : juce::Colour();
}

void QLListboxModel::applyColour (const juce::String& property)
{
    // A missing property leaves the colour in use unchanged instead of resetting it.
    if (! coloursTree.hasProperty (property))
        return;

    const auto colour = juce::Colour::fromString (coloursTree[juce::Identifier (property)].toString());

    if (table != nullptr)
    {
        if (property == "tableBGColor")
            table->setColour (juce::ListBox::backgroundColourId, colour);
        else if (property == "tableFontColor")
            table->setColour (juce::ListBox::textColourId, colour);
        else if (property == "tableGridColor")
            table->setColour (gridColourId, colour);
    }

    // These colours are read back through overrideColour when painting, so they are stored even
    // when there is no table to set colours on.
    if (property == "textSelectionColor" || property == "selectionColor" || property == "playedColor"
        || property == "highlightedTextColor")
        colourOverrides[property] = colour;
}

void QLListboxModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener also hears of changes in child trees. The comparison asks whether both handles
    // refer to the same tree, not whether their contents are equal.
    if (tree != coloursTree)
        return;

    applyColour (property.toString());
    colourCacheRow = -1;
    if (table != nullptr)
        table->repaint();
}

juce::Colour QLListboxModel::getGridColour() const
{
    return table != nullptr ? table->findColour (gridColourId) : juce::Colours::grey;
}

bool QLListboxModel::isMarked (int recordId) const
{
    return recordId != -1 && QLDatabaseOptions::getInstance()->isMarked (recordId);
}

juce::Colour QLListboxModel::getTextColour (int row, int recordId, bool selected)
{
    // The cache is keyed by the row alone, and recordId and selected are ignored on a hit. After a
    // change of selection, marks, colours or provider, colourCacheRow must therefore be set to -1
    // before the next paint.
    if (row == colourCacheRow)
        return cachedColour;

    auto colour = table != nullptr ? table->findColour (juce::ListBox::textColourId) : juce::Colours::black;
    if (selected)
        colour = overrideColour ("highlightedTextColor");

    if (recordId != -1)
    {
        auto* options = QLDatabaseOptions::getInstance();
        const bool played = application->extraPrefs.getProperty ("visualizePlayHistory", true)
                            && options->isPlayed (recordId);
        const bool marked = options->isMarked (recordId);

        if (marked)
            colour = juce::Colour (0xffffff00);

        // Played is applied after marked so that both can show: a row that is marked and played
        // gets a darker yellow, unless it is selected and the customization supplied a colour for
        // that case. A row that is only played gets playedColor, selected or not.
        if (played)
        {
            if (selected && colourOverrides.count ("resultsPlayedSelectedTextColour") != 0)
                colour = overrideColour ("resultsPlayedSelectedTextColour");
            else if (marked)
                colour = colour.darker (0.5f);
            else
                colour = overrideColour ("playedColor");
        }
    }

    colourCacheRow = row;
    cachedColour = colour;
    return colour;
}

//==================================================================================================
int QLListboxModel::getNumRows()
{
    return provider != nullptr ? provider->recordCount() : 0;
}

void QLListboxModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    if (table == nullptr)
        return;

    if (selected)
    {
        // Leaves the bottom two pixels of a selected row unfilled: at a height of 24, the fill
        // covers y 0 to 21.
        g.reduceClipRegion (0, 0, width, height - 2);
        const int recordId = provider != nullptr ? provider->recIDAtIndex (row) : -1;

        // A selected row that is marked gets a fill chosen to stand out from both the highlight
        // colour and the list background, so the mark can be told apart from plain selection.
        if (provider != nullptr && isMarked (recordId))
            g.fillAll (juce::Colour::contrasting (table->findColour (juce::TextEditor::highlightColourId),
                                                  table->findColour (juce::ListBox::backgroundColourId)));
        else
            g.fillAll (overrideColour ("textSelectionColor"));
        return;
    }

    if (getAlternatingRowColours() && row % 2 == 0)
        g.fillAll (overrideColour ("ResultsBackgroundAltColour"));
    else
        g.fillAll (table->findColour (juce::ListBox::backgroundColourId));
}

void QLListboxModel::drawPlaceholder (juce::Graphics& g, int height)
{
    // The picture is rendered once per height and reused. At a height of 40 the rounded square is
    // 30 wide with a margin of 5 on each side, the same rowHeight - 10 that paintArtwork passes
    // when it creates the artwork thread.
    if (! placeholder.isValid() || placeholder.getHeight() != height)
    {
        placeholder = juce::Image (juce::Image::ARGB, juce::jmax (1, height), juce::jmax (1, height), true);
        juce::Graphics pg (placeholder);
        const auto background = table->findColour (juce::ListBox::backgroundColourId);
        const auto edge = (float) (height - 10);
        pg.setOrigin (5, 5);

        juce::Path shape;
        shape.addRoundedRectangle (0.0f, 0.0f, edge, edge, 5.0f, 2.0f);
        pg.setGradientFill (juce::ColourGradient (background, 0.0f, 0.0f, background.contrasting (0.2f),
                                                  (float) height, (float) height, false));
        pg.fillPath (shape);
        pg.setColour (background.contrasting (0.4f));
        pg.drawRoundedRectangle (0.0f, 0.0f, edge, edge, 5.0f, 1.0f);
    }

    g.drawImageAt (placeholder, 0, 0);
}

void QLListboxModel::paintArtwork (juce::Graphics& g, int row, int width, int height)
{
    const int recordId = provider->recIDAtIndex (row);
    if (recordId == -1)
        return;

    const auto hash = provider->hashForRecID (recordId);
    if (hash.isEmpty())
        return;

    const int rowHeight = table->getRowHeight();
    // The row height is part of the key, so pictures made for another height do not match: hash
    // ab12 at a height of 64 is looked up as the hash code of ab126464.
    const auto key = (std::uint64_t) (hash + juce::String (rowHeight) + juce::String (rowHeight)).hashCode64();

    if (artworkThread == nullptr)
        artworkThread = std::make_unique<ArtworkThread> (provider, table, rowHeight - 10);

    const auto image = artworkThread->getCachedImage (key);
    if (image.isValid())
    {
        g.drawImageWithin (image, 0, 0, width, height, juce::RectanglePlacement::centred);
        return;
    }

    drawPlaceholder (g, height);
    // The request is filed before the thread is woken, so that it finds work waiting. A row still
    // without its picture asks again at each paint.
    artworkThread->requestArtwork (key, hash);
    artworkThread->notify();
}

void QLListboxModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // paintArtwork and drawPlaceholder use the provider and the table without a check of their own
    // and rely on this return.
    if (provider == nullptr || table == nullptr)
        return;

    g.setFont (font);
    loadDisplayFieldsIfEmpty();

    // Colour and record are looked up for the first cell of a row and reused for its other
    // columns. In lazy mode the record may still be null; a text cell then gets only its grid
    // lines until the batch has arrived.
    if (row != colourCacheRow)
    {
        const int recordId = provider->recIDAtIndex (row);
        cachedColour = getTextColour (row, recordId, selected);
        if (recordId != -1)
        {
            currentRecord = recordCache.get (recordId);
            if (currentRecord == nullptr)
                currentRecord = fetchRecord (recordId);
        }
        else
        {
            currentRecord = nullptr;
        }
        colourCacheRow = row;
    }

    g.setColour (cachedColour);

    // refreshComponentForCell puts a component of its own into these cells, so neither text nor
    // grid lines are painted here.
    if (columnId == waveformColumn || columnId == spectrogramColumn)
        return;

    if (columnId == artworkColumn)
    {
        paintArtwork (g, row, width, height);
    }
    else if (! columnMap.empty() && currentRecord != nullptr)
    {
        const auto field = getFieldNameForColumn (columnId);
        auto text = currentRecord->getString (field);

        // Cuts 12.345 to 12; a text without a dot is kept whole.
        if (field == "Duration" && ! QLPreciseDuration::isOn())
            text = text.upToFirstOccurrenceOf (".", false, false);

        // Rows taller than two lines of text get wrapped text, others a single line. With a font
        // height of 15, a row of 31 wraps and a row of 30 does not.
        if ((float) height > 2.0f * font.getHeight())
        {
            juce::GlyphArrangement glyphs;
            glyphs.addJustifiedText (font, text, 2.0f, font.getAscent(), (float) (width - 4), juce::Justification::centredLeft, 0.0f);
            glyphs.draw (g);
        }
        else
        {
            juce::AttributedString string;
            string.setJustification (juce::Justification::topLeft);
            string.setWordWrap (juce::AttributedString::none);
            string.append (text, font, cachedColour);
            juce::TextLayout layout;
            layout.createLayout (string, (float) (width - 4));
            layout.draw (g, { 2.0f, 2.0f, (float) (width - 4), (float) (height - 4) });
        }
    }

    // Drawn last so that the text cannot cover it, and only on the right and bottom edges, so that
    // neighbouring cells share one line instead of showing two.
    g.setColour (getGridColour());
    g.fillRect (width - 1, 0, 1, height);
    g.fillRect (0, height - 1, width, 1);
}

// The table hands over ownership of the existing component: each path either returns it or deletes
// it. A new path must do the same, or the component leaks or is used after deletion.
juce::Component* QLListboxModel::refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing)
{
    if (provider == nullptr)
    {
        delete existing;
        return nullptr;
    }

    auto playFrom = [this] (int clickedRowIndex, double position)
    {
        if (delegate != nullptr)
            delegate->playRowFrom (clickedRowIndex, position);
    };

    if (columnId == waveformColumn || columnId == spectrogramColumn)
    {
        // The dynamic_cast gives null when there is no component or the table passes one of
        // another kind, which is then replaced. The static_casts only give both branches a common
        // type.
        WaveSpecBase* cell = columnId == waveformColumn ? static_cast<WaveSpecBase*> (dynamic_cast<MiniWaveformComponent*> (existing))
                                                        : static_cast<WaveSpecBase*> (dynamic_cast<MiniSpectroComponent*> (existing));
        if (cell == nullptr)
        {
            delete existing;
            if (columnId == waveformColumn)
                cell = new MiniWaveformComponent (*this, playFrom);
            else
                cell = new MiniSpectroComponent (*this, playFrom);
        }
        cell->setRow (row, selected);
        return cell;
    }

    if (columnId == artworkColumn)
    {
        delete existing;
        return nullptr;
    }

    if (columnId == spectralSearchColumn)
    {
        const int recordId = provider->recIDAtIndex (row);
        int value = 0;
        if (recordId > 0)
            value = provider->getFieldForRecID (recordId, "_QLINT").getIntValue();

        // Empty or non-numeric text reads as 0, so records without a value get no button here.
        if (value <= 0)
        {
            delete existing;
            return nullptr;
        }

        auto* holder = dynamic_cast<CentralButtonHolder*> (existing);
        if (holder == nullptr)
        {
            delete existing;
            holder = new CentralButtonHolder();
        }
        holder->setValue (value);
        return holder;
    }

    if (columnId == markColumn)
    {
        const int recordId = provider->recIDAtIndex (row);
        auto* button = dynamic_cast<juce::ToggleButton*> (existing);
        if (button == nullptr)
        {
            delete existing;
            button = new juce::ToggleButton();
            button->setWantsKeyboardFocus (false);
            button->getProperties().set ("buttonType", "markButton");
            button->addListener (this);
        }
        // Buttons are reused for other rows, so the row number that buttonClicked reads is written
        // at each refresh. The state is set without a notification, because a notification would
        // arrive as a click and toggle the mark.
        button->getProperties().set ("rowNumber", row);
        button->setToggleState (isMarked (recordId), juce::dontSendNotification);
        return button;
    }

    auto* cell = dynamic_cast<DBFieldComponent*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new DBFieldComponent (*this, markedValue);
    }

    const auto field = getFieldNameForColumn (columnId);
    if (field.isEmpty())
    {
        // At this point the existing component is either this same cell or already deleted, so
        // this one delete is enough.
        delete cell;
        return nullptr;
    }

    cell->setRow (row, field, selected, forceRefresh);
    return cell;
}

//==================================================================================================
void QLListboxModel::cellClicked (int row, int columnId, const juce::MouseEvent& event)
{
    clickedRow = row;
    clickedColumn = columnId;

    // The clicked column is the field the field commands (Spellcheck Selection) work on; they
    // are enabled from it, so the menus and the toolbar hear of a new one.
    const auto field = getFieldNameForColumn (columnId);
    if (field != currentField)
    {
        currentField = field;
        if (auto* commands = HQInitializer::getCommandManager())
            commands->commandStatusChanged();
    }
    handleCellClick (event);
}

void QLListboxModel::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    if (delegate != nullptr)
        delegate->loadRowAndPlay (row);
}

void QLListboxModel::returnKeyPressed (int lastRowSelected)
{
    if (delegate != nullptr)
        delegate->loadRowAndPlay (lastRowSelected);
}

void QLListboxModel::selectedRowsChanged (int lastRowSelected)
{
    colourCacheRow = -1;
    lastSelectedRow = lastRowSelected;

    // While a navigation key is held, the delegate is not told of each row passed; only the last
    // one is remembered. Holding the down key from row 3 to row 20 ends in one call with 20, made
    // by keyStateChanged.
    selectionDeferred = false;
    for (auto key : listboxNavigationKeys)
        if (isKeyDown && isKeyDown (key))
            selectionDeferred = true;

    if (delegate != nullptr && ! selectionDeferred)
        delegate->selectionChanged (lastRowSelected);
}

bool QLListboxModel::keyStateChanged (bool keyIsDown, juce::Component*)
{
    // The release of any key ends the wait, not just of the one that began it. The method returns
    // false so that the key event still reaches others.
    if (! keyIsDown && selectionDeferred)
    {
        selectionDeferred = false;
        if (delegate != nullptr)
            delegate->selectionChanged (lastSelectedRow);
    }
    return false;
}

juce::String QLListboxModel::getCellTooltip (int row, int columnId)
{
    if (columnMap.empty() || provider == nullptr)
        return {};

    const auto field = getFieldNameForColumn (columnId);
    const int recordId = provider->recIDAtIndex (row);
    if (recordId <= 0)
        return {};

    // The cached record serves if it has the field. Otherwise the provider is asked for this one
    // field directly, past the lazy batching, so a tooltip can show before its row has been
    // fetched.
    if (recordCache.contains (recordId))
        if (auto record = recordCache.get (recordId); record != nullptr && record->hasKey (field))
            return record->getString (field);

    return provider->getFieldForRecID (recordId, field);
}

juce::var QLListboxModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    // A description that is not empty is what lets the list box start a drag; it carries no row
    // numbers.
    return "ListboxDrag";
}

void QLListboxModel::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getProperties().getWithDefault ("buttonType", "error").toString() != "markButton")
        return;

    const int row = button->getProperties().getWithDefault ("rowNumber", -1);
    if (row == -1 || provider == nullptr)
        return;

    const int recordId = provider->recIDAtIndex (row);
    if (recordId == -1)
        return;

    QLDatabaseOptions::getInstance()->toggleMark (recordId);
    colourCacheRow = -1;
    if (table != nullptr)
        table->repaint();
    if (auto* commands = HQInitializer::getCommandManager())
        commands->commandStatusChanged();

    // The id stays in markedValue, which the field cells are given, only until handleAsyncUpdate
    // puts -1 back. Toggling the same record a second time is therefore a change again.
    markedValue = recordId;
    triggerAsyncUpdate();
}

void QLListboxModel::handleAsyncUpdate()
{
    markedValue = -1;
}

//==================================================================================================
juce::String QLListboxModel::getFieldNameForColumn (int columnId) const
{
    const auto found = columnMap.find (columnId);
    return found != columnMap.end() ? found->second : juce::String();
}

juce::String QLListboxModel::getClickedFieldName() const
{
    return getFieldNameForColumn (clickedColumn);
}

juce::String QLListboxModel::getClickedFieldDisplayName() const
{
    return application->localise (getClickedFieldName());
}

void QLListboxModel::rebuildColumnMap (juce::TableHeaderComponent& header)
{
    // Hidden columns are included. The header holds localised names, while records are read by
    // field name, hence the translation back.
    columnMap.clear();
    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, false);
        columnMap[id] = application->delocalise (header.getColumnName (id));
    }
}

void QLListboxModel::tableColumnsChanged (juce::TableHeaderComponent* header)
{
    // Cached records hold only the fields of the former columns, so they are dropped before the
    // new field list is set.
    cancelPendingWork();
    saveColumnLayout();
    if (header == nullptr)
        return;

    // Must come before updateContent below, since refreshComponentForCell finds the field of a
    // cell through this map.
    rebuildColumnMap (*header);

    // Rows are fetched with the fields of the visible columns, so a column shown just now has
    // its field fetched too: the cells are filled again at once, not after a restart.
    juce::StringArray visible;
    for (int i = 0; i < header->getNumColumns (true); ++i)
        visible.add (application->delocalise (header->getColumnName (header->getColumnIdOfIndex (i, true))));
    displayFields = visible;

    if (table != nullptr)
    {
        table->updateContent();
        table->repaint();
    }
}

void QLListboxModel::tableColumnsResized (juce::TableHeaderComponent* header)
{
    saveColumnLayout();
    if (header != nullptr)
        for (int i = 0; i < header->getNumColumns (false); ++i)
        {
            const auto id = header->getColumnIdOfIndex (i, false);
            columnMap[id] = application->delocalise (header->getColumnName (id));
        }
}

void QLListboxModel::saveColumnLayout()
{
    if (provider == nullptr || table == nullptr)
        return;

    auto browserPrefs = application->displayPrefs.getChildWithName ("browserFieldPrefs");
    auto databaseTree = browserPrefs.getChildWithName (juce::Identifier (provider->getDatabaseUUID()));
    jassert (databaseTree.isValid());
    if (! databaseTree.isValid())
        return;

    // Every stored column is first marked hidden and the visible ones are switched on again below,
    // so a hidden column keeps its entry and its width for when it is shown again.
    for (auto child : databaseTree)
        child.setProperty ("visible", false, nullptr);

    auto& header = table->getHeader();
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, true);
        const auto field = application->delocalise (header.getColumnName (id));

        auto column = databaseTree.getChildWithProperty ("field", field);
        if (column.isValid())
        {
            // Visible column i becomes child i. With A, B, C stored and C, A visible, C moves to
            // the front, A is already second, and the hidden B ends up last.
            databaseTree.moveChild (databaseTree.indexOf (column), juce::jmin (i, databaseTree.getNumChildren() - 1), nullptr);
        }
        else
        {
            column = juce::ValueTree ("column");
            databaseTree.addChild (column, i, nullptr);
        }

        column.setProperty ("width", header.getColumnWidth (id), nullptr);
        column.setProperty ("field", field, nullptr);
        column.setProperty ("visible", true, nullptr);
    }

    // The layout just saved moves to the front, so the list runs from the latest saved to the
    // oldest. The loop removes index 51 and above from the end, which keeps 51 layouts and drops
    // those unused longest.
    browserPrefs.moveChild (browserPrefs.indexOf (databaseTree), 0, nullptr);
    for (int i = browserPrefs.getNumChildren() - 1; i >= 51; --i)
        browserPrefs.removeChild (i, nullptr);
}

//==================================================================================================
void QLListboxModel::setRowHeight (int height)
{
    if (provider != nullptr)
    {
        auto databaseTree = application->displayPrefs.getChildWithName ("databasePrefs")
                                .getChildWithName (juce::Identifier (provider->getDatabaseUUID()));
        jassert (databaseTree.isValid());
        databaseTree.setProperty ("rowheight", height, nullptr);
    }

    // A Value tells its listeners later, from the message loop, so valueChanged empties the caches
    // after the table has its new height. Setting the same height again brings no callback.
    rowHeightValue = height;
    if (table != nullptr)
        table->setRowHeight (height);
}

void QLListboxModel::valueChanged (juce::Value& value)
{
    // The callback may be handed another Value object than the member, so the shared source is
    // compared, not the address.
    if (! value.refersToSameSourceAs (rowHeightValue))
        return;

    // Empties the picture caches, as their contents were made for the old height; the cached
    // records go too and are read again when painted.
    cancelPendingWork();
    const int height = rowHeightValue.getValue();

    if (waveformCache != nullptr && height > 0)
    {
        waveformCache->setPictureHeight (height);
        if (table != nullptr)
            table->repaint();
    }

    if (artworkThread != nullptr)
    {
        artworkThread->setImageSize (height);
        artworkThread->clearImageCache();
    }
}
