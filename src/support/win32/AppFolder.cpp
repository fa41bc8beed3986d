#include "support/AppFolder.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "support/FilePath.h"
#include "support/win32/WideText.h"

namespace dtu {
namespace {

std::string Variable(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr ? win32::Utf8(value) : std::string();
}

// "C:/Program Files/", "c:\program files" and "C:\Program Files\x\..\" all
// give "c:\program files": Windows compares names regardless of case.
std::wstring NormalFolder(std::string_view folder) {
  std::wstring normal = PathOf(folder).lexically_normal().make_preferred().wstring();
  while (normal.size() > 1 && normal.back() == L'\\') normal.pop_back();
  ::CharLowerBuffW(normal.data(), static_cast<DWORD>(normal.size()));
  return normal;
}

bool IsAbsolute(std::string_view folder) { return PathOf(folder).is_absolute(); }

// %APPDATA%, else the roaming folder of the user's profile.
std::string ConfigFolder() {
  if (const std::string appData = Variable(L"APPDATA"); IsAbsolute(appData)) return AsFolder(appData);
  if (const std::string profile = Variable(L"USERPROFILE"); IsAbsolute(profile)) {
    return AsFolder(profile) + "AppData\\Roaming\\";
  }
  return ProgramFolder();
}

// Whether a file can be made in the folder: the test Windows itself makes.
bool CanWriteIn(const std::string& folder) {
  const std::wstring probe = win32::Wide(folder + ".dtuconf-write-test-" + std::to_string(::GetCurrentProcessId()));
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace

bool IsInstalledProgramFolder(std::string_view programFolder, const TInstallSigns& signs) {
  if (signs.DataBesidePrefix) return true;
  if (!IsAbsolute(programFolder)) return false;
  const std::wstring folder = NormalFolder(programFolder) + L'\\';
  std::string_view list = signs.ProgramFiles;
  while (!list.empty()) {
    const std::size_t semicolon = list.find(';');
    const std::string_view entry = list.substr(0, semicolon);
    if (IsAbsolute(entry) && folder.starts_with(NormalFolder(entry) + L'\\')) return true;
    if (semicolon == std::string_view::npos) break;
    list.remove_prefix(semicolon + 1);
  }
  return false;
}

std::string ProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) break;
    if (n < name.size()) {
      name.resize(n);
      const std::size_t slash = name.find_last_of(L"\\/");
      if (slash != std::wstring::npos) return win32::Utf8(std::wstring_view(name).substr(0, slash + 1));
      break;
    }
    name.resize(name.size() * 2);
  }
  // Without the program's name the working folder is the best remaining guess.
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string(".\\") : AsFolder(TextOf(cwd));
}

std::string AppDataFolder() { return AppDataFolderFor(ProgramFolder()); }

std::string AppDataFolderFor(std::string_view programFolder) {
  const std::string program = AsFolder(std::string(programFolder));
  std::string programFiles = Variable(L"ProgramFiles");
  for (const wchar_t* other : {L"ProgramFiles(x86)", L"ProgramW6432"}) {
    if (const std::string folder = Variable(other); !folder.empty()) programFiles += ";" + folder;
  }
  std::error_code ec;
  TInstallSigns signs;
  signs.ProgramFiles = programFiles;
  signs.DataBesidePrefix = std::filesystem::is_directory(PathOf(program + "..\\share\\dtuconf"), ec);
  if (!IsInstalledProgramFolder(program, signs) && CanWriteIn(program)) return program;
  const std::string folder = ConfigFolder() + "dtuconf\\";
  // A folder that cannot be created is reported later, by the writers of
  // the files, which try again and give the reason.
  (void)MakePrivateFolder(folder);
  return folder;
}

// The folder inherits the access rights of the folder it is made in: the
// user's profile keeps it to the user (and the system's administrators).
int MakePrivateFolder(const std::string& folder) {
  if (folder.empty()) return 0;
  std::wstring path = win32::Wide(folder);
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
  const DWORD missing = ::GetLastError();
  if (missing != ERROR_FILE_NOT_FOUND && missing != ERROR_PATH_NOT_FOUND) return win32::ErrnoOf(missing);
  const std::size_t slash = path.find_last_of(L"\\/");
  // "C:" and "\\server\share" are no folders to make.
  if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':' && path[slash - 1] != L'\\') {
    if (const int error = MakePrivateFolder(win32::Utf8(std::wstring_view(path).substr(0, slash))); error != 0) {
      return error;
    }
  }
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return win32::LastErrno();
  return 0;
}

}  // namespace dtu
