// web_e2e_test.cpp — the web build in a real headless Chromium, served as static files:
// its first picture is the snapshot tool's picture of the starting pose, F1 goes to
// fullscreen and back (and the browser's own way out of fullscreen counts), a refused
// fullscreen asks the program's question with either answer taken, Esc ends the flight
// and the page says so and gives the keys back, a texture the page cannot fetch is drawn
// without, the picture fits a phone in the screen's own pixels and a finger flies it,
// a key held while the page loses the focus is let go, and the page is an app that
// installs, flies with its server gone, takes a rebuild whole and fills a home screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/png_reader.h"
#include "tests/web_e2e/chromium_page.h"

namespace fs = std::filesystem;
using web::ChromiumPage;
using web::Json;

namespace {

constexpr char kFirstTitle[]  = "ZORV ---- Zorvane";
constexpr char kToggleTitle[] = "Vurn's OpenGL Framework";
constexpr int  kF1            = 0x70;
constexpr int  kEscape        = 0x1B;
constexpr int  kF5            = 0x74;
constexpr int  kRight         = 0x27;

// Pixels may differ on triangle edges (WebGL rasterises them a little differently)
// and where the campfire's frame has moved on: at most 1 in 100, by more than 2.5%.
constexpr int    kChannelTolerance = 6;
constexpr double kPixelBudget      = 0.01;

size_t DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t differing = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > kChannelTolerance) {
                ++differing;
                break;
            }
    return differing;
}

std::string Quoted(const std::string& text) { return Json(text).dump(); }

// A copy of a folder's files (or only of its BMPs) without those whose name starts as `left`.
fs::path CopyWithout(const fs::path& from, const std::string& left, const std::string& name, bool onlyBmps) {
    const fs::path to = fs::temp_directory_path() / name;
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with(left) &&
            (!onlyBmps || entry.path().extension() == ".bmp"))
            fs::copy_file(entry.path(), to / entry.path().filename());
    return to;
}

