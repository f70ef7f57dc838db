#pragma once

#include "QLJuce.h"
#include "search/query/SearchCriterion.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>

class AdvancedFindComponentModel;
class AdvancedFindContent;

/** The "Advanced Find" dialog. OK or Return in a value box collects the rows into criteria
    and, when there are any, hands them to resultCallback; every way out only hides the window,
    so its rows survive until the owner (the application controller, which creates it on the
    first use for an open database) deletes it when the database closes. Message thread only. */
class AdvancedFindWindow : public juce::DialogWindow
{
public:
    explicit AdvancedFindWindow (std::shared_ptr<AdvancedFindComponentModel> model);
    ~AdvancedFindWindow() override;

    /** Receives the collected criteria; unset until the owner sets it. */
    std::function<void (const SearchCriteria&)> resultCallback;

    void closeButtonPressed() override;
    void searchClicked();
    void focusLastRow();

    AdvancedFindContent& getContent() noexcept  { return *content; }

private:
    AdvancedFindContent* content = nullptr;   // owned by the window
    boost::signals2::scoped_connection searchConnection, cancelConnection;

    JUCE_DECLARE_NON_COPYABLE (AdvancedFindWindow)
};
