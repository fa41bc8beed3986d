#include "support/AppFolder.h"

#include <pwd.h>
#include <unistd.h>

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
  // A folder that cannot be created is reported later, by the file
  // operations that need it.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace dtu
