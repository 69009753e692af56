// xvfb_harness.cpp — the private X server, the program under test and the X
// requests the end-to-end tests make of them.
#include "tests/e2e/xvfb_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Casts the server's opaque connection back to an Xlib Display; a null result means no connection
// is open, and most helpers below return early on it.
Display* Dpy(const XvfbServer& server) { return static_cast<Display*>(server.Connection()); }

// Shared polling step for Reap, WaitForWindow and WaitForNoWindow: a 100 ms wait checks about five
// or six times.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Maps a waitpid status to a shell-style code: a normal exit gives its exit code, death by a
// signal gives 128 plus its number (SIGKILL, 9, gives 137), anything else gives -1.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Reaps `pid` within `timeoutMs`; -1 while it still runs.
int Reap(pid_t pid, int timeoutMs) {
    // With timeoutMs 0 the loop runs once: one non-blocking waitpid, then the deadline has already
    // passed, so a running child costs no sleep. A waitpid error also yields -1, the same as still
    // running.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int         waitStatus = 0;
        const pid_t done       = waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid) return StatusOf(waitStatus);
        if (done < 0) return -1;
        if (Clock::now() >= deadline) return -1;
        Pause();
    }
}

// SIGTERM, and SIGKILL for a server that does not end within 5 s.
void EndServer(pid_t* pid) {
    // A pid of 0 or below means nothing was started or it was already ended; the pid is reset to
    // -1 either way, so a second call does nothing.
    if (*pid > 0) {
        kill(*pid, SIGTERM);
        if (Reap(*pid, 5000) == -1) {
            kill(*pid, SIGKILL);
            // A second reap after SIGKILL keeps the server from staying a zombie; its result is
            // not needed.
            Reap(*pid, 5000);
        }
    }
    *pid = -1;
}

// Runs a helper program with the server's display and waits at most 10 s for it.
bool RunTool(const XvfbServer& server, const std::vector<std::string>& args) {
    // Only DISPLAY is added to the helper's environment; its output is discarded and only exit
    // status 0 counts as success.
    return RunHelper(args, {"DISPLAY=" + server.DisplayName()}, nullptr);
}

// The window's name in whichever encoding it was stored (SDL stores UTF-8); some
// clients (weston) set only the newer _NET_WM_NAME.
std::string WindowName(Display* display, Window window) {
    XTextProperty name{};
    // WM_NAME is tried first, then _NET_WM_NAME. Only 8-bit property data is copied; any other
    // format gives an empty name, which CollectNamed treats as unnamed.
    if (!XGetWMName(display, window, &name) || !name.value) {
        const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
        if (!XGetTextProperty(display, window, &name, netName) || !name.value) return {};
    }
    std::string result;
    if (name.format == 8) result.assign(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return result;
}

// Windows come and go while the tree is walked; a vanished one is simply skipped.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool ReadClientGeometryOf(Display* display, Window window, WindowInfo* info) {
    // Position is the window's origin translated into root coordinates, not its offset inside its
    // parent, so a client window inside a frame reports where its content sits on the screen.
    // Width and height are the window's own size, without its border.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    Window child = 0;
    int    x = 0, y = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) return false;
    info->x      = x;
    info->y      = y;
    info->width  = attributes.width;
    info->height = attributes.height;
    return true;
}

// mutter 48 draws the frames of X11 windows in windows of a client of its own, which
// carry the framed window's title; the framed window lies inside.
bool IsFrame(Display* display, Window window) {
    // Xlib allocates both class strings, so each is freed separately; the match on res_class is
    // exact.
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool frame = hint.res_class && std::string(hint.res_class) == "mutter-x11-frames";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return frame;
}

long CardinalOf(Display* display, Window window, const char* property) {
    Atom           type   = 0;
    int            format = 0;
    unsigned long  count = 0, after = 0;
    unsigned char* data  = nullptr;
    long           value = -1;
    // Reads one 32-bit CARDINAL. Xlib hands format-32 items back as long, hence the long read. An
    // absent property, another type or another count gives -1, which no real pid equals.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        value = *reinterpret_cast<const long*>(data);
    if (data) XFree(data);
    return value;
}

