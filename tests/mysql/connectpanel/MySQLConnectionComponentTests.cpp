/*
 * Drives the MySQL login form, first by itself and then inside a modal alert window. The fixture
 * points the application at a temporary support folder and clears the stored login keys, so the
 * first panel shows its defaults. Panels pass values on through the application's valuePrefs: one
 * writes when it is destroyed and the next reads when it is built, which is why the tests keep
 * them in inner scopes.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "mysql/connectpanel/MySQLConnectionComponent.h"

#include <cstdlib>

namespace qltest
{
namespace
{
/** The preferences of a fresh support folder. */
struct MySQLConnectionPanel : public ::testing::Test
{
    TempFolder support;
    QLApplication::Ptr app;

    MySQLConnectionPanel()
    {
        prepareXServer();
        // The override has to be in place before the instance is fetched, so that the preferences
        // belong to the temporary folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        for (const char* key : { "mysqlIP", "mysqlUserName", "mysqlPass", "mysqlSocket" })
            app->valuePrefs.removeProperty (key, nullptr);
    }

    ~MySQLConnectionPanel() override
    {
        // Members outlive the destructor's body, so the folder still exists while the application
        // is let go and the override is lifted.
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }
};

TEST_F (MySQLConnectionPanel, FirstUseShowsTheDefaultsAndClosingKeepsAddressAndUserButNeverThePassword)
{
    {
        MySQLConnectionComponent panel;
        EXPECT_EQ (panel.getAddress(), "127.0.0.1");
        EXPECT_EQ (panel.getUserName(), "root");
        EXPECT_EQ (panel.getPassword(), "");
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 300, 145));
        EXPECT_EQ (panel.password.getPasswordCharacter(), (juce::juce_wchar) 0x25cf);

        juce::StringArray names;
        // Each child is written as name@x y width height, in child order. The three rows start at
        // y 18, 50 and 82, a step of 32.
        for (auto* child : panel.getChildren())
            names.add (child->getName() + "@" + child->getBounds().toString());
        EXPECT_EQ (names, juce::StringArray ({ "ipaddress@127 18 150 24", "new label@31 18 86 24", "new label@31 50 86 24",
                                               "username@127 50 150 24", "new label@31 82 86 24", "password@127 82 150 24" }));
        EXPECT_EQ (panel.userNameLabel.getText(), "UserName:");
        EXPECT_EQ (panel.address.getTooltip(), "Enter the IP address of MySQL");

        const auto picture = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        // The last row ends at 82 + 24 = 106, so the point (5, 140) shows bare background.
        EXPECT_EQ (picture.getPixelAt (5, 140).getARGB(), juce::Colours::white.getARGB());

        // Cancelled or not, what was typed into the address and user fields is kept.
        panel.address.setText ("10.0.0.5");
        panel.userName.setText ("editor");
        panel.password.setText ("secret");
    }

    EXPECT_EQ (app->valuePrefs["mysqlIP"].toString(), "10.0.0.5");
    EXPECT_EQ (app->valuePrefs["mysqlUserName"].toString(), "editor");
    // A missing key would read as empty text as well, so its presence is checked separately:
    // closing the panel writes the socket key although nothing was entered for it.
    EXPECT_TRUE (app->valuePrefs.hasProperty ("mysqlSocket"));
    EXPECT_EQ (app->valuePrefs["mysqlSocket"].toString(), "");
    EXPECT_FALSE (app->valuePrefs.hasProperty ("mysqlPass"));

    // An older file's password pre-fills the field and is never written back.
    app->valuePrefs.setProperty ("mysqlPass", "old", nullptr);
    {
        // This panel gets its address from what the first one saved. Its password field is changed
        // before it closes, yet the stored value must stay "old".
        MySQLConnectionComponent panel;
        EXPECT_EQ (panel.getAddress(), "10.0.0.5");
        EXPECT_EQ (panel.getPassword(), "old");
        panel.password.setText ("new");
    }
    EXPECT_EQ (app->valuePrefs["mysqlPass"].toString(), "old");
}

TEST_F (MySQLConnectionPanel, ReturnInThePasswordConnectsEscapeDismissesAndReturnElsewhereDoesNothing)
{
    struct Case
    {
        const char* field;
        int key;
        int result;   // -1: the form stays open
    };
    // Return in the password gives 1, the value of the Connect button. Escape gives 0, which
    // differs from the Cancel button's 2.
    const Case cases[] = {
        { "password", juce::KeyPress::returnKey, 1 },
        { "password", juce::KeyPress::escapeKey, 0 },
        { "ipaddress", juce::KeyPress::returnKey, -1 },
        { "username", juce::KeyPress::returnKey, -1 },
    };

    for (const auto& c : cases)
    {
        // The panel is declared before the form, so the form, which holds a pointer to it, is
        // destroyed first.
        MySQLConnectionComponent panel;
        juce::AlertWindow form ("Database Connect", "Connect to server database", juce::MessageBoxIconType::NoIcon);
        form.addCustomComponent (&panel);
        form.addButton ("Connect", 1, juce::KeyPress (juce::KeyPress::returnKey));
        form.addButton ("Cancel", 2, juce::KeyPress (juce::KeyPress::escapeKey));
        form.setVisible (true);

        int result = -1;
        // The last argument keeps the form from being deleted on dismissal, which it must not be,
        // as it lives on the stack.
        form.enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);

        // The field is wrapped in a juce::String because == between two char pointers would
        // compare addresses, not text.
        juce::TextEditor* editor = c.field == juce::String ("password") ? &panel.password
                                 : c.field == juce::String ("username") ? &panel.userName : &panel.address;
        // The key goes straight to the editor, so the outcome does not depend on which window has
        // the keyboard focus.
        editor->keyPressed (juce::KeyPress (c.key));

        if (c.result >= 0)
        {
            // The modal callback arrives through the message loop, not during keyPressed, so the
            // result has to be waited for.
            EXPECT_TRUE (waitUntil ([&] { return result == c.result; })) << c.field << " " << c.key << " gave " << result;
        }
        else
        {
            // Nothing is due: a short look at the loop shows the form still open.
            runMessageLoopFor (200);
            EXPECT_EQ (result, -1) << c.field;
            EXPECT_TRUE (form.isCurrentlyModal()) << c.field;

            // The screenshot is taken only when the variable is set. Both cases that stay open
            // write the same file name, so the later one remains.
            if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"))
            {
                const auto shot = juce::File (dir).getChildFile ("mysql-connect.png").getFullPathName();
                EXPECT_EQ (std::system (("import -window root '" + shot + "'").toRawUTF8()), 0);
            }
            // The callback writes to the local result, so the form is closed and the callback
            // awaited before that variable goes out of scope.
            form.exitModalState (2);
            EXPECT_TRUE (waitUntil ([&] { return result == 2; }));
        }

        form.removeCustomComponent (0);
    }
}
}
}
