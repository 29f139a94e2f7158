#include "torvbase/clstimer.h"
#include "torvbase/platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace torvbase;
namespace pf = torvbase::platform;

TEST(Timer, MeasuresWallTimeNotCpuTime) {
    std::atomic<bool> stop{false};
    std::atomic<unsigned long> spins{0};
    // A busy thread adds to the process's CPU time while the test sleeps.
    std::thread burner([&] {
        while (!stop.load()) spins.fetch_add(1);
    });
    const auto wallBefore = std::chrono::steady_clock::now();
    const std::clock_t cpuBefore = std::clock();
    clsTimer t;
    pf::SleepMs(200);
    const std::int64_t ms = t.Elapsed();
    const std::clock_t cpuAfter = std::clock();
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            wallBefore)
                          .count();
    stop = true;
    burner.join();
    const auto cpu = static_cast<std::int64_t>((cpuAfter - cpuBefore) * 1000 / CLOCKS_PER_SEC);
    EXPECT_GE(ms, 195);
    // Within the wall time around it, however busy the machine; the CPU
    // time of two threads is more whenever the burner got a core.
    EXPECT_LE(ms, wall + 2);  // both clocks round to whole ms
    if (cpu > wall + 20) {
        EXPECT_LT(ms, cpu) << "not the CPU time of two threads";
    }
    EXPECT_GT(spins.load(), 0u);
}

TEST(Timer, ElapsedAccumulatesAndRestartStartsAgain) {
    clsTimer t;
    pf::SleepMs(50);
    const std::int64_t first = t.Elapsed();
    pf::SleepMs(20);
    const std::int64_t second = t.Elapsed();
    EXPECT_GE(first, 50);
    EXPECT_GE(second, first + 20);
    EXPECT_LT(second, first + 2000);

    const std::int64_t sinceStart = t.Restart();
    EXPECT_GE(sinceStart, second);
    EXPECT_LT(t.Restart(), 1000);  // started again, not from the first start
    EXPECT_LE(t.StartTime(), pf::ProcessClockMs());
}

TEST(Timer, ReportLineGoesToTheFileOnlyWhenOneIsSet) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("velmora timer " + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + std::to_string(pf::ProcessClockMs()));
    fs::create_directories(dir);
    const fs::path file = dir / "t.txt";
    {
        clsTimer none;
    }
    EXPECT_FALSE(fs::exists(file));
    std::string expected;
    {
        clsTimer t(clsString(file.string().c_str()));
        t.Elapsed();
        expected = std::string(t.ReportLine().GetText()) + "\r\n";
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string got = ss.str();
    EXPECT_EQ(got, expected);
    // Four TAB-separated fields: empty name, count 1, then the same number twice.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.substr(0, 3), "\t1\t");
    const std::string rest = got.substr(3, got.size() - 5);
    const std::size_t tab = rest.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(rest.substr(0, tab), rest.substr(tab + 1));
    fs::remove_all(dir);
}

TEST(ProcessClock, IsMonotonicAndSleepWaits) {
    const std::int64_t a = pf::ProcessClockMs();
    pf::SleepMs(15);
    const std::int64_t b = pf::ProcessClockMs();
    EXPECT_GE(a, 0);
    EXPECT_GE(b - a, 15);
}