// Every viewable window of the tree under `window` that `keep` takes, by its id and name.
void CollectWhere(Display* display, Window window, const std::function<bool(Window, const std::string&)>& keep,
                  std::vector<WindowInfo>* found) {
    // Depth-first walk: parents are listed before their children, and siblings follow XQueryTree's
    // order, bottom of the stack first.
    Window       root = 0, parent = 0;
    Window*      children = nullptr;
    unsigned int count    = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // The continue also skips recursion, so nothing under an unmapped window is searched.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        WindowInfo info;
        info.id   = children[i];
        info.name = WindowName(display, children[i]);
        // A kept window whose geometry cannot be read is dropped, but its children are still
        // walked, so a match and its descendants can all be listed.
        if (keep(children[i], info.name) && ReadClientGeometryOf(display, children[i], &info)) found->push_back(info);
        CollectWhere(display, children[i], keep, found);
    }
    if (children) XFree(children);
}

void CollectNamed(Display* display, Window window, std::vector<WindowInfo>* found) {
    // Keeps named windows that are not mutter frames, so a framed window is found through the
    // inner client window that carries the same title.
    CollectWhere(
        display, window, [display](Window w, const std::string& name) { return !name.empty() && !IsFrame(display, w); },
        found);
}

// Keys as a keyboard sends them: the key that carries the symbol at its first level,
// with only the modifiers named ("alt+F4"). Given a symbol, xdotool picks any level of
// the map that has it and presses that level's modifiers too: with xkb-data 2.48, whose
// function keys carry their symbol at an Alt level as well, its F1 arrives as Alt+F1.
struct KeyStroke {
    std::vector<KeyCode> codes;   // modifiers first, the key last
    // Modifier mask bits for the modifiers named in the string; only SendKeysAsEvents uses them,
    // while the XTest path presses the modifier keys themselves.
    unsigned int         state = 0;
};

// "ctrl+shift+a" splits on '+' into Control_L, Shift_L and the keysym "a", giving three key codes
// in written order and state ControlMask|ShiftMask. An unknown name, a symbol with no key on the
// map, or an empty part ("a++b") fails the whole key. An empty string yields no codes and fails
// too.
bool ParseKey(Display* display, const std::string& key, KeyStroke* press) {
    std::stringstream parts(key);
    for (std::string part; std::getline(parts, part, '+');) {
        std::string name = part;
        if (part == "alt") name = "Alt_L", press->state |= Mod1Mask;
        if (part == "ctrl") name = "Control_L", press->state |= ControlMask;
        if (part == "shift") name = "Shift_L", press->state |= ShiftMask;
        if (part == "super") name = "Super_L", press->state |= Mod4Mask;
        const KeySym symbol = XStringToKeysym(name.c_str());
        const KeyCode code  = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (code == 0) return false;
        press->codes.push_back(code);
    }
    return !press->codes.empty();
}

// Tap presses and releases; Down only presses and Up only releases, so a pair of calls can hold a
// key between them.
enum class Stroke { Tap, Down, Up };

bool SendWithFocus(const XvfbServer& server, XWindow window, Stroke stroke, const std::vector<std::string>& keys,
                   int delayMs = 30) {
    Display* display = Dpy(server);
    int      event = 0, error = 0, major = 0, minor = 0;
    // Nothing is sent unless the server offers XTest; the xdotool focus result below is ignored.
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
    // A window already gone (rebuilt by the key before) takes no focus; the keys still
    // go to whichever window has it.
    RunTool(server, {"xdotool", "windowfocus", std::to_string(window)});
    for (size_t i = 0; i < keys.size(); ++i) {
        KeyStroke press;
        // A key that fails to parse stops the sequence; keys before it have already been sent.
        if (!ParseKey(display, keys[i], &press)) return false;
        if (i > 0 && delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // Codes are pressed in order and released in reverse, so modifiers stay held around the
        // key: ctrl+a gives Control down, a down, a up, Control up.
        if (stroke != Stroke::Up)
            for (const KeyCode code : press.codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
        if (stroke != Stroke::Down)
            for (auto code = press.codes.rbegin(); code != press.codes.rend(); ++code)
                XTestFakeKeyEvent(display, *code, False, CurrentTime);
        // Each key is flushed at once so the pause between keys reaches the server; the final
        // XSync waits until the server has handled them all.
        XFlush(display);
    }
    XSync(display, False);
    return true;
}

}  // namespace

// Public form of Reap, with the same -1 for a child that is still running.
int WaitForProcess(pid_t pid, int timeoutMs) { return Reap(pid, timeoutMs); }

// Runs `args` through PATH with extra environment entries, collects its stdout and reports success
// only for exit status 0. The child's stderr is inherited; a program that cannot be executed ends
// with 127.
bool RunHelper(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string* output) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // putenv runs only in the child, so the caller's environment stays as it was.
        for (const std::string& assignment : env) putenv(const_cast<char*>(assignment.c_str()));
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    // Non-blocking, so each drain loop stops on an empty pipe instead of hanging; draining every
    // round keeps a chatty child from blocking on a full pipe.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string collected;
    int         status = -1;
    std::string story;
    const bool  ended  = patience::Await(
        args[0] + " to end",
        [&] {
            char    chunk[4096];
            ssize_t got;
            while ((got = read(fds[0], chunk, sizeof chunk)) > 0) collected.append(chunk, static_cast<size_t>(got));
            // Each round also waits up to 20 ms for the child to exit.
            status = WaitForProcess(pid, 20);
            return status != -1;
        },
        [&] { return patience::SampleProcesses(pid, false); }, &story, {5000, 30000});
    if (!ended) std::fprintf(stderr, "%s\n", story.c_str());
    // A last drain after the wait catches output written just before the exit that the final round
    // missed.
    char    chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) collected.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    // A child still running after the wait is killed and briefly reaped; the call then reports
    // failure.
    if (status == -1) {
        kill(pid, SIGKILL);
        WaitForProcess(pid, 2000);
    }
    if (output) *output = collected;
    return status == 0;
}

XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::Start(int width, int height, int depth, std::string* error) {
    // 640, 480 and 24 give "-screen 0 640x480x24"; -nolisten tcp leaves only local connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    return Launch({"Xvfb", "-screen", "0", screen, "-nolisten", "tcp"}, error);
}

namespace {
constexpr char kDummyDriver[] = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
}

bool XvfbServer::XorgAvailable(std::string* why) {
    // The root check comes first; then the driver file must be readable and the shell must find
    // Xorg on PATH.
    if (geteuid() != 0) {
        *why = "Xorg with the dummy driver needs root";
        return false;
    }
    if (access(kDummyDriver, R_OK) != 0 || system("command -v Xorg >/dev/null") != 0) {
        *why = "no Xorg with the dummy driver (xserver-xorg-core, xserver-xorg-video-dummy)";
        return false;
    }
    return true;
}

bool XvfbServer::StartXorg(const std::string& configFile, std::string* error) {
    // Xorg keeps the previous log as NAME.old: a name of our own keeps both ours.
    char log[] = "/tmp/island-xorg-XXXXXX";
    // mkstemp creates the file and fills in the XXXXXX; only the name is passed to Xorg, so the
    // descriptor is closed. logFile_ is set before Launch so a failed start still removes it in
    // Stop.
    const int fd = mkstemp(log);
    if (fd < 0) {
        *error = "no log file";
        return false;
    }
    close(fd);
    logFile_ = log;
    // An empty configuration folder keeps the machine's own snippets out.
    return Launch({"Xorg", "-config", configFile, "-configdir", logFile_ + ".d", "-logfile", logFile_, "-noreset",
                   "-nolisten", "tcp"},
                  error);
}

bool XvfbServer::Launch(std::vector<std::string> argv, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "pipe failed";
        return false;
    }
    // Inserted after the program name, so {"Xvfb", "-screen", ...} becomes {"Xvfb", "-displayfd",
    // "5", "-screen", ...}; the child inherits the pipe's write end under that number.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    pid_ = fork();
    if (pid_ < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        close(fds[0]);
        // The server's own output goes to /dev/null; Xorg's log is in the log file instead.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);

    // The server writes the display number it took, then a newline, once it accepts clients.
    std::string number, story;
    bool        closed = false;
    // Reads whatever is ready without blocking (poll timeout 0) and stops at the newline or at end
    // of file; either ends the wait.
    const auto  said   = [&] {
        pollfd p{fds[0], POLLIN, 0};
        while (!closed && number.find('\n') == std::string::npos && poll(&p, 1, 0) > 0) {
            char          buffer[32];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            closed            = got <= 0;
            if (!closed) number.append(buffer, static_cast<size_t>(got));
        }
        return closed || number.find('\n') != std::string::npos;
    };
    // The result of the wait is not used: whether a full line arrived decides success.
    patience::Await(argv[0] + " to say its display", said, [&] { return patience::SampleProcesses(pid_, false); },
                    &story);
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *error = argv[0] + " did not start: " + (closed ? "it ended" : story);
        Stop();
        return false;
    }
    // A line "1\n" gives display ":1".
    if (!Attach(":" + number.substr(0, number.find('\n')), error)) {
        Stop();
        return false;
    }
    return true;
}

