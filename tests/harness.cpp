// The test build of the plug-in, driven through the development host, with the ownership
// checks that every call gets: what the plug-in obtained from the host it returned or
// released, it released nothing twice, it left the arguments as they were, and it holds
// no heap or Memory Manager block.
#include "tests/harness.h"

#if defined(_WIN32)
#include <windows.h>

#include <thread>
#else
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "frame/host.h"
#include "frame/probe.h"
#include "platform/memory_manager.h"
#include "tests/reference/utf8.h"

#if !defined(_WIN32)
// POSIX leaves it to the program to declare this; posix_spawn gets it below, so the child runs in
// the environment of the tests.
extern char **environ;
#endif

namespace {

// The same pattern in the copy of the core that tests link directly.
const bool kCorePoisoned = (MemPoisonBlocks(true), true);

}  // namespace

namespace rbtest {
namespace {

// Null until the plug-in is loaded, and so also the mark by which EnsureLoaded knows whether it
// has run. Code outside EnsureLoaded should reach it through Probe, which loads first.
const RBStringsProbeHooks *gHooks = nullptr;

// Tests check the host calls the plug-in makes, so the host journals them here; a test
// clears the journal before what it checks.
[[maybe_unused]] const bool kJournaling = (devhost::SetJournaling(true), true);

// The one function allowed to write into its argument (it zeroes it in place).
bool WritesItsArgument(std::string_view name) {
    // Only the comparison of bytes is waived for this function: its argument's length, encoding
    // and reference count are still held to what they were.
    return devhost::internal::SameLetters(name, "ClearStringContentQLX");
}

// An argument as it was before the call. The bytes are a copy, to compare with afterwards; the
// handle takes no reference, so the counts checked later are not disturbed by the check itself.
struct ArgState {
    HostString s;
    int32_t refs;
    std::string bytes;
    uint32_t encoding;
};

// Calls and checks; the result's string, if any, is left alive for the caller.
bool CheckedCall(std::string_view name, const std::vector<devhost::Value> &args, devhost::Value *result) {
    // Loading comes first, so that whatever it does to the host's strings is part of the state
    // before the call and is not blamed on the function.
    EnsureLoaded();
    std::vector<ArgState> before;
    for (const auto &a : args) {
        if (a.type == devhost::Type::String && a.s != nullptr) {
            before.push_back({a.s, devhost::RefCount(a.s), devhost::Bytes(a.s), HostStringEncoding(a.s)});
        }
    }
    // Arguments are already alive here, so they belong to the strings that must still be alive
    // afterwards.
    const std::vector<HostString> liveBefore = devhost::LiveStrings();
    const size_t badBefore = devhost::BadReleaseCount();

    std::string error;
    // A call that could not be made fails the test and returns false; the caller must then leave
    // result alone.
    if (!devhost::Call(name, args, result, &error)) {
        ADD_FAILURE() << "cannot call " << name << ": " << error;
        return false;
    }

    // What should be alive afterwards: everything from before, and the result if it is a new
    // string.
    std::vector<HostString> expected = liveBefore;
    bool returnedLive = false;
    HostString r = result->type == devhost::Type::String ? result->s : nullptr;
    if (r != nullptr) {
        if (!devhost::IsLive(r)) {
            ADD_FAILURE() << name << " returned a string that is not a live host string";
            // Cleared so that TakeResult neither reads nor releases a string that is gone.
            result->s = nullptr;
            r = nullptr;
        } else if (std::find(liveBefore.begin(), liveBefore.end(), r) != liveBefore.end()) {
            ADD_FAILURE() << name << " returned a string that was alive before the call (an argument?) "
                          << "without a reference of its own";
            // The string is not added to expected, which has it already; a second entry would make
            // the comparison below fail as well.
            returnedLive = true;
        } else {
            expected.push_back(r);
        }
    }
    // Sorted on both sides, so that only which strings are alive matters and not the order in
    // which the host lists them. Equal counts are not enough: a leaked string and a wrongly
    // released one would cancel out.
    std::vector<HostString> liveAfter = devhost::LiveStrings();
    std::sort(expected.begin(), expected.end());
    std::sort(liveAfter.begin(), liveAfter.end());
    if (liveAfter != expected) {
        ADD_FAILURE() << name << " left " << liveAfter.size() << " strings alive; expected the " << liveBefore.size()
                      << " of before the call" << (r ? " and the result" : "");
    }
    EXPECT_EQ(devhost::BadReleaseCount(), badBefore) << name << " released a string that was not alive";
    for (const ArgState &a : before) {
        // Tested before anything else is asked of the argument, since a released string must not
        // be read.
        if (!devhost::IsLive(a.s)) {
            ADD_FAILURE() << name << " released its argument";
            continue;
        }
        EXPECT_EQ(devhost::RefCount(a.s), a.refs) << name << " changed an argument's reference count";
        if (!WritesItsArgument(name)) {
            EXPECT_EQ(Hex(devhost::Bytes(a.s)), Hex(a.bytes)) << name << " changed an argument's bytes";
        }
        EXPECT_EQ(devhost::Bytes(a.s).size(), a.bytes.size()) << name << " changed an argument's length";
        EXPECT_EQ(HostStringEncoding(a.s), a.encoding) << name << " changed an argument's encoding";
    }
    // Compared with zero and not with a count from before the call: the plug-in may hold no block
    // between calls, so one left behind also fails the calls after it.
    EXPECT_EQ(Probe().heapLiveBlocks(), 0) << name << " left a heap block";
    EXPECT_EQ(Probe().memLiveBlocks(), 0) << name << " left a Memory Manager block";
    if (returnedLive) devhost::Retain(r);  // so that releasing the result leaves it as it was
    return true;
}

// Copies the result out of the host's string and releases that string, so v.s must not be used
// afterwards. A nil result skips the string branch and keeps the defaults of Result.
Result TakeResult(const devhost::Value &v) {
    Result r;
    r.integer = v.type == devhost::Type::Integer ? v.i : 0;
    r.boolean = v.type == devhost::Type::Boolean && v.b;
    if (v.type == devhost::Type::String && v.s != nullptr) {
        r.isNil = false;
        r.bytes = devhost::Bytes(v.s);
        r.encoding = HostStringEncoding(v.s);
        devhost::Release(v.s);
    }
    return r;
}

}  // namespace

// The UTF-8 text is converted to the given encoding before it becomes an argument. When the host
// cannot convert it, the test fails but goes on with the unconverted bytes under the encoding
// asked for.
Arg Text(std::string_view utf8, uint32_t encoding) {
    Arg a;
    std::optional<std::string> bytes = devhost::ConvertBytes(utf8, EncodingUTF8, encoding);
    if (!bytes) ADD_FAILURE() << "the host has no encoding 0x" << std::hex << encoding;
    a.bytes = bytes ? *bytes : std::string(utf8);
    a.encoding = encoding;
    return a;
}

// The bytes are taken as they are and only labelled with the encoding, so text that is malformed
// in that encoding can be passed too.
Arg Bytes(std::string_view bytes, uint32_t encoding) {
    Arg a;
    a.bytes = std::string(bytes);
    a.encoding = encoding;
    return a;
}

// The type is left at the default, as in Text and Bytes. Call looks at isNil for strings only, so
// that default has to be String.
Arg Nil() {
    Arg a;
    a.isNil = true;
    return a;
}

Arg Int(int32_t i) {
    Arg a;
    a.type = devhost::Type::Integer;
    a.integer = i;
    return a;
}

Arg Bool(bool b) {
    Arg a;
    a.type = devhost::Type::Boolean;
    a.boolean = b;
    return a;
}

// The explicit vector picks the overload below; passing args on as it is would call this one
// again.
Result Call(std::string_view name, std::initializer_list<Arg> args) {
    return Call(name, std::vector<Arg>(args));
}

Result Call(std::string_view name, const std::vector<Arg> &args) {
    EnsureLoaded();
    // Counted before the arguments are made, so the check at the end covers them as well as the
    // result.
    const size_t liveAtStart = devhost::LiveStringCount();
    std::vector<devhost::Value> values;
    for (const Arg &a : args) {
        switch (a.type) {
            case devhost::Type::String:
                values.push_back(devhost::Str(a.isNil ? nullptr : devhost::NewString(a.bytes, a.encoding)));
                break;
            case devhost::Type::Integer: values.push_back(devhost::Int(a.integer)); break;
            case devhost::Type::Boolean: values.push_back(devhost::Bool(a.boolean)); break;
            case devhost::Type::None: values.push_back(devhost::Value{}); break;
        }
    }
    devhost::Value v;
    Result r;
    if (CheckedCall(name, values, &v)) r = TakeResult(v);
    // Released only after the result was taken. If a function returned its argument, CheckedCall
    // retained it: the count goes from 1 to 2, TakeResult brings it back to 1, and this loop ends
    // it at 0 without a bad release.
    for (const auto &value : values) {
        if (value.type == devhost::Type::String && value.s != nullptr) devhost::Release(value.s);
    }
    EXPECT_EQ(devhost::LiveStringCount(), liveAtStart) << "strings alive after " << name << " and its clean-up";
    return r;
}

// For arguments the caller made and still owns: they are counted as alive at the start and are not
// released here, so the caller can look at them after the call.
Result CallWith(std::string_view name, const std::vector<devhost::Value> &args) {
    const size_t liveAtStart = devhost::LiveStringCount();
    devhost::Value v;
    Result r;
    if (CheckedCall(name, args, &v)) r = TakeResult(v);
    EXPECT_EQ(devhost::LiveStringCount(), liveAtStart) << "strings alive after " << name << " and its clean-up";
    return r;
}

void EnsureLoaded() {
    // Later calls return here, so each function that needs the plug-in can call this first at no
    // cost.
    if (gHooks != nullptr) return;
    std::string error;
    auto fail = [](const std::string &message) {
        // Nothing can be tested without the plug-in; say why once and stop.
        std::fprintf(stderr, "cannot load the test plug-in %s: %s\n", RBSTRINGS_PROBE_PLUGIN, message.c_str());
        std::abort();
    };
    if (!devhost::LoadPlugin(RBSTRINGS_PROBE_PLUGIN, &error)) fail(error);
    auto probe = reinterpret_cast<RBStringsProbeFunction>(devhost::PluginSymbol(RBSTRINGS_PROBE_SYMBOL));
    if (probe == nullptr || probe() == nullptr) fail("no " RBSTRINGS_PROBE_SYMBOL);
    // Set only once the symbol is known to exist and to give hooks, so a non-null gHooks is ready
    // for use.
    gHooks = probe();
    // Memory Manager blocks hold a pattern, not zeros, wherever nothing wrote: a function
    // that reads what it never wrote gives results that differ from the models.
    gHooks->memPoisonBlocks(1);
}

const RBStringsProbeHooks &Probe() {
    EnsureLoaded();
    return *gHooks;
}

// Runs the plug-in's entry point again in the same process, after bindingReset, with the host's
// resolver. Whatever this second run registers is dropped when keep goes out of scope and the
// earlier list is put back, also when the ASSERT returns early.
void RestartPlugin() {
    EnsureLoaded();
    KeepRegistrations keep;
    gHooks->bindingReset();
    auto entry = reinterpret_cast<void (*)(HostResolver)>(devhost::PluginSymbol("REALPluginMain"));
    ASSERT_NE(entry, nullptr);
    entry(devhost::Resolve);
}

KeepRegistrations::KeepRegistrations() : saved_(devhost::Registrations()) {}

// Cleared first, so that declarations added since the constructor ran disappear and the saved ones
// are not listed twice.
KeepRegistrations::~KeepRegistrations() {
    devhost::ClearRegistrations();
    for (const devhost::Declaration &d : saved_) devhost::internal::AddRegistration(d);
}

// Done in a destructor so that the line length is set back even when a failed ASSERT leaves the
// test early.
RestoreLineLength::~RestoreLineLength() {
    // The one-argument form sets 72 even when the text is nil.
    Call("EncodingToQuotedPrintableQLX", {Nil()});
}

// Names of the journaled calls in order, without the lookups of entry points, which are counted by
// Lookups instead.
std::vector<std::string> HostCalls() {
    std::vector<std::string> calls;
    for (const auto &entry : devhost::Journal()) {
        if (entry.name != "resolve") calls.push_back(entry.name);
    }
    return calls;
}

// Unlike the form without a name, this filters nothing else out: asking for "resolve" gives the
// lookups.
std::vector<devhost::JournalEntry> HostCalls(std::string_view name) {
    std::vector<devhost::JournalEntry> calls;
    for (const auto &entry : devhost::Journal()) {
        if (entry.name == name) calls.push_back(entry);
    }
    return calls;
}

// Counts how often one entry point was looked up: a lookup is journaled as "resolve" with the name
// as its args, and each match adds 1.
int Lookups(std::string_view name) {
    int n = 0;
    for (const auto &entry : devhost::Journal()) n += entry.name == "resolve" && entry.args == name;
    return n;
}

#if defined(_WIN32)

namespace {

// One argument as the C runtime's parser reads it back: quoted, with the backslashes
// before a quote, and before the closing quote, doubled.
std::string Quoted(const std::string &arg) {
    // Backslashes are held back until the character after them is known, because their meaning
    // depends on it. One backslash and a quote become three backslashes and a quote: two for the
    // backslash, one to escape the quote. Before an ordinary letter, one stays one.
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end stand before the closing quote: undoubled, an odd number would escape
    // it and the argument would run on into the next.
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// The arguments are UTF-8 and rbhost reads its command line as UTF-16, as the tests on
// other systems hand it the bytes unchanged.
std::wstring Wide(const std::string &utf8) {
    // The first conversion only measures. Since the length is given, n counts no terminator; for
    // an empty string it is 0 and the second conversion is skipped.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

// Reads until the pipe is broken, which happens once no write end is left open. RunRbhost must
// therefore close its own copies of the write ends before waiting for this.
void Drain(HANDLE from, std::string *into) {
    char chunk[4096];
    DWORD n = 0;
    while (ReadFile(from, chunk, sizeof chunk, &n, nullptr) && n > 0) into->append(chunk, n);
}

}  // namespace

ProgramRun RunRbhost(const std::vector<std::string> &args, std::string_view input) {
    ProgramRun run;
    // Makes all six pipe handles inheritable; the parent's three are taken out again below.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed";
        return run;
    }
    // The child inherits only its own ends.
    for (HANDLE mine : {inWrite, outRead, errRead}) SetHandleInformation(mine, HANDLE_FLAG_INHERIT, 0);
    std::string line = Quoted(RBHOST_PROGRAM);
    for (const std::string &a : args) line += " " + Quoted(a);
    // A named, writable string, because CreateProcessW may change the command line it is given.
    std::wstring wideLine = Wide(line);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inRead;
    start.hStdOutput = outWrite;
    start.hStdError = errWrite;
    PROCESS_INFORMATION child = {};
    const BOOL spawned =
        CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    // Closed whether or not the child started. With outWrite or errWrite still open here, Drain
    // would never see the end of the output.
    for (HANDLE theirs : {inRead, outWrite, errWrite}) CloseHandle(theirs);
    if (!spawned) {
        ADD_FAILURE() << "cannot run " << RBHOST_PROGRAM;
        for (HANDLE mine : {inWrite, outRead, errRead}) CloseHandle(mine);
        return run;
    }
    // Both outputs read at once, so that neither pipe fills while the other is waited on.
    std::thread err(Drain, errRead, &run.err);
    std::thread out(Drain, outRead, &run.out);
    // A program that ends without reading its input may have closed the pipe already:
    // that is no fault.
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    // Tells the child that its input has ended; a program that reads to the end would otherwise
    // not finish, nor would the joins below.
    CloseHandle(inWrite);
    // Both threads write into run, so they are joined before it is returned.
    out.join();
    err.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    run.status = static_cast<int>(code);
    return run;
}

#else

ProgramRun RunRbhost(const std::vector<std::string> &args, std::string_view input) {
    int inPipe[2], outPipe[2], errPipe[2];
    ProgramRun run;
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // File actions run in the order added: the copies to 0, 1 and 2 come first, then all six
    // originals are closed. A write end of its own input left open in the child would keep it from
    // ever seeing the end of that input.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<std::string> all = {RBHOST_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into the strings of all, which must not change or go away before the spawn. The
    // null ends the list.
    for (auto &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, RBHOST_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the child's ends go at once; with the write ends open here, the reads
    // below would never come to an end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // posix_spawn returns the error number itself, 0 for success.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << RBHOST_PROGRAM;
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    // Written whole before reading, which a small input allows. A program that ends
    // without reading its input may have closed the pipe already: that is no fault, and
    // must not end the test with SIGPIPE.
    if (!input.empty()) {
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        const ssize_t written = write(inPipe[1], input.data(), input.size());
        // Saved before the next sigaction, which could overwrite it.
        const int writeError = errno;
        sigaction(SIGPIPE, &previous, nullptr);
        // Only a closed pipe is excused; any other error, or a write of part of the input, fails
        // the test.
        if (written != static_cast<ssize_t>(input.size()) && !(written < 0 && writeError == EPIPE)) {
            ADD_FAILURE() << "short write to rbhost";
        }
    }
    close(inPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    int open = 2;
    // Ends when both pipes are closed, or when 10 seconds pass with nothing from either. The limit
    // is for each wait, not for the whole run.
    while (open > 0 && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with nothing left in it may report POLLHUP without POLLIN; it must be
            // read too, so that the 0 from read closes it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll passes over negative descriptors, so the finished pipe no longer wakes it,
                // and the clean-up loop does not close it twice.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto &fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // -1 stands for a program that did not exit by itself, such as one ended by a signal, and
    // cannot be mistaken for an exit code.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

#endif

#if defined(_WIN32)

std::string NewTempFile(const std::string &stem, std::string_view bytes) {
    char dir[MAX_PATH + 1], path[MAX_PATH + 1];
    // With 0 as its number, GetTempFileNameA picks an unused name and creates the file. It uses no
    // more than the first three characters of stem.
    if (GetTempPathA(sizeof dir, dir) == 0 || GetTempFileNameA(dir, stem.c_str(), 0, path) == 0) return "";
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) return "";
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked too, since buffered bytes may fail to be written only then. It stands
    // first so that the file is closed even after a short write.
    return std::fclose(file) == 0 && whole ? path : "";
}

#else

std::string NewTempFile(const std::string &stem, std::string_view bytes) {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
    // mkstemp creates the file and writes the name it chose over the six X's, so path is the real
    // name afterwards.
    int fd = mkstemp(&path[0]);
    if (fd < 0) return "";
    const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // An empty path means failure, as in the Windows form; the descriptor is closed in either
    // case.
    return close(fd) == 0 && whole ? path : "";
}

#endif

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Taken as unsigned, because a char of 0x80 or more may be negative and would index
        // outside kDigits. The bytes 0x0A 0xFF give "0A FF".
        auto b = static_cast<unsigned char>(bytes[i]);
        if (i) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Text that cannot be converted gives an empty string, the same as empty text does.
std::string Utf16(std::string_view utf8) {
    return devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16).value_or("");
}

namespace {
// Lays the units out in this machine's byte order: on a little-endian one the 16-bit unit 0x20AC
// gives the bytes AC 20. Nothing is checked, so lone surrogates and values out of range can be
// built.
template <typename Unit>
std::string NativeUnits(std::initializer_list<Unit> units) {
    std::string bytes;
    for (Unit u : units) bytes.append(reinterpret_cast<const char *>(&u), sizeof u);
    return bytes;
}
}  // namespace

std::string Units16(std::initializer_list<uint16_t> units) { return NativeUnits(units); }

std::string Units32(std::initializer_list<uint32_t> units) { return NativeUnits(units); }

std::string Utf8(uint32_t c) { return reference::Utf8(c); }

}  // namespace rbtest
