// The window layer's video start, each run in a process of its own (VideoStartHost) with the
// environment the case gives it: a display is found before SDL probes anything, an X server
// that drops a few connections still gives a real display, and one that drops every
// connection is told as no display after a bounded number of tries.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
struct HostRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the host with this process's environment, changed by `set` (an empty value unsets); its
// output goes to files in `dir`.
HostRun RunHost(const std::string& dir, const std::map<std::string, std::string>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        std::string entry = *e;
        if (!set.count(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& entry : set)
        if (!entry.second.empty())
            env.push_back(entry.first + "=" + entry.second);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char program[] = QUENDRAL_VIDEO_START_HOST;
    char* argv[] = {program, nullptr};
    HostRun run;
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, program, &files, nullptr, argv, envp.data()) == 0 && waitpid(child, &status, 0) == child &&
        WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    posix_spawn_file_actions_destroy(&files);
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

// The display number of DISPLAY when it names a local server (":M" or ":M.S"), else -1.
int LocalDisplayNumber()
{
    const char* display = getenv("DISPLAY");
    if (!display || display[0] != ':')
        return -1;
    char* end = nullptr;
    long number = strtol(display + 1, &end, 10);
    return end != display + 1 && (*end == 0 || *end == '.') ? static_cast<int>(number) : -1;
}

std::string SocketPath(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

// The X authority records of display `from`, numbered `to`, written to `path`; true when the
// server needs none (no authority file) or they were written.
bool CopyAuthority(int from, int to, const std::string& path)
{
    const char* file = getenv("XAUTHORITY");
    std::string source = file && *file ? file : std::string(getenv("HOME") ? getenv("HOME") : "") + "/.Xauthority";
    std::vector<unsigned char> data;
    if (!TestSupport::ReadFile(source, data))
        return true;
    std::vector<unsigned char> copy;
    size_t at = 0;
    auto field = [&](std::string& value) {
        if (at + 2 > data.size())
            return false;
        size_t length = data[at] << 8 | data[at + 1];
        if (at + 2 + length > data.size())
            return false;
        value.assign(reinterpret_cast<const char*>(&data[at + 2]), length);
        at += 2 + length;
        return true;
    };
    auto put = [&](const std::string& value) {
        copy.push_back(static_cast<unsigned char>(value.size() >> 8));
        copy.push_back(static_cast<unsigned char>(value.size()));
        copy.insert(copy.end(), value.begin(), value.end());
    };
    while (at + 2 <= data.size())
    {
        unsigned char family[2] = {data[at], data[at + 1]};
        at += 2;
        std::string address, number, name, cookie;
        if (!field(address) || !field(number) || !field(name) || !field(cookie))
            break;
        if (number != std::to_string(from))
            continue;
        copy.push_back(family[0]);
        copy.push_back(family[1]);
        put(address);
        put(std::to_string(to));
        put(name);
        put(cookie);
    }
    return TestSupport::WriteFile(path, copy.data(), copy.size());
}

// A display of its own that drops its first `drops` connections (each read, then closed, as a
// server does that gives up on a client) and sends every later one to the real server. It
// listens on the abstract socket X clients try first; the socket file beside it leads to the
// real server's socket, so once the listener closes, clients reach the real server there.
class DroppingDisplay
{
public:
    bool Start(int drops, int realNumber)
    {
        m_Drops = drops;
        for (int n = 4000 + getpid() % 2000; n < 8000 && m_Number < 0; n += 7)
        {
            struct stat st;
            if (lstat(SocketPath(n).c_str(), &st) == 0)
                continue;
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::string name = SocketPath(n);
            memcpy(address.sun_path + 1, name.data(), name.size());
            socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0 &&
                symlink(SocketPath(realNumber).c_str(), name.c_str()) == 0)
            {
                m_Listener = fd;
                m_Number = n;
            }
            else
                close(fd);
        }
        if (m_Number < 0 || pipe(m_Stop) != 0)
            return false;
        m_Thread = std::thread([this] { Serve(); });
        return true;
    }

    ~DroppingDisplay()
    {
        if (m_Thread.joinable())
        {
            (void)!write(m_Stop[1], "x", 1);
            m_Thread.join();
            close(m_Stop[0]);
            close(m_Stop[1]);
        }
        if (m_Listener >= 0)
            close(m_Listener);
        if (m_Number >= 0)
            unlink(SocketPath(m_Number).c_str());
    }

    int Number() const { return m_Number; }
    int Dropped() const { return m_Dropped; }

private:
    void Serve()
    {
        while (m_Listener >= 0)
        {
            pollfd waits[2] = {{m_Listener, POLLIN, 0}, {m_Stop[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN))
                return;
            int client = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The client's set-up request first: closed before it, the client could meet a
            // broken pipe rather than a dropped connection.
            pollfd request = {client, POLLIN, 0};
            char bytes[4096];
            if (poll(&request, 1, 10000) > 0)
                (void)!read(client, bytes, sizeof(bytes));
            if (++m_Dropped == m_Drops)
            {
                // Closed before the client learns of the drop: its next try finds the real server.
                close(m_Listener);
                m_Listener = -1;
            }
            close(client);
        }
    }

    int m_Drops = 0;
    int m_Number = -1;
    int m_Listener = -1;
    int m_Stop[2] = {-1, -1};
    std::atomic<int> m_Dropped{0};
    std::thread m_Thread;
};
}

// With no display named the layer says so before SDL probes a driver: nothing else is printed
// (no complaint from a Wayland probe), and no driver that shows nothing is taken.
TEST(User32VideoStart, WithoutADisplayTheReasonIsAllThatIsPrinted)
{
    HostRun run = RunHost(TestSupport::TempDir(),
                          {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}, {"SDL_VIDEODRIVER", ""}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "failed: no display: neither DISPLAY nor WAYLAND_DISPLAY is set (SDL_VIDEODRIVER=offscreen "
                       "runs without one, unseen)\n");
    EXPECT_EQ(run.err, "");
}

// A driver asked for by name runs, even one that shows nothing.
TEST(User32VideoStart, ADriverNamedOnPurposeRuns)
{
    HostRun run =
        RunHost(TestSupport::TempDir(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "started offscreen\n");
}

// Connections the X server drops now and then (as it does when many clients connect at once)
// are tried again: the start gets the real display, not a fallback.
TEST(User32VideoStart, AServerThatDropsTheFirstConnectionsStillGivesTheDisplay)
{
    const int real = LocalDisplayNumber();
    struct stat st;
    if (real < 0 || stat(SocketPath(real).c_str(), &st) != 0)
        GTEST_SKIP() << "needs a local X server (DISPLAY=:N)";
    for (int drops : {1, 3})
    {
        SCOPED_TRACE(drops);
        DroppingDisplay display;
        ASSERT_TRUE(display.Start(drops, real));
        const std::string dir = TestSupport::TempDir();
        const std::string authority = dir + "/Xauthority";
        ASSERT_TRUE(CopyAuthority(real, display.Number(), authority));
        HostRun run = RunHost(dir, {{"DISPLAY", ":" + std::to_string(display.Number())}, {"XAUTHORITY", authority},
                           {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "started x11\n");
        EXPECT_EQ(display.Dropped(), drops);
    }
}

// A server that drops every connection is no display, told after a few tries, not a fallback.
TEST(User32VideoStart, AServerThatDropsEveryConnectionIsNoDisplayAfterAFewTries)
{
    const int real = LocalDisplayNumber();
    struct stat st;
    if (real < 0 || stat(SocketPath(real).c_str(), &st) != 0)
        GTEST_SKIP() << "needs a local X server (DISPLAY=:N)";
    DroppingDisplay display;
    ASSERT_TRUE(display.Start(1 << 30, real));
    const std::string name = ":" + std::to_string(display.Number());
    HostRun run =
        RunHost(TestSupport::TempDir(), {{"DISPLAY", name}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "failed: no display answers at DISPLAY \"" + name +
                           "\" or WAYLAND_DISPLAY \"\" (SDL_VIDEODRIVER=offscreen runs without one, unseen)\n");
    EXPECT_GE(display.Dropped(), 2);
    EXPECT_LE(display.Dropped(), 10);
}