class WebViewer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!fs::exists(fs::path(ISLAND_WEB_BUILD_DIR) / "island.wasm"))
            GTEST_SKIP() << "no web build at " << ISLAND_WEB_BUILD_DIR
                         << " (emcmake cmake -S . -B build-web && cmake --build build-web): the browser cases are left out";
        if (!ChromiumPage::Available(&why)) GTEST_SKIP() << why;
    }

    void TearDown() override {
        for (const fs::path& folder : folders_) fs::remove_all(folder);
    }

    // The page, with `beforeLoad` run in it before any script of its own.
    void Open(const fs::path& folder, const std::string& beforeLoad = "") {
        std::string why;
        ASSERT_TRUE(server_.Start(folder, &why)) << why;
        ASSERT_TRUE(page_.Start(&why)) << why << "\n" << page_.Console();
        if (!beforeLoad.empty()) {
            ASSERT_FALSE(page_.Call("Page.addScriptToEvaluateOnNewDocument", {{"source", beforeLoad}}).is_null());
        }
        ASSERT_TRUE(page_.Navigate(server_.Url("island.html"))) << page_.Console();
        ASSERT_TRUE(page_.WaitUntil("document.title === " + Quoted(kFirstTitle)))
            << "the page: " << page_.Evaluate("[document.readyState, document.title, location.href,"
                                              " document.getElementById('status')?.textContent].join(' | ')")
            << "\n" << page_.Console() << page_.GpuReport();
    }

    // The canvas once the program has drawn on it: the sky's colour in its top corner.
    void WaitForPicture(std::vector<uint8_t>* rgb) {
        int width = 0, height = 0;
        page_.Await("the sky on the canvas", [&] {
            return page_.ReadCanvas(&width, &height, rgb) && (*rgb)[2] == 51 && (*rgb)[0] == 0;
        });
        ASSERT_EQ(width, 640) << page_.Console() << page_.GpuReport();
        ASSERT_EQ(height, 480);
        ASSERT_TRUE((*rgb)[2] == 51 && (*rgb)[0] == 0)
            << "the canvas never showed the sky; its first pixel is " << int((*rgb)[0]) << "," << int((*rgb)[1]) << ","
            << int((*rgb)[2]) << "\n"
            << page_.Console() << page_.GpuReport();
    }

    // The snapshot tool's picture of the starting pose, drawn natively from these textures.
    std::vector<uint8_t> Snapshot(const fs::path& textures) {
        const fs::path out = fs::temp_directory_path() / ("island-web-snapshot-" + std::to_string(getpid()) + ".png");
        const std::string command = std::string(ISLAND_BINARY_DIR) + "/tools/island_snapshot/island-snapshot -C " +
                                    textures.string() + " -s 640x480 " + out.string() + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        RgbPicture  picture;
        std::string why;
        EXPECT_TRUE(ReadPng(out, &picture, &why)) << why;
        fs::remove(out);
        return picture.rgb;
    }

    void ExpectLike(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& snapshot) {
        ASSERT_EQ(shown.size(), snapshot.size());
        const size_t differing = DifferingPixels(shown, snapshot);
        std::printf("%zu of %zu pixels differ from the snapshot\n", differing, shown.size() / 3);
        EXPECT_LE(differing, static_cast<size_t>(kPixelBudget * static_cast<double>(shown.size() / 3)));
    }

    std::vector<uint8_t> Picture() {
        int                  width = 0, height = 0;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(page_.ReadCanvas(&width, &height, &rgb)) << page_.Console();
        return rgb;
    }

    // The share of pixels that changed between two pictures of one size.
    double Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        EXPECT_EQ(a.size(), b.size());
        return a.empty() ? 0 : static_cast<double>(DifferingPixels(a, b)) / static_cast<double>(a.size() / 3);
    }

    // Whether the picture comes to differ from `from` in more than `share` of its pixels.
    // It is watched for as long as a slow machine may need: how far the view goes in a
    // given time depends on the frames drawn in it.
    bool ComesToDiffer(const std::vector<uint8_t>& from, double share) {
        return page_.Await(std::to_string(static_cast<int>(share * 100)) + "% of the picture to change",
                           [&] { return Changed(from, Picture()) > share; });
    }

    // Whether the program shows `count` frames more.
    bool DrawsFrames(int count) {
        const Json shown = page_.Evaluate("Module.islandFrames");
        return shown.is_number() &&
               page_.WaitUntil("Module.islandFrames >= " + std::to_string(shown.get<int>() + count));
    }

    // A finger on the page, at CSS pixels from the top left of the viewport.
    void Touch(const std::string& type, double x, double y) {
        const Json points = type == "touchEnd" ? Json::array() : Json::array({{{"x", x}, {"y", y}, {"id", 1}}});
        ASSERT_FALSE(page_.Call("Input.dispatchTouchEvent", {{"type", type}, {"touchPoints", points}}).is_null());
    }

    // The centre of an element, in CSS pixels.
    std::pair<double, double> Centre(const std::string& selector) {
        const Json at = page_.Evaluate("(r => [r.x + r.width / 2, r.y + r.height / 2])(document.querySelector(" +
                                       Quoted(selector) + ").getBoundingClientRect())");
        EXPECT_TRUE(at.is_array()) << page_.Console();
        return at.is_array() ? std::make_pair(at[0].get<double>(), at[1].get<double>()) : std::make_pair(0.0, 0.0);
    }

    void Screen(int width, int height, double ratio, bool phone) {
        ASSERT_FALSE(page_.Call("Emulation.setDeviceMetricsOverride", {{"width", width}, {"height", height},
                                                                       {"deviceScaleFactor", ratio}, {"mobile", phone}})
                         .is_null());
        ASSERT_FALSE(page_.Call("Emulation.setTouchEmulationEnabled", {{"enabled", phone}, {"maxTouchPoints", 5}})
                         .is_null());
    }

    // Loads the page again, and waits for its program's first window.
    bool Reload() {
        return !page_.Evaluate("window.islandBeforeReload = true").is_null() && !page_.Call("Page.reload").is_null() &&
               page_.WaitUntil("window.islandBeforeReload === undefined && document.title === " + Quoted(kFirstTitle));
    }

    std::string State() {
        return page_.Evaluate("[document.title, !!document.fullscreenElement, Module.islandFullscreen]").dump() + "\n" +
               page_.Console();
    }

    // F1, and the window it makes standing in that mode: keys typed before the new window
    // exists go nowhere, as on a desktop.
    bool ToggleTo(bool in) {
        const Json made = page_.Evaluate("Module.islandWindows");
        return made.is_number() && page_.Tap("F1", kF1) && Fullscreen(in, made.get<int>() + 1);
    }

    bool Fullscreen(bool in, int windows) {
        return page_.WaitUntil("Module.islandWindows === " + std::to_string(windows) + " && document.title === " +
                               Quoted(kToggleTitle) + " && " + (in ? "!!" : "!") + "document.fullscreenElement");
    }

    // F1 as a script would send it: no press of the user's, so the browser refuses fullscreen.
    void SyntheticF1() {
        ASSERT_FALSE(page_.Evaluate("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'F1', keyCode: 112}));"
                                    "window.dispatchEvent(new KeyboardEvent('keyup', {key: 'F1', keyCode: 112})); 1")
                         .is_null());
    }

    void AnswerDialog(const std::string& expected, bool accept) {
        const Json dialog = page_.WaitForEvent("Page.javascriptDialogOpening");
        ASSERT_FALSE(dialog.is_null()) << "no dialog\n" << page_.Console();
        EXPECT_NE(dialog["message"].get<std::string>().find(expected), std::string::npos) << dialog["message"];
        ASSERT_FALSE(page_.Call("Page.handleJavaScriptDialog", {{"accept", accept}}).is_null());
    }

    void ExpectEnded(int status) {
        ASSERT_TRUE(page_.WaitUntil("Module.islandExitStatus !== undefined")) << page_.Console();
        EXPECT_EQ(page_.Evaluate("Module.islandExitStatus"), status);
        EXPECT_EQ(page_.Evaluate("document.getElementById('status').textContent"),
                  "The flight is over. Reload the page to fly again.");
    }

    web::StaticServer     server_;
    ChromiumPage          page_;
    std::vector<fs::path> folders_;
};

