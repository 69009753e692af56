// web-start [WEB_BUILD] — the time from navigation to the island's first drawn frame
// in headless Chromium, as the page measures it (performance.now() at the first frame):
// cold, in a fresh profile with every file from the server; warm, once the service
// worker has kept the files, the server still there; and warm with the server gone.
// Medians of five rounds, each in a fresh profile, and each as a ratio to the same
// run's cold start.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/web_e2e/chromium_page.h"

namespace {

constexpr int kRounds = 5;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Loads the page and gives the milliseconds from navigation to its first frame, or a
// negative number with the reason printed.
double FirstFrame(web::ChromiumPage& page, const std::string& url) {
    if (!page.Navigate(url) || !page.WaitUntil("Module.islandFirstFrameMs !== undefined")) {
        std::fprintf(stderr, "web-start: no first frame from %s\n%s", url.c_str(), page.Console().c_str());
        return -1;
    }
    return page.Evaluate("Module.islandFirstFrameMs").get<double>();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ISLAND_WEB_BUILD_DIR;
    std::string       why;
    if (!std::filesystem::exists(folder + "/service-worker.js")) {
        std::fprintf(stderr, "web-start: no web build with a service worker in %s\n", folder.c_str());
        return 1;
    }
    if (!web::ChromiumPage::Available(&why)) return std::fprintf(stderr, "web-start: %s\n", why.c_str()), 1;
    std::vector<double> cold, warm, offline;
    for (int round = 0; round < kRounds; ++round) {
        web::StaticServer server;
        web::ChromiumPage page;
        if (!server.Start(folder, &why) || !page.Start(&why)) return std::fprintf(stderr, "web-start: %s\n", why.c_str()), 1;
        const std::string url = server.Url("island.html");
        cold.push_back(FirstFrame(page, url));
        if (!page.WaitUntil("navigator.serviceWorker.ready.then(r => window.kept = !!r.active), window.kept === true")) {
            std::fprintf(stderr, "web-start: the service worker never took charge\n%s", page.Console().c_str());
            return 1;
        }
        warm.push_back(FirstFrame(page, url));
        server.Stop();
        offline.push_back(FirstFrame(page, url));
        if (cold.back() < 0 || warm.back() < 0 || offline.back() < 0) return 1;
    }
    const double base = Median(cold);
    std::printf("navigation to first frame, median of %d rounds (ratio to cold)\n", kRounds);
    std::printf("cold, from the server          %8.1f ms  1.00\n", base);
    std::printf("warm, from the worker's cache  %8.1f ms  %.2f\n", Median(warm), Median(warm) / base);
    std::printf("warm, the server gone          %8.1f ms  %.2f\n", Median(offline), Median(offline) / base);
    return 0;
}
