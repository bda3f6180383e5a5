// Memory of a long playlist: the bundled three tunes repeated to 2,000 entries, and 300 modules,
// added as the players add their tune list. Prints the process's resident size (VmRSS) and its
// peak (VmHWM) after start-up, after playing a few entries, and the heap bytes held per entry.
// Run in an optimised build with SDL_AUDIODRIVER=dummy (tools/bench sets it).
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "CPlaylist.h"

namespace
{
// A field of /proc/self/status in kB, or -1.
long StatusKb(const char* field)
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof(line), f))
        if (strncmp(line, field, n) == 0 && line[n] == ':')
        {
            value = atol(line + n + 1);
            break;
        }
    fclose(f);
    return value;
}

size_t HeapBytes()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Run
{
    const char* m_Name;
    std::vector<std::string> m_Files;
    unsigned m_Count;
};

// One playlist per run, in a child process so each run's peak is its own.
int Measure(const Run& run)
{
    long baseRss = StatusKb("VmRSS");
    size_t baseHeap = HeapBytes();
    CPlaylist* playlist = new CPlaylist;
    if (playlist->Init())
    {
        fprintf(stderr, "no audio output; set SDL_AUDIODRIVER=dummy\n");
        return 1;
    }
    unsigned refused = 0;
    for (unsigned i = 0; i < run.m_Count; ++i)
        refused += playlist->AddFile(run.m_Files[i % run.m_Files.size()].c_str()) != 0;
    long startRss = StatusKb("VmRSS");
    long startPeak = StatusKb("VmHWM");
    size_t heap = HeapBytes() - baseHeap;
    // Playing goes through the list as NEXT does: stop one, play the next.
    for (unsigned i = 0; i < 6 && i < playlist->GetCount(); ++i)
    {
        if (i)
            playlist->Stop(i - 1);
        playlist->Play(i);
    }
    long playRss = StatusKb("VmRSS");
    long playPeak = StatusKb("VmHWM");
    printf("%-28s entries=%u refused=%u start: rss=%ld MB peak=%ld MB heap=%zu B/entry; "
           "after six plays: rss=%ld MB peak=%ld MB\n",
           run.m_Name, playlist->GetCount(), refused, (startRss - baseRss) / 1024, startPeak / 1024,
           playlist->GetCount() ? heap / playlist->GetCount() : 0, (playRss - baseRss) / 1024, playPeak / 1024);
    fflush(stdout);
    delete playlist;
    return refused == run.m_Count ? 1 : 0;
}
}

int main()
{
    if (!getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string albums = std::string(QUENDRAL_SOURCE_DIR) + "/assets/albums/skorvel01/";
    std::vector<std::string> bundled = {albums + "copper_bloom.mod", albums + "glass_horizon.ogg",
                                        albums + "frosted_registers.sid"};
    const Run runs[] = {
        {"bundled three x 2000", bundled, 2000},
        {"module x 300", {albums + "copper_bloom.mod"}, 300},
        {"stream x 300", {albums + "glass_horizon.ogg"}, 300},
    };
    int failed = 0;
    for (const Run& run : runs)
    {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            _exit(Measure(run));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status))
            failed = 1;
    }
    return failed;
}