TEST_F(WebViewer, FirstPictureIsTheStartingPoseAndComesBackAfterTheBrowserTakesTheContext) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR));
    std::vector<uint8_t> shown;
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));
    const std::vector<uint8_t> snapshot = Snapshot(ISLAND_BINARY_DIR);
    ExpectLike(shown, snapshot);
    EXPECT_EQ(page_.Evaluate("performance.getEntriesByType('resource').filter(r => r.name.endsWith('.bmp.gz')).length"), 9)
        << "the textures travel gzipped";

    ASSERT_FALSE(page_.Evaluate("Module.islandLoseContext = Module.canvas.getContext('webgl2')"
                                ".getExtension('WEBGL_lose_context'); Module.islandLoseContext.loseContext(); 1")
                     .is_null());
    ASSERT_TRUE(page_.WaitUntil("document.getElementById('status').textContent.includes('graphics context')"))
        << State();
    ASSERT_FALSE(page_.Evaluate("Module.islandLoseContext.restoreContext(); 1").is_null());
    ASSERT_TRUE(page_.WaitUntil("document.getElementById('status').textContent === ''")) << State();
    ASSERT_TRUE(DrawsFrames(3));
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));
    ExpectLike(shown, snapshot);
}

TEST_F(WebViewer, F1TogglesFullscreenTheBrowsersEscLeavesItAndEscEndsTheFlight) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ToggleTo(true)) << State();
        ASSERT_TRUE(ToggleTo(false)) << State();
    }
    // In fullscreen the browser keeps Esc for itself: it ends fullscreen, the program
    // takes that as the user's F1, and the flight goes on in the window.
    ASSERT_TRUE(ToggleTo(true)) << State();
    const int made = page_.Evaluate("Module.islandWindows").get<int>();
    ASSERT_TRUE(page_.Tap("Escape", kEscape));
    ASSERT_TRUE(Fullscreen(false, made + 1)) << State();
    EXPECT_TRUE(page_.Evaluate("Module.islandExitStatus === undefined").get<bool>());

    ASSERT_TRUE(page_.Tap("Escape", kEscape));
    ExpectEnded(0);
    // Firefox meets the end's throw outside any promise, as an uncaught exception.
    ASSERT_FALSE(page_.Evaluate("setTimeout(() => { throw new ExitStatus(0); }); setTimeout(() => window.islandAfter = 1); 1")
                     .is_null());
    ASSERT_TRUE(page_.WaitUntil("window.islandAfter === 1"));
    EXPECT_EQ(page_.Console().find("ExitStatus"), std::string::npos) << "the end is no error";

    // Every key is the browser's again: F5 reloads, and the flight starts anew.
    ASSERT_FALSE(page_.Evaluate("window.islandBeforeReload = true").is_null());
    ASSERT_TRUE(page_.Tap("F5", kF5));
    EXPECT_TRUE(page_.WaitUntil("window.islandBeforeReload === undefined && document.title === " + Quoted(kFirstTitle)))
        << State();
}

