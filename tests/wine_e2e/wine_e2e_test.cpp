// wine_e2e_test.cpp — the Windows build under Wine on a private Xvfb: the first window
// as Win32 sees it (title, class "OpenGL", 640x480 client) and its first picture, the
// ways out and their status, F1 on a screen without 640x480 with both answers to the
// question, and a missing and a damaged texture; on Xorg, the real mode change. The
// cross-build's window_probe reads the Win32 side.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/xvfb_harness.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr char kBuild[]       = ISLAND_WINDOWS_BUILD_DIR;

// One argument for the shell, whatever it holds.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The working folder a Windows shortcut (.lnk) names, or "" where it names none: the
// link's header, its target's item list and location block, then its strings, each a
// count and UTF-16 characters (the Shell Link format).
std::string ShortcutWorkingFolder(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u16 = [&](size_t at) { return at + 2 <= data.size() ? static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8 : 0; };
    const auto u32 = [&](size_t at) { return at + 4 <= data.size() ? u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16 : 0; };
    constexpr uint32_t kHasItemList = 1, kHasLocation = 2, kHasName = 4, kHasRelativePath = 8, kHasWorkingDir = 16,
                       kUnicode = 128;
    const uint32_t flags = u32(20);
    size_t         at    = 76;
    if (flags & kHasItemList) at += 2 + u16(at);
    if (flags & kHasLocation) at += u32(at);
    const auto skipString = [&] { at += 2 + u16(at) * ((flags & kUnicode) ? 2 : 1); };
    if (flags & kHasName) skipString();
    if (flags & kHasRelativePath) skipString();
    if (!(flags & kHasWorkingDir) || !(flags & kUnicode)) return {};
    std::string folder;
    // Some writers count a closing NUL too.
    for (uint32_t i = 0, count = u16(at); i < count && u16(at + 2 + 2 * i) != 0; ++i)
        folder += static_cast<char>(u16(at + 2 + 2 * i));
    return folder;
}

struct ProbeResult {
    int         status = -1;
    std::string output;
};

class WineViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(std::string(kBuild) + "/island-wine") || !fs::exists(std::string(kBuild) + "/island.exe"))
            GTEST_SKIP() << "no Windows build at " << kBuild
                         << " (cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake, then "
                            "-DISLAND_WINDOWS_BUILD_DIR=... here if it lies elsewhere)";
        // Whatever the prefix still runs (its desktop process from an earlier run) is
        // bound to another server; the test's programs start it anew on this one.
        std::system((std::string(kBuild) + "/island-wine --stop").c_str());
        std::string error;
        ASSERT_TRUE(StartServer(&error)) << error;
        workDir_ = MakeTempDir();
        for (const auto& entry : fs::directory_iterator(kBuild))
            if (entry.path().extension() == ".bmp") fs::copy_file(entry.path(), fs::path(workDir_) / entry.path().filename());
    }

    void TearDown() override {
        if (viewer_.Running()) viewer_.Kill();
        viewer_.WaitForExit(5000);
        if (!workDir_.empty()) {
            std::system((std::string(kBuild) + "/island-wine --stop").c_str());
            fs::remove_all(workDir_);
        }
    }

    // Xvfb offers only its one 1024x768 mode, so every F1 meets a refusal.
    virtual bool StartServer(std::string* error) { return server_.Start(1024, 768, 24, error); }

    // Starts the viewer and waits until it draws: keys sent before then may find Wine
    // still settling which window is active.
    void StartViewer(const std::string& program = std::string(kBuild) + "/island-wine", std::string folder = "") {
        std::string error;
        if (folder.empty()) folder = workDir_;
        ASSERT_TRUE(viewer_.Start(program, folder, server_.DisplayName(), &error)) << error;
        ASSERT_TRUE(viewer_.AwaitWindow(server_, kFirstTitle, &first_)) << viewer_.Output();
        client_ = Client(kFirstTitle);
        ASSERT_EQ(client_.substr(0, 8), "640x480+") << client_ << viewer_.Output();
        scene_ = WaitForScene(client_);
    }

    // Runs the probe until it succeeds; a window may still be coming. Its output goes
    // through a file: a pipe would stay open for as long as the Wine server lives when
    // the probe happens to be the program that starts it.
    ProbeResult Probe(const std::string& arguments) {
        const std::string output  = workDir_ + "/probe.txt";
        const std::string command = "DISPLAY=" + server_.DisplayName() + " timeout " +
                                    std::to_string(patience::Scaled(20000) / 1000) + " " + kBuild + "/wine-run " +
                                    kBuild + "/tests/windows/window_probe.exe " + arguments + " > " + output + " 2>&1";
        ProbeResult result;
        viewer_.Await("the probe to " + arguments, [&] {
            const int status = std::system(command.c_str());
            result.status    = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // The probe writes text the Windows way, with CR LF line ends.
            std::ifstream in(output, std::ios::binary);
            result.output.clear();
            for (char c; in.get(c);)
                if (c != '\r') result.output += c;
            return result.status == 0;
        });
        fs::remove(output);
        return result;
    }

    // The client area of the visible "OpenGL" window with this title: "WxH+X+Y".
    std::string Client(const char* title) { return Probe("find OpenGL " + Quoted(title)).output; }

    // Answers a message box and returns its text.
    std::string Answer(const char* caption, const char* button) {
        ProbeResult answered = Probe("answer " + Quoted(caption) + " " + button);
        EXPECT_EQ(answered.status, 0) << answered.output << viewer_.Output();
        EXPECT_TRUE(viewer_.AwaitNoWindow(server_, caption));
        return answered.output;
    }

    // Presses a key until a window with this name shows; right after the window appears
    // Wine may still be settling the focus, and a key that finds it elsewhere is lost.
    bool PressUntilWindow(XWindow window, const char* key, const char* name) {
        WindowInfo shown;
        return viewer_.PressUntilWindow(server_, window, key, name, &shown);
    }

    int EndStatusAfter(XWindow window, const char* key) {
        const int status = viewer_.EndAfterKeys(server_, window, {key});
        return status == -1 ? viewer_.AwaitExit() : status;
    }

    // The scene is drawn continuously; it is up once the sky shows at the top.
    Picture WaitForScene(const std::string& client) {
        int width = 0, height = 0, x = 0, y = 0;
        EXPECT_EQ(std::sscanf(client.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y), 4) << client;
        Picture p;
        viewer_.Await("the sky at the top of the window", [&] {
            p = GrabClientPicture(server_, x, y, width, height);
            return p.width == 640 && CountWhere(p, {0, 0, 640, 40}, IsSky) > 640u * 40 * 9 / 10;
        });
        return p;
    }

    XvfbServer  server_;
    ProgramRun  viewer_;
    WindowInfo  first_;
    std::string workDir_;
    std::string client_;   // the first window's client area, "WxH+X+Y"
    Picture     scene_;    // and its first picture with the sky showing
};

// Xorg with the dummy driver changes modes through RandR, as a desktop's server does, so
// Wine's ChangeDisplaySettingsA really switches it.
class WineXorgTest : public WineViewerTest {
protected:
    void SetUp() override {
        std::string why;
        if (!XvfbServer::XorgAvailable(&why)) GTEST_SKIP() << why;
        WineViewerTest::SetUp();
    }
    bool StartServer(std::string* error) override { return server_.StartXorg(ISLAND_XORG_CONFIG, error); }
};

}  // namespace

TEST_F(WineXorgTest, F1SwitchesTheRealModeAndEscGivesItBack) {
    ASSERT_EQ(CurrentMode(server_), "1024x768");
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(PressUntilWindow(first_.id, "F1", kToggleTitle)) << viewer_.Output();
    EXPECT_EQ(Client(kToggleTitle), "640x480+0+0\n");
    EXPECT_EQ(CurrentMode(server_), "640x480");
    WindowInfo fullscreen;
    ASSERT_TRUE(viewer_.AwaitWindow(server_, kToggleTitle, &fullscreen));
    EXPECT_EQ(EndStatusAfter(fullscreen.id, "Escape"), 0) << viewer_.Output();
    EXPECT_EQ(CurrentMode(server_), "1024x768");
}

TEST_F(WineViewerTest, FirstWindowShowsTheTexturedIslandAndEscEndsWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ExpectStartingView(scene_);
    EXPECT_EQ(EndStatusAfter(first_.id, "Escape"), 0) << viewer_.Output();
}

TEST_F(WineViewerTest, ClosingTheWindowEndsWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(ClosePolitely(server_, first_.id));
    EXPECT_EQ(viewer_.AwaitExit(), 0) << viewer_.Output();
}

