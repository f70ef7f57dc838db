/*
 * Checks token signing, group permissions, the daemon client's outgoing requests, the daemon's
 * log-in panel and settings page, and the encoding of stored secrets. The tests that need the
 * application share one fixture, which points it at a temporary folder; three aliases give that
 * fixture separate suite names. The client tests talk to a loopback server whose thread cuts the
 * received bytes into messages and keeps them under a lock, while the test thread polls for the
 * expected count. Signatures are worked out again or verified through OpenSSL, not compared with
 * stored text.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/QLDaemonPreferences.h"
#include "network/daemon/QLDaemonConnectComponent.h"
#include "network/daemon/QLDaemonHQ.h"
#include "network/signing/QLJWT.h"
#include "network/signing/QLSignature.h"
#include "network/daemon/QLUserPerms.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <thread>

namespace
{
struct NetworkModelFixture : ::testing::Test
{
    NetworkModelFixture()
    {
        // The override comes before getInstance, so that an application built by that call already
        // works in the temporary folder. The destructor goes the other way round: it drops the
        // reference first and clears the override after that.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~NetworkModelFixture() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    qltest::TempFolder support;
    QLApplication::Ptr app;
};

// Turns base64url back into text: the two substituted characters are restored, then '=' is added
// until the length is a multiple of four. A 43-character part gets one '=' and becomes 44.
juce::String fromBase64Url (juce::String text)
{
    text = text.replace ("-", "+").replace ("_", "/");
    while (text.length() % 4 != 0)
        text << "=";
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64 (out, text);
    return out.toString();
}

using Tokens = NetworkModelFixture;

TEST_F (Tokens, AnHS256TokenCarriesItsClaimsInOrderAndTheInstallationsSignature)
{
    app->v5Prefs.setProperty ("webAPITokenKey", "k3y", nullptr);
    ASSERT_TRUE (QLJWT::hasDefaultKey());

    QLJWT::Token* token = nullptr;
    ASSERT_EQ (QLJWT::jwtNew (&token), 0);
    EXPECT_EQ (QLJWT::jwtNew (nullptr), QLJWT::invalidArgument);
    QLJWT::jwtSetDefaultKey (token);
    EXPECT_TRUE (QLJWT::jwtAddGrant (token, "exp", (juce::int64) 1700000000).wasOk());
    EXPECT_TRUE (QLJWT::jwtAddGrant (token, "uri", "releasenotes").wasOk());
    // A second claim of the same name is refused and the first value stays, as the decoded payload
    // below shows.
    EXPECT_EQ (QLJWT::jwtAddGrant (token, "uri", "other").getErrorMessage(), "exists");
    EXPECT_EQ (QLJWT::jwtAddGrant (token, "", 1).getErrorMessage(), "invalid parameters");
    const auto text = QLJWT::jwtEncodeString (token);
    QLJWT::jwtFree (token);

    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    ASSERT_EQ (parts.size(), 3);
    EXPECT_FALSE (text.containsAnyOf ("+/="));
    EXPECT_EQ (fromBase64Url (parts[0]), "{\"typ\":\"JWT\",\"alg\":\"HS256\"}");
    // Compared as exact text, because the order counts: exp was added before uri. The claims have
    // a space after colons and commas, the header has none.
    EXPECT_EQ (fromBase64Url (parts[1]), "{\"exp\": 1700000000, \"uri\": \"releasenotes\"}");

    const auto signingInput = parts[0] + "." + parts[1];
    // The signature covers the two encoded parts with the dot between them, not the decoded JSON.
    // A 32-byte HMAC gives 44 base64 characters with one '='; without it 43 remain.
    const auto expected = hmacSha256Base64 (signingInput.toRawUTF8(), (size_t) signingInput.getNumBytesAsUTF8(), "k3y")
                              .replace ("+", "-").replace ("/", "_").removeCharacters ("=");
    EXPECT_EQ (parts[2], expected);
}

TEST_F (Tokens, NoKeyIsBuiltInAndAnUnsignedTokenIsNeverMade)
{
    EXPECT_FALSE (QLJWT::hasDefaultKey());

    QLJWT::Token* token = nullptr;
    QLJWT::jwtNew (&token);
    QLJWT::jwtAddGrant (token, "uri", "x");
    qltest::LogCapture log;
    const auto text = QLJWT::jwtEncodeString (token);   // algorithm none
    QLJWT::jwtFree (token);
    // A signed token splits into three parts. Two mean that the signature and its dot are both
    // absent, since a trailing dot would give a third, empty part.
    EXPECT_EQ (juce::StringArray::fromTokens (text, ".", "").size(), 2);
    EXPECT_TRUE (log.contains ("jwtEncode: signing failure"));
}

TEST_F (Tokens, AnRS256TokenIsSignedWithThePrivateKeyAndAnotherTextIsRefused)
{
    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> pair (EVP_RSA_gen (2048), EVP_PKEY_free);
    ASSERT_NE (pair, nullptr);
    std::unique_ptr<BIO, decltype (&BIO_free)> pem (BIO_new (BIO_s_mem()), BIO_free);
    ASSERT_EQ (PEM_write_bio_PrivateKey (pem.get(), pair.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    char* pemData = nullptr;
    // The pointer leads into the BIO's own buffer, which is not terminated like a C string; hence
    // the explicit length when the key text is copied.
    const auto pemLength = BIO_get_mem_data (pem.get(), &pemData);

    QLJWT::Token* token = nullptr;
    ASSERT_EQ (QLJWT::jwtNew (&token), 0);
    token->algorithm = QLJWT::Algorithm::RS256;
    token->key = juce::String (pemData, (size_t) pemLength);
    QLJWT::jwtAddGrant (token, "uri", "news");
    const auto text = QLJWT::jwtEncodeString (token);

    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    ASSERT_EQ (parts.size(), 3);
    EXPECT_EQ (fromBase64Url (parts[0]), "{\"typ\":\"JWT\",\"alg\":\"RS256\"}");

    // The signature verifies under the public half over exactly the signing input.
    juce::MemoryOutputStream signature;
    // Decoded here and not through fromBase64Url, since a signature is raw bytes and would not
    // survive as text. A 2048-bit key signs with 256 bytes: 342 characters, padded to 344.
    auto padded = parts[2].replace ("-", "+").replace ("_", "/");
    while (padded.length() % 4 != 0)
        padded << "=";
    ASSERT_TRUE (juce::Base64::convertFromBase64 (signature, padded));
    const auto signingInput = (parts[0] + "." + parts[1]).toStdString();
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> verify (EVP_MD_CTX_new(), EVP_MD_CTX_free);
    ASSERT_EQ (EVP_DigestVerifyInit (verify.get(), nullptr, EVP_sha256(), nullptr, pair.get()), 1);
    EXPECT_EQ (EVP_DigestVerify (verify.get(), static_cast<const unsigned char*> (signature.getData()), signature.getDataSize(),
                                 reinterpret_cast<const unsigned char*> (signingInput.data()), signingInput.size()), 1);

    // A key text that is no private key signs nothing.
    token->key = "not a key";
    juce::MemoryBlock none;
    EXPECT_EQ (QLJWT::jwtSignRsa (token, "a.b", none), QLJWT::invalidArgument);
    EXPECT_EQ (QLJWT::jwtSignRsa (token, "", none), QLJWT::invalidArgument);
    qltest::LogCapture log;
    EXPECT_EQ (juce::StringArray::fromTokens (QLJWT::jwtEncodeString (token), ".", "").size(), 2);
    EXPECT_TRUE (log.contains ("jwtEncode: signing failure"));
    QLJWT::jwtFree (token);
}

using Permissions = NetworkModelFixture;

TEST_F (Permissions, TheUsersGroupsGiveEachServerDatabaseTheUnionOfTheirGrants)
{
    // The permissions object is shared across tests, so it is reset at both ends to keep these
    // groups from leaking into another test.
    QLUserPerms::resetInstance();
    auto perms = QLUserPerms::getInstance();
    perms->groups = { "A", "B" };

    // Builds one group's grants. The var shares ownership of the reference-counted object, so the
    // plain new needs no delete.
    auto group = [] (std::initializer_list<std::pair<const char*, bool>> grants)
    {
        auto* object = new juce::DynamicObject();
        for (auto& g : grants)
            object->setProperty (g.first, g.second);
        return juce::var (object);
    };
    auto* sounds = new juce::DynamicObject();
    sounds->setProperty ("A", group ({ { "editRecords", true } }));
    sounds->setProperty ("B", group ({ { "editRecords", false }, { "scanSounds", true } }));
    auto* hidden = new juce::DynamicObject();
    hidden->setProperty ("C", group ({ { "editRecords", true } }));
    auto* document = new juce::DynamicObject();
    document->setProperty ("Sounds", juce::var (sounds));
    document->setProperty ("Hidden", juce::var (hidden));

    perms->setPermissions (juce::var (document));
    // Hidden has an entry for group C alone and the user is in A and B, so it drops out of the
    // list.
    EXPECT_EQ (perms->filterFields ({ "Sounds", "Hidden" }), juce::StringArray ("Sounds"));

    // The names are passed with a prefix that the document's keys lack, and checkField has to find
    // the entry behind it. The prefix is not ASCII, so it is built explicitly as UTF-8.
    const juce::String marker (juce::CharPointer_UTF8 ("\xce\xa9 "));
    EXPECT_TRUE (perms->checkField ("scanSounds", marker + "Sounds"));
    EXPECT_FALSE (perms->checkField ("scanSounds", marker + "Hidden"));

    perms->restricted = true;
    perms->selectEntry ("Sounds");
    EXPECT_TRUE (perms->checkPermission ("editRecords"));   // a false of B never takes A's true
    EXPECT_TRUE (perms->checkPermission ("scanSounds"));
    EXPECT_FALSE (perms->checkPermission ("deleteRecords"));
    perms->selectEntry ("Hidden");
    EXPECT_FALSE (perms->checkPermission ("editRecords"));

    perms->setPermissions ({});
    EXPECT_FALSE (perms->hasPermissionEntries());
    QLUserPerms::resetInstance();
}

/** A loopback TCP server that collects what a client writes, message by message as the
    daemon's "</message>" framing cuts them. */
