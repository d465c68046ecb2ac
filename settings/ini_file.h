// The settings file's INI reader and writer, with the rules of the Windows
// profile functions: section and key names compared without regard to ASCII
// case, blanks trimmed around names and values, one pair of enclosing quotes
// removed, the first of two equal keys wins, and every line that a write does
// not replace kept byte for byte. Each read looks at the file as it is on
// disk; each write is on disk before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class IniFileState {
    kMissing,     // no file yet: reads give defaults, the first write creates it
    kReadable,    // a text file that can be read whole
    kUnreadable,  // no permission, not a regular file, over 1 MiB, or binary
};

// What a reader or writer would find at `path` now. An unreadable file gives
// defaults to every read and is never rewritten.
IniFileState ProbeIniFile(const std::string& path);

// One key and its value, for writing several at once.
struct IniValue {
    std::string key;
    std::string value;
};

enum class IniWriteResult {
    kWritten,     // on disk (or already there, in a writable file)
    kUnreadable,  // the existing file could not be read whole: left alone
    kFailed,      // not writable, no room, or a name or value it cannot hold
};

class IniFile {
  public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal with an optional sign within 32 bits, or "$", "0x", "0X" and up
    // to 8 hex digits; anything else gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;
    // Read as an integer with the default; true when not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // False when the value could not be written (file or folder not
    // writable, or a value holding CR or LF, which would break the file).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    // Several keys of `section` at once: the file is read once, changed in
    // memory in the order given, and written once, with the bytes the single
    // writes one after another would leave. Nothing is written when any of
    // them could not be.
    IniWriteResult WriteStrings(const std::string& section, const std::vector<IniValue>& values);

  private:
    std::string path_;
};
