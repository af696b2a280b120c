// The benchmarks' workload generator: the same seed gives the same bytes, the size is exact, and fed through the
// receive pipeline the workload opens every message it counts and every status frame is taken as a frame (no
// frame text reaches the log, no box is raised), so the benchmarks measure the paths they claim to.
#include <gtest/gtest.h>

#include <string>

#include "core/receive/Rig.h"
#include "workload/Workload.h"

namespace q7400::test {
namespace {

using bench::GenerateWorkload;
using bench::WorkloadCounts;

TEST(Workload, SeedDecidesTheBytesAndTheSizeIsExact) {
    for (std::size_t size : {std::size_t{100}, std::size_t{4097}, std::size_t{65536}}) {
        const std::string a = GenerateWorkload(size, 7);
        EXPECT_EQ(a.size(), size);
        EXPECT_EQ(GenerateWorkload(size, 7), a);
        if (size > 1000) {
            EXPECT_NE(GenerateWorkload(size, 8), a) << size;
        }
        const std::string end = "QQQQ WORKLOAD-END " + std::to_string(size) + " QQQQ\r\n";
        EXPECT_EQ(a.substr(a.size() - end.size()), end);
    }
    EXPECT_THROW(GenerateWorkload(20, 7), std::invalid_argument);
}

TEST(Workload, PipelineSeesEveryMessageAndFrame) {
    WorkloadCounts counts;
    const std::string data = GenerateWorkload(300 * 1024, bench::kDefaultWorkloadSeed, &counts);
    ASSERT_GT(counts.messages, 50);
    ASSERT_GT(counts.frames, 5);
    ASSERT_GT(counts.synop, 5);

    Rig rig;
    rig.options.MesgBlocs = {1, 1};
    rig.pipeline.renderer().BuildMarkers();
    for (std::size_t at = 0; at < data.size(); at += 512) {
        rig.feed(std::string_view(data).substr(at, 512));
    }
    EXPECT_EQ(rig.pipeline.renderer().MessageCount(), counts.messages);
    EXPECT_TRUE(rig.shell.boxes.empty());
    const std::string log = rig.logText();
    EXPECT_EQ(log.find("PRN="), std::string::npos) << "a status frame was shown as text";
    EXPECT_NE(log.find("AAXX"), std::string::npos);
    EXPECT_NE(log.find("WORKLOAD-END"), std::string::npos);
    const std::string mode = rig.panels.text(Bar::Device1, "MOD");
    EXPECT_TRUE(mode == "BAUDOT" || mode == "MORSE" || mode == "SITOR-B") << mode;
}

}  // namespace
}  // namespace q7400::test