class FramingServer
{
public:
    // Port 0 lets the system choose a free port, which port() reports. The listener is bound
    // before the thread starts, so a client can connect as soon as the constructor returns.
    FramingServer()
    {
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this]
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;

            juce::String pending;
            char buffer[512];
            while (! stopping)
            {
                if (client->waitUntilReady (true, 50) != 1)
                    continue;
                // Takes what has arrived without waiting for a full buffer. After a positive
                // readiness check, zero or less means that the client has closed or the read has
                // failed.
                const auto n = client->read (buffer, sizeof (buffer), false);
                if (n <= 0)
                    break;
                pending += juce::String::fromUTF8 (buffer, n);
                // One read may hold several messages or a part of one, so complete ones are cut
                // off until no marker is left. The marker is 10 characters long: found at index 9,
                // it ends a message of 19 characters, and the rest waits for the next read.
                for (int end; (end = pending.indexOf ("</message>")) >= 0;)
                {
                    const juce::ScopedLock sl (lock);
                    messages.add (pending.substring (0, end + 10));
                    pending = pending.substring (end + 10);
                }
            }
        });
    }

    // The flag ends the read loop and closing the listener ends a wait for a client that never
    // came; after that join can return. A thread still joinable when destroyed would terminate the
    // program.
    ~FramingServer()
    {
        stopping = true;
        listener.close();
        thread.join();
    }

    int port() const  { return listener.getBoundPort(); }

    juce::StringArray waitForMessages (int count)
    {
        // The lock is taken anew for each look, so the reader thread can add messages in between.
        // If the wait runs out, fewer messages come back, and the caller has to check the size.
        qltest::waitUntil ([this, count] { const juce::ScopedLock sl (lock); return messages.size() >= count; });
        const juce::ScopedLock sl (lock);
        return messages;
    }

