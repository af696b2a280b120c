// The serial settings dialog's rules: preselection from the settings string and the string built back, the
// port list's marks and selection, and OK's flows against a serial control that records what it is asked and
// refuses a port or a settings string.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dialogs/SerialDialogLogic.h"
#include "core/link/PortDevices.h"
#include "core/ports/Serial.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

// A serial control that keeps its state as the real one does (the parity letter reported in lower case) and
// notes every change; ports in `refusedOpen` cannot be opened, and a settings string with an empty field is
// refused.
class FakeControl final : public SerialControl {
public:
    std::map<int, int> probe;  // port number -> ProbePort answer (missing when absent)
    std::set<int> refusedOpen;
    std::vector<std::string> calls;
    int number = 1;
    std::string line = "4800,n,8,1";
    int flow = 0;
    bool opened = false;
    std::string override;  // the device named with --port

    std::string deviceOverride() const override { return override; }
    void dropDeviceOverride() override {
        calls.push_back("drop override");
        override.clear();
    }

    int portNumber() const override { return number; }
    bool setPortNumber(int n, std::string& error) override {
        calls.push_back("port " + std::to_string(n));
        if (opened || n < 1) {
            error = "Invalid port number " + std::to_string(n);
            return false;
        }
        number = n;
        return true;
    }
    std::string settings() const override { return line; }
    bool setSettings(std::string_view s, std::string& error) override {
        calls.push_back("settings " + std::string(s));
        const bool emptyField =
            s.empty() || s.front() == ',' || s.back() == ',' || s.find(",,") != std::string_view::npos;
        if (emptyField) {
            error = "Invalid port settings \"" + std::string(s) + "\"";
            return false;
        }
        line = s;
        for (char& c : line) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return true;
    }
    int handshaking() const override { return flow; }
    bool setHandshaking(int mode, std::string&) override {
        calls.push_back("flow " + std::to_string(mode));
        flow = mode;
        return true;
    }
    bool isOpen() const override { return opened; }
    bool open(std::string& error) override {
        calls.push_back("open");
        if (refusedOpen.count(number) != 0) {
            error = "COM" + std::to_string(number) + " (/dev/ttyUSB0): Device or resource busy";
            return false;
        }
        opened = true;
        return true;
    }
    void close() override {
        calls.push_back("close");
        opened = false;
    }
    int ProbePort(std::string_view name, std::string* reason) override {
        if (reason != nullptr) {
            reason->clear();
        }
        const auto it = probe.find(PortNumberOf(name, "COM"));
        return it == probe.end() ? kPortMissing : it->second;
    }
};

TEST(SerialDialog, SettingsStringPreselectsByItsFields) {
    struct Case {
        const char* settings;
        LineChoice expected;  // speed, data bits, parity, stop bits
    };
    for (const Case& c : {
             Case{"1200,o,7,2", {3, 0, 1, 1}},
             Case{"4800,n,8,1", {5, 1, 2, 0}},
             Case{"110,s,8,2", {0, 1, 4, 1}},
             Case{"9600,n,8,1", {-1, 1, 2, 0}},   // faster than the list offers
             Case{"19200,e,7,1", {-1, 0, 0, 0}},  // fields found at their commas, not at fixed places
             Case{"4800,N,8,1", {5, 1, -1, 0}},   // the letter compares case-sensitively
             Case{"4800,n,5,1", {5, -1, 2, 0}},
             Case{"4800,n,8", {-1, -1, -1, -1}},
         }) {
        EXPECT_EQ(PreselectLine(c.settings), c.expected) << c.settings;
    }
    EXPECT_EQ(BuildSettings({3, 0, 1, 1}), "1200,O,7,2");
    EXPECT_EQ(BuildSettings({5, 1, -1, 0}), "4800,,8,1");
}

// The sixteen ports as the list shows them: the given marks, "(no device)" for the others.
std::vector<std::string> Listed(const std::map<int, std::string>& marked) {
    std::vector<std::string> out;
    for (int i = 1; i <= kListedPorts; ++i) {
        const auto it = marked.find(i);
        out.push_back("COM" + std::to_string(i) + (it != marked.end() ? it->second : std::string(kNoDeviceMark)));
    }
    return out;
}

