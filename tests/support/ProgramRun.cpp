/*
 * Runs a command through the shell and collects its output and exit status.
 */
#include "support/ProgramRun.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

ProgramRun RunProgramIn(const std::string& home, const std::string& binary, const std::string& arguments,
                        const std::string& environment) {
    // The shell splits this line at spaces, so `arguments` and `environment` can each carry
    // several words.
    std::string command = "env HOME=" + home + " XDG_DATA_HOME=" + home + "/data XDG_STATE_HOME=" + home +
                          "/state XDG_CONFIG_HOME=" + home + "/config " + environment + " " + binary + " " + arguments +
                          " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    // Reads to the end of the output before pclose, so the program can't stall on a full pipe.
    size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), read);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
