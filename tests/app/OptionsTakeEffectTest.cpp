// Every field of the option record that the Options dialog edits, from the dialog's control through OK into the
// running terminal: each row changes one control, and what the terminal then does shows the new value. The same
// check is made before the dialog, where it must show the old one, so no row can pass without the change.
// (PortPrefix is not edited by the dialog.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "core/settings/Options.h"
#include "core/settings/Settings.h"
#include "gui/dialogs/OptionsDialog.h"
#include "support/Doubles.h"
#include "support/FakeSynopComponent.h"
#include "support/Files.h"
#include "support/FrameBuilder.h"
#include "support/OffscreenApp.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

namespace fs = std::filesystem;

// A printer that is always ready and takes everything.
class ReadyPrinter final : public PrinterDevice {
public:
    // Reports selected, no error and not busy together with an empty payload, so every status read
    // finds the printer ready.
    PrinterStatusRead readStatus(int) override {
        return {PrinterStatusRead::Kind::Status, kStatusSelected | kStatusNoError | kStatusNotBusy, {}};
    }
    // Reports every byte as written and leaves the error text untouched, so no write the terminal
    // makes ever fails or falls short.
    long write(int, std::string_view data, std::string&) override { return static_cast<long>(data.size()); }
};

// A desktop of one other application, "Target window", that counts the pastes it receives.
class OneWindowDesktop final : public WindowList {
public:
    // The counter is the fixture's `pastes` member, declared before `term`, so it outlives the
    // terminal that owns this desktop.
    explicit OneWindowDesktop(int* pastes) : pastes_(pastes) {}
    bool available() const override { return true; }
    // The one window has id 7. The ApplNames row types "Target" into the dialog and expects a
    // paste to land here.
    std::vector<TopWindow> windowsTopmostFirst() override { return {TopWindow{7, "Target window"}}; }
    // Every paste succeeds and adds one to the fixture's counter.
    PasteResult paste(const TopWindow&) override {
        ++*pastes_;
        return PasteResult::Pasted;
    }

private:
    int* pastes_;
};

class OptionsTakeEffect : public ::testing::Test {
public:  // the table's checks work the terminal through these
    // The offscreen application must exist before any widget is made. The Data folder is created
    // so that the AutoLogst row can find it on its restart.
    void SetUp() override {
        test::OffscreenApp();
        store.enter();
        fs::create_directories(store.dir() / "Data");
        settings.set(Key::Settings, "4800,n,8,1");
        start();
    }
    void TearDown() override { stop(); }

    // A terminal on the test's settings, connected to a decoder that has answered its first request, with a log
    // open.
    void start() {
        Terminal::Devices d;
        d.settingsFolder = settings.folder();
        // The raw pointer is kept so the checks can feed received bytes. Ownership goes to
        // `d.port` on the next line and then to the Terminal, so the pointer dies with `term`.
        port = new test::FakePort(clock);
        d.port.reset(port);
        d.pacer = std::make_unique<test::FakePacer>(clock);
        d.synop = std::make_unique<test::FakeSynopComponent>(&synopFed);
        d.printer = std::make_unique<ReadyPrinter>();
        d.windows = std::make_unique<OneWindowDesktop>(&pastes);
        term = std::make_unique<Terminal>(RunOptions{}, std::move(d));
        // Answers OK to every message box, so no modal box can stop the test waiting for a user.
        w().setMessageHook([](const std::string&, const std::string&, MsgIcon, MsgButtons) { return MsgResult::Ok; });
        // An ASSERT in a void helper returns only from `start`, not from the calling check.
        ASSERT_TRUE(term->start());
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
        port->receive(test::Frame(test::Envelope::Long));  // BAUDOT 50
        // The log is opened at rx.log only when the start did not open one itself. That way the
        // AutoLogst row still sees the log its own start opened under Data.
        if (!term->log().IsOpen()) {
            term->log().LogOpenAt((store.dir() / "rx.log").string());
        }
    }
    // Does nothing when there is no terminal, so it is harmless to call twice: once from a row or
    // the loop, and again from TearDown.
    void stop() {
        if (term) {
            w().close();
            term.reset();
        }
    }
    MainWindow& w() { return term->window(); }

