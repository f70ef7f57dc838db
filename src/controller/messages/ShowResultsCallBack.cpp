/*
 * Turns a job's shared list of record ids into a question and, on OK, a results list; the shared
 * pointer keeps the ids alive until the message is delivered.
 */
#include "controller/messages/ShowResultsCallBack.h"

#include "controller/QLAppController.h"
#include "platform/alerts/QLAlertPresenter.h"

ShowResultsCallBack::ShowResultsCallBack (boost::shared_ptr<std::vector<int>> ids, QLDatabaseController* db)
    : recordIds (std::move (ids)), database (db)
{
}

void ShowResultsCallBack::messageCallback()
{
    const bool show = QLAlertPresenter::askOkCancel (
        TRANS ("Embedding Error"),
        TRANS ("Some files failed while verifying their embedded metadata(this could be a permission error, "
               "or a really mangled soundfile).  Would you like to see a list of these files now?"));

    if (! show || recordIds == nullptr)
        return;

    // The controller may be gone by the time the user answers; none is created just to show a
    // list.
    if (auto* controller = QLAppController::getInstanceWithoutCreating())
        controller->showRecordList ("Embed Error", *recordIds, 0);
}
