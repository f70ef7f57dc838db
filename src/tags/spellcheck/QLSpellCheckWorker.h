#pragma once

#include "QLJuce.h"
#include "platform/commandkeys/QLCommandKeyListener.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QLNotificationMessage;
class QLSpellCheckSuggestions;
class QLFlexNode;
class SSCELookupWord;

/**
    The spell-check window's content: it checks one metadata field across the rows it is given.
    A thread ("spellcheck") walks the rows, skips records whose text has no misspelt word, and
    for each other record selects its row and shows the text in a suggestions panel, waiting
    until the user commits, moves on or goes back; corrections go back through writeField. It
    owns the window's "SpellCheck" menu, its command keys and a status row.

    The application controller makes it inside the "Quillon Spellcheck" window, sets the five
    callbacks and calls startCheck (command 8388); later checks reuse it. The record ids of the
    rows are read on the message thread when a check starts, while they are the results' own:
    the results may be replaced while the walk runs.
*/
class QLSpellCheckWorker : public juce::Component,
                           public juce::Thread,
                           public juce::Value::Listener,
                           public juce::ApplicationCommandTarget,
                           public juce::MenuBarModel
{
public:
    QLSpellCheckWorker();
    ~QLSpellCheckWorker() override;

    /** Row of the results -> record id (0 or less: none); message thread, when a check starts. */
    std::function<int (int row)> recordForRow;
    /** Record id and field -> the field's text; spell-check thread, and message thread going back. */
    std::function<juce::String (int record, const juce::String& field)> fieldText;
    /** Selects and shows the row in the results; message thread. */
    std::function<void (int row)> showRow;
    /** Stores a corrected text ("" clears the field); message thread. */
    std::function<void (int record, const juce::String& field, const juce::String& text)> writeField;
    /** The walk has reached its end; spell-check thread. */
    std::function<void (QLSpellCheckWorker*)> checkFinished;

    /** Stops a running walk and starts one over the rows and field; with no rows the worker
        goes idle without a panel and "spellcheck" leaves the temp preferences. */
    void startCheck (const juce::Array<int>& rows, const juce::String& field);

    enum CommandIDs
    {
        ignoreOneCommand = 1, ignoreAllCommand = 2, learnOneCommand = 3, replaceOneCommand = 5,
        replaceAllCommand = 6, moveToNextCommand = 7, editWordCommand = 8, commitCommand = 9,
        commitAllCommand = 10, undoCommand = 11, redoCommand = 12, toggleIgnoreLexiconCommand = 13
    };

    /** A text with a word that counts as misspelt: three letters or more, no digit, underscore or
        apostrophe, and a best suggestion other than the word. */
    static bool containsMisspeltWord (const juce::String& text, const SSCELookupWord& spelling);

    static constexpr const char* finishedNotice = "Selected Records have been SpellChecked.";
    static constexpr const char* placeholderText = "Select some records to begin spellchecking.";

    QLSpellCheckSuggestions* getPanel() const noexcept           { return panel.get(); }
    QLNotificationMessage* getNotice() const noexcept            { return notice.get(); }
    juce::ApplicationCommandManager& getCommandManager() noexcept  { return commandManager; }
    juce::String getStatusText() const                           { return status.getText(); }
    juce::String getCountText() const                            { return count.getText(); }
    juce::String getField() const                                { return field; }
    const juce::Array<int>& getRows() const noexcept             { return rows; }
    double getProgress() const noexcept                          { return progress; }
    int getShownRecord() const noexcept                          { return shownRecord; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void run() override;
    void valueChanged (juce::Value&) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemID, int menuIndex) override;

private:
    struct SimpleLookAndFeel : public juce::LookAndFeel_V3
    {
        SimpleLookAndFeel();
        juce::Font getPopupMenuFont() override  { return juce::Font (15.0f); }
    };

    void showRecordText (int row, int record, const juce::String& text);
    void showTextInNewPanel (int record, const juce::String& text);
    void showAgain (int cursorIndex);
    void goBack();
    void postNotice();
    void showNotice();
    void layOut();
    static bool temporaryLexicon();

    SimpleLookAndFeel lookAndFeel;
    juce::String field;
    juce::Array<int> rows;
    std::vector<int> recordIds;
    std::vector<int> shownRows;
    std::mutex shownLock;
    std::atomic<int> cursor { 0 }, examined { 0 };
    double progress = 0.0;
    juce::Value rowCount;
    int shownRecord = 0;

    std::unique_ptr<QLSpellCheckSuggestions> panel;
    std::unique_ptr<QLNotificationMessage> notice;
    juce::ApplicationCommandManager commandManager;
    QLCommandKeyListener commandKeys { *commandManager.getKeyMappings() };
    juce::ComponentAnimator animator;

    std::unique_ptr<juce::MenuBarComponent> menuBar;
    juce::Label status, count;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layout;
    QLFlexNode* panelArea = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLSpellCheckWorker)
};