private:
    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> stopping { false };
    juce::CriticalSection lock;
    juce::StringArray messages;
};

TEST (DaemonClient, WritesItsFramedRequestsAndKeepsABlankLogInOffTheWire)
{
    FramingServer server;
    QLDaemonHQ client;
    ASSERT_TRUE (client.connect ("127.0.0.1", server.port()));

    juce::StringArray failures;
    client.authenticationFailed.connect ([&] (const juce::String& title, const juce::String&) { failures.add (title); });

    EXPECT_TRUE (client.sendQueryVersion().wasOk());
    client.sendAuthenticate ("ann", "");
    client.sendAuthenticate ("ann", "p<&>");

    // Three calls, two messages: the blank password is turned down before anything is written. Had
    // it been sent, it would stand at index 1 in place of the escaped request.
    const auto messages = server.waitForMessages (2);
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[0], "<message><queryversion></queryversion></message>");
    EXPECT_EQ (messages[1], "<message><authenticate><username>ann</username><userpass>p&lt;&amp;&gt;</userpass></authenticate></message>");
    EXPECT_EQ (failures, juce::StringArray ("Blank User Name or Password"));
}

TEST (DaemonClient, ANobodyListeningPortDoesNotConnect)
{
    int port = 0;
    {
        // The probe finds a free port and releases it at the end of this block, so the client gets
        // a number on which nothing listens.
        juce::StreamingSocket probe;
        probe.createListener (0, "127.0.0.1");
        port = probe.getBoundPort();
    }
    QLDaemonHQ client;
    EXPECT_FALSE (client.connect ("127.0.0.1", port));
    EXPECT_FALSE (client.sendQueryVersion().wasOk());
}

