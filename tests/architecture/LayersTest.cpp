// The tree's layers, read from the sources themselves: every include of a file under src/ is checked against
// the folders its own folder may use (core below gui below app; within the core the plain values and the ports
// at the bottom, the parts beside each other meeting only through the ports), and no core file includes a Qt,
// X11 or other window-system header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file's folder as the layers name it: "core/receive", "gui/window", "app".
std::string FolderOf(const std::string& pathUnderSrc) {
    const auto slash = pathUnderSrc.find('/');
    const std::string top = pathUnderSrc.substr(0, slash);
    if (top == "core" || top == "gui") {
        const auto second = pathUnderSrc.find('/', slash + 1);
        return second == std::string::npos ? top : pathUnderSrc.substr(0, second);
    }
    return top;
}

// What each folder may include besides itself; nothing for a folder that has no place in the layers yet.
std::optional<std::set<std::string>> Allowed(const std::string& folder, const std::set<std::string>& coreFolders,
                                             const std::set<std::string>& guiFolders) {
    static const std::map<std::string, std::set<std::string>> kCore{
        {"core/model", {}},
        {"core/ports", {"core/model"}},
        {"core/clock", {"core/ports"}},
        {"core/settings", {"core/model"}},
        {"core/synop", {}},
        {"core/messages", {"core/ports"}},
        {"core/receive", {"core/model", "core/ports", "core/log"}},
        {"core/link", {"core/model", "core/ports", "core/settings"}},
        {"core/log", {"core/model", "core/ports"}},
        {"core/printer", {"core/model", "core/ports"}},
        {"core/forward", {"core/model", "core/ports"}},
        {"core/dialogs", {"core/model", "core/ports", "core/settings", "core/link"}},
        {"core/window", {"core/model", "core/ports", "core/settings"}},
    };
    if (const auto it = kCore.find(folder); it != kCore.end()) {
        return it->second;
    }
    if (folder == "gui/synop") {
        return std::set<std::string>{"core/synop"};
    }
    if (folder == "gui/messages") {
        // The Messages window stands alone over the core (the message database's catalog); the wiring opens it,
        // and it uses no other window's code.
        return coreFolders;
    }
    if (folder.rfind("core/", 0) == 0) {
        return std::nullopt;
    }
    std::set<std::string> below = coreFolders;
    if (folder == "app") {
        below.insert(guiFolders.begin(), guiFolders.end());
    } else if (folder == "gui/devices") {
        below.insert("gui/synop");  // the component's C interface, which its loader calls
    }
    return below;
}

struct Include {
    std::string file;  // under src/
    int line;
    std::string path;
    bool angled;
};

std::vector<Include> ReadIncludes(const fs::path& src) {
    std::vector<Include> out;
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        const std::string file = fs::relative(entry.path(), src).generic_string();
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            std::smatch m;
            if (std::regex_search(line, m, include)) {
                out.push_back({file, n, m[2].str(), m[1].str() == "<"});
            }
        }
    }
    return out;
}

// The headers of the window system and the widget toolkit, which the core never sees.
bool WindowSystemHeader(const std::string& path) {
    static const std::regex qt(R"(^(Q[A-Za-z]+|Qt[A-Za-z]+/.*|q[a-z]+\.h|X11/.*|xcb/.*|GL/.*)$)");
    return std::regex_match(path, qt);
}

class Layers : public ::testing::Test {
protected:
    void SetUp() override {
        src = fs::path(Q7400_SOURCE_DIR) / "src";
        for (const char* layer : {"core", "gui"}) {
            for (const auto& e : fs::directory_iterator(src / layer)) {
                if (e.is_directory()) {
                    (std::string(layer) == "core" ? core : gui)
                        .insert(std::string(layer) + "/" + e.path().filename().string());
                }
            }
        }
        includes = ReadIncludes(src);
    }
    fs::path src;
    std::set<std::string> core;
    std::set<std::string> gui;
    std::vector<Include> includes;
};

