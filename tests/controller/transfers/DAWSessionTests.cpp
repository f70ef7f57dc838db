/*
 * Drives the controller's DAW session detection and session matching with test doubles in place of
 * the real connectors and session reader. The fixture registers the doubles by name and installs a
 * reader factory, so the objects the controller creates for itself answer from static fields that
 * a test sets beforehand. Results are read back from the preferences, the bubble text, the log and
 * the alerts that FormPresenter records. Detection is limited by time, so a test sleeps past that
 * window before it expects a new session path to be picked up.
 */
#include "../TransferTestSupport.h"

#include "audition/player/QLAudioPlayer.h"
#include "controller/platform/ForegroundWatcher.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "spotting/connectors/QLProToolsSession.h"

namespace qltest
{
namespace
{
/** The REAPER and Steinberg connectors as their extensions would answer. */
struct SessionReaper : public QLReaperSpot
{
    // Static because the registered factory creates the instances, out of the test's reach. The
    // path and the selection keep their values from one test to the next, so a test sets what it
    // relies on.
    static inline juce::String sessionPath;
    static inline juce::var selected;
    // Counts constructions, which lets a test prove that no connector was even created, not merely
    // that its path was ignored.
    static inline int made = 0;
    SessionReaper()  { ++made; }
    juce::String getSessionPath() override  { return sessionPath; }
    juce::var getSelectedItem() override    { return selected; }
};

struct SessionSteinberg : public QLNuendoSKISpotter
{
    static inline juce::String sessionPath;
    // Answers before returning, so the path has already arrived when sessionPathChanged() returns
    // and the test has nothing to wait for.
    void requestSessionPath (QLNuendoSKI::SessionCallback callback) override  { callback (48000.0f, 24, sessionPath); }
};

struct SessionReader : public QLProToolsSession::Reader
{
    // A result of 0 lets matching go on, while -2 is logged as a parse failure. Type code 3 ends
    // up as "wav" in the preferences and 2 as "aif".
    static inline int result = 0, typeCode = 3;
    int load (const juce::String&) override  { return result; }
    int getSampleRate() const override       { return 96000; }
    int getBitDepth() const override         { return 24; }
    int getAudioFileTypeCode() const override  { return typeCode; }
};

/** A presenter that answers forms as the user would, and can ask again from inside the dialog. */
struct FormPresenter : public QLAlertPresenter
{
    void show (const QLAlert& alert) override  { shown.push_back (alert); }
    int ask (const QLAlert& alert) override    { shown.push_back (alert); return answer; }
    // Records the form as the controller built it, then answers the toggle in the caller's own
    // alert, which is why the parameter is a non-const reference.
    int askForm (QLAlert& alert) override
    {
        shown.push_back (alert);
        // The field is absent from some forms, for example the one for "x.PTX", so null is a
        // normal case here.
        if (auto* toggle = alert.field ("interleaved"))
            toggle->on = toggleOn;
        // Runs while the controller is still waiting inside askForm(), so a call made from here is
        // nested in the outer one.
        if (duringDialog)
            duringDialog();
        return answer;
    }

    std::vector<QLAlert> shown;
    // 0 accepts the form and 1 cancels it.
    int answer = 0;
    bool toggleOn = true;
    std::function<void()> duringDialog;
};

struct DAWSession : public TransferFixture
{
    // Must stay declared before scopedForms, which is built from it: members are destroyed in
    // reverse order, so the presenter outlives its scope.
    FormPresenter forms;
    QLScopedAlertPresenter scopedForms { forms };
    juce::File sessionFile;

    // The registered names are the values the tests put into the "daw" preference to choose a
    // connector.
    DAWSession()
    {
        QLDAWSpot::registerSpotter ("Quillon Reaper Extension", [] { return static_cast<QLDAWSpot*> (new SessionReaper()); });
        QLDAWSpot::registerSpotter ("Quillon Steinberg SKI", [] { return static_cast<QLDAWSpot*> (new SessionSteinberg()); });
        QLProToolsSession::readerFactory = [] { return std::make_unique<SessionReader>(); };
        // Statics outlive the fixture, so a count, an error or a type code from an earlier test
        // would otherwise carry over.
        SessionReaper::made = 0;
        SessionReader::result = 0;
        SessionReader::typeCode = 3;
        // Only a path, no file is written: SessionReader::load() ignores its argument, and the
        // tests use just the name and the parent folder.
        sessionFile = support.child ("s/x.ptx");
    }

