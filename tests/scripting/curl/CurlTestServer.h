#pragma once

#include "QLTestSupport.h"

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace qltest
{
/** The bytes of the test bodies: position i holds (i * 7) % 251, so a cut or a shift shows. */
inline std::string curlTestBody (size_t size)
{
    std::string body (size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = (char) ((i * 7) % 251);
    return body;
}

/**
    A loopback HTTP server (cpp-httplib on 127.0.0.1, a free port) for the request tests:
    "/ok" (200 "hello"), "/echo" (POST and PUT answered "got " and the body, a form's file part
    by its content), "/cookie" (sets "id=1; Path=/"), "/redirect" (302 to the same server as
    "localhost"), "/landing" (200; "/landing?set" also sets "lh=2"), "/big?size=N" (N bytes of
    curlTestBody, or of 't' with "text"), "/slow" (a few bytes every 100 ms for up to 3 s, or "/slow?chunks=N" N
    times, after the request's Cookie and Authorization values and 600 'x'), "/range" (a 1000-byte file with ranges), "/huge" (the first
    bytes of a 3 GiB resource) and 404 for anything else. Remembers every request's path and
    headers.
*/
class CurlTestServer
{
public:
    struct Seen
    {
        std::string path;
        httplib::Headers headers;
    };

    CurlTestServer()
    {
        server.Get ("/ok", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.set_content ("hello", "text/plain");
        });
        auto echo = [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            std::string body = request.body;
            if (request.has_file ("sound"))
                body = "file " + request.get_file_value ("sound").filename + ":" + request.get_file_value ("sound").content;
            response.set_content ("got " + body, "text/plain");
        };
        server.Post ("/echo", echo);
        server.Put ("/echo", echo);
        server.Get ("/cookie", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.set_header ("Set-Cookie", "id=1; Path=/");
            response.set_content ("cookie", "text/plain");
        });
        server.Get ("/redirect", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.set_redirect ("http://localhost:" + std::to_string (port) + "/landing" + (request.has_param ("set") ? "?set" : ""));
        });
        server.Get ("/landing", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            if (request.has_param ("set"))
                response.set_header ("Set-Cookie", "lh=2");
            response.set_content ("landed", "text/plain");
        });
        server.Get ("/big", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            const auto size = std::stoul (request.get_param_value ("size"));
            if (request.has_param ("text"))
                response.set_content (std::string (size, 't'), "application/octet-stream");
            else
                response.set_content (curlTestBody (size), "application/octet-stream");
        });
        server.Get ("/slow", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            const auto first = request.get_header_value ("Cookie") + " " + request.get_header_value ("Authorization") + " " + std::string (600, 'x');
            const int chunks = request.has_param ("chunks") ? std::atoi (request.get_param_value ("chunks").c_str()) : 30;
            response.set_chunked_content_provider ("text/plain", [this, first, chunks, sent = 0] (size_t, httplib::DataSink& sink) mutable
            {
                if (sent == 0)
                    sink.write (first.data(), first.size());
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                if (++sent > chunks || stopping)
                {
                    sink.done();
                    return true;
                }
                return sink.write ("..", 2);
            });
        });
        server.Get ("/range", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.set_content (curlTestBody (1000), "application/octet-stream");
        });
        server.Get ("/huge", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.status = 206;
            response.set_header ("Content-Range", "bytes 0-9/3221225472");
            response.set_content (std::string (10, 'x'), "application/octet-stream");
        });

        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~CurlTestServer()
    {
        stopping = true;
        server.stop();
        thread.join();
    }

    juce::String url (const juce::String& path) const  { return "http://127.0.0.1:" + juce::String (port) + path; }

    std::vector<Seen> seen() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return requests;
    }

    /** The values of one header of the last request for the path. */
    std::vector<std::string> headerValues (const std::string& path, const std::string& name) const
    {
        std::vector<std::string> values;
        for (const auto& request : seen())
        {
            if (request.path != path)
                continue;
            values.clear();
            const auto range = request.headers.equal_range (name);
            for (auto it = range.first; it != range.second; ++it)
                values.push_back (it->second);
        }
        return values;
    }

    int port = 0;

private:
    void remember (const httplib::Request& request)
    {
        const std::lock_guard<std::mutex> sl (lock);
        requests.push_back ({ request.path, request.headers });
    }

    httplib::Server server;
    std::thread thread;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<Seen> requests;
};

/** A loopback server that keeps the raw text of each request's head and answers 200 "raw". */
class RawRequestServer
{
public:
    RawRequestServer()
    {
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this]
        {
            while (! stopping)
            {
                std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
                if (client == nullptr || stopping)
                    break;
                std::string head;
                char buffer[1024];
                while (head.find ("\r\n\r\n") == std::string::npos)
                {
                    if (client->waitUntilReady (true, 2000) != 1)
                        break;
                    const int n = client->read (buffer, sizeof (buffer), false);
                    if (n <= 0)
                        break;
                    head.append (buffer, (size_t) n);
                }
                {
                    const std::lock_guard<std::mutex> sl (lock);
                    heads.push_back (head);
                }
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nraw";
                client->write (answer.data(), (int) answer.size());
                client->close();
            }
        });
    }

    ~RawRequestServer()
    {
        stopping = true;
        listener.close();
        thread.join();
    }

    juce::String url() const  { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/raw"; }

    std::string lastHead() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return heads.empty() ? std::string() : heads.back();
    }

private:
    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<std::string> heads;
};
}
