#pragma once

#include "search/advancedfind/AdvancedFindComponentModel.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <map>

class QLDatabaseController;

/** The field model of the program's Advanced Find window, bound to the open database
    controller by a weak reference: the library's text columns plus "Channels" and
    "SampleRate" (numbers), and value lists of the facet fields that hold values, fetched once
    per field. The controller creates it with the window, rebinds it on every database change
    through the connection it hands over, and drops it with the window. Message thread only. */
class MyAdvancedFindComponentTestModel : public AdvancedFindComponentModel
{
public:
    explicit MyAdvancedFindComponentTestModel (QLDatabaseController* controller);

    /** Rebinds the model to a controller (null: none) and empties its caches. */
    void setDatabaseController (QLDatabaseController* controller);
    /** Keeps the creator's connection of setDatabaseController to the database-changed
        signal; it is released with the model. */
    void keepDatabaseChangedConnection (const boost::signals2::connection& connection);

    /** Puts the text columns in the user's saved field order; unset keeps column order. */
    std::function<juce::StringArray (const juce::StringArray&)> orderFields;

    juce::StringArray& getValueListFields() override  { return valueListFields; }
    juce::StringArray getFieldNames() override;
    int getDataType (const juce::String& field) override;
    boost::shared_ptr<juce::StringArray> getValueList (const juce::String& field) override;
    bool isAvailable() override;

private:
    boost::signals2::scoped_connection databaseChangedConnection;
    juce::WeakReference<QLDatabaseController> controller;
    std::map<juce::String, boost::shared_ptr<juce::StringArray>> valueCache;
    juce::StringArray valueListFields;

    JUCE_DECLARE_NON_COPYABLE (MyAdvancedFindComponentTestModel)
};
