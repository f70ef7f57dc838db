#include "mysql/controller/QLMySQLController.h"

juce::ValueTree QLMySQLController::getSuggestions (const juce::String&)
{
    // Called on the suggestion thread for every pause in typing: no suggestions is an answer,
    // not a fault, so nothing is asserted.
    return {};
}
