#pragma once

#include "QLJuce.h"
#include "widgets/lookandfeel/QLLookAndFeelBase.h"

#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>

class QLFlexNode;
class QLRDBSelector;
class SearchBox;

/**
    The strip across the top of the main window: Back, Lock, the folder selector of the open
    database, the search box and the command buttons of the main toolbar factory, laid out as one
    flexbox row. The two buttons trigger commands of the global command manager (Lock shows
    whether command 8201 is ticked); the search box and the folder selector report through
    connections the main content makes. Owned by the main content.
*/
class TopToolbarComponent : public juce::Component
{
public:
    /** Fills the toolbar background with its one colour, no gradient. */
    class TopComponentLookAndFeel : public QLLookAndFeelBase
    {
    public:
        void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;
    };

    /** `allItems` goes to the toolbar item factory (every item kind offered). */
    explicit TopToolbarComponent (bool allItems);
    ~TopToolbarComponent() override;

    SearchBox* getSearchBox() const noexcept  { return searchBox.get(); }
    juce::Toolbar& getToolbar() noexcept      { return *toolbar; }
    juce::DrawableButton& getBackButton() noexcept  { return *backButton; }
    juce::DrawableButton& getLockButton() noexcept  { return *lockButton; }
    QLRDBSelector& getFolderSelector() noexcept  { return *folderSelector; }

    /** Gives the folder paths of the open database to the folder selector. */
    void setFolderList (boost::shared_ptr<juce::StringArray> folders);
    /** Called with the folder the user picks in the folder selector (replaces an earlier one). */
    void setFolderChosenCallback (std::function<void (const juce::String&)> callback);
    void setLabelColour (juce::Colour colour);
    /** Empties the toolbar and fills it again with a fresh factory's default set, so that every
        icon is drawn again in the current `toolbarIconColor`. */
    void refillToolbar();

    /** The search box's prompt for a database kind: 2 (server) "Enter in keywords to search",
        0 or 3 "Find"; any other kind leaves it as it is. */
    void setPromptForDatabaseType (int type);
    juce::String getPrompt() const  { return prompt; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TopComponentLookAndFeel toolbarLookAndFeel;
    bool toolbarAllItems = true;
    QLFlexNode* layoutRoot = nullptr;
    std::unique_ptr<SearchBox> searchBox;
    std::unique_ptr<juce::DrawableButton> backButton, lockButton;
    std::unique_ptr<juce::Toolbar> toolbar;
    std::unique_ptr<QLRDBSelector> folderSelector;
    std::function<void (const juce::String&)> folderChosen;
    juce::String prompt;

    JUCE_DECLARE_NON_COPYABLE (TopToolbarComponent)
};
