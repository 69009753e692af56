// viewer_e2e_test.cpp — the complete viewer under Xvfb with the real textures: what the
// first frame shows, flying with Q, the campfire's 100 ms steps, F1 starting the flight
// again, memory over many rebuilds, and the installed launcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/xvfb_harness.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;


void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long residentKilobytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string   line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

size_t openDescriptors(pid_t pid) {
    std::error_code ec;
    size_t          n = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && it != fs::end(it);
         it.increment(ec))
        ++n;
    return n;
}

class ViewerSceneTest : public ::testing::Test {
protected:
    // The viewer in a folder of its own with the nine textures.
    void start(int screenWidth, int screenHeight) {
        workDir_ = MakeTempDir();
        for (const auto& entry : fs::directory_iterator(ISLAND_TEXTURE_DIR))
            if (entry.path().extension() == ".bmp") fs::copy_file(entry.path(), fs::path(workDir_) / entry.path().filename());
        launch(screenWidth, screenHeight, ISLAND_VIEWER, workDir_);
    }

    void launch(int screenWidth, int screenHeight, const std::string& program, const std::string& folder) {
        std::string error;
        ASSERT_TRUE(server_.Start(screenWidth, screenHeight, 24, &error)) << error;
        ASSERT_TRUE(viewer_.Start(program, folder, server_.DisplayName(), &error)) << error;
        ASSERT_TRUE(viewer_.AwaitWindow(server_, kFirstTitle, &window_)) << viewer_.Output();
        ASSERT_TRUE(ReadClientGeometry(server_, window_.id, &window_));
        ASSERT_TRUE(waitForScene()) << "no island drawn\n" << viewer_.Output();
    }

    void TearDown() override {
        if (viewer_.Running()) {
            SendKeys(server_, window_.id, {"Escape"});
            if (viewer_.AwaitExit() == -1) viewer_.Kill();
        }
        if (!workDir_.empty()) fs::remove_all(workDir_);
        if (!prefix_.empty()) fs::remove_all(prefix_);
    }

    Picture grab() { return GrabClientPicture(server_, window_.x, window_.y, window_.width, window_.height); }

    // Frames are drawn continuously; the scene is up once the sky shows at the top.
    bool waitForScene() {
        return viewer_.Await("the sky at the top of the window", [&] {
            const Picture p = grab();
            return CountWhere(p, {0, 0, p.width, 40}, IsSky) > static_cast<size_t>(p.width) * 40 * 9 / 10;
        });
    }

    // The viewer's process: the one whose working folder is ours.
    pid_t viewerPid() {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code ec;
            const fs::path  cwd = fs::read_symlink(entry.path() / "cwd", ec);
            if (!ec && cwd == fs::path(workDir_)) return std::stoi(entry.path().filename().string());
        }
        return -1;
    }

    // F1, then the window it builds. On a 640 x 480 screen the rebuilds alternate
    // between a frameless fullscreen window and a decorated one, which tells the new
    // window from the old even where X gives it the old one's id; a window on its way
    // out reads as frameless too, so the new one must be seen twice in a row. A key
    // sent while a fresh window is still settling can be lost, so F1 goes again after
    // five quiet seconds, and each new window gets a moment before the next key.
    void toggle() {
        fullscreen_  = !fullscreen_;
        XWindow seen = 0;
        ASSERT_TRUE(viewer_.PressUntil(server_, window_.id, "F1", "the rebuilt window", [&] {
            XWindow candidate = 0;
            for (const WindowInfo& w : ListNamedWindows(server_))
                if (w.name == kToggleTitle && IsDecorated(server_, w.id) != fullscreen_) candidate = w.id;
            const bool twice = candidate != 0 && candidate == seen && ReadClientGeometry(server_, candidate, &window_);
            seen             = candidate;
            return twice;
        })) << viewer_.Output();
        window_.id = seen;
        sleepMs(150);
    }

    // Holds the keys until a fifth of the view outside the campfire differs from `from`
    // (frames come at whatever rate the machine allows), then lets go.
    bool holdUntilMoved(const std::vector<std::string>& keys, const Picture& from) {
        for (const std::string& key : keys)
            if (!SendKeyDown(server_, window_.id, key)) return false;
        const bool moved = untilMoved(from);
        for (const std::string& key : keys) SendKeyUp(server_, window_.id, key);
        return moved;
    }

    bool untilMoved(const Picture& from) {
        return viewer_.Await("a fifth of the view to change", [&] {
            return ChangedFraction(from, grab(), kCampfire, false) > 0.2;
        });
    }

    XvfbServer  server_;
    ProgramRun  viewer_;
    WindowInfo  window_;
    std::string workDir_;   // removed with its files at the end
    std::string prefix_;    // likewise
    bool        fullscreen_ = false;
};

