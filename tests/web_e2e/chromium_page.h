// chromium_page.h — the web build's files served over HTTP on 127.0.0.1, and a headless
// Chromium driven over its DevTools protocol, through the pipe it offers
// (--remote-debugging-pipe): one page, its events, its dialogs, keys typed into it as
// the user's own, and its canvas read back.
#pragma once

#include <sys/types.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/patience.h"

namespace web {

using Json = nlohmann::json;

// python3's http.server over a folder, on a port the system picks.
class StaticServer {
public:
    StaticServer() = default;
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;
    ~StaticServer();
    // On the port given, or on one the system picks (0).
    bool Start(const std::string& folder, std::string* error, int port = 0);
    void Stop();
    int  Port() const { return port_; }
    std::string Url(const std::string& file) const;

private:
    pid_t pid_  = -1;
    int   port_ = 0;
    // The server's standard output, open for its whole life: a write to a closed pipe
    // (the rest of its first line, written apart from the port) would end it.
    int   said_ = -1;
};

class ChromiumPage {
public:
    ChromiumPage() = default;
    ChromiumPage(const ChromiumPage&) = delete;
    ChromiumPage& operator=(const ChromiumPage&) = delete;
    ~ChromiumPage();

    // Where a Chromium is installed, and false with the reason where none is.
    static bool Available(std::string* why);
    bool Start(std::string* error);
    bool Navigate(const std::string& url);

    // A command to the page (or to the browser, for the Target and SystemInfo domains);
    // the result, or null on an error or when the browser does not answer.
    Json Call(const std::string& method, const Json& params = Json::object());
    // An expression's value in the page (null when it throws).
    Json Evaluate(const std::string& expression);
    // Polls `done` for as long as the browser makes progress (patience.h): its
    // processes' CPU time and the frames the program has drawn. When it gives up, the
    // console says why.
    bool Await(const std::string& what, const std::function<bool()>& done);
    // Polls the expression until it is true.
    bool WaitUntil(const std::string& expression);
    // The next event of that name (its params), or null.
    Json WaitForEvent(const std::string& method);
    // The browser's own word on its GPU: WebGL's status, the renderer, its processes,
    // and what it said of its GPU process on stderr. For a failure's message.
    std::string GpuReport();

    // A key pressed and released as the user would, with the user activation that comes.
    bool Tap(const std::string& key, int keyCode);
    // The canvas's pixels as packed RGB, top row first.
    bool ReadCanvas(int* width, int* height, std::vector<uint8_t>* rgb);
    // What the page wrote to its console, the page's crashes and the protocol's refusals,
    // for a failure's message.
    std::string Console() const { return console_; }

private:
    bool Attach(const std::string& targetId, std::string* error);
    bool Send(const Json& message);
    // Reads one message; false after timeoutMs with nothing.
    bool Receive(Json* message, int timeoutMs);
    // What Await counts as the browser's progress.
    patience::Sample Progress();
    void Keep(const Json& event);

    pid_t             pid_  = -1;
    int               toChrome_   = -1;
    int               fromChrome_ = -1;
    std::string       profile_;
    std::string       session_;
    std::string       pending_;
    std::deque<Json>  events_;
    std::string       console_;
    int               nextId_ = 1;
};

}  // namespace web
