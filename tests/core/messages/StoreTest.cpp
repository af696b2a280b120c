// The message store: the repeat rules inside the database, what each commit reports, keeping across runs, NEW,
// Keep and the purge, and real traffic through the recorder into the store and back out of the catalog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/messages/StoreFixture.h"

namespace q7400::messages::test {
namespace {

std::string Fixture() {
    std::ifstream in(std::filesystem::path(Q7400_TEST_DATA_DIR) / "messages" / "navtex.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    for (char& c : text) {
        if (c == '\n') {
            c = '\r';
        }
    }
    return text;
}

// Feeds the text, cut at every step bytes, through a recorder into a store at path; returns the commits.
std::vector<Commit> Record(const std::string& path, const std::string& text, std::size_t step) {
    Harness h;
    EXPECT_FALSE(h.open(path).has_value());
    std::size_t finished = 0;
    MessageRecorder recorder([&](FinishedMessage&& m) {
        ++finished;
        h.submit(m);
    });
    for (std::size_t at = 0; at < text.size(); at += step) {
        recorder.feed(std::string_view(text).substr(at, step), kT0 + static_cast<std::int64_t>(at) * 1000);
    }
    recorder.flush(kT0 + 10 * kHour);
    return h.waitCommits(finished);
}

TEST(Store, FixtureTrafficReadBack) {
    TempDir dir;
    const std::string text = Fixture();
    const std::vector<Commit> commits = Record(dir.file("whole.sqlite"), text, text.size());
    ASSERT_EQ(commits.size(), 10u);

    std::vector<std::string> seen;
    for (const Commit& c : commits) {
        seen.push_back(c.identity.Text() + (c.isNew ? "" : " repeat") + (c.textReplaced ? " replaced" : "") +
                       (c.RaisesAlarm() ? " ALARM" : ""));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"OA41", "OB07", "OA41 repeat replaced", "OD12 ALARM", "SMDL01 EDZW 131200",
                                        "SMDL01 EDZW 131200 CCA", "", "OE00", "OE00", "OL05"}));
    EXPECT_EQ(commits[2].id, commits[0].id);
    EXPECT_EQ(commits[5].correctsId, commits[4].id);

    MessageCatalog catalog = Catalog(dir.file("whole.sqlite"), kT0 + 11 * kHour);
    const std::vector<MessageRow> rows = catalog.rows({}, {SortColumn::Received, false});
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].identity, "OA41");
    EXPECT_EQ(rows[0].repeats, 1);
    EXPECT_EQ(rows[0].errorShare, 0.0);  // the clean second copy is kept
    EXPECT_EQ(*catalog.text(rows[0].id),
              "ZCZC OA41\n131230 UTC DEC\nGERMAN BIGHT NAV WARN NR 412\nELBE APPROACH LIGHTBUOY 12 UNLIT.\nNNNN");
    EXPECT_EQ(rows[0].firstLine, "131230 UTC DEC");
    EXPECT_EQ(rows[2].station, "O");
    EXPECT_EQ(rows[2].subject, "D");
    EXPECT_EQ(rows[2].number, "12");
    EXPECT_EQ(rows[3].identity, "SMDL01 EDZW 131200");
    EXPECT_EQ(rows[3].firstLine, "AAXX 13121");
    EXPECT_EQ(rows[4].correctsId, rows[3].id);
    EXPECT_TRUE(rows[5].garbledHeader);
    EXPECT_EQ(rows[5].identity, "");
    EXPECT_EQ(rows[6].identity, "OE00");
    EXPECT_EQ(rows[7].identity, "OE00");
    EXPECT_EQ(rows[7].number, "00");
    EXPECT_EQ(rows[7].station, "O");
    EXPECT_FALSE(rows[7].correctsId.has_value());
    EXPECT_TRUE(rows[6].complete);
    EXPECT_EQ(rows.back().identity, "OL05");
    // Newest first, the message that was cut off leads.
    const auto cut = catalog.rows({}, {SortColumn::Received, true}, 0, 1);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].identity, "OL05");
    EXPECT_FALSE(cut[0].complete);

    // The same traffic a byte at a time gives the same rows.
    const std::vector<Commit> bytewise = Record(dir.file("bytes.sqlite"), text, 1);
    ASSERT_EQ(bytewise.size(), commits.size());
    MessageCatalog again = Catalog(dir.file("bytes.sqlite"), kT0 + 11 * kHour);
    const std::vector<MessageRow> rows2 = again.rows({}, {SortColumn::Received, false});
    ASSERT_EQ(rows2.size(), rows.size());
    // Fed a byte a second, the repeat came later than the first copy.
    EXPECT_GT(rows2[0].lastHeardMs, rows2[0].receivedMs);
    EXPECT_EQ(rows2[0].receivedMs, kT0 + static_cast<std::int64_t>(text.find("ZCZC OA41")) * 1000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows2[i].identity, rows[i].identity);
        EXPECT_EQ(rows2[i].repeats, rows[i].repeats);
        EXPECT_EQ(*again.text(rows2[i].id), *catalog.text(rows[i].id));
    }
}

