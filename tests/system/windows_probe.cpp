// What a Windows user's session shows of the programs in it, for
// tests/system/wine_checks.py, which runs this under Wine beside the program
// and its installer:
//   processes NAME   one line for each running process whose executable is
//                    NAME: its id, its parent's id and executable, and its
//                    token (elevated or not, the elevation type, the
//                    integrity level); exit status 1 when there is none;
//   controls TITLE   one line for each visible control of the shown
//                    top-level window whose title starts with TITLE: its
//                    class, whether it is enabled, a check box's state, and
//                    its text on one line; exit status 1 when no such
//                    window is shown;
//   limited COMMAND  starts COMMAND as an administrator's desktop under User
//                    Account Control starts programs: with the limited token
//                    linked to this process's own, not elevated; waits for it
//                    and exits with its exit status.
// It reads the system's process list, tokens and windows and changes nothing.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace {

std::string Narrow(const wchar_t *text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "?";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::string Error(const char *call) { return std::string(call) + " failed (" + std::to_string(GetLastError()) + ")"; }

const char *ElevationType(TOKEN_ELEVATION_TYPE type) {
  switch (type) {
    case TokenElevationTypeDefault: return "default";
    case TokenElevationTypeFull: return "full";
    case TokenElevationTypeLimited: return "limited";
  }
  return "unknown";
}

const char *IntegrityName(DWORD rid) {
  if (rid >= SECURITY_MANDATORY_SYSTEM_RID) return "system";
  if (rid >= SECURITY_MANDATORY_HIGH_RID) return "high";
  if (rid >= SECURITY_MANDATORY_MEDIUM_RID) return "medium";
  if (rid >= SECURITY_MANDATORY_LOW_RID) return "low";
  return "untrusted";
}

// The token's part of a process's line.
std::string TokenOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return "token=" + Error("OpenProcess");
  HANDLE token = nullptr;
  std::string out;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    out = "token=" + Error("OpenProcessToken");
  } else {
    DWORD size = 0;
    TOKEN_ELEVATION elevation{};
    TOKEN_ELEVATION_TYPE type{};
    out += GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)
               ? std::string("elevated=") + (elevation.TokenIsElevated ? "yes" : "no")
               : "elevated=unreadable";
    out += GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size)
               ? std::string(" elevation_type=") + ElevationType(type)
               : " elevation_type=unreadable";
    alignas(TOKEN_MANDATORY_LABEL) unsigned char label[256];
    if (GetTokenInformation(token, TokenIntegrityLevel, label, sizeof label, &size)) {
      PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL *>(label)->Label.Sid;
      DWORD rid = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
      out += std::string(" integrity=") + IntegrityName(rid);
    } else {
      out += " integrity=unreadable";
    }
    CloseHandle(token);
  }
  CloseHandle(process);
  return out;
}

int Processes(const wchar_t *name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "%s\n", Error("CreateToolhelp32Snapshot").c_str());
    return 2;
  }
  std::map<DWORD, PROCESSENTRY32W> processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    processes[entry.th32ProcessID] = entry;
  CloseHandle(snapshot);
  int found = 0;
  for (const auto &[pid, process] : processes) {
    if (_wcsicmp(process.szExeFile, name) != 0) continue;
    ++found;
    auto parent = processes.find(process.th32ParentProcessID);
    std::printf("pid=%lu parent=%lu parent_exe=%s %s\n", pid, process.th32ParentProcessID,
                parent != processes.end() ? Narrow(parent->second.szExeFile).c_str() : "(ended)",
                TokenOf(pid).c_str());
  }
  return found ? 0 : 1;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t kind[64] = L"", text[512] = L"";
  GetClassNameW(control, kind, 64);
  LONG style = GetWindowLongW(control, GWL_STYLE);
  bool picture = (style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP;
  if (_wcsicmp(kind, L"Static") == 0 && picture) return TRUE;  // its "text" is a resource's number
  // Asked of the control itself: another process's edit box keeps its text
  // where GetWindowText does not look.
  DWORD_PTR length = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
  std::string state;
  LONG type = style & BS_TYPEMASK;
  if (_wcsicmp(kind, L"Button") == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
    state = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? " checked" : " unchecked";
  std::string line = Narrow(text);
  for (size_t at = 0; (at = line.find_first_of("\r\n", at)) != std::string::npos;) line.replace(at, 1, " ");
  std::printf("%s%s%s: %s\n", Narrow(kind).c_str(), IsWindowEnabled(control) ? "" : " disabled", state.c_str(),
              line.c_str());
  return TRUE;
}

// The first shown top-level window whose title starts with the one asked for
// (a wizard adds its page's name to its title).
struct Search {
  const wchar_t *title;
  HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM search_address) {
  auto *search = reinterpret_cast<Search *>(search_address);
  wchar_t title[512] = L"";
  GetWindowTextW(window, title, 512);
  if (!IsWindowVisible(window) || std::wcsncmp(title, search->title, std::wcslen(search->title)) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

int Controls(const wchar_t *title) {
  Search search{title, nullptr};
  EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 1;
  EnumChildWindows(search.found, PrintControl, 0);
  return 0;
}

int Limited(const wchar_t *command) {
  HANDLE token = nullptr, primary = nullptr;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
      !GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size) ||
      !DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                        &primary)) {
    std::fprintf(stderr, "%s\n", Error("the limited token").c_str());
    return 2;
  }
  std::wstring line = command;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessAsUserW(primary, nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started)) {
    std::fprintf(stderr, "%s\n", Error("CreateProcessAsUser").c_str());
    return 2;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(started.hProcess, &status);
  return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  int status = 2;
  if (argc == 3 && std::wcscmp(argv[1], L"processes") == 0) {
    status = Processes(argv[2]);
  } else if (argc == 3 && std::wcscmp(argv[1], L"controls") == 0) {
    status = Controls(argv[2]);
  } else if (argc >= 3 && std::wcscmp(argv[1], L"limited") == 0) {
    // The command line as given after "limited ", quoting kept.
    const wchar_t *line = std::wcsstr(GetCommandLineW(), L" limited ");
    status = line ? Limited(line + 9) : 2;
  } else {
    std::fputs("usage: windows_probe.exe processes NAME | controls TITLE | limited COMMAND...\n", stderr);
  }
  std::fflush(stdout);
  return status;
}
