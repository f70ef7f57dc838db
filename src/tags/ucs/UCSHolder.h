#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>

class QLCFDictionary;
class TypeaheadEditor;

/**
    The UCS category chooser of the UCS tagger window, over the temp tree's "catids" (one child
    per CatID, whose children name the fields and values that go with it). When the user picks a
    category it calls onCategoryChosen with that category's fields (CatID and the listed fields).

    This is the panel's face as the application controller uses it (the category tree view comes
    with the UCS work): a type-ahead editor that takes a CatID, and chooseCategory, which the tree
    and the editor's return key call. Owned by the controller; message thread only.
*/
class UCSHolder : public juce::Component
{
public:
    UCSHolder (const juce::ValueTree& catids, const juce::String& fieldName);
    ~UCSHolder() override;

    std::function<void (boost::shared_ptr<QLCFDictionary>)> onCategoryChosen;

    /** Hands the category of that CatID (CatID and the fields its entry lists) to
        onCategoryChosen; false for a CatID the tree does not hold. */
    bool chooseCategory (const juce::String& catID);

    TypeaheadEditor& getTypeAheadEditor() noexcept  { return *typeAhead; }
    juce::String getFieldName() const               { return fieldName; }

    void resized() override;

private:
    juce::ValueTree catids;
    juce::String fieldName;
    std::unique_ptr<TypeaheadEditor> typeAhead;

    JUCE_DECLARE_NON_COPYABLE (UCSHolder)
};
