/*
 * Writes a chosen or dropped folder into the tree's "xferPath" and shows the result through a text
 * value bound to that same property. Neither the chooser nor the drop handler touches the label,
 * since the write to the tree is what changes the shown text. The tree handles held here share one
 * underlying tree, so passing them by value still reaches the caller's data.
 */
#include "transfer/views/QLTransferPathLabel.h"

#include "app/branding/QLCustomization.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaLayout.h"

void chooseTransferPath (juce::ValueTree tree)
{
    QLChooserRequest request;
    request.title = "Please choose your new transfer path";
    request.mode = QLChooserRequest::Mode::openFolders;
    const auto folder = QLChooserPresenter::chooseOne (request);
    if (folder != juce::File())
        tree.setProperty ("xferPath", folder.getFullPathName(), nullptr);
}

//==============================================================================
QLTransferPathLabel::QLTransferPathLabel (const juce::ValueTree& tree)
    : juce::Label ("path", {}), prefs (tree)
{
}

bool QLTransferPathLabel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The order matters: the count guards files[0], and the absolute-path test keeps relative text
    // out of juce::File, which asserts on it.
    return files.size() == 1 && juce::File::isAbsolutePath (files[0]) && juce::File (files[0]).isDirectory();
}

void QLTransferPathLabel::fileDragEnter (const juce::StringArray&, int, int)
{
    setColour (juce::Label::outlineColourId, findColour (juce::TextEditor::focusedOutlineColourId).withAlpha (0.2f));
    repaint();
}

void QLTransferPathLabel::fileDragExit (const juce::StringArray&)
{
    setColour (juce::Label::outlineColourId, findColour (juce::TextEditor::outlineColourId));
    repaint();
}

void QLTransferPathLabel::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop brings no separate exit call, so the drag outline is reset here. The folder is then
    // tested again, as it may have gone since the drag began.
    fileDragExit (files);
    if (isInterestedInFileDrag (files))
        prefs.setProperty ("xferPath", files[0], nullptr);
}

//==============================================================================
QLTransferPathSetComponent::QLTransferPathSetComponent (const juce::ValueTree& tree)
    : pathLabel (tree), prefs (tree)
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("folder");
    style.fillColour = 0xff8ce8fc;
    style.width = 15;
    style.height = 15;
    folderButton.setStyle (style, false);
    folderButton.clicked.connect ([this] (bool) { chooseTransferPath (prefs); });
    addAndMakeVisible (folderButton);

    caption.setText (juce::translate ("Transfer Path") + " :", juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::topRight);
    addAndMakeVisible (caption);

    pathLabel.setJustificationType (juce::Justification::topLeft);
    // Sharing the property's value keeps label and tree in step without a listener.
    pathLabel.getTextValue().referTo (prefs.getPropertyAsValue ("xferPath", nullptr));
    addAndMakeVisible (pathLabel);

    row = QLFlexNode::create();
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setFlexGrow (1.0f);
    row->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    row->appendNewChild (&folderButton, 25.0f, 25.0f)->setMargin (QLFlexNode::Edge::Top, -4.0f);
    row->appendNewChild (&caption, 95.0f, 25.0f);
    // Takes the width left over: in a row 320 wide, 320 - 25 - 95 = 200.
    row->appendNewChild (&pathLabel)->setFlexGrow (1.0f);
}

QLTransferPathSetComponent::~QLTransferPathSetComponent()
{
    // The row is held by a raw pointer, so its nodes must be freed here.
    QLFlexNode::freeRecursive (row);
}

void QLTransferPathSetComponent::resized()
{
    row->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (row, 0, 0, false);
}
