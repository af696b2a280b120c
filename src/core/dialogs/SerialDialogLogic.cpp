/*
 * Turns the serial dialog's form into actions on the serial control and back. LoadPropertySettings
 * fills a SerialForm through ProbePorts, which lists and marks each port, and through
 * PreselectLine, which parses the control's settings string. ApplySerialSettings reads the edited
 * form. It checks every remap with CheckMapTarget before MapPort writes any link, then changes the
 * port, the settings string built by BuildSettings and the handshaking, in that order. It stops at
 * the first refusal. Port and printer mappings are links in the ports folder, written by WriteLink
 * through a temporary name and a rename. OrderDeviceChoices and DeviceInfoText prepare the device
 * list and the line under it.
 */
#include "core/dialogs/SerialDialogLogic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/link/PortDevices.h"
#include "core/model/Text.h"
#include "core/ports/Serial.h"

namespace q7400 {

namespace {

// Returns the index of the first entry equal to text, or -1. The match is exact and
// case-sensitive.
template <std::size_t N>
int EntryEqual(const std::array<const char*, N>& entries, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == entries[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Any index outside 0..N-1, including -1 for no selection, gives an empty view, so BuildSettings
// writes an empty field there.
template <std::size_t N>
std::string_view EntryText(const std::array<const char*, N>& entries, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        return {};
    }
    return entries[static_cast<std::size_t>(index)];
}

}  // namespace

// Splits at every comma and keeps empty fields: "1200,,7," gives four fields, the second and
// fourth empty. Each field is trimmed of spaces.
LineChoice PreselectLine(std::string_view settings) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = settings.find(',');
        fields.push_back(TrimSpaces(settings.substr(0, comma)));
        // The last field is pushed before the loop ends, so a string without a comma still gives
        // one field.
        if (comma == std::string_view::npos) {
            break;
        }
        settings.remove_prefix(comma + 1);
    }
    LineChoice line;
    // Any field count other than four leaves all four lists at -1.
    if (fields.size() != 4) {
        return line;
    }
    line.speed = EntryEqual(kSpeedEntries, fields[0]);
    // The parity letter's position in this string is its index in kParityEntries: 'e' is 0 (Even)
    // and 's' is 4 (Space). Only a single lower-case letter matches, so "E" or "even" leave parity
    // at -1.
    static constexpr std::string_view kParityLetters = "eonms";
    if (fields[1].size() == 1) {
        const std::size_t at = kParityLetters.find(fields[1][0]);
        line.parity = at == std::string_view::npos ? -1 : static_cast<int>(at);
    }
    line.dataBits = EntryEqual(kDataBitsEntries, fields[2]);
    line.stopBits = EntryEqual(kStopBitsEntries, fields[3]);
    return line;
}

// Example: speed 3, parity 1, dataBits 0 and stopBits 1 give "1200,O,7,2". Parity is the first
// letter of the entry's text.
std::string BuildSettings(const LineChoice& line) {
    std::string s(TrimSpaces(EntryText(kSpeedEntries, line.speed)));
    s += ',';
    s += TrimSpaces(EntryText(kParityEntries, line.parity)).substr(0, 1);
    s += ',';
    s += TrimSpaces(EntryText(kDataBitsEntries, line.dataBits));
    s += ',';
    s += TrimSpaces(EntryText(kStopBitsEntries, line.stopBits));
    return s;
}