using DaemonPanel = NetworkModelFixture;

TEST_F (DaemonPanel, ShowsTheAddressAndKeepsThePasswordInTheSessionTreeOnly)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    app->v5Prefs.setProperty ("dirserviceip", "10.0.0.7", nullptr);
    app->v5Prefs.removeProperty ("dirserviceusername", nullptr);

    {
        QLDaemonConnectComponent panel;
        EXPECT_EQ (panel.getAddressText(), "IP ADDRESS:10.0.0.7");
        EXPECT_EQ (panel.getUserNameEditor().getText(), "quillon");
        EXPECT_EQ (panel.getPasswordEditor().getText(), "");
        EXPECT_EQ (panel.getPasswordEditor().getPasswordCharacter(), (juce::juce_wchar) 0x25cf);
        panel.getUserNameEditor().setText ("ann");
        panel.getPasswordEditor().setText ("secret");
    }

    EXPECT_EQ (app->v5Prefs.getProperty ("dirserviceusername").toString(), "ann");
    EXPECT_EQ (app->temp.getProperty ("dirserviceuserpass").toString(), "secret");
    EXPECT_FALSE (app->v5Prefs.hasProperty ("dirserviceuserpass"));

    // Whichever tree is written, the password stays out of the preferences file.
    app->storeTree (app->temp);
    // The password is put by hand into the tree that does go to the file, so storeTree itself has
    // to leave it out.
    app->v5Prefs.setProperty ("dirserviceuserpass", "secret", nullptr);
    app->storeTree (app->v5Prefs);
    EXPECT_FALSE (app->getPreference ("temp").contains ("secret"));
    EXPECT_FALSE (app->getPreference ("v5Prefs").contains ("secret"));
    // The user name shows that the tree was really written; the two checks above would also pass
    // on an empty preference.
    EXPECT_TRUE (app->getPreference ("v5Prefs").contains ("\"ann\""));
}

