/*
 * Checks the request rules on plain byte strings and header values, with no server or socket. One
 * test runs a table of requests through frameRequest twice: once with all the bytes at hand, and
 * once a byte at a time with resumeAt handed from look to look, and expects the same frame both
 * ways. The other asks isOwnHost and isOwnOrigin which names, ports and schemes belong to a server
 * on a given port. The two tests share no state, so a row can be added to either table without
 * touching the rest.
 */
#include "QLTestSupport.h"

#include "network/QLHTTPRequestRules.h"

namespace
{
using Frame = QLHTTPRequestRules::Frame;

TEST (QLHTTPRequestRules, ARequestIsWholeOnceItsHeaderAndTheBodyItAnnouncesHaveArrived)
{
    // status is compared just for refused rows. In the other rows a requestEnd of 0 means the end
    // is not checked, as in the two rows whose header is not finished.
    struct Case
    {
        std::string bytes;
        Frame::State state;
        std::size_t requestEnd;
        int status;
    };

    // This is 27 bytes long: 16 for the request line, 9 for the Host line and 2 for the blank
    // line. The literal ends in the table are counted the same way, so with LF line ends the first
    // two shrink to 15 and 8 and the end moves to 25.
    const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string post = "POST /text HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    const std::vector<Case> cases {
        { "", Frame::State::incomplete, 0, 0 },
        { "GET / HTTP/1.1\r\nHost: a\r\n", Frame::State::incomplete, 0, 0 },
        { get, Frame::State::complete, get.size(), 0 },
        { get + "GET /next", Frame::State::complete, get.size(), 0 },            // the next request stays
        { "GET / HTTP/1.1\nHost: a\n\r\n", Frame::State::complete, 25, 0 },       // the library's own line ends
        { "GET / HTTP/1.1\r\nX: a\n\n\r\n", Frame::State::complete, 24, 0 },      // a bare LF line does not end it
        { post + "ab", Frame::State::incomplete, post.size() + 4, 0 },
        { post + "abcd", Frame::State::complete, post.size() + 4, 0 },
        { "POST / HTTP/1.1\r\ncontent-length:  4 \r\n\r\nabcdEXTRA", Frame::State::complete, 44, 0 },
        { "POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", Frame::State::refused, 0, 413 },
        { "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", Frame::State::refused, 0, 400 },
        { "POST / HTTP/1.1\r\nContent-Length: 4x\r\n\r\n", Frame::State::refused, 0, 400 },
        { "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", Frame::State::refused, 0, 400 },
        { "POST / HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\n", Frame::State::refused, 0, 400 },
        { "POST / HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 4\r\n\r\nabcd", Frame::State::complete, 61, 0 },
        { "POST / HTTP/1.1\r\nContent-Length : 4\r\n\r\nabcd", Frame::State::refused, 0, 400 },
        { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", Frame::State::refused, 0, 411 },
        { "GET /" + std::string (300, 'a'), Frame::State::complete, 300, 0 },     // past the header limit: handed on
        { "GET / HTTP/1.1\r\n" + std::string (400, 'x') + "\r\n\r\n", Frame::State::complete, 300, 0 },   // cut at it
    };

    for (const auto& c : cases)
    {
        // The limits are 300 header bytes and 100 body bytes. An announced body of 101 is
        // therefore one byte too long and gives 413, while the two overlong headers, 305 and 420
        // bytes, come back as complete at 300.
        const auto frame = QLHTTPRequestRules::frameRequest (c.bytes.data(), c.bytes.size(), 300, 100);
        EXPECT_EQ (frame.state, c.state) << c.bytes;
        if (c.state == Frame::State::refused)
        {
            EXPECT_EQ (frame.status, c.status) << c.bytes;
            EXPECT_EQ (frame.requestEnd, frame.headerEnd) << c.bytes;   // the body is never part of it
        }
        else if (c.requestEnd != 0)
        {
            EXPECT_EQ (frame.requestEnd, c.requestEnd) << c.bytes;
        }

        // Read as it arrives, a byte at a time, going on where each look stopped: the same frame.
        Frame piecewise;
        // The empty row never enters this loop, so there a default Frame is compared with the
        // answer for no bytes. It has to start as incomplete with headerEnd 0.
        for (std::size_t n = 1; n <= c.bytes.size(); ++n)
        {
            piecewise = QLHTTPRequestRules::frameRequest (c.bytes.data(), n, 300, 100, piecewise.resumeAt);
            // The look at the header is over once its end is known or the state is settled. For
            // the POST with "abcd" that is at byte 42, where the four body bytes have not been
            // counted yet.
            if (piecewise.headerEnd != 0 || piecewise.state != Frame::State::incomplete)
                break;
        }
        // With the header found, the whole buffer is framed again, because the loop stopped before
        // the body. Without this the POST with "abcd" would still be incomplete here and differ
        // from the frame above.
        if (piecewise.headerEnd != 0)
            piecewise = QLHTTPRequestRules::frameRequest (c.bytes.data(), c.bytes.size(), 300, 100);
        EXPECT_EQ (piecewise.state, frame.state) << c.bytes;
        EXPECT_EQ (piecewise.headerEnd, frame.headerEnd) << c.bytes;
    }
}

TEST (QLHTTPRequestRules, HostsAndOriginsNameTheServerByItsOwnNamesAndPort)
{
    // Written with a capital on purpose: "studio-1" and "STUDIO-1" must both match it, so the
    // comparison ignores case.
    const std::vector<std::string> names { "Studio-1" };
    // host holds a Host value in the first loop and an Origin value in the second.
    struct Case
    {
        const char* host;
        bool own;
    };

    // The server is on port 8080 at 10.0.0.5. A value without a port does not match, and neither
    // does one with anything before the name or after the port.
    for (const auto& c : std::vector<Case> {
             { "127.0.0.1:8080", true }, { "localhost:8080", true }, { "LOCALHOST:8080", true }, { "[::1]:8080", true },
             { "10.0.0.5:8080", true }, { "studio-1:8080", true }, { "STUDIO-1:8080", true },
             { "127.0.0.1", false }, { "127.0.0.1:80", false }, { "127.0.0.1:8081", false },
             { "evil.example:8080", false }, { "localhost.evil.example:8080", false }, { "127.0.0.1:8080:8080", false },
             { "127.0.0.1:8080/", false }, { "", false }, { ":8080", false }, { "[::1]", false }, { "[::1:8080", false },
             { "localhost:", false }, { "user@localhost:8080", false }, { "127.0.0.1:99999999", false } })
        EXPECT_EQ (QLHTTPRequestRules::isOwnHost (c.host, 8080, "10.0.0.5", names), c.own) << c.host;

    EXPECT_TRUE (QLHTTPRequestRules::isOwnHost ("studio:80", 80, "", { "studio" }));
    EXPECT_TRUE (QLHTTPRequestRules::isOwnHost ("studio", 80, "", { "studio" }));

    // An origin has to be http, in any case, followed by an own host and port and nothing more. A
    // trailing slash, https and the literal "null" all fail, although the first two name the right
    // address and port.
    for (const auto& c : std::vector<Case> {
             { "http://127.0.0.1:8080", true }, { "HTTP://localhost:8080", true }, { "http://10.0.0.5:8080", true },
             { "https://127.0.0.1:8080", false }, { "http://127.0.0.1:8080/", false }, { "http://127.0.0.1", false },
             { "null", false }, { "http://evil.example:8080", false }, { "http://", false }, { "", false },
             { "file://", false } })
        EXPECT_EQ (QLHTTPRequestRules::isOwnOrigin (c.host, 8080, "10.0.0.5", names), c.own) << c.host;
}
}
