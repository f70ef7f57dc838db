#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"

#include <cstdlib>

/** A preferences model in a throwaway support folder, with alerts, reveals and quit requests
    recorded, a program folder of its own (for qlconfig.lua and Resources) and an empty common
    application-data folder. Write files into `support`, `program` or `common` before `start`. */
class TestApplication
{
public:
    TestApplication()
    {
        QLApplication::setSupportFolderOverride (support);
        QLApplication::setProgramFolderOverride (programFolder.get());
        QLApplication::setQuitHandler ([this] { ++quitRequests; });
        previousCommon = juce::SystemStats::getEnvironmentVariable ("QL_COMMON_APPDATA", {});
        ::setenv ("QL_COMMON_APPDATA", commonFolder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~TestApplication()
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
        QLApplication::setProgramFolderOverride ({});
        QLApplication::setQuitHandler ({});
        if (previousCommon.isNotEmpty())
            ::setenv ("QL_COMMON_APPDATA", previousCommon.toRawUTF8(), 1);
        else
            ::unsetenv ("QL_COMMON_APPDATA");
    }

    QLApplication& start()
    {
        app = QLApplication::getInstance();
        return *app;
    }

    /** Deletes the model (which writes its file) and makes a new one on the same folders. */
    QLApplication& restart()
    {
        app = nullptr;
        return start();
    }

    juce::XmlElement* storedXml (const juce::String& key)
    {
        stored = juce::parseXML (support.getChildFile ("QLHQPrefsWinBeta.xml"));
        if (stored == nullptr)
            return nullptr;
        for (auto* value : stored->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value;
        return nullptr;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    qltest::LogCapture log;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope { launcher };
    qltest::TempFolder supportParent, programFolder, commonFolder;
    juce::File support = supportParent.child ("REVedoDuru");
    juce::File program = programFolder.get();
    juce::File common = commonFolder.get();
    int quitRequests = 0;
    QLApplication::Ptr app;

private:
    std::unique_ptr<juce::XmlElement> stored;
    juce::String previousCommon;
};
