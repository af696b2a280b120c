#include "core/settings/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/settings/RegFile.h"

namespace q7400 {

namespace {

constexpr std::size_t kStringBufferSize = 1024;

// An application key names one file in the vendor folder, so it cannot hold a path separator or be a dot name.
bool IsUsableAppKey(std::string_view appKey) {
    return !appKey.empty() && appKey != "." && appKey != ".." &&
           appKey.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FilePath(const std::string& folder, std::string_view appKey) {
    return folder + "/" + std::string(appKey) + ".reg";
}

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

bool ReadAll(int fd, std::string& out) {
    out.clear();
    char buf[8192];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Opens the application key's file for reading and writing, as every opening of the key asks for write
// rights. -1 when the file is missing, is not a regular file, or may not be read and written.
int OpenKeyFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The advisory lock beside the file, held across one read-modify-write or delete. The lock file may be
// removed by a delete while another process waits for it, so the lock counts only once the locked file is
// still the one at the path.
class KeyLock {
public:
    explicit KeyLock(std::string path) : path_(std::move(path)) {
        while (true) {
            Fd fd(::open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
            if (fd.get() < 0) {
                return;
            }
            int rc;
            do {
                rc = ::flock(fd.get(), LOCK_EX);
            } while (rc != 0 && errno == EINTR);
            struct stat held {};
            struct stat named {};
            if (rc != 0 || ::fstat(fd.get(), &held) != 0) {
                return;
            }
            if (::stat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
                fd_.reset(fd.release());
                return;
            }
        }
    }
    bool held() const { return fd_.get() >= 0; }
    // Removes the lock file while the lock is held, so nothing of the key stays behind.
    void removeFile() { ::unlink(path_.c_str()); }

private:
    std::string path_;
    Fd fd_;
};

// A name for the damaged file beside it that is not taken yet: "<file>.damaged-<UTC time>[-n]".
std::string DamagedName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    struct stat st {};
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

// Writes the whole file beside the old one, flushes it to disk and renames it over the old one, so the key
// is either the old file or the new one, never a half-written one.
bool ReplaceFile(const std::string& folder, const std::string& path, std::string_view appKey, std::string_view content,
                 std::optional<mode_t> mode) {
    std::string temp;
    Fd fd;
    for (int n = 0; n < 100 && fd.get() < 0; ++n) {
        temp = folder + "/." + std::string(appKey) + ".reg." + std::to_string(::getpid()) + "." + std::to_string(n);
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd.get() < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd.get() < 0) {
        return false;
    }
    bool ok =
        (!mode || ::fchmod(fd.get(), *mode & 07777) == 0) && WriteAll(fd.get(), content) && ::fsync(fd.get()) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());  // makes the rename itself durable; some file systems refuse, the file is in place
    }
    return true;
}

// The stored value of that name, or nothing when the key cannot be opened or has no such value.
std::optional<RegValue> LookUp(const std::string& folder, std::string_view appKey, std::string_view name) {
    if (!IsUsableAppKey(appKey) || !IsStorableValueName(name)) {
        return std::nullopt;
    }
    if (!IsDirectory(folder)) {
        return std::nullopt;
    }
    Fd fd(OpenKeyFile(FilePath(folder, appKey)));
    std::string bytes;
    if (fd.get() < 0 || !ReadAll(fd.get(), bytes)) {
        return std::nullopt;
    }
    std::optional<RegDocument> doc = RegDocument::Parse(bytes, appKey);
    if (!doc) {
        return std::nullopt;
    }
    const RegValue* value = doc->find(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return *value;
}

// Sets one value: creates the folder and the file when missing; a damaged file is renamed aside and a fresh
// one written in its place.
bool Store(const std::string& folder, std::string_view appKey, std::string_view name, RegValue value) {
    if (!IsUsableAppKey(appKey) || !IsStorableValueName(name)) {
        return false;
    }
    if (folder.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!IsDirectory(folder)) {
        return false;
    }
    std::string path = FilePath(folder, appKey);
    KeyLock lock(path + ".lock");
    if (!lock.held()) {
        return false;
    }

    RegDocument doc(appKey);
    std::optional<mode_t> mode;
    Fd fd(OpenKeyFile(path));
    if (fd.get() >= 0) {
        std::string bytes;
        struct stat st {};
        if (!ReadAll(fd.get(), bytes) || ::fstat(fd.get(), &st) != 0) {
            return false;
        }
        mode = st.st_mode;
        fd.reset();
        if (std::optional<RegDocument> parsed = RegDocument::Parse(bytes, appKey)) {
            doc = std::move(*parsed);
        } else if (::rename(path.c_str(), DamagedName(path).c_str()) != 0) {
            return false;  // never write over a damaged file that could not be kept
        }
    } else {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) {
            return false;  // there, but not a file this account may read and write
        }
    }
    doc.set(name, std::move(value));
    return ReplaceFile(folder, path, appKey, doc.serialize(), mode);
}

}  // namespace

std::string VendorFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') {
        return std::string(config) + "/Tolvane Software";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::string(home) + "/.config/Tolvane Software";
    }
    return {};
}

RegistryKey::RegistryKey(std::string folder, std::string appKey)
    : folder_(std::move(folder)), appKey_(std::move(appKey)) {}

std::string RegistryKey::read(std::string_view name, const std::string& defaultValue) const {
    if (appKey_.empty()) {
        return {};
    }
    std::optional<RegValue> value = LookUp(folder_, appKey_, name);
    if (!value || value->data.empty() || value->data.size() > kStringBufferSize) {
        return defaultValue;
    }
    std::string& s = value->data;
    if (s.back() == '\0') {
        s.pop_back();
    }
    return s;
}

std::int32_t RegistryKey::read(std::string_view name, std::int32_t defaultValue) const {
    if (appKey_.empty()) {
        return 0;
    }
    return readNumber(name).value_or(defaultValue);
}

std::optional<std::int32_t> RegistryKey::readNumber(std::string_view name) const {
    std::optional<RegValue> value = LookUp(folder_, appKey_, name);
    if (!value || value->data.size() > 4) {
        return std::nullopt;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i) {
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[i])) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

bool RegistryKey::write(std::string_view name, std::string_view value) const {
    return Store(folder_, appKey_, name, {kRegSz, std::string(value)});
}

bool RegistryKey::write(std::string_view name, double value) const {
    double rounded = std::nearbyint(value);  // the default rounding mode takes halves to the even neighbour
    if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0) {
        return false;
    }
    auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded));
    std::string data(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return Store(folder_, appKey_, name, {kRegDword, std::move(data)});
}

bool RegistryKey::remove() const {
    if (!IsUsableAppKey(appKey_) || !IsDirectory(folder_)) {
        return false;
    }
    std::string path = FilePath(folder_, appKey_);
    KeyLock lock(path + ".lock");
    ::unlink(path.c_str());  // success whenever the vendor folder is there, as deleting a key reports
    if (lock.held()) {
        lock.removeFile();
    }
    return true;
}

std::string RegistryKey::filePath() const {
    return FilePath(folder_, appKey_);
}

}  // namespace q7400