    // Received text; a word of its own each time, so that each check sees what it sent.
    std::string receive(const std::string& before, const std::string& after = "\r\n") {
        // `sent` grows with each call, so the words run W1, W2, W3 and so on. A third call with
        // before "A;" sends "A;W3\r\n", and a search for "W3" can only meet this call's text.
        const std::string word = "W" + std::to_string(++sent);
        port->receive(before + word + after);
        return word;
    }
    std::string viewText() { return w().term()->plainTextNow().toStdString(); }
    std::string logText() {
        // Flushes first so that lines still buffered in the log reach the file before it is read.
        term->log().Flush();
        return test::ReadFile(store.dir() / "rx.log");
    }
    // The colour of the last piece of the view's text that holds text.
    QColor colourOf(const std::string& text) {
        // Flushes first so that text still pending reaches the document before its fragments are
        // scanned.
        w().term()->flush();
        QColor found;
        // Scans every fragment of every block, and a later match overwrites an earlier one. If
        // nothing matches, the default QColor stays invalid.
        for (QTextBlock b = w().term()->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().text().contains(QString::fromStdString(text))) {
                    found = it.fragment().charFormat().foreground().color();
                }
            }
        }
        return found;
    }
    // The message separators in a text.
    static int separators(const std::string& text) {
        int n = 0;
        // Restarts one character past each hit, so every occurrence of "NEW MSG" is counted once.
        for (std::size_t at = text.find("NEW MSG"); at != std::string::npos; at = text.find("NEW MSG", at + 1)) {
            ++n;
        }
        return n;
    }

    // Opens "&Properties...", works the dialog and presses OK.
    void properties(const std::function<void(OptionsDialog&)>& edit) {
        term->setDialogHook([&](QDialog& dialog) {
            auto& d = dynamic_cast<OptionsDialog&>(dialog);
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            edit(d);
            d.findChild<QPushButton*>("OK")->click();
        });
        // Triggering the menu item is what opens the dialog that the hook above works and closes
        // with OK.
        w().menuAction("&Properties...")->trigger();
        // Cleared so that no later dialog is handed to a lambda holding a dead reference to
        // `edit`.
        term->setDialogHook(nullptr);
    }

    test::TempStore store;
    // Relies on `store` being declared, and so constructed, before this member, because its folder
    // comes from `store.dir()`.
    const SettingsStore settings{store.dir() / "settings"};
    test::FakeClock clock;
    test::FakePort* port = nullptr;
    std::string synopFed;
    int pastes = 0;
    int sent = 0;
    // Declared last so that it is destroyed first, before the clock, `synopFed` and `pastes` that
    // its fake devices point at.
    std::unique_ptr<Terminal> term;
};

template <typename T>
T& Control(OptionsDialog& d, const char* name) {
    // Throws instead of returning null, so a renamed control fails its row with the missing name.
    T* control = d.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return *control;
}

void Click(QAbstractButton& b) {
    // Sends a real left click, 5 pixels from the left edge and halfway down, so the button toggles
    // through its own mouse handling.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, b.height() / 2));
}

void Type(QLineEdit& box, const char* text) {
    // Focus comes first so that the key clicks reach this box. The typed text goes in at the
    // cursor, alongside whatever the box already holds.
    box.setFocus();
    QTest::keyClicks(&box, text);
}

using Fixture = OptionsTakeEffect;

// `edit` works the dialog, and `shows` is called once before the dialog, where it must fail, and
// once after OK.
struct Field {
    const char* name;
    std::function<void(OptionsDialog&)> edit;
    // Whether the running terminal shows the field's new value.
    std::function<bool(Fixture&)> shows;
};