TEST_F(WineViewerTest, RefusedFullscreenAnsweredYesRebuildsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(PressUntilWindow(first_.id, "F1", kQuestion)) << viewer_.Output();
    EXPECT_EQ(Answer(kQuestion, "yes"),
              "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?\n");
    WindowInfo rebuilt;
    ASSERT_TRUE(viewer_.AwaitWindow(server_, kToggleTitle, &rebuilt)) << viewer_.Output();
    EXPECT_EQ(Client(kToggleTitle).substr(0, 8), "640x480+");
    EXPECT_EQ(EndStatusAfter(rebuilt.id, "Escape"), 0) << viewer_.Output();
}

TEST_F(WineViewerTest, RefusedFullscreenAnsweredNoEndsWithStatusOne) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(PressUntilWindow(first_.id, "F1", kQuestion)) << viewer_.Output();
    Answer(kQuestion, "no");
    EXPECT_EQ(Answer("ERROR", "ok"), "Program Will Now Close.\n");
    EXPECT_EQ(viewer_.AwaitExit(), 1) << viewer_.Output();
}

TEST_F(WineViewerTest, AMissingTextureIsSkippedADamagedOneReportedAndTheSceneStillOpens) {
    fs::remove(fs::path(workDir_) / "rocksA256.bmp");
    // A file header and then nothing the reader knows as a bitmap header.
    std::ofstream(fs::path(workDir_) / "Wall.bmp", std::ios::binary) << std::string("BM") + std::string(58, '\0');
    std::string error;
    ASSERT_TRUE(viewer_.Start(std::string(kBuild) + "/island-wine", workDir_, server_.DisplayName(), &error)) << error;
    EXPECT_EQ(Answer("Error", "ok"), "Unknown DIB file format.\n");
    ASSERT_TRUE(viewer_.AwaitWindow(server_, kFirstTitle, &first_)) << viewer_.Output();
    EXPECT_EQ(Client(kFirstTitle).substr(0, 8), "640x480+");
    EXPECT_EQ(EndStatusAfter(first_.id, "Escape"), 0) << viewer_.Output();
}