// An entry that does not start with prefix gives 0, as the --port entry does. Example: with
// "COM12*", end stops at the '*', so "COM12" is passed to PortNumberOf.
int PortEntryNumber(std::string_view entry, std::string_view prefix) {
    if (entry.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    // The name ends at its last digit: the marks after it ("*", "=", " (no device)") are not part of it.
    std::size_t end = prefix.size();
    while (end < entry.size() && entry[end] >= '0' && entry[end] <= '9') {
        ++end;
    }
    return PortNumberOf(entry.substr(0, end), prefix);
}

// The port number, the open state and the override are read before the form is cleared. The
// per-entry vectors stay parallel: each push to ports is matched by pushes to reasons and targets.
// mapTo starts as a copy of targets, so no mapping counts as edited until the user changes one.
void ProbePorts(SerialForm& form, SerialControl& control, std::string_view prefix, int select) {
    const int current = control.portNumber();
    const bool open = control.isOpen();
    const std::string override = control.deviceOverride();
    form.ports.clear();
    form.reasons.clear();
    form.targets.clear();
    form.port = -1;
    // While there is an override, the --port entry is entry 0 and selected, so the loop's select
    // test, which needs form.port < 0, never picks a numbered port.
    if (!override.empty()) {
        // What is open here is the device named on the command line, not the device of the port's number.
        form.ports.push_back(kOverrideEntry + override + (open ? "=" : ""));
        form.reasons.emplace_back();
        form.targets.push_back(override);
        form.port = 0;
    }
    for (int i = 1; i <= kListedPorts; ++i) {
        const std::string name = std::string(prefix) + std::to_string(i);
        std::string reason;
        const int r = control.ProbePort(name, &reason);
        std::string entry = name;
        // "=" marks a numbered port only when there is no override, because with one the open
        // device belongs to the --port entry. The marks are tried in order: "=", then "*", then
        // the no-device mark.
        const bool here = i == current && open && override.empty();
        if (here) {
            entry += "=";
        } else if (r == kPortBusy) {
            entry += "*";  // another program's (a closed current port held by another program included)
        } else if (r == kPortMissing) {
            entry += kNoDeviceMark;
        }
        form.ports.push_back(entry);
        form.reasons.push_back(reason);
        form.targets.push_back(ResolvePortDevice(name, prefix).path);
        // The index is taken from the list's size because the --port entry shifts numbered ports
        // by one. A select outside 1..kListedPorts leaves port at -1 unless there is an override.
        if (form.port < 0 && i == select) {
            form.port = static_cast<int>(form.ports.size()) - 1;
        }
    }
    form.mapTo = form.targets;
    form.okEnabled = true;
}

SerialForm LoadPropertySettings(SerialControl& control, std::string_view prefix) {
    SerialForm form;
    ProbePorts(form, control, prefix, control.portNumber());
    form.line = PreselectLine(control.settings());
    const int flow = control.handshaking();
    form.flow = flow >= 0 && flow <= 3 ? flow : 0;
    return form;
}

SerialApplyResult ApplySerialSettings(const SerialForm& form, SerialControl& control, std::string_view prefix,
                                      const SerialConfirm& confirm) {
    SerialApplyResult result;
    const int old = control.portNumber();
    const bool overridden = !control.deviceOverride().empty();
    int chosen = 0;
    bool keepOverride = false;
    // A selection outside ports leaves chosen at 0, which is refused below.
    if (form.port >= 0 && static_cast<std::size_t>(form.port) < form.ports.size()) {
        const std::string& entry = form.ports[static_cast<std::size_t>(form.port)];
        chosen = PortEntryNumber(entry, prefix);
        // The --port entry is accepted only while the control still has an override. Then the
        // number stays old and keepOverride stops the port switch further down.
        if (chosen < 1 && overridden && entry.rfind(kOverrideEntry, 0) == 0) {
            chosen = old;  // the device named on the command line stays
            keepOverride = true;
        }
    }
    if (chosen < 1) {
        // Checked before anything is touched: a live link is not closed for a port that cannot be set.
        result.message = kNoPortSelected;
        return result;
    }
    // The edited mappings, each checked before any is written.
    struct Remap {
        std::string name;
        std::string device;
        int number;
    };
    std::vector<Remap> remaps;
    // Reads only as far as the shortest of the three vectors. The --port entry and unchanged
    // entries are skipped. Any refusal returns before a single link is written.
    for (std::size_t i = 0; i < form.ports.size() && i < form.mapTo.size() && i < form.targets.size(); ++i) {
        const int n = PortEntryNumber(form.ports[i], prefix);
        if (n < 1 || form.mapTo[i] == form.targets[i]) {
            continue;
        }
        const std::string name = std::string(prefix) + std::to_string(n);
        if (!CheckMapTarget(name, form.mapTo[i], result.message)) {
            return result;
        }
        remaps.push_back({name, form.mapTo[i], n});
    }
    const bool wasOpen = control.isOpen();
    // The open port's own device changes under it: asked first, and it is opened again on the new device.
    bool reopen = false;
    for (const Remap& r : remaps) {
        // A reopen is needed only when the selected port is the open, numbered port and its own
        // mapping changes. A "no" returns with an empty message and nothing changed.
        if (wasOpen && !overridden && r.number == old && chosen == old) {
            reopen = true;
            if (confirm && !confirm(r.name + " is open. Close it and open it again on " + r.device + "?")) {
                return result;
            }
        }
    }
    std::string error;
    // The port is closed before its link is rewritten and opened again afterwards, so the open
    // link moves to the new device.
    if (reopen) {
        control.close();
    }
    for (const Remap& r : remaps) {
        // The first failure stops the loop, and links written before it stay written. A port
        // closed for the reopen is opened again, and that open's error is ignored.
        if (!MapPort(r.name, prefix, r.device, error)) {
            result.message = error;
            if (reopen) {
                std::string ignored;
                control.open(ignored);
            }
            return result;
        }
    }
    if (reopen) {
        if (!control.open(error)) {
            result.message = error;
            return result;
        }
    } else if (chosen != old || (overridden && !keepOverride)) {
        if (wasOpen) {
            control.close();
        }
        if (overridden && !keepOverride) {
            control.dropDeviceOverride();  // a port of the list chosen: its number's device from now on
        }
        // If setting the number or reopening fails, the old number is set back. The port is not
        // reopened, and a dropped override stays dropped.
        bool ok = control.setPortNumber(chosen, error);
        if (ok && wasOpen) {
            ok = control.open(error);
        }
        if (!ok) {
            std::string ignored;
            control.setPortNumber(old, ignored);
            result.message = error;
            return result;
        }
    }
    // The settings string and the flow control come after the port change. A failure here keeps
    // the port change and leaves the dialog open with the error.
    if (!control.setSettings(BuildSettings(form.line), error)) {
        result.message = error;
        return result;
    }
    if (!control.setHandshaking(form.flow, error)) {
        result.message = error;
        return result;
    }
    result.close = true;
    return result;
}

// Stores the values the control reports after applying, not the form's values.
void StoreSerialSettings(const SerialControl& control, const SettingsStore& store) {
    store.set(Key::Settings, control.settings());
    store.set(Key::CommPort, std::int32_t{control.portNumber()});
    store.set(Key::Handshaking, std::int32_t{control.handshaking()});
}

}  // namespace q7400

