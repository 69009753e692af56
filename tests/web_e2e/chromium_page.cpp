// chromium_page.cpp — the server and the browser of chromium_page.h.
#include "tests/web_e2e/chromium_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and clamps a passed deadline to 0, so poll() returns at once
// instead of getting a negative timeout, which would mean waiting forever.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The children call setpgid(0, 0), so the negated pid names their whole process group and SIGKILL
// also reaches anything they started. Setting the pid to -1 makes a second call, such as Stop()
// followed by the destructor, do nothing.
void EndProcess(pid_t* pid) {
    if (*pid <= 0) return;
    kill(-*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
}

// Characters outside the base64 alphabet are skipped, so '=' padding and line breaks need no
// handling. For example, "TWE=" gives 'T'=19 and 'W'=22, so bits=19*64+22=1238 and held=12; one
// byte 1238>>4=77 is pushed. 'E'=4 then gives held=10 and the byte (1238*64+4)>>2, whose low 8
// bits are 97.
std::vector<uint8_t> DecodeBase64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t             bits = 0;
    int                  held = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        else continue;
        // Old high bits shift out of the 32-bit word. Only the low held+6 bits are ever read, so
        // this loss is harmless.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // After each push, held stays below 8. The cast keeps the 8 bits just above the
            // leftover ones.
            out.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    return out;
}

}  // namespace

StaticServer::~StaticServer() { Stop(); }

void StaticServer::Stop() {
    EndProcess(&pid_);
    if (said_ >= 0) close(said_);
    said_ = -1;
}

bool StaticServer::Start(const std::string& folder, std::string* error, int port) {
    // Stopping first kills any earlier server, so Start can be called again, for example on the
    // old port once the server has been stopped.
    Stop();
    port_ = 0;
    const std::string portText = std::to_string(port);
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd program. dup2 clears the flag on the copy
    // made as standard output, so that copy still reaches python3.
    if (pipe2(out, O_CLOEXEC) != 0) return *error = "pipe failed", false;
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        // With -u, the unbuffered banner reaches the pipe as soon as it is printed. Port 0 lets
        // the system pick one, and the banner then reports it.
        execlp("python3", "python3", "-u", "-m", "http.server", portText.c_str(), "--bind", "127.0.0.1", "--directory",
               folder.c_str(), static_cast<char*>(nullptr));
        // If exec fails, the child exits. The parent's read then sees end of file, and Start
        // reports the text read so far.
        _exit(127);
    }
    // The parent closes its write end so that a dead child shows as end of file instead of a
    // silent pipe.
    close(out[1]);
    said_ = out[0];
    // "Serving HTTP on 127.0.0.1 port 45678 (http://127.0.0.1:45678/) ..."
    std::string   said;
    const auto    deadline = Clock::now() + std::chrono::milliseconds(patience::Scaled(20000));
    while (port_ == 0 && Clock::now() < deadline) {
        pollfd p{said_, POLLIN, 0};
        if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
        char      chunk[256];
        const int n = static_cast<int>(read(said_, chunk, sizeof chunk));
        if (n <= 0) break;
        said.append(chunk, static_cast<size_t>(n));
        const size_t at = said.find(" port ");
        // The number only counts once a space follows it, so a chunk that ends mid-number waits
        // for more text. For example, "port 45678 (" puts at+6 on '4', and atoi reads 45678.
        if (at != std::string::npos && said.find(' ', at + 6) != std::string::npos) port_ = std::atoi(said.c_str() + at + 6);
    }
    if (port_ == 0) *error = "python3 -m http.server did not say its port: " + said;
    return port_ != 0;
}

std::string StaticServer::Url(const std::string& file) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
}

ChromiumPage::~ChromiumPage() {
    EndProcess(&pid_);
    if (toChrome_ >= 0) close(toChrome_);
    if (fromChrome_ >= 0) close(fromChrome_);
    // The temporary profile, with its stderr.log, goes with the browser.
    if (!profile_.empty()) std::filesystem::remove_all(profile_);
}

bool ChromiumPage::Available(std::string* why) {
    if (access("/usr/bin/chromium", X_OK) == 0) return true;
    *why = "no Chromium here (Debian's package chromium): the browser cases are left out";
    return false;
}

