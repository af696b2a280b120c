// A settings store of the test's own: XDG_CONFIG_HOME points at a fresh temporary folder for the fixture's
// life and is restored afterwards; the current directory can be moved there too.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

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
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            saved_ = old;
        }
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        savedCwd_ = std::filesystem::current_path();
    }
    ~TempStore() {
        std::filesystem::current_path(savedCwd_);
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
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
    std::filesystem::path dir_;
    std::optional<std::string> saved_;
    std::filesystem::path savedCwd_;
};

}  // namespace q7400::test