TEST_F(Layers, EveryFolderIncludesOnlyFromTheFoldersItMayUse) {
    ASSERT_GT(includes.size(), 100U) << "the sources were not found under " << src;
    std::ostringstream broken;
    for (const Include& inc : includes) {
        if (inc.angled || inc.path.find('/') == std::string::npos) {
            continue;  // system headers; a file beside the including one
        }
        const std::string from = FolderOf(inc.file);
        const std::string to = FolderOf(inc.path);
        if (to == from) {
            continue;
        }
        const auto allowed = Allowed(from, core, gui);
        if (!allowed || allowed->count(to) == 0) {
            broken << "src/" << inc.file << ":" << inc.line << " includes \"" << inc.path << "\" (" << from
                   << " may not use " << to << ")\n";
        }
    }
    EXPECT_EQ(broken.str(), "");
}

TEST_F(Layers, EveryFolderHasItsPlace) {
    // A new folder of the core takes its place in the table explicitly.
    for (const std::string& f : core) {
        EXPECT_TRUE(Allowed(f, core, gui).has_value()) << f;
    }
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(src)) {
        if (e.is_directory()) {
            top.insert(e.path().filename().string());
        }
    }
    EXPECT_EQ(top, (std::set<std::string>{"app", "core", "gui"}));
}

TEST_F(Layers, TheCoreSeesNoWindowSystem) {
    std::ostringstream broken;
    for (const Include& inc : includes) {
        if (inc.file.rfind("core/", 0) == 0 && inc.angled && WindowSystemHeader(inc.path)) {
            broken << "src/" << inc.file << ":" << inc.line << " includes <" << inc.path << ">\n";
        }
    }
    EXPECT_EQ(broken.str(), "");
}

// The checks themselves, on includes planted for the purpose.
TEST(LayersRules, PlantedIncludesAreCaught) {
    const std::set<std::string> core{"core/model", "core/ports", "core/receive", "core/link", "core/log"};
    const std::set<std::string> gui{"gui/window"};
    EXPECT_EQ(Allowed("core/receive", core, gui)->count("core/link"), 0U);
    EXPECT_EQ(Allowed("core/link", core, gui)->count("core/receive"), 0U);
    EXPECT_EQ(Allowed("core/log", core, gui)->count("gui/window"), 0U);
    EXPECT_EQ(Allowed("gui/window", core, gui)->count("app"), 0U);
    EXPECT_EQ(Allowed("app", core, gui)->count("gui/window"), 1U);
    EXPECT_FALSE(Allowed("core/newfolder", core, gui).has_value());
    const std::set<std::string> withMessages{"core/model", "core/ports", "core/messages"};
    const std::set<std::string> guiWithMessages{"gui/window", "gui/messages"};
    EXPECT_EQ(Allowed("gui/messages", withMessages, guiWithMessages)->count("core/messages"), 1U);
    EXPECT_EQ(Allowed("gui/messages", withMessages, guiWithMessages)->count("gui/window"), 0U);
    EXPECT_EQ(Allowed("app", withMessages, guiWithMessages)->count("gui/messages"), 1U);
    EXPECT_EQ(Allowed("core/messages", withMessages, guiWithMessages)->count("gui/messages"), 0U);
    EXPECT_EQ(FolderOf("core/receive/Renderer.h"), "core/receive");
    EXPECT_EQ(FolderOf("app/main.cpp"), "app");
    for (const char* header : {"QObject", "QtCore/QString", "X11/Xlib.h", "qglobal.h"}) {
        EXPECT_TRUE(WindowSystemHeader(header)) << header;
    }
    for (const char* header : {"string", "sqlite3.h", "termios.h", "sys/ioctl.h"}) {
        EXPECT_FALSE(WindowSystemHeader(header)) << header;
    }
}

}  // namespace
