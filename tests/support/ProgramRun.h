#pragma once

#include <string>

// One run of a program, its stdout and stderr captured together.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when it could not be started or did not exit
    std::string output;
};

// Runs `binary arguments` with HOME and the XDG save, config and log folders inside `home`, so a run never
// touches the user's own; `environment` adds NAME=value pairs.
ProgramRun RunProgramIn(const std::string& home, const std::string& binary, const std::string& arguments,
                        const std::string& environment = "");
