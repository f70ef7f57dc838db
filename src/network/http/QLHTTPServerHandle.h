#pragma once

#include <functional>
#include <memory>

/** A shared handle on the HTTP command server: the server lives while any handle exists. The
    network subsystem installs the factory that makes its server (which then serves while the
    preference "httpserver" is on); until one is installed a handle holds nothing, so start-up
    and shut-down run the same either way. Handles are counted under a lock. */
class QLHTTPServerHandle
{
public:
    /** Whatever object keeps the server running; released with the last handle. */
    using Server = std::shared_ptr<void>;
    using Factory = std::function<Server()>;

    QLHTTPServerHandle();
    ~QLHTTPServerHandle();

    bool holdsServer() const noexcept  { return server != nullptr; }

    /** An empty factory removes it; handles already made keep their server. */
    static void installFactory (Factory factory);

private:
    Server server;
    QLHTTPServerHandle (const QLHTTPServerHandle&) = delete;
    QLHTTPServerHandle& operator= (const QLHTTPServerHandle&) = delete;
};
