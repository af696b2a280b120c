// The simulator's NAVTEX traffic, through the recorder into the store: every kind of message the message centre
// must handle comes out of it, and the store makes of it what the rules say.
#include <gtest/gtest.h>

#include <map>

#include "NavtexTraffic.h"
#include "Options.h"
#include "core/messages/StoreFixture.h"

namespace q7400::messages::test {
namespace {

// The view's form of the simulator's bytes: CR LF as one CR, BEL shown as "<7>".
std::string Display(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR directly followed by LF is dropped so that the LF alone becomes the one CR;
        // "A\r\nB" becomes "A\rB", while a lone CR passes through unchanged.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        if (bytes[i] == '\n') {
            out += '\r';
        } else if (bytes[i] == '\a') {
            // BEL becomes the three characters "<7>", which the recorder keeps as ordinary message
            // text.
            out += "<7>";
        } else {
            out += bytes[i];
        }
    }
    return out;
}

TEST(SimNavtex, TrafficThroughRecorderIntoTheStore) {
    constexpr long kMessages = 400;
    sim::NavtexTraffic traffic(1, 0, kMessages, 0.01);
    TempDir dir;
    Harness h;
    ASSERT_FALSE(h.open(dir.file("m.sqlite")).has_value());
    std::vector<FinishedMessage> finished;
    // Each finished message is kept and also submitted, so the checks below pair finished[i] with
    // commits[i] and rely on commits coming in submission order.
    MessageRecorder recorder([&](FinishedMessage&& m) {
        finished.push_back(m);
        h.submit(m);
    });
    sim::TrafficPiece piece;
    std::int64_t t = kT0;
    while (traffic.Next(piece)) {
        recorder.feed(Display(piece.bytes), t);
        // A minute stays under the recorder's silence limit, so no message is cut by a pause
        // between pieces.
        t += piece.pauseAfter > 0 ? 60'000 : 1000;  // a minute between messages, a second a line
    }
    recorder.flush(t);
    // Every simulated message must be found, and each must end with NNNN.
    ASSERT_EQ(finished.size(), static_cast<std::size_t>(kMessages));
    const std::vector<Commit> commits = h.waitCommits(finished.size());
    h.store.close();

    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < finished.size(); ++i) {
        const FinishedMessage& m = finished[i];
        const Commit& c = commits[i];
        EXPECT_TRUE(m.complete) << m.text;
        // Each flag adds 0 or 1, so seen counts how many messages show each case.
        seen["garbled characters"] += m.errorMarks > 0;
        seen["garbled header"] += m.identity.garbledHeader;
        seen["number 00"] += m.identity.number == "00";
        seen["repeat"] += !c.isNew;
        seen["cleaner repeat"] += c.textReplaced;
        seen["SAR alarm"] += c.RaisesAlarm();
        seen["WMO"] += m.identity.kind == IdentityKind::Wmo;
        seen["correction"] += c.correctsId.has_value();
        seen["delayed"] += m.identity.bbb.starts_with("RR") && !c.isNew;
        // Messages numbered 00 and messages with no identity are never merged as repeats.
        if (m.identity.number == "00" || m.identity.kind == IdentityKind::None) {
            EXPECT_TRUE(c.isNew) << m.text;
        }
    }
    // Each kind must occur at least once, or the traffic would leave a store rule untried.
    for (const char* kind : {"garbled characters", "garbled header", "number 00", "repeat", "cleaner repeat",
                             "SAR alarm", "WMO", "correction", "delayed"}) {
        EXPECT_GT(seen[kind], 0) << kind;
    }
    // Rows and repeats account for every message.
    MessageCatalog c = Catalog(dir.file("m.sqlite"), t);
    // A row stands for its first copy plus its repeats, so summing repeats + 1 over all rows must
    // give the 400 messages sent.
    std::int64_t copies = 0;
    const std::vector<MessageRow> rows = c.rows({}, {}, 0, 10000);
    for (const MessageRow& r : rows) {
        copies += r.repeats + 1;
    }
    EXPECT_EQ(copies, kMessages);
    // Each repeat adds to an existing row instead of making one.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(kMessages - seen["repeat"]));
}

TEST(SimNavtex, SameSeedSameTrafficAndNoFrameMarkers) {
    auto take = [](std::uint64_t seed) {
        sim::NavtexTraffic t(seed, 1.5, 30, 0.02);
        std::string all;
        sim::TrafficPiece p;
        while (t.Next(p)) {
            all += p.bytes;
        }
        return all;
    };
    const std::string a = take(5);
    EXPECT_EQ(a, take(5));
    EXPECT_NE(a, take(6));
    // The simulator's output must hold no SOH, NUL or "PRN=" markers.
    EXPECT_EQ(a.find('\x01'), std::string::npos);
    EXPECT_EQ(a.find('\0'), std::string::npos);
    EXPECT_EQ(a.find("PRN="), std::string::npos);
}

TEST(SimNavtex, TheOption) {
    sim::Options o;
    std::string error;
    ASSERT_TRUE(sim::ParseOptions({"--navtex", "--fault-rate", "0.03", "--count", "5"}, o, error)) << error;
    EXPECT_EQ(o.traffic, sim::TrafficKind::Navtex);
    EXPECT_DOUBLE_EQ(o.garbleRate, 0.03);
    sim::Options other;
    // --navtex together with --no-traffic is refused, and the error names --navtex.
    EXPECT_FALSE(sim::ParseOptions({"--navtex", "--no-traffic"}, other, error));
    EXPECT_NE(error.find("--navtex"), std::string::npos);
    EXPECT_NE(sim::UsageText().find("--navtex"), std::string::npos);
}

}  // namespace
}  // namespace q7400::messages::test
