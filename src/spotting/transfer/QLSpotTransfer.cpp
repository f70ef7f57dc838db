#include "spotting/transfer/QLSpotTransfer.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/shm/SharedFileMapping.h"
#include "platform/text/QLUTF8Text.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/spotlists/QLSpotItems.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "scanning/dialogs/QLLogViewer.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/conversion/QLFileConversion.h"
#include "transfer/relink/QLFileLinker.h"
#include "transfer/views/QLFileXfer.h"

#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    juce::File transferLogFile()
    {
        // The log names the user's sound files: it goes into the user's own 0700 folder, not
        // the temporary folder every account shares.
        const auto folder = qlshm::userTempFolder();
        const auto base = folder.empty() ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         : juce::File (QLUTF8Text::toString (folder.c_str()));
        return base.getChildFile ("Transfer Log.txt");
    }

    /** The item's folder path as the naming scheme takes it: "Doors-Wood" for Doors/Wood. */
    juce::String spottingFolderText (const juce::ValueTree& item)
    {
        auto text = getNodeTitle (item).replaceCharacter ('/', '-');
        return text.startsWithChar ('-') ? text.substring (1) : text;
    }
}

QLSpotTransfer::QLSpotTransfer (const juce::File& folder, const juce::ValueTree& options)
    : transferFolder (folder), logFile (transferLogFile())
{
    // Started empty: one line per failed sound and nothing else. Made afresh and never through
    // a link planted under its name.
    logFile.deleteFile();
    const int fd = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close (fd);
    else
        juce::Logger::writeToLog ("QLSpotTransfer: the transfer log could not be made afresh");

    // One copy for the whole run: the run turns "useSourceRateDepth" off for its own transfers
    // only, before any window is made, and never touches the stored preference.
    runOptions = (options.isValid() ? options : QLApplication::getInstance()->valuePrefs).createCopy();
    runOptions.setProperty ("useSourceRateDepth", false, nullptr);
}

QLSpotTransfer::~QLSpotTransfer()
{
    closeWindow();
    logFile.deleteFile();
}

void QLSpotTransfer::closeWindow()
{
    window.reset();
    windowOptions = {};
    windowConversion.reset();
}

const QLProcess& QLSpotTransfer::runningHosts()
{
    // One look (a walk over every window of the desktop) serves the choice and the spotter's
    // window of a sound, and of the sounds that follow it within a short while: the walk costs
    // more than the rest of a quick sound's work. A host that starts or quits is seen by the
    // sounds after that while.
    const auto now = juce::Time::getMillisecondCounter();
    if (hosts == nullptr || now - hostsSeenAt >= hostsLifetimeMs)
    {
        hosts = std::make_unique<QLProcess>();
        hostsSeenAt = now;
    }
    return *hosts;
}

void QLSpotTransfer::logFailure (const juce::String& text)
{
    // Appended only to the file this run made; a name that became a link is not followed.
    const int fd = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
    {
        const auto line = (text + "\r\n").toStdString();
        juce::ignoreUnused (::write (fd, line.data(), line.size()));
        ::close (fd);
    }
    ++errorCount;
}

bool QLSpotTransfer::transferNode (juce::ValueTree node, int, std::shared_ptr<QLFileConversion> conversion)
{
    return transferNode (std::move (node), std::move (conversion));
}

bool QLSpotTransfer::transferNode (juce::ValueTree node, std::shared_ptr<QLFileConversion> conversion)
{
    if (node.hasType ("f"))
    {
        for (int i = 0; i < node.getNumChildren(); ++i)
            if (! transferNode (node.getChild (i), conversion))
                return false;
        return true;
    }

    if (node.hasType ("i"))
        return transferItem (node, {}, conversion);

    return true;
}

juce::File QLSpotTransfer::destinationFor (const juce::ValueTree& item, const juce::ValueTree& options) const
{
    // The titles of the item's folders up to the nearest folder with its own transfer path
    // (which is then the base) or up to the root (the run's folder is the base).
    juce::StringArray titles;
    juce::File base = transferFolder;

    for (auto folder = item.getParent(); folder.isValid() && folder.getParent().isValid(); folder = folder.getParent())
    {
        if (const auto own = folder["xferpath"].toString(); own.isNotEmpty())
        {
            base = juce::File (own);
            break;
        }
        titles.insert (0, folder["title"].toString());
    }

    if (const auto own = item["xferpath"].toString(); own.isNotEmpty())
    {
        base = juce::File (own);
        titles.clear();
    }

    if (! (bool) options.getProperty ("buildFolderStructure", false))
        return base;

    auto destination = base;
    for (const auto& title : titles)
        if (title.isNotEmpty())
            destination = destination.getChildFile (juce::File::createLegalFileName (title));
    return destination;
}