// One message of a sequence and what its commit should say.
struct Step {
    const char* text;
    std::int64_t atMs;
    bool complete;
    bool isNew;
    int sameRowAs;  // index of the step whose row this one repeats (-1 for a new row)
    std::int64_t repeats;
    bool replaced;
};

void RunSteps(const std::vector<Step>& steps, const char* what) {
    TempDir dir;
    Harness h;
    h.open(dir.file("m.sqlite"));
    std::vector<Commit> commits;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const Commit c = h.commit(Msg(s.text, s.atMs, s.complete));
        commits.push_back(c);
        const std::string where = std::string(what) + ", step " + std::to_string(i);
        EXPECT_EQ(c.isNew, s.isNew) << where;
        if (s.sameRowAs >= 0) {
            EXPECT_EQ(c.id, commits[static_cast<std::size_t>(s.sameRowAs)].id) << where;
        }
        EXPECT_EQ(c.repeats, s.repeats) << where;
        EXPECT_EQ(c.textReplaced, s.replaced) << where;
    }
}

TEST(Store, RepeatRules) {
    const std::int64_t w = 72 * kHour;
    RunSteps({{"ZCZC OA41\nA\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC OA41\nA\nNNNN", kT0 + kHour, true, false, 0, 1, false},
              {"ZCZC OA41\nA\nNNNN", kT0 + 2 * kHour, true, false, 0, 2, false},
              // The window runs from the copy heard last.
              {"ZCZC OA41\nA\nNNNN", kT0 + 2 * kHour + w - 1, true, false, 0, 3, false},
              {"ZCZC OA41\nA\nNNNN", kT0 + 2 * kHour + 2 * w - 1, true, true, -1, 0, false},
              // Another station, subject or number is another message.
              {"ZCZC PA41\nA\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC OB41\nA\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC OA42\nA\nNNNN", kT0, true, true, -1, 0, false}},
             "window");
    // Exactly the window after the last copy is no longer a repeat.
    RunSteps({{"ZCZC OA41\nA\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC OA41\nA\nNNNN", kT0 + w, true, true, -1, 0, false}},
             "window edge");
    RunSteps({{"ZCZC OE00\nNIL\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC OE00\nNIL\nNNNN", kT0 + 1, true, true, -1, 0, false},
              {"ZCZC *A41\nA\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC *A41\nA\nNNNN", kT0 + 1, true, true, -1, 0, false},
              {"ZCZC 12\nNO HEADING\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC 12\nNO HEADING\nNNNN", kT0 + 1, true, true, -1, 0, false}},
             "never de-duplicated");
    // The best copy is kept: complete before incomplete, then the fewest errors.
    RunSteps({{"ZCZC OA41\nG*LE W*RN\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC OA41\nG*LE WARN\nNNNN", kT0 + 1, true, false, 0, 1, true},
              {"ZCZC OA41\nG*LE W*RN\nNNNN", kT0 + 2, true, false, 0, 2, false},
              {"ZCZC OA41\nGALE WARN\nNNNN", kT0 + 3, true, false, 0, 3, true},
              {"ZCZC OA41\nGALE WARN\nNNNN", kT0 + 4, true, false, 0, 4, false},
              {"ZCZC OA41\nGALE", kT0 + 5, false, false, 0, 5, false}},
             "best copy");
    RunSteps({{"ZCZC OA41\nGALE WA", kT0, false, true, -1, 0, false},
              {"ZCZC OA41\nG*LE W*RN\nNNNN", kT0 + 1, true, false, 0, 1, true}},
             "complete replaces incomplete");
    // WMO: RRx is the same bulletin; CCx / AAx is a new row linked to the bulletin; its repeats are its own.
    RunSteps({{"ZCZC 1\nSMDL01 EDZW 131200\nAAXX\nNNNN", kT0, true, true, -1, 0, false},
              {"ZCZC 2\nSMDL01 EDZW 131200 RRA\nAAXX\nNNNN", kT0 + 1, true, false, 0, 1, false},
              {"ZCZC 3\nSMDL01 EDZW 131200 CCA\nAAXX\nNNNN", kT0 + 2, true, true, -1, 0, false},
              {"ZCZC 4\nSMDL01 EDZW 131200 CCA\nAAXX\nNNNN", kT0 + 3, true, false, 2, 1, false},
              {"ZCZC 5\nSMDL01 EDZW 131200 AAA\nAAXX\nNNNN", kT0 + 4, true, true, -1, 0, false},
              {"ZCZC 6\nSMDL02 EDZW 131200\nAAXX\nNNNN", kT0 + 5, true, true, -1, 0, false},
              {"ZCZC 7\nSMDL01 EDZW 131800\nAAXX\nNNNN", kT0 + 6, true, true, -1, 0, false}},
             "WMO");
}

