#include "controller/QLAppController.h"

#include "audition/cache/QLSpectroDBase.h"
#include "controller/messages/ShowResultsCallBack.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "mysql/handler/MySQLHandler.h"
#include "mysql/handler/QLMySQLWaveformBuilder.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/threads/QLProcessorCount.h"
#include "waveform/reader/QLWaveformReader.h"

#include <boost/make_shared.hpp>

/*
    Precache, Rebuild and Build Server Overviews for the selection. The pre-builder reads one
    file at a time through a waveform reader (which builds what the cache lacks) and waits for
    it in short slices, so that Cancel always ends the job after the current file, even when a
    reader never answers.
*/

namespace
{
// How long one wait for the reader lasts before the job looks at Cancel again.
constexpr int overviewWaitSliceMs = 100;
}

void QLAppController::buildSelectionOverviews (bool rebuild)
{
    setPlayerAttributes (playerAttributes());

    QLFlexiProgressThread job (TRANS ("PreBuilding Overviews"), true);
    job.body = [this, rebuild] (QLFlexiProgressThread* thread) { buildSelectionOverviewsJob (thread, rebuild); };
    job.runThread (juceThreadPriority (10));
}

void QLAppController::buildSelectionOverviewsJob (QLFlexiProgressThread* thread, bool rebuild)
{
    auto database = currentDatabase;
    const auto rows = getSelectedRows();
    if (database == nullptr || rows.isEmpty())
        return;

    juce::WaitableEvent overviewDone;
    auto reader = std::make_unique<QLWaveformReader>();
    // blocksDelivered comes for a load at once and for a build from its thread once stored; a
    // file that cannot be read signals too, so the job never waits for it.
    boost::signals2::scoped_connection ready = reader->blocksDelivered.connect (
        [&overviewDone] (const QLWaveformReader::Blocks&, const juce::String&) { overviewDone.signal(); });
    boost::signals2::scoped_connection failed = reader->unavailable.connect (
        [&overviewDone] (const juce::String&) { overviewDone.signal(); });

    const int n = rows.size();
    const auto stopping = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    for (int i = 0; i < n && ! stopping() && currentDatabase != nullptr; ++i)
    {
        const int recID = database->recIDAtIndex (rows[i]);
        if (recID == 0)
            continue;

        const auto path = database->filePathForRecID (recID);
        const auto file = resolveRecordFile (path);
        if (! file.existsAsFile())
            continue;

        if (rebuild)
            QLSpectroDBase::getInstance()->deleteOverviews (path);

        overviewDone.reset();
        reader->readWaveformFile (file.getFullPathName(), path);

        if (thread != nullptr)
            thread->setProgress ((double) i / n);

        while (! overviewDone.wait (overviewWaitSliceMs))
            if (stopping())
                break;
    }

    ready.disconnect();
    failed.disconnect();
    reader->cancel();
    reader.reset();
}

void QLAppController::buildServerOverviews()
{
    auto* handler = dynamic_cast<MySQLHandler*> (currentDatabase.get());
    const auto rows = getSelectedRows();
    if (handler == nullptr || rows.isEmpty())
        return;

    setPlayerAttributes (playerAttributes());
    auto database = currentDatabase;

    auto alert = std::make_unique<juce::AlertWindow> (TRANS ("Overview Builder"), TRANS ("Calculating Server-Side Overviews"),
                                                      juce::MessageBoxIconType::NoIcon);
    // Made where its layout puts it, over the window it belongs to, when it shows.
    QLDialogPlacement::keepWhereLaidOut (*alert, true);
    alert->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    alert->setVisible (true);
    alert->enterModalState (true);
    if (progressWindowShown)
        progressWindowShown (*alert);

    auto builder = QLMySQLWaveformBuilder::create (*handler, juce::jmax (2, 2 * qlUsableProcessorCount()));
    auto missing = boost::make_shared<std::vector<int>>();
    const int total = rows.size();
    int handed = 0;

    // Missing files count as done, so the count reaches 0 when everything else is built.
    const auto showRemaining = [&]
    {
        const int pending = builder != nullptr ? builder->getNumPendingJobs() : 0;
        lastServerOverviewMessage = TRANS ("Items Remaining:") + juce::String (total - (handed - pending) - (int) missing->size());
        alert->setMessage (lastServerOverviewMessage);
    };

    for (int i = 0; i < total && alert->isCurrentlyModal(); ++i)
    {
        const int recID = database->recIDAtIndex (rows[i]);
        if (recID <= 0)
        {
            juce::Logger::writeToLog ("Build Server Overviews: no record at row " + juce::String (rows[i]));
            continue;
        }

        const auto file = resolveRecordFile (database->filePathForRecID (recID));
        if (file.existsAsFile() && builder != nullptr)
        {
            builder->addFile (recID, file);
            ++handed;
        }
        else
        {
            missing->push_back (recID);
        }

        if (alert->isCurrentlyModal())
        {
            showRemaining();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        }
    }

    while (alert->isCurrentlyModal() && builder != nullptr && builder->getNumPendingJobs() > 0)
    {
        showRemaining();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    if (alert->isCurrentlyModal())
        showRemaining();

    builder.reset();
    alert->exitModalState (0);
    alert.reset();

    if (! missing->empty())
        (new ShowResultsCallBack (missing, database.get()))->post();
}
