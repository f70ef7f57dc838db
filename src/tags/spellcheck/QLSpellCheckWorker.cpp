/*
 * Walks the given rows on a background thread and stops at each record whose text holds a misspelt
 * word, until the user answers in a panel. The walk posts the text to the message thread and
 * sleeps; the panel's commit and move-on callbacks wake it, while going back only moves the shared
 * cursor and shows an earlier text, leaving it asleep. The rows, record ids and field are filled
 * in before the thread starts and stay fixed while it runs, whereas the history of shown rows
 * changes on both threads and has a lock. Menu items and keys reach the panel through one command
 * manager.
 */
#include "tags/spellcheck/QLSpellCheckWorker.h"

#include "app/preferences/QLApplication.h"
#include "foundation/text/QLICUConverter.h"
#include "platform/flex/QLFlexNode.h"
#include "tags/spelling/SSCELookupWord.h"
#include "tags/spellcheck/QLSpellCheckSuggestions.h"
#include "widgets/components/indicators/QLNotificationMessage.h"
#include "widgets/freetype/QLBebasNeue.h"
#include "widgets/layout/QLYogaLayout.h"

#include <vector>

namespace
{
const juce::Colour workerBackground (0xff454545), workerText (0xffd4d4d4);
}

QLSpellCheckWorker::SimpleLookAndFeel::SimpleLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff555555));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd3d3d3));
}

// Ends the search in effect at the first hit: the callback has no way to stop the iteration, so
// once found is set the remaining words return at once without a dictionary lookup.
bool QLSpellCheckWorker::containsMisspeltWord (const juce::String& text, const SSCELookupWord& spelling)
{
    if (text.isEmpty())
        return false;
    bool found = false;
    QLICUConverter::forEachWord (text, [&] (int start, int end)
    {
        if (found)
            return;
        const auto word = text.substring (start, end);
        // These words are passed over before the lookup: "an" for its length, "mp3" for its digit
        // and "don't" for its apostrophe.
        if (word.length() <= 2 || word.containsAnyOf ("0123456789_") || word.containsChar ('\''))
            return;
        const auto best = spelling.getBestSuggestion (word);
        // No suggestion counts as correctly spelt, and so does one that differs only in case: if
        // the best suggestion for "london" is "London", the word is not reported.
        found = best.isNotEmpty() && QLICUConverter::compareIgnoreCase (best, word) != 0;
    });
    return found;
}

bool QLSpellCheckWorker::temporaryLexicon()
{
    // An absent preference counts as temporary. It is read afresh on each call, so the command's
    // tick and the Ignore Mode submenu follow the stored value.
    return (bool) QLApplication::getInstance()->v5Prefs.getProperty ("tempLex", true);
}

//==================================================================================================
QLSpellCheckWorker::QLSpellCheckWorker()
    : juce::Thread ("spellcheck"),
      layout (QLFlexNode::create(), &QLFlexNode::freeRecursive)
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::ProgressBar::foregroundColourId, workerText);

    commandManager.registerAllCommandsForTarget (this);
    // A fixed first target makes the manager send commands here instead of searching from the
    // component that has the keyboard focus.
    commandManager.setFirstCommandTarget (this);
    addKeyListener (&commandKeys);
    setApplicationCommandManagerToWatch (&commandManager);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff555555));
    addAndMakeVisible (*menuBar);

    status.setJustificationType (juce::Justification::centredRight);
    // The label shares its value with rowCount, so assigning the number in startCheck is enough to
    // change the text shown.
    count.getTextValue().referTo (rowCount);
    for (auto* label : { &status, &count })
    {
        label->setColour (juce::Label::textColourId, workerText);
        addAndMakeVisible (*label);
    }
    // The bar keeps a reference to progress and polls it, so the walk only has to write the
    // number. The field must outlive the bar.
    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setColour (juce::ProgressBar::foregroundColourId, workerText);
    addAndMakeVisible (*progressBar);

    using Edge = QLFlexNode::Edge;
    layout->appendNewChild (menuBar.get(), QLFlexNode::undefined, 18.0f);
    panelArea = layout->appendNewChild (nullptr);
    // The panel area takes the height that the two fixed rows leave: in a window 300 high, 300 -
    // 18 - 20 = 262.
    panelArea->setFlexGrow (1.0f);
    auto* statusRow = layout->appendNewChild (nullptr, QLFlexNode::undefined, 20.0f);
    statusRow->setFlexDirection (QLFlexNode::Direction::Row);
    statusRow->setMargin (Edge::Left, 10.0f);
    statusRow->appendNewChild (&status, 200.0f, QLFlexNode::undefined);
    statusRow->appendNewChild (&count, 80.0f, QLFlexNode::undefined);
    statusRow->appendNewChild (progressBar.get())->setFlexGrow (1.0f);
    for (int i = 0; i < statusRow->getChildCount(); ++i)
        statusRow->getChild (i)->setAlignSelf (QLFlexNode::Align::Stretch);
}

