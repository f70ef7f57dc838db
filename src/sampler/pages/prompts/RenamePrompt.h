#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLFlexNode;

/**
    Asks for a new name of a recording in the transfer list. The editor starts with the file's
    full name and its name without the extension selected; a name typed without the file's
    extension (compared ignoring case) gets it appended, so "snare" for kick.WAV is snare.WAV and
    "snare.wav" stays snare.wav. The new file is always a sibling of the old one: a name that
    holds a path separator or is "." or ".." is refused ("Invalid file name."), and so is the
    name of another existing file ("Filename already exists."); while refused, Return and
    "Rename" do nothing. The label follows the typing 100 ms after the last key.

    The prompt moves nothing itself: it reports (true, new file) on Return or "Rename", and
    (false, empty file) on Escape or "Cancel", through resultCallback, which its creator (the
    page's rename command, which shows it in a call-out box) installs. Message thread only.
*/
class RenamePrompt : public juce::Component,
                     private juce::Timer,
                     private juce::Button::Listener,
                     private juce::TextEditor::Listener,
                     private juce::AsyncUpdater
{
public:
    explicit RenamePrompt (const juce::File& file);
    ~RenamePrompt() override;

    std::function<void (bool accepted, juce::File newFile)> resultCallback;

    /** Checks the typed name as described above, showing or hiding the label; on success the
        candidate becomes the new file. */
    bool validate();

    const juce::File& getOriginalFile() const noexcept  { return originalFile; }
    /** The last accepted candidate; empty until a name passes. */
    const juce::File& getNewFile() const noexcept  { return newFile; }

    juce::TextEditor& getNameEditor() noexcept    { return nameEditor; }
    juce::TextButton& getRenameButton() noexcept  { return renameButton; }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }
    /** The label that says why a name is refused (hidden while the name is free). */
    const juce::Label& getWarningLabel() const noexcept  { return existsLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void handleAsyncUpdate() override;

    void report (bool accepted, const juce::File& file);

    juce::File originalFile, newFile;
    juce::TextButton renameButton { "Rename" }, cancelButton { "Cancel" };
    juce::TextEditor nameEditor { "rename" };
    juce::Label existsLabel { "exists", "Filename already exists." };
    QLFlexNode* root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RenamePrompt)
};