// Matches a time as two digits, colon, two digits, colon, two digits, then a space and the word.
const QRegularExpression kStampedWord(QStringLiteral("\\d\\d:\\d\\d:\\d\\d W\\d+"));

bool Stamped(const std::string& text, const std::string& word) {
    const std::size_t at = text.rfind(word);
    // Takes the 9 characters before the last occurrence of the word plus the word itself. With
    // "12:34:56 W3" at offset 0 and the word at 9, the substring is all 11 characters and matches.
    // The `at >= 9` check keeps `substr` from starting before the text.
    return at != std::string::npos && at >= 9 &&
           kStampedWord.match(QString::fromStdString(text.substr(at - 9, 9 + word.size()))).hasMatch();
}

const Field kFields[] = {
    {"TimeStamp(0): the view's lines begin with the time",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "Timestamp0")); },
     [](Fixture& f) {
         // The line break sent before the word makes the word begin a line, where the stamp is
         // expected.
         const std::string word = f.receive("\r\n");
         return Stamped(f.viewText(), word);
     }},
    {"TimeStamp(1): the log's lines begin with the time",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "Timestamp1")); },
     [](Fixture& f) {
         const std::string word = f.receive("\r\n");
         return Stamped(f.logText(), word);
     }},
    {"MesgBlocs(0): a message gets separators in the view",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "MesgBlocs0")); },
     [](Fixture& f) {
         // Counts before sending, so separators already in the view from earlier text do not pass
         // the row.
         const int before = f.separators(f.viewText());
         f.receive("\r\nZCZC AB12\r\n");
         return f.separators(f.viewText()) > before;
     }},
    {"MesgBlocs(1): a message gets separators in the log",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "MesgBlocs1")); },
     [](Fixture& f) {
         const int before = f.separators(f.logText());
         f.receive("\r\nZCZC AB12\r\n");
         return f.separators(f.logText()) > before;
     }},
    {"MesgBeeps: a received BEL beeps", [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "MesgBeeps")); },
     [](Fixture& f) {
         const int beeps = f.w().beepCount();
         f.receive("\a");
         return f.w().beepCount() > beeps;
     }},
    {"BellBeeps: kept for the next start (nothing received reads it)",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "BellBeeps")); },
     [](Fixture& f) { return f.term->options().BellBeeps && LoadOptions(f.settings).BellBeeps; }},
    {"AutoSynop: weather text goes to the SYNOP decoder",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "AutoSynop")); },
     [](Fixture& f) {
         // The word follows the weather header, so finding this call's word in `synopFed` shows
         // that this very text reached the decoder.
         const std::string word = f.receive("AAXX 12121 ");
         return f.synopFed.find(word) != std::string::npos;
     }},
    {"AutoLogst: the next start opens a log in Data",
     [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "AutoLogst")); },
     [](Fixture& f) {
         f.stop();
         f.start();
         // A path starting with "Data/" can only come from the restart itself, because `start`
         // opens rx.log in the store folder only when no log is open yet.
         return f.term->log().Path().rfind("Data/", 0) == 0;
     }},
    {"LookWords: CQ is no longer highlighted",
     [](OptionsDialog& d) {
         // The click goes on the group box itself, 3 pixels below its top and halfway across, not
         // on a control inside it.
         auto& frame = Control<QGroupBox>(d, "fraKeywords");
         QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(frame.width() / 2, 3));
     },
     [](Fixture& f) {
         const std::string word = f.receive(" CQ ");
         // " CQ " and the word fall in one fragment only when CQ has no format of its own. (255,
         // 255, 0) is the colour the Keywords row also treats as not highlighted.
         return f.colourOf(" CQ " + word) == QColor(255, 255, 0);
     }},
    {"WaitTime: NO SIGNAL after 5 s of silence", [](OptionsDialog& d) { Control<QSpinBox>(d, "WaitTimV").setValue(1); },
     [](Fixture& f) {
         // Sends only a word and a line end, then five status ticks. Before the dialog, the same
         // five ticks must not bring NO SIGNAL.
         f.receive("");
         for (int i = 0; i < 5; ++i) {
             f.term->link().StatusTick();
         }
         return f.w().bar(Bar::Main)->panelText("Status") == "NO SIGNAL";
     }},
    {"AutoCwLin: a Morse marker ends its line", [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "AutoCwLin")); },
     [](Fixture& f) {
         f.term->pipeline().ModeStepped(0);
         // Nothing is sent after the word, so a line break after "==" can only come from the
         // terminal ending the line at the marker.
         const std::string word = f.receive("AB == ", "");
         return f.viewText().find("==\n " + word) != std::string::npos;
     }},
    {"ConvertEOL: ';' is logged as '='", [](OptionsDialog& d) { Click(Control<QCheckBox>(d, "ConvertEOL")); },
     [](Fixture& f) {
         const std::string word = f.receive("A;");
         // Expects "A;" followed by the word to appear as "A=" followed by the word, with only the
         // semicolon changed.
         return f.logText().find("A=" + word) != std::string::npos;
     }},
    {"PromVers: the caption and the decoder's tables are V7.5",
     [](OptionsDialog& d) { Control<QRadioButton>(d, "Version2").click(); },
     [](Fixture& f) { return f.w().windowTitle().startsWith("Q7400 V7.5") && f.term->tables().ModeMax == 25; }},
    {"PrinterId: the Print panel is shown", [](OptionsDialog& d) { Control<QRadioButton>(d, "Device1").click(); },
     [](Fixture& f) { return f.w().bar(Bar::Main)->panelVisible("Print"); }},
    {"ApplNames: a right click pastes into the application so named",
     [](OptionsDialog& d) { Type(Control<QLineEdit>(d, "ApplNames"), "Target"); },
     [](Fixture& f) {
         const int before = f.pastes;
         // Puts text on the clipboard, so the right click has something to paste.
         f.w().setClipboardText("TEXT");
         QTest::mouseClick(f.w().term()->viewport(), Qt::RightButton);
         return f.pastes > before;
     }},
    {"ViewLines: the view keeps no more lines than set",
     [](OptionsDialog& d) { Control<QSpinBox>(d, "ViewLines").setValue(kMinViewLines); },
     [](Fixture& f) {
         std::string lines;
         for (int i = 0; i < 2 * kMinViewLines; ++i) {
             lines += "LINE " + std::to_string(i) + "\r\n";
         }
         // Twice the minimum number of lines goes in one receive. Before the dialog, the view must
         // keep more blocks than the minimum.
         f.port->receive(lines);
         f.w().term()->flush();
         return f.w().term()->document()->blockCount() <= kMinViewLines;
     }},
    {"Keywords: a keyword is highlighted", [](OptionsDialog& d) { Type(Control<QLineEdit>(d, "Keys0"), "gale"); },
     [](Fixture& f) {
         // The keyword is typed in lower case and received in upper case, so the row passes only
         // if the highlight matches across case.
         f.receive(" GALE ");
         // The `isValid` check matters because an invalid colour, meaning the text was not found,
         // also differs from yellow and would otherwise pass.
         return f.colourOf("GALE") != QColor(255, 255, 0) && f.colourOf("GALE").isValid();
     }},
};

TEST_F(OptionsTakeEffect, EveryFieldTheDialogEditsTakesEffectAfterOk) {
    // Each row gets a fresh terminal on cleared settings, so no row's edit carries over into the
    // next.
    for (const Field& field : kFields) {
        SCOPED_TRACE(field.name);
        stop();
        // An ASSERT here ends the whole test, since no later row could start from clean settings.
        ASSERT_TRUE(settings.clear());
        settings.set(Key::Settings, "4800,n,8,1");
        start();
        EXPECT_FALSE(field.shows(*this)) << "before the dialog";
        properties(field.edit);
        EXPECT_TRUE(field.shows(*this)) << "after OK";
    }
}

}  // namespace
}  // namespace q7400
