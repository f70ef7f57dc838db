/*
 * Lays out a name editor above two buttons with a flex tree and reports one answer through
 * onResult. The constructor builds the tree once, and resized recalculates it for the current
 * size. Both buttons and both editor keys lead to answer.
 */
#include "widgets/pickers/RenameScreenset.h"

#include "widgets/layout/QLYogaLayout.h"

namespace
{
// Appends a node to the parent, so call order is layout order. A null component makes a plain
// spacer or container.
QLFlexNode* renameNode (QLFlexNode* parent, juce::Component* component)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    parent->insertChild (node, parent->getChildCount());
    return node;
}
}

// The root's deleter frees the whole tree, so the child nodes are held as raw pointers.
RenameScreenset::RenameScreenset (const juce::String& currentName)
    : layoutRoot (QLFlexNode::create(), &QLFlexNode::freeRecursive)
{
    editor.setMultiLine (false);
    editor.setText (currentName, false);
    editor.addListener (this);
    addAndMakeVisible (editor);
    for (auto* button : { &cancelButton, &okButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    using Edge = QLFlexNode::Edge;
    auto* root = layoutRoot.get();
    root->setFlexGrow (1.0f);
    auto* editorNode = renameNode (root, &editor);
    editorNode->setHeight (25.0f);
    editorNode->setMargin (Edge::Horizontal, 5.0f);
    editorNode->setMargin (Edge::Top, 10.0f);
    // This spacer takes the height left over and pushes the buttons down: a panel 100 high, less
    // 35 for the editor and 30 for the buttons with their margins, leaves it 35.
    renameNode (root, nullptr)->setFlexGrow (1.0f);
    auto* buttons = renameNode (root, nullptr);
    buttons->setFlexDirection (QLFlexNode::Direction::Row);
    buttons->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    buttons->setMargin (Edge::Bottom, 10.0f);
    buttons->setHeight (20.0f);
    auto* cancelNode = renameNode (buttons, &cancelButton);
    cancelNode->setWidth (70.0f);
    cancelNode->setMargin (Edge::Horizontal, 5.0f);
    auto* okNode = renameNode (buttons, &okButton);
    okNode->setWidth (50.0f);
    okNode->setMargin (Edge::Horizontal, 5.0f);

    // Once the panel runs (inside its window), the name is ready to be typed over.
    triggerAsyncUpdate();
}

RenameScreenset::~RenameScreenset()
{
    // The focus request may still be queued if the panel goes early; it must not run on a
    // destroyed object.
    cancelPendingUpdate();
    editor.removeListener (this);
}

void RenameScreenset::resized()
{
    auto* root = layoutRoot.get();
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);
}

void RenameScreenset::handleAsyncUpdate()
{
    // Focus can be grabbed only while on screen; the text is selected either way.
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    editor.selectAll();
}

void RenameScreenset::answer (bool ok)
{
    // A panel shown without its owner's callback cannot answer anyone: asserted, not thrown
    // out of a button callback.
    jassert (onResult != nullptr);
    if (onResult == nullptr)
        return;
    // The text is passed as typed, without trimming or an empty check, so OK on a cleared editor
    // answers true with an empty name.
    onResult (ok, ok ? editor.getText() : juce::String());
}

void RenameScreenset::textEditorReturnKeyPressed (juce::TextEditor&)
{
    answer (true);
}

void RenameScreenset::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    answer (false);
}

void RenameScreenset::buttonClicked (juce::Button* button)
{
    answer (button == &okButton);
}