TEST(SerialDialog, PortListMarksAndSelection) {
    test::TempStore store;
    FakeControl c;
    c.probe = {{1, kPortBusy}, {2, kPortFree}, {3, kPortBusy}, {9, kPortFree}};
    c.opened = true;
    SerialForm form = LoadPropertySettings(c, "COM");
    EXPECT_EQ(form.ports, Listed({{1, "="}, {2, ""}, {3, "*"}, {9, ""}}));
    EXPECT_EQ(form.port, 0);
    EXPECT_TRUE(form.okEnabled);
    EXPECT_EQ(form.targets.size(), form.ports.size());
    EXPECT_EQ(form.targets[0], "/dev/ttyS0");  // where COM1 leads by default
    EXPECT_EQ(form.mapTo, form.targets);
    EXPECT_EQ(PortEntryNumber("COM12 (no device)", "COM"), 12);
    EXPECT_EQ(PortEntryNumber("COM3*", "COM"), 3);

    // Closed here and held by another program: that program's, not ours.
    c.opened = false;
    EXPECT_EQ(LoadPropertySettings(c, "COM").ports, Listed({{1, "*"}, {2, ""}, {3, "*"}, {9, ""}}));
    // Any of the sixteen is listed and chosen, whether or not its device exists: it can be mapped.
    c.number = 12;
    EXPECT_EQ(LoadPropertySettings(c, "COM").port, 11);
    c.number = 17;
    EXPECT_EQ(LoadPropertySettings(c, "COM").port, -1);
    c.probe.clear();
    form = LoadPropertySettings(c, "COM");
    EXPECT_EQ(form.ports, Listed({}));
    EXPECT_TRUE(form.okEnabled);
    // The open port is ours even when its device no longer answers the probe.
    c.number = 4;
    c.opened = true;
    EXPECT_EQ(LoadPropertySettings(c, "COM").ports, Listed({{4, "="}}));

    // A device named with --port is what is open here: it comes first and is chosen; the stored port is not "=".
    c.number = 1;
    c.probe = {{1, kPortFree}};
    c.override = "/dev/pts/7";
    form = LoadPropertySettings(c, "COM");
    ASSERT_EQ(form.ports.size(), static_cast<std::size_t>(kListedPorts) + 1);
    EXPECT_EQ(form.ports[0], "--port /dev/pts/7=");
    EXPECT_EQ(form.ports[1], "COM1");
    EXPECT_EQ(form.port, 0);
    form.line = PreselectLine("4800,n,8,1");
    c.calls.clear();
    EXPECT_TRUE(ApplySerialSettings(form, c, "COM").close);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"settings 4800,N,8,1", "flow 0"}));  // it stays
    // Choosing the stored port itself leaves the --port device for the port's own.
    form.port = 1;
    c.calls.clear();
    EXPECT_TRUE(ApplySerialSettings(form, c, "COM").close);
    EXPECT_EQ(c.calls,
              (std::vector<std::string>{"close", "drop override", "port 1", "open", "settings 4800,N,8,1", "flow 0"}));
}

TEST(SerialDialog, OkWithoutChangesStoresWhatTheControlReports) {
    test::TempStore store;
    FakeControl c;
    c.probe = {{1, kPortBusy}, {2, kPortFree}};
    c.opened = true;
    c.line = "1200,o,7,2";
    SerialForm form = LoadPropertySettings(c, "COM");
    form.flow = 3;
    const SerialApplyResult r = ApplySerialSettings(form, c, "COM");
    EXPECT_TRUE(r.close);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"settings 1200,O,7,2", "flow 3"}));  // the port stays open
    const SettingsStore settings(store.dir() / "settings");
    StoreSerialSettings(c, settings);
    EXPECT_EQ(settings.text(Key::Settings), "1200,o,7,2");
    EXPECT_EQ(settings.number(Key::CommPort), 1);
    EXPECT_EQ(settings.number(Key::Handshaking), 3);
}

TEST(SerialDialog, PortChangeReopensTheLinkOnTheNewPort) {
    test::TempStore store;
    FakeControl c;
    c.probe = {{1, kPortBusy}, {2, kPortFree}};
    c.opened = true;
    SerialForm form = LoadPropertySettings(c, "COM");
    form.port = 1;
    EXPECT_TRUE(ApplySerialSettings(form, c, "COM").close);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"close", "port 2", "open", "settings 4800,N,8,1", "flow 0"}));
    EXPECT_TRUE(c.opened);
    EXPECT_EQ(c.number, 2);
}