bool XvfbServer::Attach(const std::string& displayName, std::string* error) {
    displayName_ = displayName;
    XSetErrorHandler(IgnoreXError);
    // The display name is kept even when the connection fails.
    connection_ = XOpenDisplay(displayName_.c_str());
    if (!connection_) {
        *error = "cannot connect to " + displayName_;
        return false;
    }
    // SDL sets the decoration hints only where a window manager made their atom
    // exist; creating it lets a bare server tell frameless windows apart.
    XInternAtom(Dpy(*this), "_MOTIF_WM_HINTS", False);
    // The round trip makes sure the atom exists on the server before any program under test is
    // started.
    XSync(Dpy(*this), False);
    return true;
}

void XvfbServer::Stop() {
    // Order: the connection closes before the server ends, then the log and Xorg's ".old" copy are
    // removed. A repeated call finds nothing left to do.
    if (connection_) XCloseDisplay(Dpy(*this));
    connection_ = nullptr;
    EndServer(&pid_);
    if (!logFile_.empty()) {
        unlink(logFile_.c_str());
        unlink((logFile_ + ".old").c_str());
    }
    logFile_.clear();
}

ProgramRun::~ProgramRun() {
    // Kill reaches the program's whole process group; up to 5 s is allowed for the reap before the
    // output file is removed.
    if (Running()) {
        Kill();
        WaitForExit(5000);
    }
    if (!outputPath_.empty()) unlink(outputPath_.c_str());
}

bool ProgramRun::Start(const std::string& binary, const std::string& workDir, const std::string& displayName,
                       std::string* error) {
    return Launch(binary, workDir, displayName, "", error);
}

bool ProgramRun::StartOnWayland(const std::string& binary, const std::string& workDir, const std::string& socket,
                                const std::string& displayName, std::string* error) {
    return Launch(binary, workDir, displayName, socket, error);
}

bool ProgramRun::Launch(const std::string& binary, const std::string& workDir, const std::string& displayName,
                        const std::string& socket, std::string* error) {
    // A run still going is never replaced; otherwise the previous output file, status and give-up
    // notes are cleared.
    if (Running()) return false;
    if (!outputPath_.empty()) unlink(outputPath_.c_str());
    status_     = -1;
    gaveUp_.clear();
    char path[] = "/tmp/island-e2e-output-XXXXXX";
    const int output = mkstemp(path);
    if (output < 0) {
        *error = "no output file";
        return false;
    }
    outputPath_ = path;
    pid_        = fork();
    if (pid_ < 0) {
        *error = "fork failed";
        close(output);
        return false;
    }
    if (pid_ == 0) {
        // The child gets its own process group so Kill can reach its descendants; both sides call
        // setpgid so the group exists whichever runs first.
        setpgid(0, 0);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // A working folder that cannot be entered ends the child with 126, apart from 127 for a
        // failed exec.
        if (chdir(workDir.c_str()) != 0) _exit(126);
        if (socket.empty()) {
            unsetenv("WAYLAND_DISPLAY");
        } else {
            setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
            // XDG_RUNTIME_DIR becomes the folder part of the socket path: "/tmp/d/wayland-0" gives
            // "/tmp/d".
            setenv("XDG_RUNTIME_DIR", socket.substr(0, socket.rfind('/')).c_str(), 1);
        }
        if (displayName.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", displayName.c_str(), 1);
        }
#ifdef ISLAND_VIEWER_PRELOAD
        // Mesa unloads its GL driver when the display closes, so LeakSanitizer could
        // no longer name the module of the driver's own allocations and no
        // suppression would match them. Loading the driver up front keeps it mapped.
        setenv("LD_PRELOAD", ISLAND_VIEWER_PRELOAD, 1);
#endif
        // Extra "NAME=value" entries are applied last, so they override the settings above. An
        // LD_PRELOAD entry is appended after any preload already set: "a.so" and "LD_PRELOAD=b.so"
        // give "a.so b.so".
        for (const std::string& assignment : environment_) {
            const std::string name  = assignment.substr(0, assignment.find('='));
            std::string       value = assignment.substr(name.size() + 1);
            if (name == "LD_PRELOAD" && std::getenv("LD_PRELOAD")) value = std::getenv("LD_PRELOAD") + (" " + value);
            setenv(name.c_str(), value.c_str(), 1);
        }
        // No PATH search and no arguments: the program gets only its own path as argv[0].
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid_, pid_);
    close(output);
    return true;
}