bool QLSpotTransfer::transferItem (juce::ValueTree item, juce::ValueTree options, std::shared_ptr<QLFileConversion> conversion)
{
    if (! item.isValid())
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in QLSpotTransfer.cpp:" + juce::String (__LINE__));
        return true;
    }

    if (! options.isValid())
        options = runOptions;

    // The application is held while its preferences are read: a reference into a temporary
    // holder would outlive the application when nothing else holds it.
    const auto application = QLApplication::getInstance();
    if ((bool) application->v5Prefs.getProperty ("listenToXferFlag", true) && (bool) item.getProperty ("flag", false))
        return true;

    const auto destination = destinationFor (item, options);
    if (! destination.isDirectory() && ! destination.createDirectory().wasOk())
    {
        logFailure (TRANS ("Unable to Create Directory:") + destination.getFullPathName());
        return false;
    }

    const auto stored = item["sourcefile"].toString();
    const auto source = resolveSource != nullptr ? resolveSource (stored)
                                                 : (juce::File::isAbsolutePath (stored) && juce::File (stored).existsAsFile()
                                                        ? stored : juce::String());
    if (source.isEmpty())
    {
        logFailure (TRANS ("Missing source file:") + stored);
        return false;
    }

    // Opening and closing a window for every sound costs more than the spot list's own work on
    // it: the run's sounds share one, made for the first of them.
    if (window == nullptr || windowOptions != options || windowConversion != conversion)
    {
        closeWindow();
        window = QLFileXfer::factory != nullptr ? QLFileXfer::factory (true, options)
                                                : boost::make_shared<QLFileXfer> (true, options, conversion);
        windowOptions = options;
        windowConversion = conversion;
    }
    if (itemTotal != -1)
        window->setProgress (++itemIndex, itemTotal);

    auto metadata = spotItemToMetadata (item);
    if (metadata == nullptr)
        metadata = boost::make_shared<QLCFDictionary>();

    const auto folderText = spottingFolderText (item);
    metadata->setString (folderText, "SpottingFolderPath");
    metadata->setString (folderText, "SpottingFolder");
    metadata->setFloat ((float) (double) item.getProperty ("pitch", 1.0), "Pitch");
    metadata->setFloat ((float) (double) item.getProperty ("inpoint", 0.0), "InPoint");
    metadata->setFloat ((float) (double) item.getProperty ("outpoint", 1.0), "OutPoint");

    // A title of the user's own names the file, as a quoted naming scheme.
    const auto title = item["title"].toString();
    if (title.isNotEmpty() && title != metadata->getString ("Filename"))
        metadata->setString (title.startsWithChar ('\'') ? title : "'" + title + "'", "OverrideScheme");

    const auto frames = window->transferFile (source, metadata, destination.getFullPathName(),
                                              (int) options.getProperty ("xferOption", 0));
    if (frames <= 0)
    {
        closeWindow();
        return false;
    }

    ++writtenCount;
    if (auto* metrics = QLMetrics::getInstance())
        metrics->logTransfer (source, destination.getFullPathName());

    item.setProperty ("flag", true, nullptr);

    if (transferOnly)
        return true;

    if (spotter != nullptr)
    {
        window->spotTransferredFiles (spotPosition, *spotter);
        spotPosition += frames;
        return true;
    }

    const auto daw = options.getPropertyAsValue ("daw", nullptr);
    const auto& running = runningHosts();
    selectRunningDAW (daw, running);
    auto ownSpotter = QLDAWSpot::createSpotter (daw.toString(), running);
    window->spotTransferredFiles (spotPosition, *ownSpotter);
    spotPosition += frames;

    if ((bool) options.getProperty ("activateDAW", true))
        ownSpotter->activate();

    return true;
}

//==============================================================================
void QLSpotTransfer::install()
{
    auto& services = QLSpotViewServices::get();
    services.makeSpotTransfer = [] (const juce::File& folder, int total, bool onlyTransfer, QLDAWSpot* runSpotter)
        -> std::unique_ptr<QLSpotTransferJob>
    {
        auto run = std::make_unique<QLSpotTransfer> (folder);
        run->setItemTotal (total);
        run->setSpotter (runSpotter, onlyTransfer);
        if (auto& locate = QLSpotViewServices::get().locateSource)
            run->resolveSource = [locate] (const juce::String& stored) { return locate (stored, 0); };
        return run;
    };
    services.resolveFile = [] (const juce::String& stored) { return fileLinkOptionsInstance().resolveFile (stored); };
    services.lookUpFile = [] (const juce::String& stored) { return QLAutoLookup::locateFile (stored); };
    services.conversionOptions = [] (QLFileConversion& conversion) { return conversion.getOptions(); };
    services.transferToken = []
    {
        auto token = QLFileConversion::newTransferToken();
        return std::shared_ptr<void> (token.release(), [] (void* held)
        {
            QLFileConversion::decrementTransferCount();
            delete static_cast<char*> (held);
        });
    };
    services.showTransferLog = [] (const juce::File& log)
    {
        QLLogViewer viewer;
        viewer.setSize (500, 400);
        viewer.loadFile (log);
    };
}