QLSpellCheckWorker::~QLSpellCheckWorker()
{
    animator.cancelAllAnimations (false);
    // The walk may be waiting for the panel: ask it to end and wake it.
    signalThreadShouldExit();
    notify();
    // The thread has to be gone before the members it reads are destroyed. It gets ten seconds to
    // return from run, after which JUCE ends it by force.
    stopThread (10000);
    // The look-and-feel is a member, so the component must let go of it before it is destroyed.
    setLookAndFeel (nullptr);
    notice = nullptr;
    progressBar = nullptr;
    panel = nullptr;
    menuBar = nullptr;
    // The watched manager is a member, gone before the MenuBarModel base would stop watching it.
    setApplicationCommandManagerToWatch (nullptr);
}

// Must stop any earlier walk before touching the rows, ids or field, because run reads them
// without a lock. The wait for the old thread has no time limit.
void QLSpellCheckWorker::startCheck (const juce::Array<int>& rowsToCheck, const juce::String& fieldToCheck)
{
    // Woken only when running: a wake-up given to a stopped thread would stay pending and end
    // the next walk's first wait at once.
    if (isThreadRunning())
    {
        // The exit flag is set before the wake-up, so that a walk roused from its wait finds it
        // and returns instead of going on to the next record.
        signalThreadShouldExit();
        notify();
        stopThread (-1);
    }

    status.setText (fieldToCheck.isEmpty() ? juce::String() : TRANS ("Checking") + " " + fieldToCheck + ":",
                    juce::dontSendNotification);
    rowCount = rowsToCheck.size();

    rows = rowsToCheck;
    {
        const std::lock_guard<std::mutex> guard (shownLock);
        // Cleared only after the stop: a walk woken to end still appends its current row before it
        // returns, and that row must not enter the new history.
        shownRows.clear();
    }
    field = fieldToCheck;
    progress = 0.0;
    cursor = 0;
    examined = 0;

    // The results belong to the message thread: their ids are taken now, not row by row.
    recordIds.clear();
    // Kept parallel to rows, so one index serves both. Without a callback each id is 0, which the
    // walk skips.
    for (auto row : rows)
        recordIds.push_back (recordForRow ? recordForRow (row) : 0);

    // No thread is started here, so neither the notice nor checkFinished follows an empty
    // selection.
    if (rows.isEmpty())
    {
        panel = nullptr;
        shownRecord = 0;
        QLApplication::getInstance()->temp.removeProperty ("spellcheck", nullptr);
        repaint();
        return;
    }
    startThread();
}

