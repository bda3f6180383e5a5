// Runs a fuzz entry point without libFuzzer: feeds it every file of the folders (or the files)
// given, in name order, once each. "--seeds DIR" first writes the target's generated seeds into
// DIR and replays that folder too. Any fault the sanitizers see ends the program; an empty
// replay fails, so a misplaced folder is noticed.
#include "FuzzSupport.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Absolute paths: a target may change the working directory.
void Collect(const std::string& given, std::vector<std::string>& files)
{
    char* resolved = realpath(given.c_str(), nullptr);
    std::string path = resolved ? resolved : given;
    free(resolved);
    if (!IsDirectory(path))
    {
        files.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Collect(path + "/" + name, files);
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

void MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--seeds") == 0 && i + 1 < argc)
        {
            std::string dir = argv[++i];
            MakeDirectories(dir);
            FuzzSupport::WriteSeeds(dir);
            Collect(dir, files);
            continue;
        }
        Collect(argv[i], files);
    }
    std::vector<uint8_t> bytes;
    size_t replayed = 0;
    for (const std::string& file : files)
    {
        if (!ReadAll(file, bytes))
        {
            fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        // An empty vector's data() may be null; libFuzzer always passes a valid pointer.
        uint8_t none = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
        ++replayed;
    }
    printf("replayed %zu inputs\n", replayed);
    return replayed ? 0 : 1;
}
