// Another program of ours that holds the virtual controller's bridge
// (tests/device/bridge_holder.cpp), for the tests of one program per
// controller.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

// Another program of ours, started with `node` as the virtual bridge's path.
// It prints the result of opening the bridge and then holds it until killed.
class OtherProgram {
  public:
    explicit OtherProgram(const std::string& node) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = TOUCHFLASH_BRIDGE_HOLDER;
        std::string argument = node;
        char* argv[] = {program.data(), argument.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~OtherProgram() {
        End();
        if (output_ != nullptr) {
            std::fclose(output_);
        }
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // The result of its OpenBridge(), once it has one; -1 when it printed nothing.
    int OpenResult() {
        int result = -1;
        if (output_ == nullptr || std::fscanf(output_, "%d", &result) != 1) {
            return -1;
        }
        return result;
    }
    // Ends it the hard way: the lock must go with the process however it ends.
    void End() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
};