TEST(SerialDialog, RefusalsKeepTheDialogOpenAndTheControlAsItWas) {
    struct Case {
        const char* what;
        int choose;        // list entry chosen
        int speed;         // speed entry (-1: none)
        bool refuseOpen3;  // COM3 cannot be opened
        const char* message;
        std::vector<std::string> calls;
        bool openAfter;
    };
    const std::vector<Case> cases{
        {"a port held elsewhere",
         2,
         5,
         true,
         "COM3 (/dev/ttyUSB0): Device or resource busy",
         {"close", "port 3", "open", "port 1"},
         false},
        {"a list without a selection", 0, -1, false, "Invalid port settings \",N,8,1\"", {"settings ,N,8,1"}, true},
        {"no port selected", -1, 5, false, kNoPortSelected, {}, true},
    };
    for (const Case& k : cases) {
        test::TempStore store;
        FakeControl c;
        c.probe = {{1, kPortBusy}, {2, kPortFree}, {3, kPortBusy}};
        c.opened = true;
        if (k.refuseOpen3) {
            c.refusedOpen.insert(3);
        }
        SerialForm form = LoadPropertySettings(c, "COM");
        ASSERT_EQ(form.ports, Listed({{1, "="}, {2, ""}, {3, "*"}}));
        form.port = k.choose;
        form.line.speed = k.speed;
        const SerialApplyResult r = ApplySerialSettings(form, c, "COM");
        EXPECT_FALSE(r.close) << k.what;
        EXPECT_EQ(r.message, k.message) << k.what;
        EXPECT_EQ(c.calls, k.calls) << k.what;
        EXPECT_EQ(c.number, 1) << k.what << ": the port number is set back";
        EXPECT_EQ(c.opened, k.openAfter) << k.what;
    }
}

// The "Map COMn to:" edits take effect on OK only; the open port's own device is changed only after a yes, and
// the port is opened again on it.
TEST(SerialDialog, MappingsTakeEffectOnOkAndTheOpenPortAsksFirst) {
    struct Case {
        const char* what;
        int entry;            // the entry whose mapping is edited
        const char* device;   // typed in its field
        int answer;           // to the question: -1 none asked, 0 no, 1 yes
        bool close;           // the dialog closes
        const char* message;  // the refusal shown, "" for none
        std::vector<std::string> calls;
        const char* link;  // the link written, "" for none
    };
    const Case cases[] = {
        {"a closed port", 1, "/dev/null", -1, true, "", {"settings 4800,N,8,1", "flow 0"}, "COM2"},
        {"a port without a device", 11, "/dev/null", -1, true, "", {"settings 4800,N,8,1", "flow 0"}, "COM12"},
        {"the open port, no", 0, "/dev/null", 0, false, "", {}, ""},
        {"the open port, yes", 0, "/dev/null", 1, true, "", {"close", "open", "settings 4800,N,8,1", "flow 0"}, "COM1"},
        {"not a device", 1, "/tmp", -1, false, "\"/tmp\" is not a serial device; COM2 was not changed.", {}, ""},
        {"a relative path",
         1,
         "dev/null",
         -1,
         false,
         "\"dev/null\" is not a serial device; COM2 was not changed.",
         {},
         ""},
    };
    for (const Case& k : cases) {
        test::TempStore store;
        FakeControl c;
        c.probe = {{1, kPortBusy}, {2, kPortFree}};
        c.opened = true;
        SerialForm form = LoadPropertySettings(c, "COM");
        form.mapTo[static_cast<std::size_t>(k.entry)] = k.device;
        int asked = -1;
        const SerialApplyResult r = ApplySerialSettings(form, c, "COM", [&](const std::string& question) {
            EXPECT_EQ(question, "COM1 is open. Close it and open it again on /dev/null?") << k.what;
            asked = k.answer;
            return k.answer == 1;
        });
        EXPECT_EQ(asked, k.answer) << k.what;
        EXPECT_EQ(r.close, k.close) << k.what;
        EXPECT_EQ(r.message, k.message) << k.what;
        EXPECT_EQ(c.calls, k.calls) << k.what;
        EXPECT_TRUE(c.opened) << k.what;
        std::size_t links = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(PortsFolder(), ec)) {
            EXPECT_EQ(e.path().filename(), k.link) << k.what;
            EXPECT_EQ(std::filesystem::read_symlink(e.path()), k.device) << k.what;
            ++links;
        }
        EXPECT_EQ(links, std::string(k.link).empty() ? 0U : 1U) << k.what;
    }
}

