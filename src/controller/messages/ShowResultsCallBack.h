#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <vector>

class QLDatabaseController;

/**
    Posted by the embedding job (from its thread) when some files failed to verify their
    embedded metadata: on the message thread it asks whether to see them, and on OK shows
    those records as the results, titled "Embed Error".
*/
class ShowResultsCallBack : public juce::CallbackMessage
{
public:
    ShowResultsCallBack (boost::shared_ptr<std::vector<int>> recordIds, QLDatabaseController* database);
    ~ShowResultsCallBack() override = default;

    void messageCallback() override;

private:
    boost::shared_ptr<std::vector<int>> recordIds;
    // The database that was current when the job ran; kept for the record only.
    QLDatabaseController* database;

    JUCE_DECLARE_NON_COPYABLE (ShowResultsCallBack)
};