namespace q7400 {

namespace {

// Sort key of a device path: family (ttyS, ttyUSB, ttyACM, others) and number.
std::pair<int, long> DeviceOrder(const std::string& path) {
    // The family is the path's position in kFamilies, and a path outside them gets {3, 0}. The
    // digits are kept under 9 characters so stol stays within long. Example: "/dev/ttyUSB10" gives
    // {1, 10} and sorts after "/dev/ttyUSB2", which gives {1, 2}, although string order would put
    // it first.
    static constexpr std::array<std::string_view, 3> kFamilies{"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    for (std::size_t f = 0; f < kFamilies.size(); ++f) {
        const std::string_view family = kFamilies[f];
        if (path.rfind(family, 0) == 0) {
            const std::string digits = path.substr(family.size());
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 9) {
                return {static_cast<int>(f), std::stol(digits)};
            }
        }
    }
    return {static_cast<int>(kFamilies.size()), 0};
}

}  // namespace

// by-id names are sorted as plain strings. Ties in DeviceOrder fall back to string order, so
// unrecognised paths sort alphabetically. Only the first copy of a path is kept and empty strings
// are dropped, so a path found in both lists keeps its by-id place.
std::vector<std::string> OrderDeviceChoices(std::vector<std::string> byId, std::vector<std::string> devices) {
    std::sort(byId.begin(), byId.end());
    std::stable_sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        const auto ka = DeviceOrder(a);
        const auto kb = DeviceOrder(b);
        return ka != kb ? ka < kb : a < b;
    });
    std::vector<std::string> out;
    for (auto* list : {&byId, &devices}) {
        for (std::string& d : *list) {
            if (!d.empty() && std::find(out.begin(), out.end(), d) == out.end()) {
                out.push_back(std::move(d));
            }
        }
    }
    return out;
}

std::vector<std::string> SerialByIdNames() {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets ec and gives an empty list. The names come in directory
    // order.
    for (const auto& e : std::filesystem::directory_iterator("/dev/serial/by-id", ec)) {
        names.push_back(e.path().string());
    }
    return names;
}

