// The virtual controller as a touchflash-cli process sees it: a demo
// configuration in a scratch folder, and the state file in which the
// controller of bridge 0 is kept between runs (its flash included); other
// bridges' controllers in state files of their own, where configured
// ("bridgeN.state_file = stateN.txt").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/device/test_files.h"

class VirtualController {
  public:
    // `lines` ("key = value", see sim/README.md) after the defaults: one
    // bridge, a controller in its boot loader with quick restarts.
    explicit VirtualController(const std::vector<std::string>& lines = {});

    // The environment entry that points the virtual controller at this set-up.
    std::string Environment() const;
    // Writes a firmware file into the scratch folder; its full path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // A file in the scratch folder (such as a bridge's node, a plug file).
    std::string FolderFile(const std::string& name) const;
    // More lines for the configuration; they win over the earlier ones.
    void AddLines(const std::vector<std::string>& lines) const;
    // Replaces the plug file "plugs.txt" at once (see sim/README.md).
    void WritePlugs(const std::string& lines) const;

    // What each look for bridges by the process `pid` found, in order: the
    // indices of the bridges plugged in then (from the look file, see
    // sim/README.md).
    std::vector<std::set<int>> Looks(pid_t pid) const;
    // How often any process was refused the opening of bridge `bridge`.
    int RefusedOpens(int bridge) const;
    // How often any process tried to open bridge `bridge`, refused or not.
    int Opens(int bridge) const;
    // How often the process `pid` read the plug file anew, at a call into
    // the library.
    int PlugReads(pid_t pid) const;

    // The state file's values (bridge 0: state.txt, bridge N: stateN.txt);
    // empty before the controller changed.
    std::map<std::string, std::string> State(int bridge = 0) const;
    // The flash written so far (up to the end of the highest write).
    std::vector<uint8_t> Flash(int bridge = 0) const;

  private:
    // The look file's lines of the process `pid` (0: of every process),
    // each without the process's id, as words.
    std::vector<std::vector<std::string>> LookLines(pid_t pid) const;

    ScratchFolder folder_;
};

// An ".LDR" file for product 1, type 2, whose data tells the virtual
// controller which version it runs once written.
std::vector<uint8_t> FirmwareFile(uint16_t version, std::size_t dataSize, uint32_t serialNumber = 0,
                                  uint8_t productCode = 1);
// The data part of a marked file.
std::vector<uint8_t> FirmwareData(uint16_t version, std::size_t dataSize);