TEST_F(WebViewer, ARefusedFullscreenAsksWhetherToGoOnWindowed) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR));
    ASSERT_NO_FATAL_FAILURE(SyntheticF1());
    AnswerDialog("Vurn GL\n\nThe Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?",
                 true);
    ASSERT_TRUE(Fullscreen(false, 2)) << State();
    std::vector<uint8_t> shown;
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));

    ASSERT_NO_FATAL_FAILURE(SyntheticF1());
    AnswerDialog("Vurn GL", false);
    AnswerDialog("ERROR\n\nProgram Will Now Close.", true);
    ExpectEnded(1);
}

TEST_F(WebViewer, ATextureThePageCannotFetchIsDrawnWithout) {
    const fs::path site     = CopyWithout(ISLAND_WEB_BUILD_DIR, "sand.bmp", "island-web-site-" + std::to_string(getpid()), false);
    const fs::path textures = CopyWithout(ISLAND_BINARY_DIR, "sand.bmp", "island-web-textures-" + std::to_string(getpid()), true);
    folders_ = {site, textures};
    ASSERT_NO_FATAL_FAILURE(Open(site));
    std::vector<uint8_t> shown;
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));
    ExpectLike(shown, Snapshot(textures));
    // The sand lies under much of the picture, so the textured picture is far from it.
    EXPECT_GT(DifferingPixels(shown, Snapshot(ISLAND_BINARY_DIR)), shown.size() / 3 / 10);
    EXPECT_TRUE(page_.Evaluate("Module.islandExitStatus === undefined").get<bool>());
}