namespace {

// Writes the link "<ports folder>/name" to target, replacing a link that is there: a new link beside the old one,
// renamed over it, so that the port never points nowhere in between. A ports-folder entry that is not a link is
// left alone.
bool WriteLink(const std::string& name, const std::string& target, std::string& error) {
    const std::filesystem::path folder = PortsFolder();
    std::error_code ec;
    // An error here is ignored; a missing folder then shows up as a failed symlink below.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path link = folder / name;
    struct stat lst {};
    // lstat looks at the entry itself, not at what a link points to. A missing entry passes this
    // test.
    if (::lstat(link.c_str(), &lst) == 0 && !S_ISLNK(lst.st_mode)) {
        error = link.string() + " is not a link and was left as it is.";
        return false;
    }
    // The temporary name carries the process id, so two processes writing the same port do not
    // share it. A stale one is removed first because symlink fails on an existing name.
    const std::filesystem::path temp = folder / ("." + name + ".new-" + std::to_string(::getpid()));
    std::filesystem::remove(temp, ec);
    // rename replaces an existing link in one step. errno comes from whichever call failed, and
    // the temporary link is removed.
    if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), link.c_str()) != 0) {
        error = "Cannot write " + link.string() + ": " + std::strerror(errno);
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

bool CheckMapTarget(std::string_view name, const std::string& device, std::string& error) {
    struct stat st {};
    // Refuses an empty or relative path, an embedded NUL that c_str would cut off, a path that
    // does not exist, and anything that is not a character device. stat follows links, so a by-id
    // link to a tty passes.
    if (device.empty() || device.front() != '/' || device.find('\0') != std::string::npos ||
        ::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        error = "\"" + device + "\" is not a serial device; " + std::string(name) + " was not changed.";
        return false;
    }
    return true;
}

bool MapPort(std::string_view name, std::string_view prefix, const std::string& device, std::string& error) {
    const int n = PortNumberOf(name, prefix);
    // The number is checked before the file system is touched.
    if (n < 1 || n > kListedPorts) {
        error = "\"" + std::string(name) + "\" is not a port name (" + std::string(prefix) + "1 to " +
                std::string(prefix) + std::to_string(kListedPorts) + "); nothing was changed.";
        return false;
    }
    if (!CheckMapTarget(name, device, error)) {
        return false;
    }
    return WriteLink(std::string(name), device, error);
}

bool CheckPrinterTarget(int port, const std::string& path, std::string& error) {
    const std::string name = "LPT" + std::to_string(port);
    struct stat st {};
    // An existing path must be a character device, a FIFO or a regular file. A path that stat
    // cannot reach passes only outside /dev, and only if its parent folder exists. Example:
    // "/tmp/out.prn" passes while /tmp exists; a missing "/dev/lp9" fails.
    bool ok = !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos;
    if (ok && ::stat(path.c_str(), &st) == 0) {
        ok = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode);
    } else if (ok) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        ok = path.rfind("/dev/", 0) != 0 && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (!ok) {
        error =
            "\"" + path + "\" is not a printer device or a file that can be printed to; " + name + " was not changed.";
    }
    return ok;
}

bool MapPrinter(int port, const std::string& path, std::string& error) {
    if (port != 1 && port != 2) {
        error = "LPT" + std::to_string(port) + " is not a printer port (LPT1 or LPT2); nothing was changed.";
        return false;
    }
    // The link is named "LPT1" or "LPT2", and it is written only after the target passes the
    // check.
    return CheckPrinterTarget(port, path, error) && WriteLink("LPT" + std::to_string(port), path, error);
}

std::string DeviceInfoText(const std::string& path, const std::string& description, const std::string& serial) {
    struct stat st {};
    // Only the path's existence is checked. Example: "/dev/ttyUSB0" with an empty description and
    // serial "A1" gives "/dev/ttyUSB0 — serial A1".
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return "no device";
    }
    std::string text = path;
    if (!description.empty() || !serial.empty()) {
        text += " \u2014 ";
        text += description;
        if (!serial.empty()) {
            text += description.empty() ? "serial " : ", serial ";
            text += serial;
        }
    }
    return text;
}

}  // namespace q7400
