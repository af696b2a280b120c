// The message centre behind the real receive pipeline: received bytes, cut into chunks of any size, go through
// the frame stream, the display conversion and the recorder into a real database, which is read back through the
// catalog. The rules of what a message is and how repeats, corrections, headers and alarms are kept are checked
// on what the store holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageCentre.h"
#include "core/messages/StoreFixture.h"
#include "core/receive/Rig.h"
#include "support/Files.h"
#include "support/FrameBuilder.h"

namespace q7400::messages::test {
namespace {

// The centre on a database of its own, its commits collected and waited for.
class Centre {
public:
    explicit Centre(const std::string& path, StoreSettings settings = Quick())
        : centre(
              settings,
              [this](const Commit& c) {
                  std::lock_guard lock(mutex_);
                  commits_.push_back(c);
                  changed_.notify_all();
              },
              {}, [] { return kT0; }) {
        EXPECT_FALSE(centre.open(path).has_value());
    }
    // Commits written without waiting for the disk: the tests make many small databases.
    static StoreSettings Quick() {
        StoreSettings s;
        s.syncEachCommit = false;
        return s;
    }
    std::vector<Commit> waitCommits(std::size_t n) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kGuard, [&] { return commits_.size() >= n; }))
            << "only " << commits_.size() << " of " << n << " commits came";
        return commits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Commit> commits_;

public:
    // Last, so that its writer stops before the above go.
    MessageCentre centre;
};

// The fixture as the decoder sends it: CR LF line ends and BEL where the view shows "<7>".
std::string Wire(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "<7>") == 0) {
            out += '\a';
            i += 2;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<MessageRow> AllRows(const std::string& path) {
    MessageCatalog catalog = Catalog(path);
    MessageSort oldestFirst;
    oldestFirst.descending = false;
    return catalog.rows(MessageFilter{}, oldestFirst, 0, std::size_t(-1));
}

class ThroughThePipeline : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ThroughThePipeline, TheTrafficIsKeptByTheRules) {
    TempDir dir;
    const std::string path = dir.file("messages.sqlite");
    Centre c(path);
    // The separators are off on the screen (MesgBlocs 0): the messages are found all the same.
    q7400::test::Rig rig(true, 1, &c.centre.feed());
    ASSERT_EQ(rig.options.MesgBlocs[0], 0);
    const std::string wire = Wire(q7400::test::ReadFile(Q7400_TEST_DATA_DIR "/messages/navtex.txt"));
    const std::size_t chunk = GetParam() == 0 ? wire.size() : GetParam();
    for (std::size_t at = 0; at < wire.size(); at += chunk) {
        rig.feed(std::string_view(wire).substr(at, chunk));
    }
    rig.pipeline.AbandonFrame();  // the port closes: the message without NNNN ends

    const std::vector<Commit> commits = c.waitCommits(10);
    ASSERT_EQ(commits.size(), 10u);
    EXPECT_EQ(std::count_if(commits.begin(), commits.end(), [](const Commit& k) { return k.RaisesAlarm(); }), 1)
        << "one new search-and-rescue message";
    c.centre.close(kT0);

