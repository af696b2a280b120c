// The settings store underneath: one application key in a vendor folder, named string and 32-bit integer values.
// The vendor key is a folder (by default "$XDG_CONFIG_HOME/Tolvane Software") and the application key the file
// "<AppKey>.reg" in it, a REGEDIT4 registry export. Every call opens, reads or rewrites the file and keeps
// nothing between calls; no failure is ever reported other than through the result. Value names compare
// without regard to case. The file's format is described in docs/settings.md; the values the terminal keeps
// are listed in core/settings/Settings.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace q7400 {

class RegistryKey {
public:
    RegistryKey(std::string folder, std::string appKey);

    // String read: the stored bytes (a trailing NUL dropped); the default when the value is missing, empty,
    // longer than 1024 bytes, or the key cannot be opened. With an empty application key, "".
    std::string read(std::string_view name, const std::string& defaultValue) const;
    std::string read(std::string_view name, const char* defaultValue) const {
        return read(name, std::string(defaultValue));
    }
    // Integer read (a boolean default reads as 1 or 0): the value's first 4 bytes, little-endian, missing bytes 0;
    // the default when the value is missing, longer than 4 bytes, or the key cannot be opened. With an empty
    // application key, 0.
    std::int32_t read(std::string_view name, std::int32_t defaultValue) const;
    // The integer, or nothing where the integer read gives its default.
    std::optional<std::int32_t> readNumber(std::string_view name) const;

    // Writes a string value (its exact bytes, no NUL added). True only when stored.
    bool write(std::string_view name, std::string_view value) const;
    bool write(std::string_view name, const char* value) const { return write(name, std::string_view(value)); }
    bool write(std::string_view name, const std::string& value) const { return write(name, std::string_view(value)); }
    // Writes an integer value; a number is rounded to the nearest integer, halves to the even neighbour (12.5
    // stores 12, 13.5 stores 14); one outside the 32-bit range is not stored. Booleans store -1 and 0.
    bool write(std::string_view name, double value) const;
    bool write(std::string_view name, std::int32_t value) const { return write(name, static_cast<double>(value)); }
    bool write(std::string_view name, bool value) const { return write(name, value ? -1.0 : 0.0); }

    // Deletes the application key with all its values. True whenever the vendor folder exists.
    bool remove() const;

    const std::string& folder() const { return folder_; }
    const std::string& appKey() const { return appKey_; }
    std::string filePath() const;

private:
    std::string folder_;
    std::string appKey_;
};

// The vendor folder: "$XDG_CONFIG_HOME/Tolvane Software", or "$HOME/.config/Tolvane Software".
std::string VendorFolder();

}  // namespace q7400