TEST_F(WebViewer, ThePictureFitsEachScreenInItsOwnPixelsAndAFingerFliesIt) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR));
    ASSERT_NO_FATAL_FAILURE(Screen(1024, 768, 2, false));
    EXPECT_TRUE(page_.WaitUntil("Module.canvas.width === 1280 && Module.canvas.height === 960"))
        << page_.Evaluate("[Module.canvas.width, Module.canvas.height, devicePixelRatio, innerWidth, innerHeight]") << State();

    // A phone held upright, three pixels to the CSS pixel: the picture as wide as the
    // screen allows, still 4:3, its buffer in the phone's pixels.
    ASSERT_NO_FATAL_FAILURE(Screen(390, 844, 3, true));
    EXPECT_TRUE(page_.WaitUntil("(r => r.width <= 390 && r.width > 300 && Math.abs(r.width * 3 / 4 - r.height) < 1 &&"
                                " Module.canvas.width === Math.round(r.width * 3))(Module.canvas.getBoundingClientRect())"))
        << page_.Evaluate("[Module.canvas.width, Module.canvas.height, Module.canvas.style.width]") << State();
    const auto [x, y] = Centre("#canvas");
    ASSERT_NO_FATAL_FAILURE(Touch("touchStart", x, y));
    ASSERT_NO_FATAL_FAILURE(Touch("touchEnd", x, y));
    EXPECT_TRUE(page_.Evaluate("document.body.classList.contains('touch')").get<bool>()) << "the buttons show";

    // Thrust held on its button carries the camera towards the island.
    const std::vector<uint8_t> before = Picture();
    const auto [qx, qy]                = Centre("#buttons button[data-key='81']");
    ASSERT_NO_FATAL_FAILURE(Touch("touchStart", qx, qy));
    EXPECT_TRUE(ComesToDiffer(before, 0.03)) << "thrust does not move the camera";
    ASSERT_NO_FATAL_FAILURE(Touch("touchEnd", qx, qy));

    // A finger held to the right of where it went down turns the view.
    const std::vector<uint8_t> flown = Picture();
    ASSERT_NO_FATAL_FAILURE(Touch("touchStart", x, y));
    ASSERT_NO_FATAL_FAILURE(Touch("touchMove", x + 80, y));
    EXPECT_TRUE(ComesToDiffer(flown, 0.1)) << "the drag does not turn the view";
    ASSERT_NO_FATAL_FAILURE(Touch("touchEnd", x + 80, y));

    // The phone on its side: the picture and every button on the screen, side by side.
    ASSERT_NO_FATAL_FAILURE(Screen(844, 390, 3, true));
    EXPECT_TRUE(page_.WaitUntil(
        "(c => c.height > 300 && c.bottom <= innerHeight && [...document.querySelectorAll('#buttons button')].every("
        "b => (r => r.left >= c.right && r.right <= innerWidth && r.bottom <= innerHeight)(b.getBoundingClientRect())))"
        "(Module.canvas.getBoundingClientRect())"))
        << page_.Evaluate("[Module.canvas.getBoundingClientRect(), document.getElementById('buttons').getBoundingClientRect()]"
                          ".map(r => [r.left, r.top, r.right, r.bottom])")
        << State();
}

TEST_F(WebViewer, ABrowserWithoutWebGL2IsToldSoAndLoadsNothing) {
    std::string why;
    ASSERT_TRUE(server_.Start(ISLAND_WEB_BUILD_DIR, &why)) << why;
    ASSERT_TRUE(page_.Start(&why)) << why;
    ASSERT_FALSE(page_.Call("Page.addScriptToEvaluateOnNewDocument",
                            {{"source", "HTMLCanvasElement.prototype.getContext = (get => function (kind, ...rest) {"
                                        " return kind === 'webgl2' ? null : get.call(this, kind, ...rest); })"
                                        "(HTMLCanvasElement.prototype.getContext);"}})
                     .is_null());
    ASSERT_TRUE(page_.Navigate(server_.Url("island.html")));
    EXPECT_TRUE(page_.WaitUntil("document.getElementById('status').textContent.startsWith("
                                "'This browser cannot fly the island: it lacks a WebGL 2 context')"))
        << State();
    EXPECT_EQ(page_.Evaluate("performance.getEntriesByType('resource').some(r => /\\.(js|wasm|bmp|gz)$/.test(r.name))"),
              false);
}

TEST_F(WebViewer, AKeyHeldWhileThePageLosesTheFocusIsLetGo) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR));
    std::vector<uint8_t> shown;
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));
    ASSERT_FALSE(page_.Call("Input.dispatchKeyEvent", {{"type", "rawKeyDown"}, {"key", "ArrowRight"}, {"code", "ArrowRight"},
                                                      {"windowsVirtualKeyCode", kRight}})
                     .is_null());
    ASSERT_TRUE(ComesToDiffer(shown, 0.05)) << "the held key does not turn the view";

    // The release goes to whatever has the focus now; the page never sees it. Once the
    // page has drawn a few frames more, the view stands still.
    ASSERT_FALSE(page_.Evaluate("window.dispatchEvent(new FocusEvent('blur')); 1").is_null());
    ASSERT_TRUE(DrawsFrames(10));
    const std::vector<uint8_t> stopped = Picture();
    ASSERT_TRUE(DrawsFrames(30));
    EXPECT_LT(Changed(stopped, Picture()), kPixelBudget) << "the view still turns";
}

