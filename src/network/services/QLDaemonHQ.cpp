#include "network/services/QLDaemonHQ.h"

QLDaemonHQ::QLDaemonHQ() : socket (std::make_unique<juce::StreamingSocket>()) {}

QLDaemonHQ::~QLDaemonHQ()
{
    socket->close();
}

bool QLDaemonHQ::connect (const juce::String& host, int port)
{
    return socket->connect (host, port, 3000);
}

bool QLDaemonHQ::isConnected() const
{
    return socket->isConnected();
}

juce::Result QLDaemonHQ::sendQueryVersion()
{
    return sendXml ("<message><queryversion></queryversion></message>");
}

juce::String QLDaemonHQ::makeAuthenticateMessage (const juce::String& name, const juce::String& pass)
{
    juce::XmlElement message ("message");
    auto* authenticate = message.createNewChildElement ("authenticate");
    authenticate->createNewChildElement ("username")->addTextElement (name);
    authenticate->createNewChildElement ("userpass")->addTextElement (pass);
    return message.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

void QLDaemonHQ::sendAuthenticate (const juce::String& name, const juce::String& pass)
{
    userName = name;
    password = pass;

    if (name.isEmpty() || pass.isEmpty())
    {
        authenticationFailed (TRANS ("Blank User Name or Password"), TRANS ("You have to input a valid username and password."));
        return;
    }

    juce::Logger::writeToLog ("Sending Authenticate Request:" + name);
    sendXml (makeAuthenticateMessage (name, pass));
}

juce::Result QLDaemonHQ::sendXml (const juce::String& text)
{
    const juce::ScopedLock sl (writeLock);
    const auto bytes = text.toStdString();

    if (socket->write (bytes.data(), (int) bytes.size()) <= 0)
        return juce::Result::fail ("unable to send message");

    return juce::Result::ok();
}