TEST(Store, CorrectionsLinkToTheirBulletin) {
    TempDir dir;
    Harness h;
    h.open(dir.file("m.sqlite"));
    const Commit orphan = h.commit(Msg("ZCZC 1\nSMDL01 EDZW 131200 CCA\nX\nNNNN", kT0));
    EXPECT_FALSE(orphan.correctsId.has_value());  // the bulletin was never heard
    const Commit original = h.commit(Msg("ZCZC 1\nFQNT50 EGRR 131200\nX\nNNNN", kT0));
    const Commit cca = h.commit(Msg("ZCZC 2\nFQNT50 EGRR 131200 CCA\nX\nNNNN", kT0 + kHour));
    const Commit ccb = h.commit(Msg("ZCZC 3\nFQNT50 EGRR 131200 CCB\nX\nNNNN", kT0 + 2 * kHour));
    EXPECT_EQ(cca.correctsId, original.id);
    EXPECT_EQ(ccb.correctsId, original.id);
    EXPECT_TRUE(cca.isNew);
    EXPECT_NE(cca.id, ccb.id);
    MessageCatalog c = Catalog(dir.file("m.sqlite"));
    EXPECT_EQ(c.row(ccb.id)->correctsId, original.id);
    EXPECT_EQ(c.row(ccb.id)->identity, "FQNT50 EGRR 131200 CCB");
}

TEST(Store, TheAlarmIsForNewSearchAndRescueMessagesOnly) {
    TempDir dir;
    Harness h;
    h.open(dir.file("m.sqlite"));
    const Commit first = h.commit(Msg("ZCZC PD07\nMAYDAY\nNNNN", kT0));
    const Commit repeat = h.commit(Msg("ZCZC PD07\nMAYDAY\nNNNN", kT0 + kHour));
    const Commit other = h.commit(Msg("ZCZC PA07\nWARNING\nNNNN", kT0));
    const Commit garbled = h.commit(Msg("ZCZC P*07\nMAYDAY\nNNNN", kT0));
    EXPECT_TRUE(first.RaisesAlarm());
    EXPECT_EQ(first.identity.station, 'P');
    EXPECT_EQ(first.identity.subject, 'D');
    EXPECT_EQ(first.identity.number, "07");
    EXPECT_EQ(first.receivedMs, kT0);
    EXPECT_FALSE(repeat.RaisesAlarm());
    EXPECT_EQ(repeat.firstReceivedMs, kT0);
    EXPECT_EQ(repeat.receivedMs, kT0 + kHour);
    EXPECT_FALSE(other.RaisesAlarm());
    EXPECT_FALSE(garbled.RaisesAlarm());
}

