// The settings file's text form: a registry export read into the values of one application key, with every
// line the store does not understand kept as it was, and written back as a REGEDIT4 export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q7400 {

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// One stored value: its registry type and its exact bytes.
struct RegValue {
    std::uint32_t type = kRegSz;
    std::string data;
    friend bool operator==(const RegValue&, const RegValue&) = default;
};

// True when two value names are the same name: letters compare without regard to case (ASCII and Latin-1).
bool SameValueName(std::string_view a, std::string_view b);

// True when a value name can be written on one line of the file (no NUL, CR or LF).
bool IsStorableValueName(std::string_view name);

// The parsed file. Values of the application key's section are held as values; the header, other sections,
// comments and lines that do not parse are kept as text and written back unchanged.
class RegDocument {
public:
    // An empty store for the application key appKey.
    explicit RegDocument(std::string_view appKey);

    // Parses a file's bytes: "REGEDIT4" in 8-bit text, or "Windows Registry Editor Version 5.00" in UTF-16LE
    // with its byte-order mark. Nothing when the bytes are not such an export (the file is damaged).
    static std::optional<RegDocument> Parse(std::string_view bytes, std::string_view appKey);

    // The value of that name, or null.
    const RegValue* find(std::string_view name) const;
    // Sets a value, replacing one of the same name (whose spelling is kept) or adding it at the end.
    void set(std::string_view name, RegValue value);
    // The application key's values in file order.
    std::vector<std::pair<std::string, RegValue>> values() const;

    // The whole file as REGEDIT4 text, lines ending in LF.
    std::string serialize() const;

private:
    struct Item {
        bool isValue = false;
        std::string name;  // value name, or the kept line's text
        RegValue value;
    };
    struct Section {
        std::string header;
        std::vector<std::string> lines;  // kept lines; unused for the application key's own section
    };

    std::string appKey_;
    std::vector<std::string> head_;  // lines between the header line and the first section
    std::vector<Section> sections_;
    std::optional<std::size_t> own_;  // index of the application key's section in sections_
    std::vector<Item> items_;         // the application key's section
};

}  // namespace q7400