// The page as an app. Its manifest parses and the browser finds nothing that keeps it
// from being installed; after one reload its service worker serves it, and with the
// server gone a reload still flies. A rebuild that changes one file (the build's own
// script lists and hashes the files again) is offered while the page goes on with the
// old build whole, and after the offer is taken the new build is served whole.
TEST_F(WebViewer, ThePageInstallsFliesWithTheServerGoneAndTakesARebuildWhole) {
    const fs::path site = CopyWithout(ISLAND_WEB_BUILD_DIR, "window-fps", "island-web-app-" + std::to_string(getpid()), false);
    folders_ = {site};
    if (!fs::exists(site / "service-worker.js")) GTEST_SKIP() << "the web build has no service worker (libstb-dev was missing)";
    ASSERT_NO_FATAL_FAILURE(Open(site));
    const Json manifest = page_.Call("Page.getAppManifest");
    ASSERT_TRUE(manifest.is_object()) << page_.Console();
    EXPECT_EQ(manifest["errors"], Json::array());
    EXPECT_TRUE(manifest["url"].get<std::string>().ends_with("/island.webmanifest")) << manifest;
    const Json installable = page_.Call("Page.getInstallabilityErrors");
    EXPECT_EQ(installable["installabilityErrors"], Json::array()) << installable;

    ASSERT_TRUE(page_.WaitUntil("navigator.serviceWorker.ready.then(r => window.islandWorker = !!r.active),"
                                " window.islandWorker === true")) << page_.Console();
    ASSERT_TRUE(Reload()) << State();
    ASSERT_TRUE(page_.Evaluate("!!navigator.serviceWorker.controller").get<bool>());

    const int port = server_.Port();
    server_.Stop();
    ASSERT_TRUE(Reload()) << State();
    std::vector<uint8_t> shown;
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));

    // The rebuild paints the sand as gravel.
    std::string why;
    ASSERT_TRUE(server_.Start(site, &why, port)) << why;
    const auto sandSize = [&] {
        page_.Evaluate("window.islandSand = undefined; fetch('sand.bmp.gz').then(r => r.arrayBuffer())"
                       ".then(b => window.islandSand = b.byteLength); 1");
        return page_.WaitUntil("window.islandSand !== undefined") ? page_.Evaluate("window.islandSand") : Json();
    };
    const uintmax_t oldSand = fs::file_size(site / "sand.bmp.gz"), newSand = fs::file_size(site / "Gravel256.bmp.gz");
    ASSERT_NE(oldSand, newSand);
    for (const char* suffix : {".bmp", ".bmp.gz"})
        fs::copy_file(site / (std::string("Gravel256") + suffix), site / (std::string("sand") + suffix),
                      fs::copy_options::overwrite_existing);
    std::ifstream      worker(site / "service-worker.js");
    const std::string  text((std::istreambuf_iterator<char>(worker)), std::istreambuf_iterator<char>());
    const size_t       from = text.find("const files = [") + 15;
    std::string        names = text.substr(from, text.find(']', from) - from);
    std::erase_if(names, [](char c) { return c == '"' || c == ' '; });
    const std::string rebuild = "cmake -DFOLDER=" + site.string() + " -DFILES=" + names + " -DTEMPLATE=" ISLAND_SOURCE_DIR
                                "/dist/web/service-worker.js.in -DOUTPUT=" + (site / "service-worker.js").string() +
                                " -P " ISLAND_SOURCE_DIR "/cmake/web_worker.cmake";
    ASSERT_EQ(std::system(rebuild.c_str()), 0) << rebuild;

    ASSERT_TRUE(Reload()) << State();
    ASSERT_TRUE(page_.WaitUntil("!document.getElementById('update').hidden")) << State();
    EXPECT_EQ(sandSize(), oldSand) << "the old build, whole, until the offer is taken";
    ASSERT_FALSE(page_.Evaluate("window.islandBeforeUpdate = true; document.getElementById('reload').click(); 1").is_null());
    ASSERT_TRUE(page_.WaitUntil("window.islandBeforeUpdate === undefined && document.title === " + Quoted(kFirstTitle)))
        << State();
    EXPECT_EQ(sandSize(), newSand);
    EXPECT_TRUE(page_.WaitUntil("caches.keys().then(k => window.islandCaches = k.length), window.islandCaches === 1"));
}

