#pragma once

#include <csignal>
#include <sys/resource.h>

namespace qltest
{
/** RLIMIT_FSIZE for its lifetime: no file of the process grows past the given size, as on a full
    disk (it binds root too, whom read-only modes do not stop). SIGXFSZ is ignored meanwhile, so a
    write beyond the limit fails with EFBIG instead of ending the process. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (long long bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);

        if (getrlimit (RLIMIT_FSIZE, &previous) == 0)
        {
            auto limit = previous;
            limit.rlim_cur = (rlim_t) bytes;
            set = setrlimit (RLIMIT_FSIZE, &limit) == 0;
        }
    }

    ~ScopedFileSizeLimit()
    {
        if (set)
            setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    /** Whether the limit is in force. */
    bool isSet() const noexcept  { return set; }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
    bool set = false;
};
}
