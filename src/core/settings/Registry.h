// The settings store: named string and 32-bit integer values under one application key. On Linux the vendor
// key is the folder "$XDG_CONFIG_HOME/Tolvane Software" and the application key the file "<AppKey>.reg" in
// it, a REGEDIT4 registry export. Every call opens, reads or rewrites the file and keeps nothing between
// calls; no failure is ever reported other than through the result. Value names compare without regard to
// case; the section argument is accepted and ignored. The file's format is described in docs/settings.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace q7400 {

// String read: the stored bytes (a trailing NUL dropped); the default when the value is missing, empty,
// longer than 1024 bytes, or the key cannot be opened. With an empty application key, "".
std::string ReadRegValue(std::string_view appKey, std::string_view section, std::string_view name,
                         const std::string& defaultValue);
inline std::string ReadRegValue(std::string_view appKey, std::string_view section, std::string_view name,
                                const char* defaultValue) {
    return ReadRegValue(appKey, section, name, std::string(defaultValue));
}
// Integer read (also for boolean defaults: true is -1): the value's first 4 bytes, little-endian, missing
// bytes 0; the default when the value is missing, longer than 4 bytes, or the key cannot be opened. With an
// empty application key, 0.
std::int32_t ReadRegValue(std::string_view appKey, std::string_view section, std::string_view name,
                          std::int32_t defaultValue);

// Writes a string value (its exact bytes, no NUL added). True only when stored.
bool WriteRegValue(std::string_view appKey, std::string_view section, std::string_view name, std::string_view value);
inline bool WriteRegValue(std::string_view appKey, std::string_view section, std::string_view name, const char* value) {
    return WriteRegValue(appKey, section, name, std::string_view(value));
}
inline bool WriteRegValue(std::string_view appKey, std::string_view section, std::string_view name,
                          const std::string& value) {
    return WriteRegValue(appKey, section, name, std::string_view(value));
}
// Writes an integer value; a number is rounded to the nearest integer, halves to the even neighbour (12.5
// stores 12, 13.5 stores 14); one outside the 32-bit range is not stored. Booleans store -1 and 0.
bool WriteRegValue(std::string_view appKey, std::string_view section, std::string_view name, double value);
inline bool WriteRegValue(std::string_view appKey, std::string_view section, std::string_view name,
                          std::int32_t value) {
    return WriteRegValue(appKey, section, name, static_cast<double>(value));
}
inline bool WriteRegValue(std::string_view appKey, std::string_view section, std::string_view name, bool value) {
    return WriteRegValue(appKey, section, name, value ? -1.0 : 0.0);
}

// Deletes the application key with all its values. True whenever the vendor key exists.
bool DeleteAppKey(std::string_view appKey, std::string_view section, std::string_view name);

// The vendor folder: "$XDG_CONFIG_HOME/Tolvane Software", or "$HOME/.config/Tolvane Software".
std::string VendorFolder();

}  // namespace q7400