bool ChromiumPage::Start(std::string* error) {
    char profile[] = "/tmp/island-chromium-XXXXXX";
    if (!mkdtemp(profile)) return *error = "mkdtemp failed", false;
    profile_ = profile;
    int in[2], out[2];
    // These pipes have no O_CLOEXEC, because the child needs them to survive exec as descriptors 3
    // and 4.
    if (pipe(in) != 0 || pipe(out) != 0) return *error = "pipe failed", false;
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        // The protocol's pipe is the browser's descriptors 3 (commands) and 4 (answers).
        dup2(in[0], 3);
        dup2(out[1], 4);
        // A pipe end already numbered 3 or 4 is one of the dup2 targets, so only the higher
        // originals are closed.
        for (const int fd : {in[0], in[1], out[0], out[1]})
            if (fd > 4) close(fd);
        // What the browser says of its GPU process goes to a file, for GpuReport.
        const int quiet = open("/dev/null", O_WRONLY);
        const int said  = open((profile_ + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(said >= 0 ? said : quiet, STDERR_FILENO);
        dup2(quiet, STDOUT_FILENO);
        const std::string userData = "--user-data-dir=" + profile_;
        // The browser renders headless through SwiftShader's software GL and keeps its state in
        // the temporary profile. The timer and backgrounding switches keep the page running at
        // full rate with no window in view.
        execl("/usr/bin/chromium", "chromium", "--headless", "--no-sandbox", "--use-angle=swiftshader",
              "--enable-unsafe-swiftshader", "--remote-debugging-pipe", "--no-first-run", "--window-size=800,700",
              "--disable-background-timer-throttling", "--disable-renderer-backgrounding", userData.c_str(),
              "about:blank", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChrome_   = in[1];
    fromChrome_ = out[0];
    // Non-blocking reads keep Receive from hanging, since it reads only after poll() has reported
    // data.
    fcntl(fromChrome_, F_SETFL, O_NONBLOCK);

    // The page that the browser opened, attached to with a session of its own.
    const Json targets = Call("Target.getTargets");
    if (targets.is_null()) return *error = "Chromium did not answer over its pipe", false;
    std::string page;
    // If several page targets exist, the last one listed is used.
    for (const Json& t : targets["targetInfos"])
        if (t["type"] == "page") page = t["targetId"];
    if (page.empty()) return *error = "Chromium has no page", false;
    return Attach(page, error);
}

bool ChromiumPage::Attach(const std::string& targetId, std::string* error) {
    // Clearing the session first means a failed attach leaves no stale sessionId on later
    // commands.
    session_.clear();
    // With flatten set, the page's commands and events share this pipe and carry the sessionId.
    const Json attached = Call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    if (attached.is_null()) return *error = "could not attach to the page", false;
    session_ = attached["sessionId"];
    // The Page and Runtime domains send events such as dialogs, console calls and exceptions only
    // once enabled.
    if (Call("Page.enable").is_null() || Call("Runtime.enable").is_null())
        return *error = "the page's domains did not start", false;
    return true;
}

bool ChromiumPage::Navigate(const std::string& url) {
    const Json result = Call("Page.navigate", {{"url", url}});
    if (result.is_null()) return false;
    // An answered Page.navigate can still have failed. errorText carries the reason.
    if (!result.contains("errorText")) return true;
    console_ += "Page.navigate to " + url + ": " + result["errorText"].dump() + "\n";
    return false;
}

bool ChromiumPage::Send(const Json& message) {
    // Over the pipe, each JSON message ends with a NUL byte. The loop covers short writes.
    const std::string text = message.dump() + '\0';
    size_t            sent = 0;
    while (sent < text.size()) {
        const ssize_t n = write(toChrome_, text.data() + sent, text.size() - sent);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// pending_ may hold several messages, and each call takes exactly one. Invalid JSON yields a
// discarded value instead of throwing. The timeout covers all reads together, not each read.
bool ChromiumPage::Receive(Json* message, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = pending_.find('\0');
        if (end != std::string::npos) {
            *message = Json::parse(pending_.substr(0, end), nullptr, false);
            pending_.erase(0, end + 1);
            return true;
        }
        pollfd p{fromChrome_, POLLIN, 0};
        if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
        char          chunk[65536];
        const ssize_t n = read(fromChrome_, chunk, sizeof chunk);
        if (n <= 0) return false;
        pending_.append(chunk, static_cast<size_t>(n));
    }
}

// Every event is queued for WaitForEvent. Console arguments and crash, exception and detach events
// are also written into the console text for failure messages.
void ChromiumPage::Keep(const Json& event) {
    const std::string method = event.value("method", "");
    if (method == "Runtime.consoleAPICalled")
        for (const Json& arg : event["params"]["args"]) console_ += arg.value("value", Json()).dump() + "\n";
    if (method == "Runtime.exceptionThrown" || method == "Inspector.targetCrashed" ||
        method == "Target.detachedFromTarget")
        console_ += method + " " + event["params"].dump() + "\n";
    events_.push_back(event);
}

patience::Sample ChromiumPage::Progress() { return patience::SampleProcesses(pid_, true); }

bool ChromiumPage::Await(const std::string& what, const std::function<bool()>& done) {
    std::string story;
    if (patience::Await(what, done, [this] { return Progress(); }, &story)) return true;
    console_ += story + "\n";
    return false;
}

// Ids rise by one per command, so each answer can be matched to its command. Target and SystemInfo
// commands go to the browser itself, without the session.
Json ChromiumPage::Call(const std::string& method, const Json& params) {
    const int id      = nextId_++;
    Json      command = {{"id", id}, {"method", method}, {"params", params}};
    const bool toBrowser = method.rfind("Target.", 0) == 0 || method.rfind("SystemInfo.", 0) == 0;
    if (!session_.empty() && !toBrowser) command["sessionId"] = session_;
    if (!Send(command)) return nullptr;
    Json answer;
    bool answered = false, closed = false;
    const auto received = [&] {
        Json message;
        // Reads are cut into 100 ms slices so that the predicate returns to Await, which can then
        // sample progress. Events that arrive before the answer are kept.
        while (!answered && !closed && Receive(&message, 100)) {
            if (message.contains("id") && message["id"] == id) {
                answered = true;
                if (message.contains("result")) answer = message["result"];
                else console_ += method + " refused: " + message.value("error", Json()).dump() + "\n";
            } else if (message.contains("method")) {
                Keep(message);
            }
        }
        // A browser that has exited ends the wait at once instead of running out Await's patience.
        closed = !answered && waitpid(pid_, nullptr, WNOHANG) == pid_;
        return answered || closed;
    };
    // The result is null after an error reply, a timeout or the browser's exit.
    if (!Await("an answer to " + method, received) || closed) console_ += method + ": no answer\n";
    return answer;
}

Json ChromiumPage::Evaluate(const std::string& expression) {
    // returnByValue makes the value come back as JSON. An undefined result has no value and so
    // gives null.
    const Json result = Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (result.is_null() || result.contains("exceptionDetails")) return nullptr;
    return result["result"].value("value", Json());
}

bool ChromiumPage::WaitUntil(const std::string& expression) {
    return Await(expression, [&] {
        const Json value = Evaluate(expression);
        // Only a JSON true counts. A truthy number or string does not.
        return value.is_boolean() && value.get<bool>();
    });
}

Json ChromiumPage::WaitForEvent(const std::string& method) {
    // Events kept earlier are searched oldest first. The one returned is erased, so it cannot be
    // returned twice.
    for (auto it = events_.begin(); it != events_.end(); ++it)
        if ((*it)["method"] == method) {
            const Json params = (*it)["params"];
            events_.erase(it);
            return params;
        }
    Json found;
    Await("the event " + method, [&] {
        Json message;
        while (found.is_null() && Receive(&message, 100)) {
            // The matching event is returned without being queued. Answers to commands, which have
            // no method, are dropped here.
            if (message.value("method", "") == method) found = message["params"];
            else if (message.contains("method")) Keep(message);
        }
        return !found.is_null();
    });
    return found;
}

std::string ChromiumPage::GpuReport() {
    std::string report = "the browser's GPU report:";
    const Json  info   = Call("SystemInfo.getInfo");
    if (info.is_object() && info.contains("gpu")) {
        const Json& gpu = info["gpu"];
        report += "\n  feature status: " + gpu.value("featureStatus", Json()).dump();
        // Only the attributes the browser reports are listed.
        for (const char* key : {"gl_renderer", "gl_version", "gl_reset_notification_strategy", "in_process_gpu"})
            if (gpu["auxAttributes"].contains(key)) report += "\n  " + std::string(key) + ": " + gpu["auxAttributes"][key].dump();
    } else {
        report += " none (SystemInfo.getInfo did not answer)";
    }
    const Json processes = Call("SystemInfo.getProcessInfo");
    if (processes.is_object())
        for (const Json& p : processes["processInfo"])
            report += "\n  process " + p.value("type", std::string("?")) + " " + std::to_string(p.value("id", 0)) +
                      ", CPU " + std::to_string(p.value("cpuTime", 0.0)) + " s";
    // Only the stderr lines that mention the GPU or WebGL are quoted.
    std::ifstream said(profile_ + "/stderr.log");
    for (std::string line; std::getline(said, line);)
        if (line.find("GPU") != std::string::npos || line.find("gpu") != std::string::npos ||
            line.find("WebGL") != std::string::npos)
            report += "\n  stderr: " + line;
    return report + "\n" + patience::SampleProcesses(pid_, true).text;
}

bool ChromiumPage::Tap(const std::string& key, int keyCode) {
    // Both events go through the Input domain as real input, so the page gets the user activation
    // that a script's event lacks. A failed press stops before the release.
    for (const char* type : {"rawKeyDown", "keyUp"}) {
        const Json done = Call("Input.dispatchKeyEvent",
                               {{"type", type}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode},
                                {"nativeVirtualKeyCode", keyCode}});
        if (done.is_null()) return false;
    }
    return true;
}

bool ChromiumPage::ReadCanvas(int* width, int* height, std::vector<uint8_t>* rgb) {
    // Drawing the canvas into a 2D copy lets getImageData read it even when it is a WebGL canvas.
    // Alpha is dropped, and btoa encodes the binary string, which holds only codes from 0 to 255.
    const Json picture = Evaluate(R"((() => {
        const canvas = document.getElementById("canvas");
        const copy = document.createElement("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const context = copy.getContext("2d");
        context.drawImage(canvas, 0, 0);
        const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
        let text = "";
        for (let i = 0; i < rgba.length; i += 4)
            text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
        return {width: copy.width, height: copy.height, rgb: btoa(text)};
    })())");
    if (!picture.is_object()) return false;
    *width  = picture["width"];
    *height = picture["height"];
    *rgb    = DecodeBase64(picture["rgb"].get<std::string>());
    // Each pixel must have 3 bytes. For example, 640x480 needs 921600 bytes.
    return rgb->size() == static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3;
}

}  // namespace web
