#include "app/window/MainWindow.h"

#include "app/startup/HQInitializer.h"
#include "app/window/MainWindowPlacement.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "app/identity/QLApplicationName.h"
#include "app/identity/QLApplicationVersion.h"
#include "app/branding/QLCustomization.h"
#include "app/hooks/QLStartupHooks.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/formats/QLKeyMappingsXml.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/displays/QLDisplays.h"
#include "platform/focus/QLKeyboardFocusKeeper.h"

namespace
{
constexpr int mainWindowMenuBarHeight = 18;

juce::File mainWindowLibraryFile (const juce::String& name)
{
    return QLSQLiteController::getDatabasesFolder().getChildFile (name + ".sqlite");
}
}

juce::String MainWindow::getWindowTitle()
{
    return getQLApplicationName() + " - build " + getQLApplicationVersion();
}

juce::Colour MainWindow::getBackgroundColour()
{
    return QLCustomization::getInstance()->getCustomColour ("MainWindowBGColour", juce::Colour::fromRGB (92, 104, 110));
}

MainWindow::MainWindow()
    : juce::DocumentWindow (getWindowTitle(), getBackgroundColour(), juce::DocumentWindow::allButtons, true)
{
    auto application = QLApplication::getInstance();

    const juce::Point<int> storedPosition (application->getIntPreference ("mainWindowPosX", 0),
                                           application->getIntPreference ("mainWindowPosY", 0));
    const auto placement = MainWindowPlacement::compute (QLDisplays::current(), storedPosition,
                                                         application->getIntPreference ("mainWindowWidth", MainWindowPlacement::defaultWidth),
                                                         application->getIntPreference ("mainWindowHeight", MainWindowPlacement::defaultHeight));

    setUsingNativeTitleBar (true);
    setDropShadowEnabled (false);
    // Stored as the window's own area, and placed back there rather than a title bar lower.
    QLDialogPlacement::placeClientAt (*this, placement.bounds);
    setResizable (true, false);
    setResizeLimits (MainWindowPlacement::minimumWidth, MainWindowPlacement::minimumHeight,
                     placement.maximumWidth, placement.maximumHeight);

    auto* commands = HQInitializer::getCommandManager();
    auto* content = new TrellisContent();

    if (auto* menus = dynamic_cast<juce::MenuBarModel*> (static_cast<juce::Component*> (content)))
        setMenuBar (menus, mainWindowMenuBarHeight);

    setContentOwned (content, false);

    // The content takes the stored main-window colour as if it had just changed.
    application->colours.sendPropertyChangeMessage ("mainWinBGColor");

    content->resized();

    // Nothing inside has had the keyboard yet: the results list takes it.
    focusKeeper = std::make_unique<QLKeyboardFocusKeeper> (*this, [this]() -> juce::Component*
    {
        auto* shown = getContent();
        if (shown == nullptr)
            return nullptr;
        if (auto* table = shown->getResultsTable())
            return table;
        return shown;
    });

    setVisible (true);

    openStartupDatabase();

    auto mappings = application->loadKeyMappings();
    if (mappings != nullptr && commands != nullptr)
        restoreKeyMappings (*commands->getKeyMappings(), *mappings);

    if (auto* peer = getPeer())
        peer->grabFocus();

    if (auto& runStartupScript = QLStartupHooks::get().runStartupScript)
        runStartupScript();
}

MainWindow::~MainWindow()
{
    focusKeeper.reset();

    auto application = QLApplication::getInstance();
    const auto bounds = getBounds();
    application->setIntPreference ("mainWindowWidth", bounds.getWidth());
    application->setIntPreference ("mainWindowHeight", bounds.getHeight());
    application->setIntPreference ("mainWindowPosX", bounds.getX());
    application->setIntPreference ("mainWindowPosY", bounds.getY());

    setMenuBar (nullptr);
    clearContentComponent();
}

TrellisContent* MainWindow::getContent() const
{
    return dynamic_cast<TrellisContent*> (getContentComponent());
}

void MainWindow::closeButtonPressed()
{
    // A plain quit: the shut-down releases the initializer, which deletes this window.
    QLApplication::requestQuit();
}

void MainWindow::openStartupDatabase()
{
    auto& openLibrary = QLStartupHooks::get().openLocalDatabase;

    // Without a controller there is nothing to open a library with.
    if (openLibrary == nullptr)
        return;

    // The first rule that applies ends the choice; a library that fails to open is not
    // followed by another, so the user sees why it failed rather than a different library.
    const auto libraryName = QLCustomization::getInstance()->getLibraryName();

    if (libraryName.isNotEmpty())
    {
        const auto file = mainWindowLibraryFile (libraryName);
        juce::Logger::outputDebugString ("****" + file.getFullPathName());

        if (file.existsAsFile())
        {
            openLibrary (libraryName);
            return;
        }
    }

    const auto lastOpened = QLApplication::getInstance()->getPreference ("lastOpenedDB", {});

    if (lastOpened.isNotEmpty() && mainWindowLibraryFile (lastOpened).existsAsFile()
        && openLibrary (lastOpened))
    {
        if (auto* content = getContent())
            content->restoreSavedFacetFields();
        return;
    }

    auto libraries = QLSQLiteController::getDatabasesFolder().findChildFiles (juce::File::findFiles, false, "*.sqlite");

    // The last library, when it failed to open, has said why; it is not tried a second time, and
    // being there it is no reason to ask for a new one.
    if (lastOpened.isNotEmpty() && libraries.contains (mainWindowLibraryFile (lastOpened)))
    {
        libraries.removeFirstMatchingValue (mainWindowLibraryFile (lastOpened));
        if (libraries.isEmpty())
            return;
    }

    if (! libraries.isEmpty())
    {
        // Listed by name, so the same folder always opens the same library.
        std::sort (libraries.begin(), libraries.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        openLibrary (libraries.getFirst().getFileNameWithoutExtension());
        return;
    }

    // No library at all: the user is asked for a new one once start-up has returned to the
    // message loop, and the command itself runs later again, so start-up never waits for it.
    juce::MessageManager::callAsync ([]
    {
        if (auto* commands = HQInitializer::getCommandManager())
            commands->invoke (juce::ApplicationCommandTarget::InvocationInfo (createNewDatabaseCommand), true);
    });
}
