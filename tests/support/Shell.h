// Runs a shell command of a test (xdotool, import) and gives back what it printed.
#pragma once

#include <cstdio>
#include <string>

namespace q7400::test {

inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char buf[512];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            out.append(buf, n);
        }
        ::pclose(f);
    }
    return out;
}

}  // namespace q7400::test