int ProgramRun::WaitForExit(int timeoutMs) {
    // Once a status is known it is returned without calling waitpid again, since the child is
    // already reaped; a run never started returns -1.
    if (status_ != -1 || pid_ <= 0) return status_;
    status_ = Reap(pid_, timeoutMs);
    return status_;
}

// Checking also reaps a child that has just ended and caches its status.
bool ProgramRun::Running() { return pid_ > 0 && status_ == -1 && WaitForExit(0) == -1; }

void ProgramRun::Terminate() { Signal(SIGTERM); }

void ProgramRun::Signal(int sig) {
    // Only the group leader gets the signal; Kill is the one that targets the whole group.
    if (Running()) kill(pid_, sig);
}

void ProgramRun::Kill() {
    // Kills the group, then the leader, but does not reap; WaitForExit collects the status.
    if (pid_ > 0 && status_ == -1) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
    }
}

// Succeeds when `done` holds; gives up after patience's limits, or 2 s (scaled) after the program
// is seen to end. Each failure appends a reason to gaveUp_, which Output reports after the
// program's own output.
bool ProgramRun::Await(const std::string& what, const std::function<bool()>& done,
                       const std::function<patience::Sample()>& progress, patience::Limits limits) {
    bool              met = false, ended = false;
    Clock::time_point endedAt;
    std::string       story;
    patience::Await(
        what,
        [&] {
            // `done` is checked before the exit, so a condition met just as the program ends still
            // counts.
            if ((met = done())) return true;
            if (!ended && WaitForExit(0) != -1) {
                ended   = true;
                endedAt = Clock::now();
            }
            // What an ended program did may still show a moment later (the X server
            // unmaps a gone client's windows once it notices): a short grace, no more.
            return ended && Clock::now() - endedAt > std::chrono::milliseconds(patience::Scaled(2000));
        },
        progress ? progress : [&] { return patience::SampleProcesses(pid_, true); }, &story, limits);
    if (met) return true;
    gaveUp_ += (ended ? "gave up waiting for " + what + ": the program ended with status " + std::to_string(status_)
                      : story) +
               "\n";
    return false;
}

bool ProgramRun::AwaitWindow(const XvfbServer& server, const std::string& name, WindowInfo* found) {
    // A timeout of 0 makes each round a single scan of the window tree.
    return Await("a window named \"" + name + "\"", [&] { return WaitForWindow(server, name, 0, found); });
}

bool ProgramRun::AwaitNoWindow(const XvfbServer& server, const std::string& name) {
    return Await("no window named \"" + name + "\"", [&] { return WaitForNoWindow(server, name, 0); });
}

int ProgramRun::AwaitExit() {
    // Returns -1 if the program is still running when the wait gives up.
    Await("the program's end", [this] { return WaitForExit(0) != -1; });
    return WaitForExit(0);
}

bool ProgramRun::PressUntil(const XvfbServer& server, XWindow window, const std::string& key, const std::string& what,
                            const std::function<bool()>& done) {
    // Starts at the clock's epoch, so the first round presses at once; later rounds press again
    // only after 5 s, and in between they only check `done`.
    auto pressed = Clock::time_point();
    return Await(what + " after " + key, [&] {
        if (Clock::now() - pressed >= std::chrono::seconds(5)) {
            SendKeys(server, window, {key});
            pressed = Clock::now();
        }
        return done();
    });
}

bool ProgramRun::PressUntilWindow(const XvfbServer& server, XWindow window, const std::string& key,
                                  const std::string& title, WindowInfo* shown) {
    return PressUntil(server, window, key, "a window named \"" + title + "\"",
                      [&] { return WaitForWindow(server, title, 0, shown); });
}

int ProgramRun::EndAfterKeys(const XvfbServer& server, XWindow window, const std::vector<std::string>& keys) {
    bool sending = true;
    // Needs at least one key. The keys are sent again each round until a send fails; each round
    // waits up to 2 s for the exit.
    Await("the program's end after " + keys.front(), [&] {
        if (sending) sending = SendKeys(server, window, keys);
        return WaitForExit(2000) != -1;
    });
    return WaitForExit(0);
}