TEST_F(ViewerSceneTest, TheFirstFrameShowsSkyWaterAndATexturedIsland) {
    start(1024, 768);
    const Picture p = grab();
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    ExpectStartingView(p);
}

TEST_F(ViewerSceneTest, TheInstalledLauncherStartedFromTheRootOpensTheTexturedIsland) {
    prefix_ = MakeTempDir();
    const std::string install = "cmake --install '" ISLAND_BINARY_DIR "' --prefix '" + prefix_ + "' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    // The menu entry is valid and starts the launcher, from wherever the menu runs it.
    const std::string entry = prefix_ + "/share/applications/island.desktop";
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "'").c_str()), 0);
    std::ifstream in(entry);
    std::string   line, exec;
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    ASSERT_EQ(exec, prefix_ + "/games/island");
    launch(1024, 768, exec, "/");
    ExpectTexturedIsland(grab());
}

// Backwards, so that no speed of the machine can carry the camera past the island
// before a picture is taken: movement grows with the seconds since start.
TEST_F(ViewerSceneTest, HoldingAFliesAwayFromTheIsland) {
    start(1024, 768);
    const Picture before = grab();
    ASSERT_TRUE(holdUntilMoved({"a"}, before)) << viewer_.Output();
    const Picture after = grab();
    const Box  all    = {0, 0, 640, 480};
    const auto island = [](const uint8_t* p) { return !IsWater(p) && !IsSky(p); };
    EXPECT_LT(CountWhere(after, all, island), CountWhere(before, all, island));
    EXPECT_GT(CountWhere(after, all, IsWater), CountWhere(before, all, IsWater));
}

TEST_F(ViewerSceneTest, TheCampfireChangesFromOneStepToTheNextWhileTheRestStays) {
    start(1024, 768);
    // Shots come faster than the fire's steps, so a step shows as a change between two
    // of them however slowly frames come on a loaded machine.
    const Picture first = grab();
    Picture       last  = first;
    int           changes = 0;
    for (int shot = 0; shot < 100 && changes < 5; ++shot) {
        sleepMs(40);
        const Picture next = grab();
        EXPECT_LT(ChangedFraction(first, next, kCampfire, false), 0.001) << "shot " << shot;
        changes += ChangedFraction(last, next, kCampfire, true) > 0.005;
        last = next;
    }
    EXPECT_GE(changes, 5);
}

TEST_F(ViewerSceneTest, AfterF1TheFlightStartsAgainFromTheStartingPose) {
    start(640, 480);
    const Picture atStart = grab();
    ASSERT_TRUE(holdUntilMoved({"q", "Left"}, atStart)) << viewer_.Output();

    toggle();
    ASSERT_TRUE(waitForScene()) << viewer_.Output();
    // The rebuilt scene stands still at the starting pose: the view settles on the
    // first picture, which a flight that went on would leave behind.
    bool same = false;
    for (int i = 0; i < 100 && !same; ++i) {
        same = ChangedFraction(atStart, grab(), kCampfire, false) < 0.01;
        if (!same) sleepMs(50);
    }
    EXPECT_TRUE(same);
}