// The cursor, not the local index, decides where the walk continues, since goBack may move it
// during the wait. With rows 4, 7 and 9 all misspelt and the walk waiting on 9, going back sets
// the cursor to 1 and shows 7; committing that wakes the thread, which steps to 2 and checks 9
// again.
void QLSpellCheckWorker::run()
{
    if (field.isEmpty())
        jassertfalse;

    wait (0);   // a wake-up left over from an earlier walk is not the user's answer
    const SSCELookupWord spelling;
    {
        const std::lock_guard<std::mutex> guard (shownLock);
        shownRows.reserve ((size_t) rows.size());
    }

    const int total = rows.size();
    while (! threadShouldExit() && cursor < total)
    {
        // Taken before the count goes up, so the bar shows finished rows only: when a walk first
        // reaches the fourth of eight rows it reads 3 / 8 = 0.375.
        progress = (double) examined / (double) total;
        ++examined;

        const int index = cursor;
        const int record = recordIds[(size_t) index];
        if (record <= 0)
        {
            jassertfalse;   // no record at that row: skipped
            ++cursor;
            continue;
        }

        const auto text = fieldText ? fieldText (record, field) : juce::String();
        if (containsMisspeltWord (text, spelling))
        {
            showRecordText (rows[index], record, text);
            // Sleeps without a time limit until a callback or a stop wakes it. An answer given
            // before the wait begins is not lost, because the wake-up stays pending and ends the
            // wait at once.
            wait (-1);
            {
                // After a go-back the row at the cursor is an earlier one than the wait began on.
                const std::lock_guard<std::mutex> guard (shownLock);
                shownRows.push_back (rows[cursor]);
            }
            if (threadShouldExit())
                return;
        }
        ++cursor;
    }

    // A stopped walk reports nothing, and without a checkFinished callback the notice is left out
    // too. The notice is only queued here, so checkFinished may run before it appears.
    if (! threadShouldExit() && checkFinished)
    {
        postNotice();
        checkFinished (this);
    }
}

// Queues the work even when called on the message thread. Going back depends on this: it runs
// inside a callback owned by the current panel, and showing the new text destroys that panel, so
// the callback must have returned first.
void QLSpellCheckWorker::showRecordText (int row, int record, const juce::String& text)
{
    juce::Component::SafePointer<QLSpellCheckWorker> safe (this);
    juce::MessageManager::callAsync ([safe, row, record, text]
    {
        // The worker may have been deleted between the posting of the message and its delivery.
        if (safe == nullptr)
            return;
        if (safe->showRow)
            safe->showRow (row);
        safe->showTextInNewPanel (record, text);
    });
}

void QLSpellCheckWorker::showTextInNewPanel (int record, const juce::String& text)
{
    panel = nullptr;
    shownRecord = record;
    panel = std::make_unique<QLSpellCheckSuggestions>();
    panel->setSize (getWidth(), 100);
    panel->setText (text);
    addAndMakeVisible (*panel);

    // The text is stored before the thread is woken, so the walk cannot read the next record until
    // writeField has returned.
    panel->commit = [this]
    {
        panel->showSpinner();
        if (writeField)
            writeField (shownRecord, field, panel->getText());
        notify();
    };
    panel->moveOn = [this]
    {
        panel->showSpinner();
        notify();
    };
    // Unlike the other two callbacks this one does not wake the thread, which goes on waiting for
    // an answer about the earlier record.
    panel->goBack = [this] { goBack(); };

    panelArea->setContext (panel.get());
    layOut();
    panel->grabKeyboardFocus();
    // Most commands are enabled only while a panel exists, so the manager has to ask for their
    // state again.
    commandManager.commandStatusChanged();
    // The panel has the focus, and JUCE calls a component's key listeners before its own
    // keyPressed, so command keys are tried first.
    panel->addKeyListener (&commandKeys);
    repaint();
}

void QLSpellCheckWorker::goBack()
{
    if (panel != nullptr)
        panel->showSpinner();

    int row;
    {
        const std::lock_guard<std::mutex> guard (shownLock);
        if (shownRows.empty())
            return;
        // The last entry is the stop left most recently. It is removed here and added again when
        // the user leaves that record, so repeated steps back reach ever earlier stops.
        row = shownRows.back();
        shownRows.pop_back();
    }

    int index = cursor;
    // Searches backwards over rows that were skipped as correctly spelt. With rows 12, 15, 20 and
    // 31, the cursor on 31 and 12 popped, the index goes from 3 to 0. The loop also ends at 0
    // without a match, hence the test after it.
    while (index > 0 && rows[index] != row)
        --index;
    if (rows[index] != row)
        return;
    cursor = index;
    showAgain (index);
}

