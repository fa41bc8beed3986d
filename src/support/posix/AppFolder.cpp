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

// "/usr/bin/", "/usr//bin" and "/usr/local/../bin" all give "/usr/bin".
std::string NormalFolder(std::string_view folder) {
  std::string normal = std::filesystem::path(folder).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

constexpr std::string_view kStandardBinFolders[] = {
    "/usr/bin", "/usr/local/bin", "/bin", "/usr/sbin", "/usr/local/sbin", "/sbin", "/usr/games", "/usr/local/games",
};

}  // namespace

bool IsInstalledProgramFolder(std::string_view programFolder, const TInstallSigns& signs) {
  if (signs.DataBesidePrefix) return true;
  const std::string folder = NormalFolder(programFolder);
  if (folder.empty() || folder[0] != '/') return false;
  for (const std::string_view standard : kStandardBinFolders) {
    if (folder == standard) return true;
  }
  if (folder.starts_with("/opt/")) return true;
  if (!signs.Home.empty() && signs.Home[0] == '/' && folder == NormalFolder(std::string(signs.Home) + "/.local/bin")) {
    return true;
  }
  // Empty and relative entries of PATH name the working folder, not a place
  // programs are installed to.
  std::string_view path = signs.PathVariable;
  while (!path.empty()) {
    const std::size_t colon = path.find(':');
    const std::string_view entry = path.substr(0, colon);
    if (!entry.empty() && entry[0] == '/' && NormalFolder(entry) == folder) return true;
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return false;
}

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
  const char* path = std::getenv("PATH");
  const std::string home = HomeFolder();
  std::error_code ec;
  TInstallSigns signs;
  signs.PathVariable = path != nullptr ? path : "";
  signs.Home = home;
  signs.DataBesidePrefix = std::filesystem::is_directory(program + "../share/dtuconf", ec);
  // An installed program never writes into its system folder, even as root.
  if (!IsInstalledProgramFolder(program, signs) && access(program.c_str(), W_OK) == 0) return program;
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
