// Folders of the test's own: XDG_CONFIG_HOME (the serial ports folder, and the settings of the programs a test
// starts) and XDG_DATA_HOME (the message database) point into a fresh temporary folder for the fixture's life and
// are restored afterwards; the current directory can be moved there too.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace q7400::test {

class TempStore {
public:
    TempStore() {
        char tmpl[] = "/tmp/q7400-test-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        EXPECT_NE(made, nullptr);
        dir_ = made != nullptr ? made : "/tmp";
        for (Saved& v : saved_) {
            if (const char* old = std::getenv(v.name)) {
                v.value = old;
            }
        }
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        savedCwd_ = std::filesystem::current_path();
    }
    ~TempStore() {
        std::filesystem::current_path(savedCwd_);
        for (const Saved& v : saved_) {
            if (v.value) {
                ::setenv(v.name, v.value->c_str(), 1);
            } else {
                ::unsetenv(v.name);
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path storeFile() const { return dir_ / "config" / "Tolvane Software" / "Q7400.reg"; }
    void enter() const { std::filesystem::current_path(dir_); }

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::filesystem::path dir_;
    std::array<Saved, 2> saved_{{{"XDG_CONFIG_HOME", {}}, {"XDG_DATA_HOME", {}}}};
    std::filesystem::path savedCwd_;
};

}  // namespace q7400::test
