#include "transfer/mirror/QLCopyFilesLoggerViewer.h"

#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/files/FileReplacement.h"

namespace
{
/** The text as UTF-16 little-endian code units, without a byte-order mark. */
void copyLogWriteUtf16 (juce::OutputStream& out, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();
        if (c >= 0x10000)
        {
            const auto v = c - 0x10000;
            out.writeShort ((short) (0xd800 + (v >> 10)));
            out.writeShort ((short) (0xdc00 + (v & 0x3ff)));
        }
        else
        {
            out.writeShort ((short) c);
        }
    }
}
}

//==============================================================================
QLCopyFilesLoggerModel::QLCopyFilesLoggerModel (const std::map<int, juce::String>& columnMap)
    : columns (columnMap)
{
}

boost::shared_ptr<QLCFDictionary> QLCopyFilesLoggerModel::getRow (int row)
{
    {
        const juce::ScopedLock sl (cacheLock);
        if (auto found = cache.find (row); found != cache.end())
            return found->second;
    }
    if (! rowFunction)
        return nullptr;

    auto record = rowFunction (row);
    if (record == nullptr)
        return nullptr;

    const juce::ScopedLock sl (cacheLock);
    if (cache.emplace (row, record).second)
    {
        cacheOrder.push_back (row);
        if ((int) cache.size() > maximumCachedRows)
        {
            cache.erase (cacheOrder.front());
            cacheOrder.pop_front();
        }
    }
    return record;
}

int QLCopyFilesLoggerModel::getNumCachedRows() const
{
    const juce::ScopedLock sl (cacheLock);
    return (int) cache.size();
}

int QLCopyFilesLoggerModel::getNumRows()
{
    return numRowsFunction ? numRowsFunction() : 0;
}

void QLCopyFilesLoggerModel::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll (juce::Colours::red.brighter (0.3f));
    else
        g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId));
}

void QLCopyFilesLoggerModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    const auto record = getRow (row);
    const auto key = columns.count (columnId) > 0 ? columns.at (columnId) : juce::String();
    const auto text = record != nullptr && key.isNotEmpty() ? record->getString (key) : juce::String();

    const auto textColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::textColourId);
    g.setColour (selected ? juce::Colour::contrasting (textColour, juce::Colours::red) : textColour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (text, 4, 4, width, height, juce::Justification::centredLeft, 1, 1.0f);
}

//==============================================================================
QLCopyFilesLoggerViewer::QLCopyFilesLoggerViewer (QLLuaProcessLogger::Ptr logToShow)
    : columns { { 1, "error" }, { 2, "type" } },
      widths { { "error", 200 }, { "type", 600 } },
      exportButton ("Export Text"),
      model (columns),
      table ("logViewer", &model),
      log (std::move (logToShow))
{
    exportButton.setTooltip ("Exports the selected items as a report");
    addAndMakeVisible (exportButton);
    exportButton.addListener (this);

    auto logger = log;
    model.numRowsFunction = [logger] { return logger != nullptr ? logger->getErrorCount() : 0; };
    model.rowFunction = [logger] (int row) { return logger != nullptr ? logger->getError (row) : nullptr; };

    addAndMakeVisible (table);
    for (const auto& [id, name] : columns)
        table.getHeader().addColumn (name, id, widths[name], 30, -1,
                                     juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                                         | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu);
    table.updateContent();
}

QLCopyFilesLoggerViewer::~QLCopyFilesLoggerViewer()
{
    exportButton.removeListener (this);
}

juce::String QLCopyFilesLoggerViewer::getRowText (int row)
{
    const auto record = model.getRow (row);
    return record != nullptr ? record->getString ("error") + " (" + record->getString ("type") + ")" : juce::String();
}

void QLCopyFilesLoggerViewer::buttonClicked (juce::Button* button)
{
    if (button == &exportButton)
        exportText();
}

std::function<void (QLFlexiProgressThread&)>& QLCopyFilesLoggerViewer::progressRunner()
{
    static std::function<void (QLFlexiProgressThread&)> runner = [] (QLFlexiProgressThread& job)
    {
        job.runThread (juceThreadPriority (9));
    };
    return runner;
}

void QLCopyFilesLoggerViewer::exportText()
{
    rowsToExport = table.getSelectedRows();
    if (rowsToExport.isEmpty())
    {
        const int rows = model.getNumRows();
        if (rows > 0)
            rowsToExport.addRange ({ 0, rows });
    }
    if (rowsToExport.isEmpty())
        return;

    QLChooserRequest request;
    request.title = "Query Export";
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::save;
    request.warnAboutOverwriting = true;
    auto file = QLChooserPresenter::chooseOne (request);
    if (file == juce::File())
        return;

    if (! file.hasFileExtension ("txt"))
        file = file.withFileExtension ("txt");

    QLFlexiProgressThread job ("Exporting List", false);
    job.body = [this, file] (QLFlexiProgressThread* thread) { writeReport (thread, file); };
    progressRunner() (job);
}

void QLCopyFilesLoggerViewer::writeReport (QLFlexiProgressThread* thread, const juce::File& file)
{
    // The report replaces the file only once all of it reached the disk; one that could not be
    // written is said.
    const auto written = writeFileWhole (file, [this, thread] (juce::OutputStream& out)
    {
        // A byte-order mark first, then everything in UTF-16 little-endian with bare line feeds.
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe);
        copyLogWriteUtf16 (out, columns[1] + "\t" + columns[2] + "\n");

        const int total = rowsToExport.size();
        for (int i = 0; i < total; ++i)
        {
            if (thread != nullptr && thread->threadShouldExit())
                break;
            if (auto record = model.getRow (rowsToExport[i]))
                copyLogWriteUtf16 (out, record->getString (columns[1]) + "\t" + record->getString (columns[2]) + "\n");
            if (thread != nullptr)
                thread->setProgress ((double) i / (double) total);
        }
        return true;
    });
    if (written.failed())
    {
        juce::Logger::writeToLog (written.getErrorMessage());
        QLAlertPresenter::showMessage (TRANS ("Write Error"), written.getErrorMessage());
    }
}

void QLCopyFilesLoggerViewer::resized()
{
    exportButton.setBounds (10, getHeight() - 35, 100, 25);
    table.setBounds (0, 0, getWidth(), getHeight() - 40);
}