// The installer the Windows build's cpack makes: silently into Program Files, with a
// Start-menu shortcut that starts the viewer in its own folder, and an uninstaller that
// takes every file and registry entry away again.
TEST_F(WineViewerTest, TheInstallerInstallsAStartableViewerAndUninstallsClean) {
    const std::string installer = std::string(kBuild) + "/island-" + ISLAND_VERSION + "-win64.exe";
    if (!fs::exists(installer)) GTEST_SKIP() << "no installer at " << installer << " (cpack in the Windows build)";
    const std::string wine   = "DISPLAY=" + server_.DisplayName() + " " + kBuild + "/wine-run ";
    const std::string settle = std::string("WINEPREFIX=") + kBuild + "/wineprefix timeout " +
                               std::to_string(patience::Scaled(60000) / 1000) + " " + ISLAND_WINESERVER + " -w";
    const fs::path    drive  = fs::path(kBuild) / "wineprefix/drive_c";
    const fs::path    folder = drive / "Program Files/Island";
    const fs::path    link   = drive / "ProgramData/Microsoft/Windows/Start Menu/Programs/Island/Island.lnk";
    const auto        registered = [&](const char* key) {
        return std::system((wine + "reg query " + Quoted(key) + " >/dev/null 2>&1").c_str()) == 0;
    };
    constexpr char kUninstallKey[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Island";
    constexpr char kFolderKey[]    = "HKLM\\Software\\island developers\\Island";

    ASSERT_EQ(std::system((wine + Quoted(installer) + " /S && " + settle).c_str()), 0);
    // A 64-bit program belongs under Program Files, not Program Files (x86).
    std::string missing;
    for (const char* file : {"island.exe", "Uninstall.exe", "How to start.txt", "Mapping256.bmp", "rocksA256.bmp",
                             "Gravel256.bmp", "sand.bmp", "Landing.bmp", "Wall.bmp", "tree.bmp", "fire.bmp",
                             "Cloud1.bmp"})
        if (!fs::exists(folder / file)) missing += std::string(" ") + file;
    ASSERT_EQ(missing, "") << "missing from " << folder
                           << (fs::exists(drive / "Program Files (x86)/Island") ? "; installed under Program Files (x86)" : "");
    EXPECT_TRUE(registered(kUninstallKey));
    ASSERT_TRUE(fs::exists(link));
    EXPECT_EQ(ShortcutWorkingFolder(link.string()), "C:\\Program Files\\Island");

    // As the shortcut starts it: the installed program, in the install folder.
    const std::string starter = workDir_ + "/start-installed";
    std::ofstream(starter) << "#!/bin/sh\nexec " << kBuild << "/wine-run 'C:\\Program Files\\Island\\island.exe'\n";
    fs::permissions(starter, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(StartViewer(starter, folder.string()));
    ExpectStartingView(scene_);
    EXPECT_EQ(EndStatusAfter(first_.id, "Escape"), 0) << viewer_.Output();

    // NSIS's uninstaller runs a copy of itself from the temporary folder and ends at once;
    // the copy removes the files, in its own time on a busy machine.
    ASSERT_EQ(std::system((wine + "'C:\\Program Files\\Island\\Uninstall.exe' /S && " + settle).c_str()), 0);
    std::string story;
    EXPECT_TRUE(patience::Await("the uninstaller to remove the files and the registry entries", [&] {
        return !fs::exists(folder) && !fs::exists(link.parent_path()) && !registered(kUninstallKey) &&
               !registered(kFolderKey);
    }, {}, &story)) << story;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(registered(kUninstallKey));
}

// A pad flies the Windows viewer as it does the Linux one: XInput is loaded at run time,
// here the scripted xinput1_4.dll put beside a copy of island.exe. The pad comes in
// while the viewer runs; the right trigger thrusts and the stick turns; pulled out and
// in again it is heard, Start asks for fullscreen (refused on Xvfb, so the question
// comes) and Back ends the flight with 0.
TEST_F(WineViewerTest, APadFliesTheViewerThroughXInputLoadedAtRunTime) {
    for (const char* file : {"island.exe", "scripted-xinput/xinput1_4.dll"})
        fs::copy_file(fs::path(kBuild) / file, fs::path(workDir_) / fs::path(file).filename());
    const std::string starter = workDir_ + "/start-with-pad";
    std::ofstream(starter) << "#!/bin/sh\nexport WINEDLLOVERRIDES=xinput1_4=n ISLAND_PAD_SCRIPT=pad.txt\nexec "
                           << kBuild << "/wine-run '" << workDir_ << "/island.exe'\n";
    fs::permissions(starter, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(StartViewer(starter));
    int width = 0, height = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(client_.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y), 4) << client_;
    const std::string script = workDir_ + "/pad.txt";
    // Each line is written whole, then waited for until the viewer's XInput has served it.
    const auto pad = [&](const std::string& line) {
        std::ofstream(script + ".new") << line << "\n";
        fs::rename(script + ".new", script);
        std::string served = "nothing";
        const bool  read   = viewer_.Await("the pad to read " + line, [&] {
            std::ifstream seen(script + ".seen");
            served.clear();
            std::getline(seen, served);
            return seen && served == line;
        });
        if (!read) std::printf("the pad served \"%s\" last\n", served.c_str());
        return read;
    };
    const auto moves = [&](const std::string& line) {
        const Picture from = GrabClientPicture(server_, x, y, width, height);
        return pad(line) && viewer_.Await("a fifth of the view to change after " + line, [&] {
            return ChangedFraction(from, GrabClientPicture(server_, x, y, width, height), kCampfire, false) > 0.2;
        });
    };
    ASSERT_TRUE(pad("0 0 0 0 0 0 0 0")) << viewer_.Output();
    ASSERT_TRUE(moves("0 0 0 255 0 0 0 0")) << "the right trigger gave no thrust\n" << viewer_.Output();
    ASSERT_TRUE(moves("0 0 0 0 -32768 0 0 0")) << "the stick turned nothing\n" << viewer_.Output();
    ASSERT_TRUE(pad("")) << viewer_.Output();
    ASSERT_TRUE(pad("0 16 0 0 0 0 0 0")) << viewer_.Output();
    EXPECT_EQ(Answer(kQuestion, "yes"),
              "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?\n");
    WindowInfo rebuilt;
    ASSERT_TRUE(viewer_.AwaitWindow(server_, kToggleTitle, &rebuilt)) << viewer_.Output();
    ASSERT_TRUE(pad("0 32 0 0 0 0 0 0")) << viewer_.Output();
    EXPECT_EQ(viewer_.AwaitExit(), 0) << viewer_.Output();
}