// Opened from a phone's home screen, the picture fills the screen at once, and F1 goes
// to fullscreen with no question where the browser has no Fullscreen API (an
// iPhone's). Headless Chromium shows even an installed app's window in the browser's
// display mode, so the page is told the home screen's before it loads.
TEST_F(WebViewer, FromTheHomeScreenThePictureFillsTheScreenAndF1AsksNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR, R"(
        window.matchMedia = (media => query => /display-mode: *fullscreen/.test(query)
            ? {matches: true, media: query, addEventListener() {}, addListener() {}} : media.call(window, query))(window.matchMedia);
        delete Element.prototype.requestFullscreen;)"));
    ASSERT_NO_FATAL_FAILURE(Screen(844, 390, 3, true));
    EXPECT_TRUE(page_.WaitUntil("(r => r.left === 0 && r.top === 0 && r.right === innerWidth && r.bottom === innerHeight &&"
                                " Module.canvas.height === innerHeight * 3)(Module.canvas.getBoundingClientRect())"))
        << page_.Evaluate("(r => [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight, Module.canvas.width,"
                          " Module.canvas.height])(Module.canvas.getBoundingClientRect())")
        << State();
    ASSERT_TRUE(page_.Tap("F1", kF1));
    EXPECT_TRUE(page_.WaitUntil("Module.islandWindows === 2 && Module.islandFullscreen === 'display'")) << State();
    ASSERT_TRUE(page_.Tap("F1", kF1));
    EXPECT_TRUE(page_.WaitUntil("Module.islandWindows === 3 && Module.islandFullscreen === ''")) << State();
}

}  // namespace

// A pad flies the page. No browser can emulate one, so the Gamepad API is replaced
// before the program loads, by a pad in the standard mapping that the case moves. The
// right trigger thrusts and the stick turns; pulled out and back, Start asks for
// fullscreen (no press of a pad is the user's gesture a browser grants it for, so the
// program asks whether to go on windowed) and Back ends the flight with 0.
TEST_F(WebViewer, APadFliesThePageAndIsHeardAgainAfterComingBack) {
    ASSERT_NO_FATAL_FAILURE(Open(ISLAND_WEB_BUILD_DIR, R"(
        window.islandPad = {id: "scripted", index: 0, connected: true, mapping: "standard", timestamp: 1,
                            axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
        navigator.getGamepads = () => [window.islandPad];
        window.islandPress = (button, value) => {
            islandPad.buttons[button] = {pressed: value > 0.5, value: value};
            islandPad.timestamp++;
            return true;
        };)"));
    std::vector<uint8_t> shown;
    ASSERT_NO_FATAL_FAILURE(WaitForPicture(&shown));
    ASSERT_TRUE(page_.Evaluate("islandPress(7, 1)").is_boolean());
    EXPECT_TRUE(ComesToDiffer(shown, 0.2)) << "the right trigger gave no thrust\n" << State();
    ASSERT_TRUE(page_.Evaluate("islandPress(7, 0)").is_boolean());
    shown = Picture();
    ASSERT_FALSE(page_.Evaluate("islandPad.axes[0] = -1").is_null());
    EXPECT_TRUE(ComesToDiffer(shown, 0.2)) << "the stick turned nothing\n" << State();
    ASSERT_FALSE(page_.Evaluate("islandPad.axes[0] = 0; islandPad.connected = false").is_null());
    ASSERT_TRUE(DrawsFrames(3));
    ASSERT_TRUE(page_.Evaluate("islandPad.connected = true; islandPress(9, 1)").is_boolean());
    AnswerDialog("Vurn GL", true);
    ASSERT_TRUE(Fullscreen(false, 2)) << State();
    ASSERT_TRUE(page_.Evaluate("islandPress(9, 0) && islandPress(8, 1)").is_boolean());
    ExpectEnded(0);
}
