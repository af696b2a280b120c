// Runs a piece of a test in a child process without root's rights, for checks of refused access that root
// would never see (root opens any device). Under another user the piece runs in the child as it is.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace q7400::test {

constexpr uid_t kNobody = 65534;

// The text the piece returned in the child; nullopt when the rights could not be dropped.
inline std::optional<std::string> RunAsNobody(const std::function<std::string()>& piece) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(2);
        }
        const std::string text = "ok\n" + piece();
        const ssize_t ignored = ::write(fds[1], text.data(), text.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    if (got.rfind("ok\n", 0) != 0) {
        return std::nullopt;
    }
    return got.substr(3);
}

}  // namespace q7400::test
