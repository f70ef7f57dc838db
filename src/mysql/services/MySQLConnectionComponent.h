#pragma once

#include "QLJuce.h"

/**
    The server connection panel: editors for the server address ("mysqlIP", default
    "127.0.0.1"), the user name ("mysqlUserName", default "root"), the password and the socket.
    The connect command reads the typed values through the getters.
*/
class MySQLConnectionComponent : public juce::Component
{
public:
    MySQLConnectionComponent();
    ~MySQLConnectionComponent() override = default;

    juce::String getHost() const      { return host.getText(); }
    juce::String getUserName() const  { return userName.getText(); }
    juce::String getPassword() const  { return password.getText(); }
    juce::String getSocket() const    { return socket.getText(); }

    void resized() override;

    juce::TextEditor host, userName, password, socket;

private:
    JUCE_DECLARE_NON_COPYABLE (MySQLConnectionComponent)
};
