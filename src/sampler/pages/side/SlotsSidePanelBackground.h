#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLFlexNode;
class QLHelpButton;
class QLInterfaceButton;
class QLSamplerAudioProcessor;

/**
    The sampler page's left-hand panel: the logo and current preset's name, the slot list, the
    "TRANSFERS" row with its options menu, the transfer list and the keyboard. The page owns the
    slot list's viewport, the transfer tree and the keyboard and hangs them into the panel's
    nodes; the panel draws the header and manages the sampler's transfer folder. Message thread.
*/
class SlotsSidePanelBackground : public juce::Component
{
public:
    SlotsSidePanelBackground (QLSamplerAudioProcessor* engine, juce::ApplicationCommandManager* commandManager);
    ~SlotsSidePanelBackground() override;

    /** The page's clear-transfer-list action (called with 0). */
    std::function<void (int)> clearTransfers;

    QLFlexNode* getSlotListNode() const noexcept   { return slotListNode; }
    QLFlexNode* getTransfersNode() const noexcept  { return transfersNode; }
    QLFlexNode* getKeyboardNode() const noexcept   { return keyboardNode; }

    /** The options menu as shown, for "followMainXferPath" as read now. */
    juce::PopupMenu createOptionsMenu (bool following) const;
    /** What a choice of the options menu does; `following` is the value the menu was built with. */
    void handleOptionsResult (int result, bool following);

    /** The current preset's name as the header shows it: the text after the last separator. */
    static juce::String presetDisplayName (const juce::String& presetPath);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showOptionsMenu();
    void chooseTransferPath (const juce::String& title);
    juce::Rectangle<int> optionsRowBounds() const;

    QLSamplerAudioProcessor* processor;
    juce::ApplicationCommandManager* commandManager;
    juce::Path logo;
    std::unique_ptr<QLInterfaceButton> optionsButton;
    std::unique_ptr<QLHelpButton> helpButton;
    QLFlexNode* rootNode = nullptr;
    QLFlexNode* slotListNode = nullptr;
    QLFlexNode* optionsRowNode = nullptr;
    QLFlexNode* transfersNode = nullptr;
    QLFlexNode* keyboardNode = nullptr;
    juce::Font headerFont, nameFont;

    JUCE_DECLARE_NON_COPYABLE (SlotsSidePanelBackground)
};