// Reads the text again, so corrections already stored are included, and shows it without a
// spelling test: a record that was fully corrected still appears when the user returns to it.
void QLSpellCheckWorker::showAgain (int index)
{
    const int record = recordIds[(size_t) index];
    if (record <= 0)
    {
        jassertfalse;
        return;
    }
    examined = index;
    progress = (double) index / (double) juce::jmax (1, rows.size());
    const auto text = fieldText ? fieldText (record, field) : juce::String();
    showRecordText (rows[index], record, text);
}

void QLSpellCheckWorker::postNotice()
{
    juce::Component::SafePointer<QLSpellCheckWorker> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->showNotice();
    });
}

void QLSpellCheckWorker::showNotice()
{
    notice = nullptr;
    notice = std::make_unique<QLNotificationMessage> (TRANS (finishedNotice));
    notice->setCentrePosition (getWidth() / 2, 50);
    notice->setAlpha (0.0f);
    addAndMakeVisible (*notice);

    // Running animations are dropped where they stand, without jumping to their end positions,
    // before the new notice fades in.
    animator.cancelAllAnimations (false);
    animator.animateComponent (notice.get(), notice->getBounds(), 1.0f, 300, false, 1.0, 1.0);
    juce::Component::SafePointer<QLNotificationMessage> safeNotice (notice.get());
    juce::Component::SafePointer<QLSpellCheckWorker> safe (this);
    // The delay covers the 300 ms fade-in and 3000 ms of display. The pointer to the notice
    // becomes null if a newer one has replaced it, so an old timer cannot send the new notice away
    // early.
    juce::Timer::callAfterDelay (300 + 3000, [safe, safeNotice]
    {
        if (safe == nullptr || safeNotice == nullptr)
            return;
        // The notice slides above the top edge and fades out but is not deleted; it stays a child
        // until the next notice or the destructor.
        safe->animator.animateComponent (safeNotice.getComponent(), safeNotice->getBounds().withY (-60), 0.0f, 300, false, 1.0, 1.0);
    });
}

//==================================================================================================
void QLSpellCheckWorker::layOut()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);
}

void QLSpellCheckWorker::resized()
{
    layOut();
}

void QLSpellCheckWorker::paint (juce::Graphics& g)
{
    g.fillAll (workerBackground);
    if (panel != nullptr)
        return;
    g.setColour (workerText);
    g.setFont (bebasNeueFont (26.0f));
    g.drawFittedText (TRANS (placeholderText), getLocalBounds(), juce::Justification::centred, 4);
}

//==================================================================================================
void QLSpellCheckWorker::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    ids.addArray ({ undoCommand, redoCommand, ignoreOneCommand, ignoreAllCommand, learnOneCommand, replaceOneCommand,
                    replaceAllCommand, editWordCommand, moveToNextCommand, commitCommand, commitAllCommand,
                    toggleIgnoreLexiconCommand });
}