std::string ProgramRun::Output() const {
    // The program's captured stdout and stderr, followed by any give-up notes from Await.
    std::ifstream     in(outputPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str() + gaveUp_;
}

std::vector<WindowInfo> ListNamedWindows(const XvfbServer& server) {
    std::vector<WindowInfo> found;
    Display* display = Dpy(server);
    if (!display) return found;
    // All viewable, named, non-frame windows under the root, in tree order.
    CollectNamed(display, DefaultRootWindow(display), &found);
    return found;
}

std::vector<WindowInfo> ListWindowsOf(const XvfbServer& server, pid_t pid) {
    std::vector<WindowInfo> found;
    if (Display* display = Dpy(server)) {
        // Picks windows by their _NET_WM_PID alone, so unnamed and frame windows of that process
        // are listed too.
        const auto ofProcess = [display, pid](Window w, const std::string&) {
            return CardinalOf(display, w, "_NET_WM_PID") == pid;
        };
        CollectWhere(display, DefaultRootWindow(display), ofProcess, &found);
    }
    return found;
}

bool IsFullscreenState(const XvfbServer& server, XWindow window) {
    Display* display = Dpy(server);
    if (!display) return false;
    const Atom     fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom           type       = 0;
    int            format     = 0;
    unsigned long  count = 0, after = 0;
    unsigned char* data = nullptr;
    bool           is   = false;
    // Reads up to 32 atoms of _NET_WM_STATE and looks for the fullscreen atom among them.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const Atom* states = reinterpret_cast<const Atom*>(data);
        is                 = std::find(states, states + count, fullscreen) != states + count;
    }
    if (data) XFree(data);
    return is;
}

std::vector<WindowInfo> ListMessageBoxes(const XvfbServer& server, const std::string& caption) {
    std::vector<WindowInfo> boxes;
    for (const auto& window : ListNamedWindows(server))
        if (window.name == caption) boxes.push_back(window);
    return boxes;
}

bool WaitForWindow(const XvfbServer& server, const std::string& name, int timeoutMs, WindowInfo* found) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // With timeoutMs 0 this makes one scan and, on a miss, one 20 ms pause before returning false;
    // the first match in tree order wins.
    do {
        for (const auto& window : ListNamedWindows(server)) {
            if (window.name == name) {
                *found = window;
                return true;
            }
        }
        Pause();
    } while (Clock::now() < deadline);
    return false;
}

bool WaitForNoWindow(const XvfbServer& server, const std::string& name, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // Uses the same exact-title match as ListMessageBoxes.
        if (ListMessageBoxes(server, name).empty()) return true;
        Pause();
    } while (Clock::now() < deadline);
    return false;
}

bool ReadClientGeometry(const XvfbServer& server, XWindow window, WindowInfo* info) {
    return Dpy(server) && ReadClientGeometryOf(Dpy(server), window, info);
}

