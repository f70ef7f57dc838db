#include "tags/ucs/UCSHolder.h"

#include "foundation/values/QLCFDictionary.h"
#include "tags/services/TypeaheadEditor.h"

#include <boost/make_shared.hpp>

UCSHolder::UCSHolder (const juce::ValueTree& catidTree, const juce::String& field)
    : catids (catidTree), fieldName (field), typeAhead (std::make_unique<TypeaheadEditor> (true))
{
    addAndMakeVisible (*typeAhead);
    typeAhead->getEditor().onReturnKey = [this] { chooseCategory (typeAhead->getText().trim()); };
}

UCSHolder::~UCSHolder() = default;

bool UCSHolder::chooseCategory (const juce::String& catID)
{
    const auto entry = catids.getChildWithProperty ("name", catID);
    if (! entry.isValid())
        return false;

    auto category = boost::make_shared<QLCFDictionary>();
    category->setString (catID, "CatID");
    for (const auto& child : entry)
        if (child.hasProperty ("name") && child.hasProperty ("value"))
            category->setString (child["value"].toString(), child["name"].toString());

    if (onCategoryChosen)
        onCategoryChosen (category);
    return true;
}

void UCSHolder::resized()
{
    typeAhead->setBounds (getLocalBounds().removeFromTop (28).reduced (4));
}