TEST(Store, MessagesAreKeptAcrossRuns) {
    TempDir dir;
    const std::string path = dir.file("sub/folder/messages.sqlite");  // folders are made
    {
        Harness h;
        EXPECT_FALSE(h.open(path).has_value());
        h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0));
        EXPECT_EQ(h.store.close(), 0u);
    }
    Harness h;
    EXPECT_FALSE(h.open(path).has_value());
    EXPECT_FALSE(h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0 + kHour)).isNew);
    EXPECT_EQ(h.store.close(), 0u);
    EXPECT_EQ(Catalog(path).count({}), 1u);
}

TEST(Store, CloseWritesWhatIsQueued) {
    TempDir dir;
    const std::string path = dir.file("m.sqlite");
    {
        MessageStore store({}, {});
        store.open(path);
        for (int i = 0; i < 50; ++i) {
            store.submit(Msg("ZCZC 1\nMESSAGE " + std::to_string(i) + "\nNNNN", kT0 + i));
        }
        EXPECT_EQ(store.close(), 0u);
        EXPECT_EQ(store.waiting(), 0u);
    }
    EXPECT_EQ(Catalog(path).count({}), 50u);
}

// A burst is written in transactions of many messages: a repeat of a message in the same transaction (or in
// the one before) is still a repeat, and the order is kept.
TEST(Store, ABurstIsWrittenWithItsRepeats) {
    TempDir dir;
    const std::string path = dir.file("m.sqlite");
    Harness h;
    h.open(path);
    const std::size_t n = MessageStore::kMaxBatch + 44;
    std::vector<FinishedMessage> burst;
    for (std::size_t i = 0; i < n; ++i) {
        const int number = static_cast<int>(i % 150);  // each identity twice, the second copy 150 messages on
        const std::string id =
            std::string("ZCZC ") + static_cast<char>('A' + number / 90) + "A" + std::to_string(10 + number % 90);
        burst.push_back(Msg(id + "\nTEXT " + std::to_string(i) + "\nNNNN", kT0 + static_cast<std::int64_t>(i)));
    }
    h.store.submit(burst);
    EXPECT_TRUE(burst.empty());
    const std::vector<Commit> commits = h.waitCommits(n);
    ASSERT_EQ(commits.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(commits[i].receivedMs, kT0 + static_cast<std::int64_t>(i)) << i;
        EXPECT_EQ(commits[i].isNew, i < 150) << i;
    }
    EXPECT_EQ(h.store.close(), 0u);
    EXPECT_EQ(Catalog(path).count({}), 150u);
}

// Messages that keep coming faster than a radio sends them are written after a pause, but never held back for
// ever: a stream with no pause in it is written while it lasts.
TEST(Store, AStreamWithoutPauseIsWrittenWhileItLasts) {
    TempDir dir;
    Harness h;
    h.open(dir.file("m.sqlite"));
    const auto guard = std::chrono::steady_clock::now() + kGuard;
    int submitted = 0;
    while (h.commitCount() == 0 && std::chrono::steady_clock::now() < guard) {
        h.submit(Msg("ZCZC 1\nMESSAGE " + std::to_string(submitted) + "\nNNNN", kT0 + submitted));
        ++submitted;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // well under the writer's pause
    }
    EXPECT_GT(h.commitCount(), 0u) << "nothing written while " << submitted << " messages came";
    EXPECT_EQ(h.store.close(), 0u);
}

