#include "FileSizeLimit.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace oravel::test {

std::optional<bool> resultUnderFileSizeLimit(rlim_t limit, const std::function<bool()> &write)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize { limit, limit };
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            ::_exit(3);
        ::_exit(write() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

} // namespace oravel::test