// A printer port may lead to a printer device, a FIFO, or a file to print to (made on the first line printed).
TEST(SerialDialog, PrinterPortsLeadToDevicesOrFiles) {
    test::TempStore store;
    const std::string dir = store.dir().string();
    std::ofstream(dir + "/old.txt") << "x";
    struct Case {
        int port;
        std::string path;
        bool ok;
    };
    const Case cases[] = {
        {1, "/dev/null", true},
        {2, dir + "/old.txt", true},
        {2, dir + "/new.txt", true},
        {1, dir, false},
        {1, "relative.txt", false},
        {1, dir + "/no/such/x.txt", false},
        {1, "/dev/no-such-printer", false},
        {3, "/dev/null", false},
        {0, "/dev/null", false},
    };
    for (const Case& k : cases) {
        std::string error;
        EXPECT_EQ(MapPrinter(k.port, k.path, error), k.ok) << k.port << " " << k.path << ": " << error;
        if (!k.ok) {
            EXPECT_FALSE(error.empty()) << k.path;
        }
    }
    EXPECT_EQ(std::filesystem::read_symlink(std::filesystem::path(PortsFolder()) / "LPT2"), dir + "/new.txt");
    EXPECT_EQ(std::filesystem::read_symlink(std::filesystem::path(PortsFolder()) / "LPT1"), "/dev/null");
}

TEST(SerialDialog, MappingWritesOnlyTheLinkInThePortsFolder) {
    test::TempStore store;
    std::string error;
    ASSERT_TRUE(MapPort("COM3", "COM", "/dev/null", error)) << error;
    const std::filesystem::path link = std::filesystem::path(PortsFolder()) / "COM3";
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/null");
    EXPECT_EQ(ResolvePortDevice("COM3", "COM").path, "/dev/null");
    ASSERT_TRUE(MapPort("COM3", "COM", "/dev/zero", error)) << error;  // replaced
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/zero");
    ASSERT_TRUE(MapPort("COM16", "COM", "/dev/null", error)) << error;  // any of the sixteen
    std::filesystem::remove(std::filesystem::path(PortsFolder()) / "COM16");
    for (const char* name : {"../COM3", "COM3/x", "COM17", "COM0", "COM", "COM3 ", "x"}) {
        error.clear();
        EXPECT_FALSE(MapPort(name, "COM", "/dev/null", error)) << name;
        EXPECT_NE(error.find("is not a port name"), std::string::npos) << error;
    }
    for (const char* device : {"dev/null", "/nonexistent", "/tmp", ""}) {
        EXPECT_FALSE(MapPort("COM4", "COM", device, error)) << device;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(PortsFolder()) / "COM4"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(PortsFolder())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1U) << "no temporary links left behind";

    EXPECT_EQ(OrderDeviceChoices({"/dev/serial/by-id/usb-b", "/dev/serial/by-id/usb-a"},
                                 {"/dev/ttyACM0", "/dev/ttyUSB10", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyS1"}),
              (std::vector<std::string>{"/dev/serial/by-id/usb-a", "/dev/serial/by-id/usb-b", "/dev/ttyS1",
                                        "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0"}));
    EXPECT_EQ(DeviceInfoText("", "", ""), "no device");
    EXPECT_EQ(DeviceInfoText("/nonexistent", "x", ""), "no device");
    EXPECT_EQ(DeviceInfoText("/dev/null", "FT232R USB UART", "A12345"),
              "/dev/null \u2014 FT232R USB UART, serial A12345");
    EXPECT_EQ(DeviceInfoText("/dev/null", "", ""), "/dev/null");
}

}  // namespace
}  // namespace q7400