TEST_F(ViewerSceneTest, F1RebuildsLeaveMemoryWhereItWas) {
    // AddressSanitizer holds freed memory back in a quarantine of up to 256 MB, which
    // swings the resident size by tens of megabytes from one stretch to the next. The
    // quarantine only serves to catch use after free, which the other cases do.
    AddSanitizerOption("quarantine_size_mb=1");
    start(640, 480);
    const pid_t pid = viewerPid();
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 8; ++i) ASSERT_NO_FATAL_FAILURE(toggle());
    ASSERT_TRUE(waitForScene());
    const size_t fds = openDescriptors(pid);
    // A rebuild that keeps what it made (the decoded pictures alone are 1.2 MB, the GL
    // textures more) grows every stretch of ten rebuilds by 12 MB or more. The
    // allocator and the driver grow too, now and then and by tens of megabytes, but in
    // one stretch, not in all of them: only growth in every stretch is a leak.
    constexpr int kStretches = 4, kRebuilds = 10;
    std::vector<long> resident = {residentKilobytes(pid)};
    for (int s = 0; s < kStretches; ++s) {
        for (int i = 0; i < kRebuilds; ++i) ASSERT_NO_FATAL_FAILURE(toggle()) << "stretch " << s << ", toggle " << i;
        ASSERT_TRUE(waitForScene());
        resident.push_back(residentKilobytes(pid));
    }
    long        least = LONG_MAX;
    std::string growth;
    for (int s = 0; s < kStretches; ++s) {
        least = std::min(least, resident[s + 1] - resident[s]);
        growth += std::to_string(resident[s + 1] - resident[s]) + " ";
    }
    RecordProperty("rss_growth_kb_per_stretch", growth);
    EXPECT_LT(least, 6 * 1024) << "every stretch grew (KB): " << growth;
    EXPECT_LE(openDescriptors(pid), fds + 2);
    // The sanitized build's leak check runs at exit and fails the status.
    ASSERT_TRUE(SendKeys(server_, window_.id, {"Escape"}));
    EXPECT_EQ(viewer_.AwaitExit(), 0) << viewer_.Output();
}

// A pad plugged in while the viewer runs flies it (SDL's own virtual controller, put into
// the viewer by pad_script.cpp), the keyboard flies beside it, and one plugged in again
// after being pulled out is heard: Start rebuilds the window and Back ends the flight.
TEST_F(ViewerSceneTest, APadPluggedInAtAnyTimeFliesBesideTheKeyboard) {
    const std::string script = MakeTempDir() + "/pad";
    std::ofstream(script).close();
    const auto pad = [&](const std::string& line) { std::ofstream(script, std::ios::app) << line << "\n"; };
    viewer_.SetEnvironment({"LD_PRELOAD=" ISLAND_PAD_SCRIPT_LIBRARY, "ISLAND_PAD_SCRIPT=" + script});
    start(640, 480);   // the screen has the fullscreen mode, so Start asks nothing
    // SDL's axis 0 is the left stick across, 5 the right trigger (let go at the axis's
    // least value); 6 is Start and 4 Back among the buttons. The stick goes first: once
    // it has turned the view, the viewer has read the pad with its trigger let go, which
    // a trigger must have shown before it counts.
    pad("attach");
    pad("axis 0 -32768");
    ASSERT_TRUE(untilMoved(grab())) << "the stick turned nothing\n" << viewer_.Output();
    pad("axis 0 0");
    pad("axis 5 32767");
    ASSERT_TRUE(untilMoved(grab())) << "the right trigger gave no thrust\n" << viewer_.Output();
    pad("axis 5 -32768");
    ASSERT_TRUE(holdUntilMoved({"a", "Right"}, grab())) << "the keyboard beside the pad\n" << viewer_.Output();
    pad("detach");
    pad("attach");
    pad("button 6 1");
    WindowInfo rebuilt;
    ASSERT_TRUE(viewer_.AwaitWindow(server_, kToggleTitle, &rebuilt)) << "Start rebuilt no window";
    pad("button 6 0");
    pad("button 4 1");
    EXPECT_EQ(viewer_.AwaitExit(), 0) << viewer_.Output();
    std::filesystem::remove_all(std::filesystem::path(script).parent_path());
}

}  // namespace
