#include "ScriptingTestSupport.h"

#include "network/catalogue/QLDaemonConnector.h"
#include "network/catalogue/TQErrorMessage.h"
#include "network/catalogue/TunequillHolders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/QLTQConnector.h"

#include <sys/stat.h>

namespace
{
struct CatalogueFixture : public qltest::ScriptingFixture
{
    qltest::TempFolder program;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };

    CatalogueFixture()
    {
        QLApplication::setProgramFolderOverride (program.get());
        program.get().getChildFile ("Resources").createDirectory();
        TunequillHelpers::dialogRunner() = [] (juce::Component&) { return 1; };   // "Connect"
    }

    ~CatalogueFixture() override
    {
        TunequillHelpers::dialogRunner() = {};
        QLApplication::setProgramFolderOverride ({});
    }
};

TEST_F (CatalogueFixture, AMissingCatalogueScriptClosesTheStateAndDeletesTheHolder)
{
    const int before = TunequillHelpers::TunequillHolders::getNumLiveHolders();
    EXPECT_EQ (QLTQConnector::create (juce::ValueTree ("tqprefs")), nullptr);
    EXPECT_EQ (TunequillHelpers::TunequillHolders::getNumLiveHolders(), before);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Error");
    EXPECT_EQ (alerts.alerts()[0].text, "Missing tunequill.lua support file.");
}

TEST_F (CatalogueFixture, TheStateHoldsTheProxyAndTheConnectorAndSavesLoginsWithoutThePassword)
{
    program.get().getChildFile ("Resources/tunequill.lua").replaceWithText ("started = type(TQHolder._proxy) .. ' ' .. type(QLDaemonConnector.processPlaylist)\n"
                                                                                 "return function () return true end");
    juce::ValueTree prefs ("tqprefs");
    const int before = TunequillHelpers::TunequillHolders::getNumLiveHolders();

    lua_State* L = QLTQConnector::create (prefs);
    ASSERT_NE (L, nullptr);
    EXPECT_EQ (TunequillHelpers::TunequillHolders::getNumLiveHolders(), before + 1);
    lua_getglobal (L, "started");
    EXPECT_STREQ (lua_tostring (L, -1), "userdata function");
    lua_pop (L, 1);

    ASSERT_EQ (luaL_dostring (L, "QLDaemonConnector.saveLogin({ serviceIP = 'https://tq.example', username = 'ann', password = 's3cret' })"), 0);
    const auto logins = prefs.getChildWithName ("tqlogins");
    ASSERT_EQ (logins.getNumChildren(), 1);
    EXPECT_TRUE (logins.getChild (0).getType().toString().startsWith ("login"));
    EXPECT_EQ (logins.getChild (0).getProperty ("serviceIP").toString(), "https://tq.example");
    EXPECT_EQ (logins.getChild (0).getProperty ("username").toString(), "ann");
    EXPECT_FALSE (prefs.toXmlString().contains ("s3cret"));
    EXPECT_EQ (QLDaemonConnector::loadSavedPassword ("https://tq.example"), "s3cret");

    struct stat info {};
    ASSERT_EQ (::stat (QLDaemonConnector::getPasswordFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_NE (luaL_dostring (L, "QLDaemonConnector.saveLogin('only one')"), 0);

    lua_close (L);
    EXPECT_EQ (TunequillHelpers::TunequillHolders::getNumLiveHolders(), before);
}
}
