#include "spotting/services/QLSpotItems.h"

#include "foundation/values/QLCFDictionary.h"

void QLSpotItems::set (int recordId, const juce::var& item)
{
    items[recordId] = item;
}

juce::var QLSpotItems::get (int recordId) const
{
    auto found = items.find (recordId);
    return found != items.end() ? found->second : juce::var();
}

void QLSpotItems::clear()
{
    items.clear();
}

void QLSpotItems::reloadSpotItemsForRecord (int recordId, const boost::shared_ptr<QLCFDictionary>& metadata)
{
    auto found = items.find (recordId);

    if (found == items.end() || metadata == nullptr)
        return;

    auto* object = found->second.getDynamicObject();

    if (object == nullptr)
        return;

    const auto path = metadata->getString ("FilePath");
    object->setProperty ("FilePath", path);
    object->setProperty ("sourcefile", path);
    object->setProperty ("mduuid", metadata->getString ("_UMID"));
    object->setProperty ("supernote", metadata->getString ("SuperNote"));
}

boost::shared_ptr<QLCFDictionary> spotItemToMetadata (const juce::var& item)
{
    auto* object = item.getDynamicObject();

    if (object == nullptr)
        return {};

    auto record = boost::make_shared<QLCFDictionary>();

    for (auto& property : object->getProperties())
        record->setVar (property.value, property.name.toString());

    return record;
}
