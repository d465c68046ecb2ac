// Another program of ours that holds the virtual controller's bridge: it
// opens the bridge found under NODE (and so locks NODE), prints the result
// code on one line and then waits until it is killed.
//   bridge_holder NODE
#include <unistd.h>

#include <cstdio>

#include "link/bridge.h"
#include "sim/sim_control.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bridge_holder NODE\n");
        return 2;
    }
    sim_set_bridge_path(0, argv[1]);
    const LinkResult opened = OpenBridge();
    std::printf("%d\n", static_cast<int>(opened));
    std::fflush(stdout);
    if (opened != LinkResult::kOk) {
        return 1;
    }
    for (;;) {
        pause();
    }
}
