// Any bytes as a settings file: parsing never crashes, and what parses is written back as text that reads
// to the same values and is itself written back unchanged; a value set afterwards reads back exactly.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/settings/RegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<q7400::RegDocument> doc = q7400::RegDocument::Parse(bytes, "Q7400");
    if (!doc) {
        return 0;
    }
    std::string text = doc->serialize();
    std::optional<q7400::RegDocument> again = q7400::RegDocument::Parse(text, "Q7400");
    if (!again || again->values() != doc->values() || again->serialize() != text) {
        std::abort();
    }
    q7400::RegValue value{q7400::kRegSz, std::string(bytes.substr(0, 64))};
    doc->set("Fuzz\"Name\\", value);
    std::optional<q7400::RegDocument> changed = q7400::RegDocument::Parse(doc->serialize(), "Q7400");
    if (!changed || changed->find("fuzz\"name\\") == nullptr || *changed->find("FUZZ\"NAME\\") != value) {
        std::abort();
    }
    return 0;
}
