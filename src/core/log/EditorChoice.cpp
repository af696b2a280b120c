/*
 * Builds the ordered list of editor launches for a log file: the words of $VISUAL and $EDITOR
 * first, then the known window editors, then the terminal editors, which are tried only when
 * x-terminal-emulator is found. Every candidate passes through one add step. That step drops
 * programs that onPath rejects and duplicates by base name, appends the file as the last argument,
 * and wraps any editor not in the window list in the terminal emulator with "-e".
 */
#include "core/log/EditorChoice.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace q7400 {

namespace {

// Editors with a window of their own, in the order they are tried.
constexpr std::array<const char*, 10> kWindowEditors{
    "gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "geany", "featherpad", "leafpad"};
// Editors that need a terminal.
constexpr std::array<const char*, 5> kTerminalEditors{"nano", "vim", "vi", "micro", "emacs"};
constexpr const char* kTerminal = "x-terminal-emulator";

// Everything after the last '/', so "/usr/bin/vim" gives "vim"; a name without a slash is returned
// whole.
std::string BaseName(const std::string& program) {
    const auto slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

bool IsWindowEditor(const std::string& program) {
    const std::string base = BaseName(program);
    return std::any_of(kWindowEditors.begin(), kWindowEditors.end(), [&](const char* e) { return base == e; });
}

}  // namespace

// A quote opens a word even when it is empty, so "''" gives one empty word; quote marks inside a
// word are dropped and their text joins it, so a"b c"d gives the single word "ab cd"; an unclosed
// quote runs to the end of the value.
std::vector<std::string> EditorWords(const std::string& value) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : value) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::vector<EditorLaunch> EditorLaunches(const std::string& path, const std::string& visual, const std::string& editor,
                                         const std::function<bool(const std::string&)>& onPath) {
    std::vector<EditorLaunch> out;
    const bool terminal = onPath(kTerminal);
    // A window editor is started as it is; any other in the terminal emulator, or as it is when there is none
    // (it may be a window editor this list does not know).
    auto add = [&](const std::string& what, std::vector<std::string> words) {
        if (words.empty() || !onPath(words.front())) {
            return;
        }
        const std::string program = BaseName(words.front());
        // Compares base names, so $EDITOR=/usr/bin/vim after $VISUAL=vim, or gedit named in a
        // variable and again in the fixed list, gives one launch; the first one wins.
        if (std::any_of(out.begin(), out.end(), [&](const EditorLaunch& l) { return l.program == program; })) {
            return;  // named in a variable already
        }
        words.push_back(path);
        // Tested on the editor word before the terminal words are inserted, which also keeps
        // program the editor's own name.
        if (terminal && !IsWindowEditor(words.front())) {
            words.insert(words.begin(), {kTerminal, "-e"});
        }
        out.push_back({what, std::move(words), program});
    };
    for (const auto& [name, value] : {std::pair<const char*, const std::string&>{"$VISUAL", visual},
                                      std::pair<const char*, const std::string&>{"$EDITOR", editor}}) {
        if (!value.empty()) {
            add(std::string(name) + " (" + value + ")", EditorWords(value));
        }
    }
    for (const char* e : kWindowEditors) {
        add(e, {e});
    }
    // Without a terminal emulator the fixed terminal editors are not tried at all, while the
    // variables' editors are still started directly.
    if (terminal) {
        for (const char* e : kTerminalEditors) {
            add(e, {e});
        }
    }
    return out;
}

}  // namespace q7400
