/*
 * Starts the program with CreateProcessW, its output and error going to two pipes that are read at
 * the same time, one on a helper thread. Arguments are widened from UTF-8 and quoted into a single
 * command line, because Windows passes no argument array. The parent's environment is changed for
 * the moment of the start and then put back, so concurrent calls in one process would see each
 * other's variables.
 */
#include "cli_runner.h"

#include <windows.h>

#include <optional>
#include <thread>

namespace vorlan::test {

namespace {

// The first conversion only measures, the second fills the string. Empty text returns early
// because MultiByteToWideChar fails on a length of zero.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument still needs quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        // Two for each backslash and one more to escape the quote itself: one backslash before a
        // quote becomes three.
        if (argument[i] == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out.push_back(argument[i]);
    }
    return out + L"\"";
}

// Takes over the handle and closes it. ReadFile fails once the last write handle is closed, which
// ends the loop.
void drain(HANDLE pipe, std::string& sink) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
    ::CloseHandle(pipe);
}

}  // namespace

CliResult runCli(const std::vector<std::string>& args, const std::string& cwd,
                 const std::vector<std::pair<std::string, std::string>>& environment) {
    CliResult result;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    // Both ends are created inheritable; the read ends then lose that, so the child receives only
    // the write ends.
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) || !::CreatePipe(&errRead, &errWrite, &inherit, 0)) return result;
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    const std::wstring program = widen(VORLAN_CLI_PATH);
    std::wstring commandLine = quoted(program);
    for (const auto& arg : args) commandLine += L" " + quoted(widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const std::wstring folder = widen(cwd);
    // The child inherits the environment, so the additions are made around its start.
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> before;
    for (const auto& [name, value] : environment) {
        const std::wstring wideName = widen(name);
        wchar_t old[32767];
        const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), old, 32767);
        // nullopt makes the later restore pass null, which removes the variable again.
        before.emplace_back(wideName, length > 0 ? std::optional<std::wstring>(std::wstring(old, length)) : std::nullopt);
        ::SetEnvironmentVariableW(wideName.c_str(), widen(value).c_str());
    }
    // CreateProcessW may write into the command line, hence the mutable buffer.
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          cwd.empty() ? nullptr : folder.c_str(), &startup, &process);
    // The child has its own copy of the environment by now.
    for (const auto& [name, old] : before) ::SetEnvironmentVariableW(name.c_str(), old ? old->c_str() : nullptr);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    // The status stays -1 when the program could not be started.
    if (!started) {
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        return result;
    }
    // Both pipes are drained together so that neither can fill up and stall the child.
    std::thread errors(drain, errRead, std::ref(result.err));
    drain(outRead, result.out);
    // Joined before returning, as the thread writes into the local result.
    errors.join();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    result.status = static_cast<int>(status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return result;
}

}  // namespace vorlan::test
