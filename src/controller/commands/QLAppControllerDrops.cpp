#include "controller/QLAppController.h"
#include "foundation/formats/QLBoundedImages.h"

#include "app/preferences/QLApplication.h"
#include "foundation/files/FileNameHelpers.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/files/WholeFileCopy.h"

// Files dropped on the main window: by their names they install the UCS vendor script or Lua
// scripts, match a Pro Tools session, become the selection's artwork or are scanned.

namespace
{
constexpr int qlDropRescanScriptsCommand = 8301;

bool qlDropEndsWithAny (const juce::String& path, std::initializer_list<const char*> endings)
{
    for (auto* ending : endings)
        if (path.endsWithIgnoreCase (ending))
            return true;
    return false;
}

void qlDropNotice (const juce::String& title, const juce::String& text)
{
    QLAlertPresenter::showMessage (TRANS (title), TRANS (text), QLAlert::Icon::none);
}

void qlDropLogFailedCopy (const juce::Result& copied)
{
    if (copied.failed())
        juce::Logger::writeToLog (copied.getErrorMessage());
}
}

void QLAppController::filesDropped (const juce::StringArray& paths)
{
    if (resultsDragFlag.load() == 1)
    {
        juce::Logger::writeToLog ("FilesDropped Ignored because of winFileGuard");
        return;
    }

    if (paths.isEmpty())
        return;

    juce::Logger::writeToLog ("FilesDropped:" + paths[0]);

    if (currentDatabase == nullptr)
    {
        qlDropNotice ("No Active Database", "To properly scan soundfiles, you need to have an active database.");
        return;
    }

    auto supportFolder = QLApplication::getInstance()->getSupportFolder();

    // The vendor script's name is matched with its case: "UCSVENDOR.LUA" is an ordinary script.
    if (paths.size() == 1 && paths[0].endsWith ("ucsvendor.lua"))
    {
        const auto target = supportFolder.getChildFile ("ucsvendor.lua");
        // The installed table itself, dropped from the support folder, is already in place.
        // Copied whole over the one there, which stays when the copy fails.
        if (! isSameFile (juce::File (paths[0]), target))
            qlDropLogFailedCopy (copyFileWhole (juce::File (paths[0]), target));
        loadUCSVendor();
        if (commandManager != nullptr)
            commandManager->commandStatusChanged();
        return;
    }

    int next = 0;
    bool cancelled = false;
    installDroppedScripts (paths, next, cancelled);

    if (cancelled)
        return;

    if (next > 0 && next == paths.size())
    {
        if (commandManager != nullptr)
            commandManager->invokeDirectly (qlDropRescanScriptsCommand, true);
        return;
    }

    auto perms = userPermissions != nullptr ? userPermissions : QLUserPerms::getInstance();

    if (paths.size() == 1)
    {
        const auto& path = paths[0];

        if (qlDropEndsWithAny (path, { "ptf", "ptx" }))
        {
            matchProToolsSession (path);
            return;
        }

        if (qlDropEndsWithAny (path, { "jpg", "jpeg", "png" }))
        {
            if (! perms->checkPermission ("editRecords"))
            {
                qlDropNotice ("No Permission", "Sorry, you do not have permission to edit records in this database.");
                return;
            }

            const juce::File imageFile (path);
            const auto image = loadBoundedImage (imageFile);

            if (image.isValid())
                assignImageToSelection (image, imageFile);
            else
                qlDropNotice ("Invalid Artwork",
                              "Sorry, the image could not be read.  Please try converting to a different format, or trying another.");
            return;
        }
    }

    if (perms->checkPermission ("scanSounds"))
        scanSounds (paths);
    else
        qlDropNotice ("No Permission", "Sorry, you do not have permission to scan sounds into this database.");
}

void QLAppController::installDroppedScripts (const juce::StringArray& paths, int& next, bool& cancelled)
{
    const auto scriptsFolder = QLApplication::getInstance()->getSupportFolder().getChildFile ("Scripts");

    // The first file that is no script ends the installing; the drop then goes on with the
    // whole list (the scripts copied so far stay).
    for (next = 0; next < paths.size() && paths[next].endsWithIgnoreCase ("lua"); ++next)
    {
        if (next == 0 && ! scriptsFolder.isDirectory())
            scriptsFolder.createDirectory();

        const juce::File source (paths[next]);
        const auto target = scriptsFolder.getChildFile (source.getFileName());

        // A script dropped from the Scripts folder itself is installed already: deleting the
        // "existing" one before the copy would delete the only one.
        if (isSameFile (source, target))
            continue;

        if (target.exists())
        {
            // "Overwire" is the box's own word.
            QLAlert box { TRANS ("Script Exists"),
                          TRANS ("A script with this name exists already.  Would you like to overwrite, skip or cancel?"),
                          { TRANS ("Overwire"), TRANS ("Skip"), TRANS ("Cancel") }, QLAlert::Icon::none };
            const auto answer = QLAlertPresenter::current().ask (box);

            if (answer == 1)
                continue;

            if (answer != 0)
            {
                cancelled = true;
                return;
            }
        }

        // Copied whole: an overwritten script stays as it was when the copy fails. A copy that
        // fails is only logged; the drop goes on.
        qlDropLogFailedCopy (copyFileWhole (source, target));
    }
}