bool IsDecorated(const XvfbServer& server, XWindow window) {
    Display*   display = Dpy(server);
    const Atom hints   = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom           type   = 0;
    int            format = 0;
    unsigned long  count = 0, after = 0;
    unsigned char* data = nullptr;
    // A window that is gone has no decorations; one without hints gets the default frame.
    if (XGetWindowProperty(display, window, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    // Success without data means the property is absent.
    if (!data) return true;
    // flags, functions, decorations, ...: decorations count only when flag 2 is set.
    const long* values    = reinterpret_cast<const long*>(data);
    // Hints {2, 0, 0, ...} have the flag set and decorations 0, so the window counts as frameless;
    // {0, ...} leaves it decorated.
    const bool  decorated = !(format == 32 && count >= 3 && (values[0] & 2) && values[2] == 0);
    XFree(data);
    return decorated;
}

bool SendKeys(const XvfbServer& server, XWindow window, const std::vector<std::string>& keys) {
    return SendWithFocus(server, window, Stroke::Tap, keys);
}

bool SendTap(const XvfbServer& server, XWindow window, const std::string& key) {
    // A single key tapped with no pause.
    return SendWithFocus(server, window, Stroke::Tap, {key}, 0);
}

bool SendKeyDown(const XvfbServer& server, XWindow window, const std::string& key) {
    // Pair with SendKeyUp to hold a key; modifiers named in the string are pressed and released
    // with it.
    return SendWithFocus(server, window, Stroke::Down, {key});
}

bool SendKeyUp(const XvfbServer& server, XWindow window, const std::string& key) {
    return SendWithFocus(server, window, Stroke::Up, {key});
}

bool ClosePolitely(const XvfbServer& server, XWindow window) {
    Display* display = Dpy(server);
    if (!display) return false;
    XEvent event{};
    event.xclient.type         = ClientMessage;
    event.xclient.window       = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format       = 32;
    // The same WM_DELETE_WINDOW request a window manager sends for its close button; with no event
    // mask the server delivers it to the client that created the window. The result says only that
    // it was sent, not that the window closed.
    event.xclient.data.l[0]    = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1]    = CurrentTime;
    const bool sent            = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    return sent;
}

// Sends synthetic key events straight to the window without focus or XTest. Only the last code is
// sent, with the modifier mask in `state`; modifier keys are not pressed.
bool SendKeysAsEvents(const XvfbServer& server, XWindow window, const std::vector<std::string>& keys) {
    Display* display = Dpy(server);
    if (!display) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        KeyStroke press;
        if (!ParseKey(display, keys[i], &press)) return false;
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XEvent event{};
        event.xkey.display     = display;
        event.xkey.window      = window;
        event.xkey.root        = DefaultRootWindow(display);
        event.xkey.time        = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.state       = press.state;
        event.xkey.keycode     = press.codes.back();
        for (const int type : {KeyPress, KeyRelease}) {
            event.xkey.type = type;
            const long mask = type == KeyPress ? KeyPressMask : KeyReleaseMask;
            if (!XSendEvent(display, window, True, mask, &event)) return false;
        }
        XFlush(display);
    }
    XSync(display, False);
    return true;
}

bool ClickAt(const XvfbServer& server, int x, int y) {
    // Coordinates are root coordinates; button 1 is clicked after the move.
    return RunTool(server, {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

bool MovePointerTo(const XvfbServer& server, int x, int y) {
    return RunTool(server, {"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

bool DestroyFromOutside(const XvfbServer& server, XWindow window) {
    Display* display = Dpy(server);
    if (!display) return false;
    // The harness's own connection destroys the window as another client would; the XSync makes
    // the destruction happen before return. Errors are ignored, so a window already gone still
    // returns true.
    XDestroyWindow(display, window);
    XSync(display, False);
    return true;
}

std::string CurrentMode(const XvfbServer& server) {
    // xrandr is limited to 10 s; its errors are discarded.
    const std::string command = "DISPLAY=" + server.DisplayName() + " timeout 10 xrandr --current 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    // A mode line reads "   640x480     59.95*"; the star marks the current one.
    char        line[256];
    std::string mode;
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string        size, rate;
        fields >> size >> rate;
        // Mode lines start with a space while "Screen 0:" and output lines do not; the last
        // starred size wins, and none gives an empty string.
        if (line[0] == ' ' && rate.find('*') != std::string::npos) mode = size;
    }
    pclose(pipe);
    return mode;
}

std::vector<uint8_t> GrabScreenRgb(const XvfbServer& server, int* width, int* height) {
    Display* display = Dpy(server);
    // The whole screen, as the root window's pixels.
    return display ? GrabWindowRgb(server, DefaultRootWindow(display), width, height) : std::vector<uint8_t>{};
}

std::vector<uint8_t> GrabWindowRgb(const XvfbServer& server, XWindow window, int* width, int* height) {
    std::vector<uint8_t> rgb;
    Display* display = Dpy(server);
    if (!display) return rgb;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return rgb;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return rgb;
    *width  = attributes.width;
    *height = attributes.height;
    // Row-major, 3 bytes per pixel; width and height are written only when the image was read.
    rgb.reserve(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3);
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Each channel is masked and shifted down to bit 0: red_mask 0xff0000 gives a shift of
            // 16, so pixel 0x336699 gives red 0x33.
            rgb.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask)));
            rgb.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask)));
            rgb.push_back(static_cast<uint8_t>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return rgb;
}

void AddSanitizerOption(const std::string& option) {
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appends with ':': "a=1" plus "b=2" gives "a=1:b=2"; with no options set it gives ":b=2".
    // Programs started afterwards inherit it.
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":" + option).c_str(), 1);
}

std::string MakeTempDir() {
    // mkdtemp fills in the XXXXXX and creates the folder; failure gives an empty string.
    char path[] = "/tmp/island-e2e-XXXXXX";
    return mkdtemp(path) ? std::string(path) : std::string();
}

}  // namespace e2e
