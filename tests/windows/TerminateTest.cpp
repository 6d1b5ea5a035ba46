// The terminate handler the Windows programs link in place of libstdc++'s
// (platform/win32/src/Terminate.cpp): Uncaught.exe, linked as the programs
// are, ends in std::terminate in each way it can, and what it writes on the
// standard error is what libstdc++'s handler writes, with the exception's type
// named in full; the program ends as abort() ends it, with exit code 3.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Ending {
  DWORD exitCode = 0;
  std::string errors;  // the standard error, without the '\r' of its line ends
};

// Runs Uncaught.exe (beside this program) with `argument` and reads its
// standard error to the end.
Ending runUncaught(const std::wstring& argument) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self, length);
  program.resize(program.find_last_of(L"\\/") + 1);
  program += L"Uncaught.exe";

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  EXPECT_TRUE(CreatePipe(&reader, &writer, &inherited, 0));
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer;
  startup.hStdError = writer;
  std::wstring commandLine = L"\"" + program + L"\" " + argument;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  CloseHandle(writer);
  Ending ending;
  if (!started) {
    ADD_FAILURE() << "could not start Uncaught.exe (Windows error " << GetLastError() << ")";
    CloseHandle(reader);
    return ending;
  }
  char buffer[512];
  DWORD read = 0;
  while (ReadFile(reader, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    for (DWORD i = 0; i < read; ++i)
      if (buffer[i] != '\r') ending.errors += buffer[i];
  }
  CloseHandle(reader);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &ending.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ending;
}

TEST(Terminate, NamesTheExceptionAndWhatItSaysAndAborts) {
  struct Case {
    const wchar_t* argument;
    const char* written;
  } const cases[] = {
      {L"class",
       "terminate called after throwing an instance of 'uncaught::Failure'\n"
       "  what():  the verdict could not be shown\n"},
      {L"int", "terminate called after throwing an instance of 'int'\n"},
      {L"none", "terminate called without an active exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Uncaught.exe " << std::string(c.argument, c.argument + wcslen(c.argument)));
    const Ending ending = runUncaught(c.argument);
    // abort() may add a line of its own after the handler's.
    EXPECT_EQ(ending.errors.substr(0, std::string(c.written).size()), c.written) << ending.errors;
    EXPECT_EQ(ending.exitCode, 3u);
  }
}

}  // namespace
