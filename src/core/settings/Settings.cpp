/*
 * Reads and writes the terminal's settings through one RegistryKey for kAppKey, turning each Key
 * into its stored value name and default through the kKeys table. Keyword slots and memory
 * channels use numbered names such as "Keyword3", "Keymode3" and "Mem2_Spd". No state is kept
 * between calls, so each access reopens the file.
 */
#include "core/settings/Settings.h"

namespace q7400 {

namespace {

std::string KeywordName(int n) {
    return "Keyword" + std::to_string(n);
}

std::string KeymodeName(int n) {
    return "Keymode" + std::to_string(n);
}

std::string MemoryName(int n, const char* field) {
    return "Mem" + std::to_string(n) + field;
}

}  // namespace

// Indexes kKeys by the key's enum value; the static_assert below guarantees that entry i describes
// key i.
const KeyInfo& InfoOf(Key key) {
    const KeyInfo& info = kKeys[static_cast<std::size_t>(key)];
    return info;
}

static_assert(
    [] {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            if (static_cast<std::size_t>(kKeys[i].key) != i) {
                return false;
            }
        }
        return true;
    }(),
    "kKeys lists the keys in their order");

SettingsStore::SettingsStore(std::string folder) : key_(std::move(folder), kAppKey) {}

std::int32_t SettingsStore::number(Key key) const {
    return key_.read(InfoOf(key).name, InfoOf(key).number);
}

std::optional<std::int32_t> SettingsStore::storedNumber(Key key) const {
    return key_.readNumber(InfoOf(key).name);
}

std::string SettingsStore::text(Key key) const {
    return key_.read(InfoOf(key).name, std::string(InfoOf(key).textDefault));
}

bool SettingsStore::set(Key key, double value) const {
    return key_.write(InfoOf(key).name, value);
}

// Goes to the bool write overload, so true stores -1 and false stores 0.
bool SettingsStore::setFlag(Key key, bool value) const {
    return key_.write(InfoOf(key).name, value);
}

bool SettingsStore::set(Key key, std::string_view value) const {
    return key_.write(InfoOf(key).name, value);
}

// The mode is read only for a slot with text; an empty slot keeps KeywordSlot's default mode.
KeywordSlot SettingsStore::keyword(int n) const {
    KeywordSlot k;
    k.text = key_.read(KeywordName(n), std::string());
    if (!k.text.empty()) {
        k.mode = key_.read(KeymodeName(n), std::int32_t{0});
    }
    return k;
}

// The text is written first and both writes always run, so a failed text write still stores the
// mode.
bool SettingsStore::setKeyword(int n, const KeywordSlot& keyword) const {
    const bool text = key_.write(KeywordName(n), keyword.text);
    return key_.write(KeymodeName(n), std::int32_t{keyword.mode}) && text;
}

// Each field's initial value is its read default, so a missing value leaves StoredMemory's default
// in place.
StoredMemory SettingsStore::memory(int n) const {
    StoredMemory m;
    m.mode = key_.read(MemoryName(n, "_Mod"), m.mode);
    m.speed = key_.read(MemoryName(n, "_Spd"), m.speed);
    m.shift = key_.read(MemoryName(n, "_Sht"), m.shift);
    m.mark = key_.read(MemoryName(n, "_Mkf"), m.mark);
    m.comment = key_.read(MemoryName(n, "_Cmt"), m.comment);
    return m;
}

bool SettingsStore::setMemory(int n, const StoredMemory& m) const {
    // Every value is written, whichever fails.
    bool ok = key_.write(MemoryName(n, "_Mod"), m.mode);
    ok = key_.write(MemoryName(n, "_Spd"), m.speed) && ok;
    ok = key_.write(MemoryName(n, "_Sht"), m.shift) && ok;
    ok = key_.write(MemoryName(n, "_Mkf"), m.mark) && ok;
    return key_.write(MemoryName(n, "_Cmt"), m.comment) && ok;
}

// Deletes the whole key file; this is true whenever the vendor folder exists.
bool SettingsStore::clear() const {
    return key_.remove();
}

}  // namespace q7400
