// A child process on Windows: CreateProcessW with a command line quoted as
// CommandLineToArgvW reads it back, its standard output and error through
// anonymous pipes each read by a thread of its own, which sets an event the
// station's wait looks at; standard input NUL; a process group of its own,
// so that the console's Ctrl+C reaches the parent alone.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <mutex>
#include <thread>

#include "base/program_file.h"
#include "base/wide_text.h"
#include "station/child_process.h"
#include "station/command_word_windows.h"

namespace {

// What a process ended by Ctrl+C or Ctrl+Break before it had set its own
// handler exits with: told as the stop signal it was sent.
constexpr DWORD kEndedByConsoleStop = 0xC000013A;
// A child ended by Kill, told as SIGKILL's number would be.
constexpr int kKilledSignal = 9;

// A handle closed when it goes out of scope.
class OwnHandle {
  public:
    explicit OwnHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~OwnHandle() { Close(); }
    OwnHandle(const OwnHandle&) = delete;
    OwnHandle& operator=(const OwnHandle&) = delete;
    HANDLE Get() const { return handle_; }
    HANDLE* Out() {
        Close();
        return &handle_;
    }
    bool IsOpen() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Release() {
        const HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Close() {
        if (IsOpen()) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

  private:
    HANDLE handle_;
};

// An inheritable copy of `handle`, for a child's standard stream.
HANDLE InheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

}  // namespace

// One pipe's bytes as its reader thread hands them over.
struct PipeBytes {
    std::string bytes;
    bool ended = false;  // the reader met the pipe's end
    bool open = false;   // not yet taken to its end by the station
};

struct ChildProcess::System {
    ~System() { JoinReaders(); }

    void JoinReaders() {
        for (std::thread* reader : {&outReader, &errReader}) {
            if (reader->joinable()) {
                reader->join();
            }
        }
    }

    // Reads `pipe` to its end, handing each chunk over.
    void ReadPipe(HANDLE pipe, PipeBytes& into) {
        std::array<char, 4096> buffer{};
        for (;;) {
            DWORD got = 0;
            const bool read =
                ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
            const std::lock_guard lock(mutex);
            if (!read || got == 0) {
                into.ended = true;
                SetEvent(event.Get());
                break;
            }
            into.bytes.append(buffer.data(), got);
            SetEvent(event.Get());
        }
        CloseHandle(pipe);
    }

