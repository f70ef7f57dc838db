#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/files/FileReplacement.h"

/*
    Dump Results to Text: the results (or the selected rows) as tab-separated UTF-8 text with a
    header row of display names. The record lines come from the database controller, which
    also takes tabs and line breaks out of the values.
*/

namespace
{
// From this many rows on the export shows a progress window with Cancel.
constexpr int exportProgressRows = 101;
}

void QLAppController::exportResults (std::shared_ptr<juce::StringArray> columnNames)
{
    auto database = currentDatabase;
    if (database == nullptr || database->recordCount() == 0)
        return;

    QLChooserRequest request;
    request.title = TRANS ("Query Export");
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::save;
    request.native = true;
    request.warnAboutOverwriting = true;

    auto file = QLChooserPresenter::chooseOne (request);
    if (file == juce::File())
        return;

    if (! file.hasFileExtension ("txt"))
        file = file.withFileExtension ("txt");

    juce::Array<int> rows;
    const auto selected = getSelectedRows();
    if (! selected.isEmpty())
    {
        for (int r = 0; r < selected.getNumRanges(); ++r)
            for (int row = selected.getRange (r).getStart(); row < selected.getRange (r).getEnd(); ++row)
                rows.add (row);
    }
    else
    {
        const int count = database->recordCount();
        rows.ensureStorageAllocated (count);
        for (int row = 0; row < count; ++row)
            rows.add (row);
    }

    juce::StringArray columns;
    columns.add ("RecID");
    if (columnNames != nullptr)
        columns.addArray (*columnNames);

    auto application = QLApplication::getInstance();
    juce::StringArray header;
    for (auto& name : columns)
        header.add (application->localise (name));

    // The export replaces the chosen file only once all of it reached the disk (an old file of
    // that name stays until then); cancelling keeps the rows written so far.
    bool opened = false;
    const auto written = writeFileWhole (file, [&] (juce::OutputStream& stream)
    {
        opened = true;
        stream.writeText (header.joinIntoString ("\t"), false, false, nullptr);

        const int n = rows.size();
        double progress = 0.0;
        std::unique_ptr<juce::AlertWindow> window;

        if (n >= exportProgressRows)
        {
            window = std::make_unique<juce::AlertWindow> (TRANS ("Exporting Text"), juce::String(),
                                                          juce::MessageBoxIconType::NoIcon);
            // Made where its layout puts it, over the window it belongs to, when it shows.
            QLDialogPlacement::keepWhereLaidOut (*window, true);
            window->addProgressBarComponent (progress);
            window->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
            window->setVisible (true);
            window->enterModalState (true);

            if (progressWindowShown)
                progressWindowShown (*window);
        }

        auto lastBreak = juce::Time::getMillisecondCounter();

        for (int i = 0; i < n; ++i)
        {
            stream.writeText ("\n" + database->getExportLine (rows.getUnchecked (i), columns, true, false), false, false, nullptr);
            progress = (double) i / n;

            if (window != nullptr)
            {
                if (juce::Time::getMillisecondCounter() - lastBreak > 500)
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                    lastBreak = juce::Time::getMillisecondCounter();
                }

                if (! window->isCurrentlyModal())
                    break;
            }
        }

        if (window != nullptr)
        {
            window->exitModalState (0);
            window.reset();
        }
        return true;
    });

    if (! opened)
        QLAlertPresenter::showMessage (TRANS ("Unable to create export file"),
                                       TRANS ("Make sure you have read/write permission at that location and try again."));
    else if (written.failed())
        QLAlertPresenter::showMessage (TRANS ("Write Error"), written.getErrorMessage());
}