    ~DAWSession() override
    {
        // Both hooks are static, and a finder set by a test captures its fixture, so it must not
        // remain once the fixture is gone.
        QLProToolsSession::readerFactory = {};
        QLProToolsSession::recentSessionFinder = {};
    }

    QLAppController& detecting()
    {
        auto& c = start();
        // Fixes the answer, so detection does not depend on which application is in front on the
        // test machine.
        c.inFrontQuery = [] { return true; };
        app->v5Prefs.setProperty ("autodetect", true, nullptr);
        return c;
    }

    /** Lets more than the detection's 500 ms pass since the last one. */
    static void waitOutTheLastDetection()  { juce::Thread::sleep (520); }
};

TEST_F (DAWSession, ReaperSessionBecomesTheTransferPathOnceAndTheSamePathDoesNothing)
{
    auto& c = detecting();
    waitOutTheLastDetection();
    SessionReaper::sessionPath = "/p/Audio";
    LogCapture log;

    c.sessionPathChanged();
    EXPECT_EQ (prefs().getProperty ("xferPath").toString(), "/p/Audio");
    EXPECT_TRUE (log.contains ("Setting Session Path from Reaper"));
    EXPECT_EQ (c.getBubbleText(), "Transfer Path Changed:/p/Audio");

    // Within 500 ms of the last detection nothing is asked.
    SessionReaper::sessionPath = "/p/Other";
    c.sessionPathChanged();
    EXPECT_EQ (prefs().getProperty ("xferPath").toString(), "/p/Audio");

    // The same folder again: no line, no bubble.
    waitOutTheLastDetection();
    SessionReaper::sessionPath = "/p/Audio";
    log.clear();
    // Puts a marker into the bubble: had the next detection shown its message, "other" would have
    // been replaced.
    c.showBubbleMessage ("other", 0, 0, false);
    c.sessionPathChanged();
    EXPECT_FALSE (log.contains ("Setting Session Path"));
    EXPECT_EQ (c.getBubbleText(), "other");
}

TEST_F (DAWSession, NoDetectionWithAutodetectOffDuringABatchOrForOtherDAWs)
{
    auto& c = detecting();
    int fired = 0;
    // Declared after the counter it writes to, so it disconnects before the counter goes out of
    // scope.
    boost::signals2::scoped_connection connection = c.foregroundChangedSignal.connect ([&fired] { ++fired; });
    SessionReaper::sessionPath = "/p/Audio";

    app->v5Prefs.setProperty ("autodetect", false, nullptr);
    waitOutTheLastDetection();
    // With autodetect off the activation is still announced, so fired goes to 1, but no connector
    // is created.
    c.getForegroundWatcher()->simulateActivation();
    EXPECT_EQ (SessionReaper::made, 0);
    EXPECT_EQ (fired, 1);

    app->v5Prefs.setProperty ("autodetect", true, nullptr);
    c.isBatchRunning = true;
    // During a batch the activation is not even announced: fired stays at 1.
    c.getForegroundWatcher()->simulateActivation();
    EXPECT_EQ (SessionReaper::made, 0);
    EXPECT_EQ (fired, 1);
    c.isBatchRunning = false;

    for (auto* name : { "    No DAW    ", "Nuendo", "Cubase 99" })
    {
        prefs().setProperty ("daw", name, nullptr);
        waitOutTheLastDetection();
        c.sessionPathChanged();
        EXPECT_EQ (SessionReaper::made, 0) << name;
        // The path is checked as well, because the count covers only SessionReaper and would miss
        // a path taken from elsewhere.
        EXPECT_EQ (prefs().getProperty ("xferPath").toString(), xferFolder.getFullPathName()) << name;
    }

    // Not in front: nothing either.
    prefs().setProperty ("daw", "Quillon Reaper Extension", nullptr);
    // The preference names a detectable connector again, which leaves this query as the only thing
    // holding detection back.
    c.inFrontQuery = [] { return false; };
    waitOutTheLastDetection();
    c.sessionPathChanged();
    EXPECT_EQ (SessionReaper::made, 0);
}

TEST_F (DAWSession, SteinbergAnswersThroughItsCallback)
{
    auto& c = detecting();
    prefs().setProperty ("daw", "Quillon Steinberg SKI", nullptr);
    SessionSteinberg::sessionPath = "/n/Audio";
    waitOutTheLastDetection();
    LogCapture log;

    c.sessionPathChanged();
    EXPECT_TRUE (log.contains ("Nuendo Session Callback:/n/Audio"));
    EXPECT_TRUE (log.contains ("Setting Session Path from Steinberg"));
    EXPECT_EQ (prefs().getProperty ("xferPath").toString(), "/n/Audio");
}

TEST_F (DAWSession, AProToolsSessionIsShownAndOfferedForMatching)
{
    auto& c = detecting();
    prefs().setProperty ("daw", "Pro Tools", nullptr);
    QLProToolsSession::recentSessionFinder = [this] { return sessionFile; };
    forms.answer = 1;   // Cancel
    waitOutTheLastDetection();
    LogCapture log;

    c.sessionPathChanged();
    // The bubble shows the name without its extension, so "x.ptx" becomes "x". It and the log line
    // appear even though the form is then cancelled.
    EXPECT_EQ (c.getBubbleText(), "ProTools Session Detected:x");
    EXPECT_TRUE (log.contains ("Matching ProTools Session:" + sessionFile.getFullPathName()));
    ASSERT_EQ (forms.shown.size(), 1u);
    EXPECT_EQ (forms.shown[0].title, "ProTools Session Located");
    EXPECT_EQ (prefs().getProperty ("xferPath").toString(), xferFolder.getFullPathName());
}

TEST_F (DAWSession, TheReaperSelectionBecomesASoundWithItsRegion)
{
    auto& c = start();
    auto file = support.child ("take.wav");
    writeTestWav (file, 4.0);

    auto item = new juce::DynamicObject();
    item->setProperty ("src", file.getFullPathName());
    item->setProperty ("start", 1.0);
    item->setProperty ("len", 2.0);
    // The var takes shared ownership of the object, so the raw pointer needs no delete.
    SessionReaper::selected = juce::var (item);

    const auto sound = c.getReaperSelectedItem();
    EXPECT_EQ (sound.sourceType, 6);
    ASSERT_NE (sound.metadata, nullptr);
    // The region is stored as fractions of the file's length: it starts at 1 s of 4 s, giving
    // 0.25, and ends at 1 + 2 = 3 s of 4 s, giving 0.75.
    EXPECT_NEAR (sound.metadata->getFloat ("InPoint"), 0.25f, 1.0e-4f);
    EXPECT_NEAR (sound.metadata->getFloat ("OutPoint"), 0.75f, 1.0e-4f);

    // The sampler's "Load Current Sound From REAPER" asks the same way.
    const auto& provider = QLAudioPlayer::getInstance()->getSampler().dawSoundProvider;
    ASSERT_TRUE (provider != nullptr);
    EXPECT_EQ (provider().sourceFile, file);

    // A reply that is no object is told (posted), and gives no sound.
    SessionReaper::selected = juce::var ("error");
    EXPECT_EQ (c.getReaperSelectedItem().sourceType, -1);
    ASSERT_TRUE (waitUntil ([&] { return ! forms.shown.empty(); }));
    ASSERT_EQ (forms.shown.size(), 1u);
    EXPECT_EQ (forms.shown[0].title, "Reaper Error");
    // Drops the static value so that no later test finds this reply.
    SessionReaper::selected = juce::var();
}

TEST_F (DAWSession, ProToolsMatchingWritesTheSessionAttributesInOrderOnOK)
{
    auto& c = start();
    // A ValueTree notifies its listeners only when a value really changes. Starting from "aif" and
    // false makes the writes of "wav" and true show up in the recorded order.
    prefs().setProperty ("fileType", "aif", nullptr);
    prefs().setProperty ("interleaved", false, nullptr);
    juce::StringArray written;
    struct Order : juce::ValueTree::Listener
    {
        juce::StringArray& keys;
        explicit Order (juce::StringArray& k) : keys (k) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override  { keys.add (p.toString()); }
    } order (written);
    prefs().addListener (&order);

    c.matchProToolsSession (sessionFile.getFullPathName());
    // The listener is a local object, so it has to be removed before it goes out of scope. This
    // also ends the recording right after the match.
    prefs().removeListener (&order);

    ASSERT_EQ (forms.shown.size(), 1u);
    const auto& dialog = forms.shown[0];
    EXPECT_EQ (dialog.title, "ProTools Session Located");
    ASSERT_NE (dialog.component, nullptr);
    EXPECT_EQ (dialog.component->getWidth(), 500);
    EXPECT_EQ (dialog.component->getHeight(), 100);
    ASSERT_NE (dialog.field ("interleaved"), nullptr);
    EXPECT_EQ (dialog.field ("interleaved")->text, "Interleaved Audio");

    // Takes this key out wherever it occurs, so the order below holds with or without it.
    written.removeString ("xferOption");
    EXPECT_EQ (written.joinIntoString (","), "bitDepth,sampleRate,fileType,interleaved,xferPath,daw");
    EXPECT_EQ ((int) prefs().getProperty ("sampleRate"), 96000);
    EXPECT_EQ (prefs().getProperty ("fileType").toString(), "wav");
    EXPECT_TRUE ((bool) prefs().getProperty ("interleaved"));
    // The transfer path is the "Audio Files" folder beside the session file: "s/x.ptx" gives
    // "s/Audio Files".
    EXPECT_EQ (prefs().getProperty ("xferPath").toString(), support.child ("s/Audio Files").getFullPathName());
    EXPECT_EQ (prefs().getProperty ("daw").toString(), "Pro Tools");
}

TEST_F (DAWSession, ProToolsMatchingVariants)
{
    auto& c = start();

    // "x.PTX": matched, but no toggle; "ptf" writes interleaved false; type 2 is AIFF.
    SessionReader::typeCode = 2;
    c.matchProToolsSession (support.child ("s/x.PTX").getFullPathName());
    ASSERT_EQ (forms.shown.size(), 1u);
    EXPECT_EQ (forms.shown[0].field ("interleaved"), nullptr);
    EXPECT_FALSE ((bool) prefs().getProperty ("interleaved"));
    EXPECT_EQ (prefs().getProperty ("fileType").toString(), "aif");

    // Set to true first, so that the false read afterwards must have been written by the match.
    prefs().setProperty ("interleaved", true, nullptr);
    c.matchProToolsSession (support.child ("s/y.ptf").getFullPathName());
    EXPECT_FALSE ((bool) prefs().getProperty ("interleaved"));

    // Cancel writes nothing.
    forms.answer = 1;
    // The matches above left "Pro Tools" here; without another value a cancelled match could not
    // be told from an accepted one.
    prefs().setProperty ("daw", "Quillon Reaper Extension", nullptr);
    c.matchProToolsSession (sessionFile.getFullPathName());
    EXPECT_EQ (prefs().getProperty ("daw").toString(), "Quillon Reaper Extension");

    // A second call while the dialog shows returns at once.
    forms.answer = 0;
    const auto before = forms.shown.size();
    forms.duringDialog = [&c, this]
    {
        forms.duringDialog = {};
        c.matchProToolsSession (sessionFile.getFullPathName());
    };
    c.matchProToolsSession (sessionFile.getFullPathName());
    // Only the outer call adds a form, the nested one adds none.
    EXPECT_EQ (forms.shown.size(), before + 1);

    // An unreadable session only logs.
    SessionReader::result = -2;
    LogCapture log;
    // The failed load ends the match before any form is built, so the number of forms stays the
    // same.
    c.matchProToolsSession (sessionFile.getFullPathName());
    EXPECT_TRUE (log.contains ("Unable to parse PT Session:-2"));
    EXPECT_TRUE (log.contains ("No session attributes."));
    EXPECT_EQ (forms.shown.size(), before + 1);
}
}
}