    OwnHandle process;
    DWORD pid = 0;
    bool killed = false;
    // Set whenever a reader has handed something over; reset as it is taken.
    OwnHandle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::mutex mutex;
    PipeBytes out;
    PipeBytes err;
    std::thread outReader;
    std::thread errReader;
};

ChildProcess::ChildProcess() : system_(std::make_unique<System>()) {}

ChildProcess::~ChildProcess() {
    StopAndDrain();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& words,
                         std::optional<HandedFd> handed, int errorFd) {
    System& system = *system_;
    system.JoinReaders();
    system.process.Close();
    system.pid = 0;
    system.killed = false;
    system.out = {};
    system.err = {};
    end_.reset();
    pendingOut_.clear();
    errorTail_.clear();
    if (!system.event.IsOpen()) {
        return false;
    }
    ResetEvent(system.event.Get());

    // The parent's ends are not inherited; the child's ends are copies that
    // are, closed here once it has started.
    OwnHandle outRead;
    OwnHandle outWrite;
    OwnHandle errRead;
    OwnHandle errWrite;
    if (!CreatePipe(outRead.Out(), outWrite.Out(), nullptr, 0)) {
        return false;
    }
    const bool ownError = errorFd < 0;
    if (ownError && !CreatePipe(errRead.Out(), errWrite.Out(), nullptr, 0)) {
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const OwnHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr));
    const OwnHandle output(InheritableCopy(outWrite.Get()));
    const OwnHandle error(InheritableCopy(
        ownError ? errWrite.Get() : reinterpret_cast<HANDLE>(_get_osfhandle(errorFd))));
    outWrite.Close();
    errWrite.Close();
    if (!input.IsOpen() || !output.IsOpen() || !error.IsOpen()) {
        return false;
    }
    // The held file keeps its value in the child: the handle itself is
    // inherited, only while the child is made.
    HANDLE handedHandle = nullptr;
    if (handed) {
        handedHandle = reinterpret_cast<HANDLE>(_get_osfhandle(handed->fd));
        if (handedHandle == INVALID_HANDLE_VALUE ||
            !SetHandleInformation(handedHandle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
            return false;
        }
    }

    // Only these handles are inherited, whatever else is inheritable now.
    std::vector<HANDLE> inherited{input.Get(), output.Get(), error.Get()};
    if (handedHandle != nullptr) {
        inherited.push_back(handedHandle);
    }
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listBytes(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
    const bool listMade =
        InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.Get();
    startup.StartupInfo.hStdOutput = output.Get();
    startup.StartupInfo.hStdError = error.Get();
    startup.lpAttributeList = listMade ? list : nullptr;

    const std::wstring wideProgram = Utf8ToWide(program);
    std::wstring commandLine = QuoteCommandWord(wideProgram);
    for (const std::string& word : words) {
        commandLine += L' ';
        commandLine += QuoteCommandWord(Utf8ToWide(word));
    }
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
    const bool made =
        CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                       nullptr, nullptr, &startup.StartupInfo, &started) != 0;
    if (listMade) {
        DeleteProcThreadAttributeList(list);
    }
    if (handedHandle != nullptr) {
        SetHandleInformation(handedHandle, HANDLE_FLAG_INHERIT, 0);
    }
    if (!made) {
        return false;
    }
    CloseHandle(started.hThread);
    *system.process.Out() = started.hProcess;
    system.pid = started.dwProcessId;

    system.out.open = true;
    system.outReader =
        std::thread(&System::ReadPipe, &system, outRead.Release(), std::ref(system.out));
    if (ownError) {
        system.err.open = true;
        system.errReader =
            std::thread(&System::ReadPipe, &system, errRead.Release(), std::ref(system.err));
    }
    return true;
}

bool ChildProcess::Running() const {
    return system_->process.IsOpen() && !end_;
}

std::vector<OutputWaitable> ChildProcess::OutputFds() const {
    if (OutputEnded()) {
        return {};
    }
    return {reinterpret_cast<OutputWaitable>(system_->event.Get())};
}

bool ChildProcess::OutputEnded() const {
    return !system_->out.open && !system_->err.open;
}

void ChildProcess::ReadOutput(std::vector<std::string>& lines) {
    System& system = *system_;
    if (OutputEnded()) {
        return;
    }
    // Reset before taking: what comes after sets it again.
    ResetEvent(system.event.Get());
    std::string out;
    std::string err;
    bool outEnded = false;
    bool errEnded = false;
    {
        const std::lock_guard lock(system.mutex);
        out.swap(system.out.bytes);
        err.swap(system.err.bytes);
        outEnded = system.out.ended;
        errEnded = system.err.ended;
    }
    if (system.out.open) {
        TakeOutput(out, lines);
        if (outEnded) {
            system.out.open = false;
            TakeLastLine(lines);
        }
    }
    if (system.err.open) {
        TakeError(err);
        if (errEnded) {
            system.err.open = false;
        }
    }
    if (OutputEnded()) {
        system.JoinReaders();
    }
}

ChildEnd ChildProcess::Wait() {
    if (end_ || !system_->process.IsOpen()) {
        return end_.value_or(ChildEnd{});
    }
    ChildEnd end;
    DWORD code = 0;
    if (WaitForSingleObject(system_->process.Get(), INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(system_->process.Get(), &code)) {
        if (system_->killed) {
            end.signal = kKilledSignal;
        } else if (code == kEndedByConsoleStop) {
            end.signal = SIGINT;
        } else {
            end.exited = true;
            end.exitCode = static_cast<int>(code);
        }
    }
    end_ = end;
    return end;
}

bool ChildProcess::AskToStop() const {
    // The child's group alone: Ctrl+Break, since a new group ignores Ctrl+C.
    // Without a console (output to pipes, no window) there is none to send.
    return !Running() || GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, system_->pid) != 0;
}

void ChildProcess::Kill() const {
    if (Running() && TerminateProcess(system_->process.Get(), 1)) {
        system_->killed = true;
    }
}

void WaitForOutput(const std::vector<OutputWaitable>& waitables, int timeoutMs) {
    if (waitables.empty()) {
        Sleep(static_cast<DWORD>(timeoutMs));
        return;
    }
    // At most 64 at once: the station reads every unit after each wait, so
    // those beyond are read no later than the wait's end.
    std::vector<HANDLE> handles;
    for (std::size_t i = 0; i < waitables.size() && i < MAXIMUM_WAIT_OBJECTS; ++i) {
        handles.push_back(reinterpret_cast<HANDLE>(waitables[i]));
    }
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                           static_cast<DWORD>(timeoutMs));
}

void SetChildEnvironment(const std::string& name, const std::string& value) {
    // The process's own block, which CreateProcessW hands on.
    SetEnvironmentVariableW(Utf8ToWide(name).c_str(), Utf8ToWide(value).c_str());
}

FileDescriptor OpenChildLog(const std::string& path) {
    return FileDescriptor(
        _wopen(Utf8ToWide(path).c_str(),
               _O_WRONLY | _O_CREAT | _O_TRUNC | _O_APPEND | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE));
}

std::string OwnProgramPath() {
    return OwnProgramFile();
}
