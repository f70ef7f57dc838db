#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

#include <functional>
#include <memory>

class QLHelpButton;
class QLVSTRackContentComponent;

/** A text editor that runs its callback when the user clicks outside it while it is modal. */
class ModalTextEditor : public juce::TextEditor
{
public:
    void inputAttemptWhenModal() override
    {
        if (callback)
            callback();
    }

    boost::function<void()> callback;
};

/** The plug-in search box: a light grey pill with a dark outline. */
class VSTSearchBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    int getCachedWidth() const noexcept  { return cachedWidth; }
    int getNumPathBuilds() const noexcept  { return pathBuilds; }

private:
    juce::Path cachedPath;
    int cachedWidth = 0, pathBuilds = 0;
};

/** The window in which plug-ins are tagged; its close button runs the close callback. */
class QLAssignWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    void closeButtonPressed() override
    {
        if (closeCallback)
            closeCallback();
    }

    std::function<void()> closeCallback;
};

/**
    The frame of the rack's preset tree, "DSP PRESETS": its title, the "Edit" menu bar (new
    folder, rename, delete, imports, re-arranging the editor windows), the help button and the
    in-place rename editor over a tree row.
*/
class RackPresetBackDrop : public juce::Component,
                           public juce::MenuBarModel,
                           public juce::TextEditor::Listener
{
public:
    enum MenuIds { newFolderItem = 1, renameItem = 2, deleteItem = 3, importOldItem = 4, rearrangeItem = 5, importItem = 6 };

    RackPresetBackDrop (juce::TreeView& treeView, QLVSTRackContentComponent& content);
    ~RackPresetBackDrop() override;

    void startRenaming (juce::TreeViewItem* item);
    void finishRenaming();
    ModalTextEditor* getRenameEditor() const noexcept  { return editor.get(); }

    boost::function<void()> newFolderCallback, deleteSelectedCallback;

    /** How the import file choosers ask: title, pattern, several allowed; the chosen files. */
    using FileAsker = std::function<juce::Array<juce::File> (const juce::String& title, const juce::String& patterns, bool multiple)>;
    static void setFileAsker (FileAsker asker);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override  { return { "Edit" }; }
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    juce::TreeView& tree;
    QLVSTRackContentComponent& content;
    juce::Font titleFont;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<ModalTextEditor> editor;
    std::unique_ptr<QLHelpButton> helpButton;
    juce::ValueTree editedNode;

    JUCE_DECLARE_NON_COPYABLE (RackPresetBackDrop)
};