void QLSpellCheckWorker::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const bool shown = panel != nullptr;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto command = juce::ModifierKeys::commandModifier;
    // The description falls back to the name, and a key of 0 means no shortcut. The enabled tests
    // passed in check shown first, which keeps them from calling a panel that does not exist.
    auto set = [&] (const char* name, bool enabled, int key, juce::ModifierKeys::Flags mods = juce::ModifierKeys::noModifiers,
                    const char* description = nullptr)
    {
        info.setInfo (TRANS (name), TRANS (description != nullptr ? description : name), "SpellCheck", 0);
        info.setActive (enabled);
        if (key != 0)
            info.addDefaultKeypress (key, mods);
    };

    switch (id)
    {
        case undoCommand:       set ("Undo", shown && panel->canUndo(), 'z', command); break;
        case redoCommand:       set ("Redo", shown && panel->canRedo(), 'z', (juce::ModifierKeys::Flags) (command | shift)); break;
        case ignoreOneCommand:  set ("Ignore One", shown, 'i'); break;
        case ignoreAllCommand:  set ("Ignore All", shown, 'i', shift); break;
        case learnOneCommand:   set ("Learn One", shown, 'l'); break;
        case replaceOneCommand: set ("Replace One", shown, juce::KeyPress::spaceKey); break;
        case replaceAllCommand: set ("Replace All", shown, 'r', shift); break;
        case editWordCommand:   set ("Edit Word", shown && panel->hasMisspeltWords(), 'e'); break;
        case moveToNextCommand: set ("Move to Next", shown, juce::KeyPress::downKey); break;
        case commitCommand:     set ("Commit", shown, juce::KeyPress::returnKey); break;
        case commitAllCommand:  set ("Commit All", shown, juce::KeyPress::returnKey, shift, "Commit"); break;
        case toggleIgnoreLexiconCommand:
            set ("Toggle Ignore Lexicon", true, 0);
            info.setTicked (temporaryLexicon());
            break;
        default: break;
    }
}

bool QLSpellCheckWorker::perform (const InvocationInfo& info)
{
    // Handled before the panel test because the setting can be changed while no record is shown.
    if (info.commandID == toggleIgnoreLexiconCommand)
    {
        QLApplication::getInstance()->v5Prefs.setProperty ("tempLex", ! temporaryLexicon(), nullptr);
        commandManager.commandStatusChanged();
        return true;
    }
    if (panel == nullptr)
        return false;

    switch (info.commandID)
    {
        case undoCommand:       panel->undo(); break;
        case redoCommand:       panel->redo(); break;
        case ignoreOneCommand:  panel->ignoreOne(); break;
        case ignoreAllCommand:  panel->ignoreAll(); break;
        case learnOneCommand:   panel->learnFirst(); break;
        case replaceOneCommand: panel->replaceOne(); break;
        case replaceAllCommand: panel->replaceAll(); break;
        case editWordCommand:   panel->editFirstMisspelt(); break;
        case moveToNextCommand: panel->moveToNext(); break;
        case commitCommand:     panel->commitText(); break;
        case commitAllCommand:  panel->commitAll(); break;
        default: return false;
    }
    // A command may have changed what can be undone, redone or edited, so the enabled states are
    // refreshed after each one.
    commandManager.commandStatusChanged();
    return true;
}

juce::StringArray QLSpellCheckWorker::getMenuBarNames()
{
    return { TRANS ("SpellCheck") };
}

juce::PopupMenu QLSpellCheckWorker::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu menu;
    const std::vector<std::vector<int>> groups = {
        { undoCommand, redoCommand }, { replaceOneCommand, replaceAllCommand }, { ignoreOneCommand, ignoreAllCommand },
        { learnOneCommand, editWordCommand }, { commitCommand, commitAllCommand }, { moveToNextCommand }
    };
    for (const auto& group : groups)
    {
        // Adds a separator between groups but none above the first, when the menu is still empty.
        if (menu.getNumItems() > 0)
            menu.addSeparator();
        for (auto id : group)
            menu.addCommandItem (&commandManager, id);
    }

    juce::PopupMenu mode;
    // One reading of the setting serves both items, so exactly one of them is ticked.
    const bool temporary = temporaryLexicon();
    mode.addItem (1, TRANS ("Temporary(Reset on relaunch)"), true, temporary);
    mode.addItem (2, TRANS ("Permanent"), true, ! temporary);
    menu.addSubMenu (TRANS ("Ignore Mode"), mode);
    return menu;
}

void QLSpellCheckWorker::menuItemSelected (int itemID, int)
{
    if (itemID == 1 || itemID == 2)
        QLApplication::getInstance()->v5Prefs.setProperty ("tempLex", itemID == 1, nullptr);
}
