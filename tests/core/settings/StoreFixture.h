// A settings store in a fresh temporary folder of each test's own: the tests read and write real files, and never
// the user's settings.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "core/settings/Registry.h"
#include "core/settings/Settings.h"

namespace q7400::test {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "q7400-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string folder() const { return root_ + "/Tolvane Software"; }
    std::string file() const { return folder() + "/Q7400.reg"; }
    // The terminal's key and its settings in the test's vendor folder.
    RegistryKey key() const { return RegistryKey(folder(), kAppKey); }
    SettingsStore store() const { return SettingsStore(folder()); }

    void writeFile(std::string_view bytes) const {
        std::filesystem::create_directories(folder());
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string readFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string readFile() const { return readFile(file()); }
    std::set<std::string> folderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Runs fn in a child process without the rights of root (as user nobody when the tests run as root), so
    // file permissions apply. Gives true when fn returned true there.
    bool runUnprivileged(const std::function<bool()>& fn) const {
        ::chmod(root_.c_str(), 0755);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(2);
            }
            ::_exit(fn() ? 0 : 1);
        }
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string root_;
};

}  // namespace q7400::test
