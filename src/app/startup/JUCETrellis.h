#pragma once

#include "app/startup/HQInitializer.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "spotting/connectors/QLDAWConnections.h"

#include <memory>

class QLCurl;
class QLFreeType;
class QLHTTPServerHandle;
class QLMessageGapLog;
class QLPlugInDatabase;
class SSCELookupWord;
class QLRegEx;
class QLSingleInstance;

/**
    The program's JUCE application object. The framework makes it on the message thread, calls
    initialise (the first half of start-up: version, translations, numeric locale, the preferences
    model, then the initializer, which carries the rest) and shutdown when the message loop ends.

    One instance runs per user: a later launch hands its command line to the running one, which
    passes it on like its own start-up command line, and exits.
*/
class JUCETrellis : public juce::JUCEApplication
{
public:
    JUCETrellis();
    ~JUCETrellis() override;

    const juce::String getApplicationName() override     { return "Quillon Razi"; }
    const juce::String getApplicationVersion() override  { return version; }
    // Instances are kept single by our own socket (JUCE's Linux hand-over carries no message).
    bool moreThanOneInstanceAllowed() override           { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void suspended() override;
    void resumed() override;
    void unhandledException (const std::exception* exception, const juce::String& sourceFile, int line) override;

    /** The main content (QLStartupHooks::mainCommandTarget). The command manager starts at the
        application only when no component has had the keyboard focus yet: in a fresh home the
        first dialog held it and has gone. Without this, the main window's toolbar buttons stay
        disabled until a click somewhere in the window, and the first click on one is lost. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    /** What start-up installs before the main state and the window exist: each library above
        another hands the lower one its services (connectors, modules, readers, the spot-list
        transfer, the rack host). initialise calls it; a test that starts the program in its own
        process calls it before making the initializer. */
    static void installSubsystemServices();

    /** The version text compiled into the program; empty when none was given. */
    static juce::String versionFromBuild (const char* compiledVersion);

    /** A command line as the controller takes it: blanks and line breaks trimmed, one leading
        quote removed, and a trailing quote too when there was a leading one. */
    static juce::String cleanCommandLine (const juce::String& commandLine);

    /** The messages of unhandledException, as they are logged. */
    static juce::StringArray exceptionLogLines (const std::exception* exception, const juce::String& sourceFile, int line);

    /** The locale check of start-up: true when 0.555555 survives printing and reading back. */
    static bool numbersRoundTrip();

private:
    HQInitializer::Ptr initializer;
    juce::ReferenceCountedObjectPtr<QLCurl> curl;
    juce::ReferenceCountedObjectPtr<QLFreeType> freeType;
    std::unique_ptr<QLRegEx> splitPairPattern;
    std::unique_ptr<QLPlugInDatabase> plugInDatabase;
    juce::ReferenceCountedObjectPtr<QLSamplerFonts> samplerFonts;
    juce::String version;
    QLReaperSpot reaperSpotter;
    QLNuendoSKISpotter nuendoSpotter;
    std::shared_ptr<SSCELookupWord> spellChecker;
    std::unique_ptr<QLHTTPServerHandle> httpServer;
    std::unique_ptr<QLSingleInstance> singleInstance;
    std::unique_ptr<QLMessageGapLog> messageGapLog;
    bool started = false;
};
