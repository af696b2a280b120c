// A second program on the same settings store, for the tests that check what one process writes another
// one reads. Usage: FOLDER get-string NAME DEFAULT | get-int NAME DEFAULT | set-string NAME VALUE | set-int NAME N,
// FOLDER being the vendor folder. Prints what a read gives; exits 0 when the command ran (and a write was stored).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/settings/Registry.h"
#include "core/settings/Settings.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    const q7400::RegistryKey key(argv[1], q7400::kAppKey);
    const std::string command = argv[2];
    if (command == "get-string") {
        const std::string value = key.read(argv[3], std::string(argv[4]));
        std::fwrite(value.data(), 1, value.size(), stdout);
        return 0;
    }
    if (command == "get-int") {
        const auto value = key.read(argv[3], static_cast<std::int32_t>(std::atol(argv[4])));
        std::printf("%d", static_cast<int>(value));
        return 0;
    }
    if (command == "set-string") {
        return key.write(argv[3], argv[4]) ? 0 : 1;
    }
    if (command == "set-int") {
        return key.write(argv[3], static_cast<std::int32_t>(std::atol(argv[4]))) ? 0 : 1;
    }
    return 2;
}
