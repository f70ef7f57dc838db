#pragma once

// The command loop shared by the stand-in hosts: commands arrive on standard input, one a line;
// between them the host gives its entry thread to the library it loaded (the library's message
// thread), as a DAW's main loop would. Everything the host reports goes to standard output,
// flushed line by line. No JUCE here: the hosts must not carry a framework of their own.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace fakehost
{
inline void say (const std::string& line)
{
    std::fputs ((line + "\n").c_str(), stdout);
    std::fflush (stdout);
}

inline std::string number (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

/** Runs until "quit" or the end of input: each whole line goes to the handler; idle calls the
    pump with the milliseconds it may take. */
inline void runCommandLoop (const std::function<void (const std::string&)>& handle, const std::function<void()>& pump)
{
    std::string pending;
    for (;;)
    {
        pollfd input { 0, POLLIN, 0 };
        if (poll (&input, 1, 2) > 0)
        {
            char chunk[4096];
            const auto got = read (0, chunk, sizeof (chunk));
            if (got <= 0)
                return;
            pending.append (chunk, (size_t) got);
            for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
            {
                const auto line = pending.substr (0, end);
                pending.erase (0, end + 1);
                if (line == "quit")
                    return;
                handle (line);
            }
        }
        pump();
    }
}

/** The rest of a command line after n words. */
inline std::string restAfter (const std::string& line, int words)
{
    std::size_t at = 0;
    for (int i = 0; i < words; ++i)
    {
        at = line.find (' ', at);
        if (at == std::string::npos)
            return {};
        ++at;
    }
    return line.substr (at);
}
}
