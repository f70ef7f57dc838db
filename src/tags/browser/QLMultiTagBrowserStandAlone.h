#pragma once

#include "tags/multitags/QLMultiTagBrowserBase.h"

class FacetFilterHolder;
class QLMultiTagsMainList;
class QLProgressIndicator;
class SideListBoxModel;

/**
    The tag browser panel: the family list and the tag list side by side, the selected-tag
    holder under them with its suggestion field, and along the bottom the clear and search
    buttons, the record count, "Rebuild" and the busy spinner. Every query goes through the
    provider; a worker recomputes the tree for the selection whenever it changes, with the lists
    disabled until the message thread has refreshed them.
*/
class QLMultiTagBrowserStandAlone : public juce::Component,
                                    public QLMultiTagBrowserBase,
                                    private juce::Button::Listener
{
public:
    explicit QLMultiTagBrowserStandAlone (const juce::StringArray& familyOrder = defaultFamilyOrder());
    ~QLMultiTagBrowserStandAlone() override;

    static juce::StringArray defaultFamilyOrder();

    void setProvider (boost::shared_ptr<MultiTagDBProvider> provider) override;
    void addSelectedTag (const juce::var& tag) override;
    void removeSelectedTag (const juce::var& tag) override;
    void showFamily (int row) override;
    void loadingStarted() override;
    void loadingFinished() override;
    void loadSelection() override;
    /** A new result list empties the selection (the counts are within the results). */
    void resultsChanged (boost::shared_ptr<juce::BigInteger> resultIds) override;

    void clearSelection();
    void runSearch();
    void reload();
    void refreshFamilies();
    void tagListClicked (const juce::var& tag);
    void rebuildClicked();

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    FacetFilterHolder* getHolder() const noexcept  { return holder.get(); }
    juce::ListBox* getFamilyList() const noexcept  { return familyList.get(); }
    SideListBoxModel* getFamilyModel() const noexcept  { return familyModel.get(); }
    QLMultiTagsMainList* getTagList() const noexcept  { return tagList.get(); }
    QLProgressIndicator* getProgressIndicator() const noexcept  { return progress.get(); }
    juce::Label* getCountLabel() const noexcept  { return countLabel.get(); }
    juce::TextButton* getRebuildButton() const noexcept  { return rebuildButton.get(); }
    juce::TextButton* getClearButton() const noexcept  { return clearButton.get(); }
    juce::TextButton* getSearchButton() const noexcept  { return searchButton.get(); }

private:
    void buttonClicked (juce::Button*) override;
    void setListsEnabled (bool enabled);

    juce::StretchableLayoutManager verticalLayout, horizontalLayout;
    std::unique_ptr<FacetFilterHolder> holder;
    std::unique_ptr<juce::TextButton> rebuildButton, clearButton, searchButton;
    std::unique_ptr<QLProgressIndicator> progress;
    std::unique_ptr<juce::Label> countLabel;
    std::unique_ptr<juce::ListBox> familyList;
    std::unique_ptr<SideListBoxModel> familyModel;
    std::unique_ptr<QLMultiTagsMainList> tagList;
    boost::signals2::scoped_connection familyConnection;
    juce::var loadingSelection;   // the selection the worker loads, copied on the message thread

    JUCE_DECLARE_NON_COPYABLE (QLMultiTagBrowserStandAlone)
};