    const std::vector<MessageRow> rows = AllRows(path);
    std::map<std::string, std::vector<MessageRow>> byIdentity;
    for (const MessageRow& r : rows) {
        byIdentity[r.identity].push_back(r);
    }
    // The warning heard twice is one row; the clean second copy replaced the garbled first.
    ASSERT_EQ(byIdentity["OA41"].size(), 1u);
    const MessageRow& oa41 = byIdentity["OA41"][0];
    EXPECT_EQ(oa41.repeats, 1);
    EXPECT_EQ(oa41.errorShare, 0.0);
    MessageCatalog catalog = Catalog(path);
    EXPECT_EQ(catalog.text(oa41.id).value_or(""),
              "ZCZC OA41\n131230 UTC DEC\nGERMAN BIGHT NAV WARN NR 412\nELBE APPROACH LIGHTBUOY 12 UNLIT.\nNNNN");
    // Subjects and the alarm's message.
    ASSERT_EQ(byIdentity["OB07"].size(), 1u);
    EXPECT_EQ(byIdentity["OB07"][0].subject, "B");
    ASSERT_EQ(byIdentity["OD12"].size(), 1u);
    EXPECT_EQ(byIdentity["OD12"][0].station, "O");
    EXPECT_EQ(byIdentity["OD12"][0].subject, "D");
    // The bulletin and its correction: two rows, the correction linked to the bulletin.
    ASSERT_EQ(byIdentity["SMDL01 EDZW 131200"].size(), 1u);
    ASSERT_EQ(byIdentity["SMDL01 EDZW 131200 CCA"].size(), 1u);
    EXPECT_EQ(byIdentity["SMDL01 EDZW 131200 CCA"][0].correctsId, byIdentity["SMDL01 EDZW 131200"][0].id);
    // Number 00 is never a repeat; a garbled header gives no identity.
    EXPECT_EQ(byIdentity["OE00"].size(), 2u);
    ASSERT_EQ(byIdentity[""].size(), 1u);
    EXPECT_TRUE(byIdentity[""][0].garbledHeader);
    // The last message never saw NNNN: kept, incomplete.
    ASSERT_EQ(byIdentity["OL05"].size(), 1u);
    EXPECT_FALSE(byIdentity["OL05"][0].complete);
    EXPECT_EQ(rows.size(), 9u);
    for (const MessageRow& r : rows) {
        EXPECT_EQ(r.receivedMs, rig.clock.utc) << r.identity << ": the time of the chunk that brought it";
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, ThroughThePipeline, ::testing::Values(0, 1, 3, 61), [](const auto& info) {
    return info.param == 0 ? std::string("Whole") : "Chunks" + std::to_string(info.param);
});

// An open message ends, kept incomplete, when nothing more will come for it.
TEST(MessageEnds, WithoutNnnnAtAModeChangeASilenceOrItsBound) {
    struct Case {
        const char* what;
        std::function<void(q7400::test::Rig&)> end;
        std::size_t length;  // of the kept text; 0: the text fed
    };
    const Case cases[] = {
        {"the decoder reports another mode",
         [](q7400::test::Rig& rig) {
             rig.pipeline.ExpectAnswer();
             q7400::test::FrameFields f;
             f.MOD = "SITOR-B";
             rig.feed(q7400::test::Frame(q7400::test::Envelope::Short, f));
         },
         0},
        {"the link steps the decoder", [](q7400::test::Rig& rig) { rig.pipeline.ModeStepped(7); }, 0},
        {"two minutes without text",
         [](q7400::test::Rig& rig) {
             rig.clock.advance(kSilenceMs + 1000);
             rig.pipeline.FrameTick();
         },
         0},
        {"64 KiB", [](q7400::test::Rig& rig) { rig.feed(std::string(70 * 1024, 'X')); }, kMaxMessageBytes},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = dir.file("messages.sqlite");
        Centre c(path);
        q7400::test::Rig rig(true, 1, &c.centre.feed());
        rig.feed("ZCZC OA01\r\nCUT SHORT");
        k.end(rig);
        ASSERT_EQ(c.waitCommits(1).size(), 1u) << "ended before shut-down";
        c.centre.close(kT0);
        const std::vector<MessageRow> rows = AllRows(path);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0].complete);
        EXPECT_EQ(rows[0].identity, "OA01");
        const std::string text = Catalog(path).text(rows[0].id).value_or("");
        if (k.length == 0) {
            EXPECT_EQ(text, "ZCZC OA01\nCUT SHORT");
        } else {
            EXPECT_EQ(text.size(), k.length);
        }
    }
}

}  // namespace
}  // namespace q7400::messages::test
