/*
 * Asks for a new name for a file and reports the answer, renaming nothing itself. Typing starts a
 * short timer whose tick runs validate() to show or hide the warning. Return and the rename button
 * run validate() again before they report, so the answer fits the text as it stands. validate()
 * alone sets newFile, which stays empty unless the name has passed. Escape and the cancel button
 * report false with an empty file.
 */
#include "sampler/pages/prompts/RenamePrompt.h"

#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
using RenameEdge = QLFlexNode::Edge;

juce::Component* renameNodeContext (juce::Component& c)  { return &c; }

/** A typed name that would leave the recording's folder, or name the folder itself. */
bool leavesTheFolder (const juce::String& typed)
{
    // Both separators are refused on every platform. The dots count only as the whole name, so
    // "..take" passes here.
    return typed.containsChar ('/') || typed.containsChar ('\\') || typed == "." || typed == "..";
}
}

RenamePrompt::RenamePrompt (const juce::File& file)
    : originalFile (file)
{
    renameButton.addListener (this);
    cancelButton.addListener (this);
    addAndMakeVisible (renameButton);
    addAndMakeVisible (cancelButton);

    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    existsLabel.setJustificationType (juce::Justification::centredRight);
    existsLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffff00));
    addChildComponent (existsLabel);

    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Column);
    root->setFlexGrow (1.0f);

    auto* editorNode = root->appendNewChild (renameNodeContext (nameEditor), QLFlexNode::undefined, 25.0f);
    editorNode->setMargin (RenameEdge::Horizontal, 5.0f);
    editorNode->setMargin (RenameEdge::Top, 10.0f);

    auto* labelNode = root->appendNewChild (renameNodeContext (existsLabel), QLFlexNode::undefined, 15.0f);
    labelNode->setMargin (RenameEdge::All, 5.0f);
    // The label and the empty node after it grow equally, sharing the spare height and pushing the
    // buttons to the bottom.
    labelNode->setFlexGrow (1.0f);

    root->appendNewChild()->setFlexGrow (1.0f);

    auto* buttons = root->appendNewChild (nullptr, QLFlexNode::undefined, 20.0f);
    buttons->setFlexDirection (QLFlexNode::Direction::Row);
    buttons->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    buttons->setMargin (RenameEdge::Bottom, 10.0f);
    buttons->appendNewChild (renameNodeContext (cancelButton), 90.0f)->setMargin (RenameEdge::Horizontal, 5.0f);
    buttons->appendNewChild (renameNodeContext (renameButton), 80.0f)->setMargin (RenameEdge::Right, 5.0f);

    // The change message starts the check of the first name; the selection waits until the
    // editor has taken the text.
    nameEditor.setText (originalFile.getFileName(), true);
    triggerAsyncUpdate();
}

RenamePrompt::~RenamePrompt()
{
    stopTimer();
    // The prompt may close before the update asked for in the constructor has arrived.
    cancelPendingUpdate();
    nameEditor.removeListener (this);
    renameButton.removeListener (this);
    cancelButton.removeListener (this);
    // The nodes refer to the editor, label and buttons, which are members and still exist at this
    // point.
    QLFlexNode::freeRecursive (root);
}

bool RenamePrompt::validate()
{
    // Cleared first, so each refusal below leaves no file from an earlier check behind.
    newFile = juce::File();

    auto name = nameEditor.getText();
    // Tested on the raw text, before getSiblingFile() could resolve a separator or dots as a path.
    if (leavesTheFolder (name))
    {
        existsLabel.setText ("Invalid file name.", juce::dontSendNotification);
        existsLabel.setVisible (true);
        return false;
    }

    const auto extension = originalFile.getFileExtension();
    // With "take1.wav" as the original, "take2" becomes "take2.wav", "take2.WAV" stays as typed
    // and "take2.mp3" becomes "take2.mp3.wav". An original without an extension adds nothing.
    if (! name.endsWithIgnoreCase (extension))
        name += extension;

    // A leading "~" would still be read as the home folder.
    const auto candidate = originalFile.getSiblingFile (name);
    if (candidate.getParentDirectory() != originalFile.getParentDirectory())
    {
        existsLabel.setText ("Invalid file name.", juce::dontSendNotification);
        existsLabel.setVisible (true);
        return false;
    }

    // The file's own name is allowed, so confirming it unchanged is accepted. File comparison
    // ignores case on platforms whose file names do, which also lets a change of case alone
    // through there.
    if (candidate.existsAsFile() && candidate != originalFile)
    {
        existsLabel.setText ("Filename already exists.", juce::dontSendNotification);
        existsLabel.setVisible (true);
        return false;
    }

    existsLabel.setVisible (false);
    newFile = candidate;
    return true;
}

void RenamePrompt::report (bool accepted, const juce::File& file)
{
    // Does nothing without a callback. The handlers call report() as their last step and touch no
    // member afterwards; keep it so, since the callback may close the prompt.
    if (resultCallback != nullptr)
        resultCallback (accepted, file);
}

void RenamePrompt::handleAsyncUpdate()
{
    // Selects the name without its extension: "take1.wav" gives 9 - 4 = 5, so typing replaces
    // "take1" and leaves ".wav".
    const auto length = originalFile.getFileName().length() - originalFile.getFileExtension().length();
    nameEditor.setHighlightedRegion ({ 0, juce::jmax (0, length) });
}

void RenamePrompt::textEditorTextChanged (juce::TextEditor&)
{
    // Starting a running timer resets its countdown, so the check, which looks at the disk, waits
    // until 100 ms after the last change.
    startTimer (100);
}

void RenamePrompt::timerCallback()
{
    // Makes the timer a single shot; the next change of the text starts it again.
    stopTimer();
    validate();
}

void RenamePrompt::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Does not wait for the timer, so a name typed just before Return is checked too. A refused
    // name reports nothing and leaves the warning showing.
    if (validate())
        report (true, newFile);
}

void RenamePrompt::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    report (false, {});
}

void RenamePrompt::buttonClicked (juce::Button* button)
{
    // Any button other than the rename one counts as cancel, and needs no valid name.
    if (button != &renameButton)
        report (false, {});
    else if (validate())
        report (true, newFile);
}

void RenamePrompt::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void RenamePrompt::resized()
{
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);
}
