#pragma once

#include "QLJuce.h"
#include "widgets/buttons/QLInterfaceButton.h"

class QLFlexNode;

/** Shows the folder chooser titled "Please choose your new transfer path"; a chosen folder
    becomes the tree's "xferPath", a cancel changes nothing. */
void chooseTransferPath (juce::ValueTree tree);

/** The label ("path") that shows a transfer folder and takes one dropped folder as the tree's
    "xferPath": a drag of several items, of a file or of a missing folder is refused. Its owner
    binds its text to "xferPath" and sets its justification and colour. */
class QLTransferPathLabel : public juce::Label,
                            public juce::FileDragAndDropTarget
{
public:
    explicit QLTransferPathLabel (const juce::ValueTree& tree);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    juce::ValueTree prefs;

    JUCE_DECLARE_NON_COPYABLE (QLTransferPathLabel)
};

/** A one-line row that other dialogs embed to show and set a tree's transfer folder: the folder
    button, "Transfer Path :" and the path label, bound to that tree's "xferPath". */
class QLTransferPathSetComponent : public juce::Component
{
public:
    explicit QLTransferPathSetComponent (const juce::ValueTree& tree);
    ~QLTransferPathSetComponent() override;

    QLInterfaceButton& getFolderButton() noexcept  { return folderButton; }
    QLTransferPathLabel& getPathLabel() noexcept   { return pathLabel; }
    juce::Label& getCaption() noexcept             { return caption; }

    void resized() override;

private:
    QLInterfaceButton folderButton { "folder", false };
    juce::Label caption { "pathlabel" };
    QLTransferPathLabel pathLabel;
    juce::ValueTree prefs;
    QLFlexNode* row = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLTransferPathSetComponent)
};
