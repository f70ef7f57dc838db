#include "search/advancedfind/MyAdvancedFindComponentTestModel.h"

#include "database/controller/QLDatabaseController.h"
#include "search/query/SearchCriterion.h"

MyAdvancedFindComponentTestModel::MyAdvancedFindComponentTestModel (QLDatabaseController* c)
{
    setDatabaseController (c);
}

void MyAdvancedFindComponentTestModel::setDatabaseController (QLDatabaseController* c)
{
    controller = c;
    valueCache.clear();
    valueListFields.clear();

    if (auto* live = controller.get())
        valueListFields = live->getFacetsWithValues();
}

void MyAdvancedFindComponentTestModel::keepDatabaseChangedConnection (const boost::signals2::connection& connection)
{
    databaseChangedConnection = connection;
}

juce::StringArray MyAdvancedFindComponentTestModel::getFieldNames()
{
    juce::StringArray names;
    auto* live = controller.get();

    if (live == nullptr)
        return names;

    if (auto columns = live->getTextColumnNames())
        names = orderFields ? orderFields (*columns) : *columns;

    names.add ("Channels");
    names.add ("SampleRate");
    return names;
}

int MyAdvancedFindComponentTestModel::getDataType (const juce::String& field)
{
    return field == "Channels" || field == "SampleRate" ? SearchCriterion::number : SearchCriterion::text;
}

boost::shared_ptr<juce::StringArray> MyAdvancedFindComponentTestModel::getValueList (const juce::String& field)
{
    const auto cached = valueCache.find (field);
    if (cached != valueCache.end())
        return cached->second;

    auto* live = controller.get();
    if (live == nullptr || ! valueListFields.contains (field, false))
        return {};

    auto values = live->getDistinctValues (field, {}, {});
    if (values != nullptr)
        valueCache[field] = values;
    return values;
}

bool MyAdvancedFindComponentTestModel::isAvailable()
{
    return controller.get() != nullptr;
}
