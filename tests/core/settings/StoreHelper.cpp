// A second program on the same settings store, for the tests that check what one process writes another
// one reads. Usage: get-string NAME DEFAULT | get-int NAME DEFAULT | set-string NAME VALUE | set-int NAME N.
// Prints what a read gives; exits 0 when the command ran (and a write was stored).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/model/Common.h"
#include "core/settings/Registry.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    std::string command = argv[1];
    if (command == "get-string") {
        std::string value = q7400::ReadRegValue(q7400::kAppKey, "", argv[2], std::string(argv[3]));
        std::fwrite(value.data(), 1, value.size(), stdout);
        return 0;
    }
    if (command == "get-int") {
        auto value = q7400::ReadRegValue(q7400::kAppKey, "", argv[2], static_cast<std::int32_t>(std::atol(argv[3])));
        std::printf("%d", static_cast<int>(value));
        return 0;
    }
    if (command == "set-string") {
        return q7400::WriteRegValue(q7400::kAppKey, "", argv[2], argv[3]) ? 0 : 1;
    }
    if (command == "set-int") {
        return q7400::WriteRegValue(q7400::kAppKey, "", argv[2], static_cast<std::int32_t>(std::atol(argv[3]))) ? 0 : 1;
    }
    return 2;
}