TEST(Store, NewUntilOpenedOrADayOld) {
    TempDir dir;
    Harness h;
    h.open(dir.file("m.sqlite"));
    const Commit a = h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0));
    const Commit b = h.commit(Msg("ZCZC OA42\nB\nNNNN", kT0));
    MessageCatalog now = Catalog(dir.file("m.sqlite"), kT0 + 23 * kHour);
    EXPECT_TRUE(now.row(a.id)->isNew);
    now.markOpened(a.id);
    EXPECT_FALSE(now.row(a.id)->isNew);
    EXPECT_TRUE(now.row(b.id)->isNew);
    // A repeat does not make it NEW again.
    h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0 + 23 * kHour));
    EXPECT_FALSE(now.row(a.id)->isNew);
    MessageCatalog later = Catalog(dir.file("m.sqlite"), kT0 + 24 * kHour);
    EXPECT_FALSE(later.row(b.id)->isNew);
}

TEST(Store, OldMessagesArePurgedUnlessKept) {
    TempDir dir;
    const std::string path = dir.file("m.sqlite");
    const std::int64_t day = 24 * kHour;
    std::int64_t kept = 0;
    {
        Harness h;
        h.open(path);
        kept = h.commit(Msg("ZCZC OA01\nKEEP ME\nNNNN", kT0)).id;
        h.commit(Msg("ZCZC OA02\nOLD\nNNNN", kT0));
        h.commit(Msg("ZCZC OA03\nHEARD AGAIN\nNNNN", kT0));
        h.commit(Msg("ZCZC OA03\nHEARD AGAIN\nNNNN", kT0 + 2 * day));  // last heard 2 days later
        h.commit(Msg("ZCZC OA04\nRECENT\nNNNN", kT0 + 10 * day));
        Catalog(path).setKept(kept, true);
    }
    {
        // At open, 31 days on.
        Harness h;
        h.now = kT0 + 31 * day;
        h.open(path);
        h.store.close();
        std::vector<std::string> left;
        for (const MessageRow& r : Catalog(path).rows({}, {SortColumn::Identity, false})) {
            left.push_back(r.identity);
        }
        EXPECT_EQ(left, (std::vector<std::string>{"OA01", "OA03", "OA04"}));
    }
    {
        // While running: the hourly purge, asked for now.
        Harness h;
        h.open(path);
        h.now = kT0 + 41 * day;
        h.store.purgeNow();
        h.store.close();
        MessageCatalog c = Catalog(path);
        ASSERT_EQ(c.count({}), 1u);
        EXPECT_EQ(c.row(kept)->identity, "OA01");
        EXPECT_TRUE(c.row(kept)->kept);
        c.setKept(kept, false);
        EXPECT_FALSE(c.row(kept)->kept);
    }
}

TEST(Store, TheCatalogTakesNewAndTheMarksFromTheSettings) {
    StoreSettings s;
    s.newHours = 6;
    s.marks = "#";
    TempDir dir;
    Harness h(s);
    h.open(dir.file("m.sqlite"));
    const Commit c = h.commit(Msg("ZCZC OA41\nG#LE\nNNNN", kT0, true, "#"));
    MessageCatalog catalog(dir.file("m.sqlite"), s.Catalog(), [] { return kT0 + 6 * kHour; });
    EXPECT_FALSE(catalog.row(c.id)->isNew);  // six hours, not 24
    MessageFilter f;
    f.search = "GALE";
    EXPECT_EQ(catalog.count(f), 1u);  // "#" is the mark
}

TEST(Store, TheDefaultPathFollowsXdg) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldXdg != nullptr ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(DefaultDatabasePath(), "/data/home/Tolvane Software/messages.sqlite");
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(DefaultDatabasePath(), std::string(home) + "/.local/share/Tolvane Software/messages.sqlite");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(DefaultDatabasePath(), std::string(home) + "/.local/share/Tolvane Software/messages.sqlite");
    if (oldXdg != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
}  // namespace q7400::messages::test