TEST_F (DaemonPanel, TheLogInPanelIsAsTallAsItsRowsAndItsTitleBar)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QLDaemonConnectComponent panel;
    // The height asked for is not kept: three rows of 25 and a title bar of 30 make 105. The user
    // name row starts below the bar and one row, at 55, and the password row at 80.
    panel.setSize (400, 400);
    EXPECT_EQ (panel.getHeight(), 3 * 25 + 30);
    EXPECT_EQ (panel.getUserNameEditor().getBounds(), juce::Rectangle<int> (100, 55, 300, 25));
    EXPECT_EQ (panel.getPasswordEditor().getBounds(), juce::Rectangle<int> (100, 80, 300, 25));
}

TEST_F (DaemonPanel, TheDaemonPageTrimsTheAddressAndAsksForARelaunchOnlyWhileTheDaemonIsOn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    app->v5Prefs.setProperty ("useDaemon", false, nullptr);
    app->v5Prefs.setProperty ("dirserviceport", "4001", nullptr);

    QLDaemonPreferences page;
    page.setSize (990, 400);
    EXPECT_EQ (page.getHeight(), 3 * 25 + 70);

    page.getPortLabel().setText ("4002", juce::sendNotificationSync);
    EXPECT_EQ (app->v5Prefs.getProperty ("dirserviceport").toString(), "4002");
    EXPECT_EQ (page.getBubbleCount(), 0);   // the daemon is off

    page.getToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) app->v5Prefs.getProperty ("useDaemon"));
    EXPECT_EQ (page.getBubbleCount(), 1);

    page.getAddressLabel().setText ("10.0.0.5/", juce::sendNotificationSync);
    EXPECT_EQ (app->v5Prefs.getProperty ("dirserviceip").toString(), "10.0.0.5");
    // The label's own text is checked after posted messages have run. Its correction must not
    // count as a second change, so the bubble count rises by just one.
    qltest::deliverPostedMessages();
    EXPECT_EQ (page.getAddressLabel().getText(), "10.0.0.5");
    EXPECT_EQ (page.getBubbleCount(), 2);   // once for the one address
    EXPECT_EQ (QLDaemonPreferences::bubbleMilliseconds, 3000);

    page.getPortLabel().showEditor();
    auto* editor = page.getPortLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The letter is dropped and the rest cut to five digits: 12a34567 becomes 1234567 and then
    // 12345. Cutting first would have left 1234.
    editor->insertTextAtCaret ("12a34567");
    EXPECT_EQ (editor->getText(), "12345");
    page.getPortLabel().hideEditor (true);
}

TEST (SecureSettings, ASecretRoundTripsUnderItsKeyOnlyAndIsNeverStoredInClear)
{
    EXPECT_FALSE (QLSignature::encodeSecureSetting ("", "key").isValid());

    juce::ValueTree holder ("httpServerToken");
    holder.appendChild (QLSignature::encodeSecureSetting ("the secret", "key"), nullptr);
    EXPECT_EQ (holder.getChild (0).getType().toString(), "info");
    EXPECT_EQ (holder.getChild (0).getProperty ("hash").toString().length(), 40);
    EXPECT_FALSE (holder.toXmlString().contains ("the secret"));
    EXPECT_EQ (QLSignature::decodeSecureSetting (holder, "key"), "the secret");

    qltest::LogCapture log;
    // A wrong key gives an empty string and a log line, not garbled text. A holder without a child
    // gives an empty string too, so the result alone does not tell the two apart.
    EXPECT_EQ (QLSignature::decodeSecureSetting (holder, "other key"), "");
    EXPECT_TRUE (log.contains ("s3 secret error: hash does not equal"));
    EXPECT_EQ (QLSignature::decodeSecureSetting (juce::ValueTree ("empty"), "key"), "");

    EXPECT_TRUE (QLSignature::secretsEqual ("abc", "abc"));
    EXPECT_FALSE (QLSignature::secretsEqual ("abc", "abd"));
    EXPECT_FALSE (QLSignature::secretsEqual ("abc", ""));
    // The argument counts bytes and each byte takes two hex digits, so 32 gives 64 characters.
    const auto random = QLSignature::randomHex (32);
    EXPECT_EQ (random.length(), 64);
    EXPECT_NE (random, QLSignature::randomHex (32));
}
}

