#include "support/AppFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dtu {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  return "/tmp";
}

// $XDG_CONFIG_HOME counts only when it is an absolute path, as the XDG rules say.
std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg);
  return WithSlash(HomeFolder()) + ".config/";
}

}  // namespace

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return WithSlash(exe.parent_path().string());
  // Without /proc the working folder is the best remaining guess.
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string("./") : WithSlash(cwd.string());
}

std::string AppDataFolder() { return AppDataFolderFor(ProgramFolder()); }

std::string AppDataFolderFor(std::string_view programFolder) {
  const std::string program = WithSlash(std::string(programFolder));
  if (access(program.c_str(), W_OK) == 0) return program;
  const std::string folder = ConfigFolder() + "dtuconf/";
  // A folder that cannot be created is reported later, by the writers of
  // the files, which try again and give the reason.
  (void)MakePrivateFolder(folder);
  return folder;
}

int MakePrivateFolder(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return 0;
  if (errno != ENOENT) return errno;
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakePrivateFolder(path.substr(0, slash)); error != 0) return error;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace dtu
