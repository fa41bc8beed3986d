/*
 * Makes and removes scratch folders for tests and offers small file helpers over the string paths
 * they hand out. The constructor tries random names under the system temporary folder until
 * create_directory reports it made one. The destructor gives the owner access back throughout the
 * tree before removing it, so a test that left parts read-only still cleans up. The helpers read,
 * write, list and poll files, converting paths with PathOf.
 */
#include "common/TempDir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/FilePath.h"

namespace dtu::test {

// A name no other folder has (created, not merely looked for), for the owner alone.
TempDir::TempDir() {
  namespace fs = std::filesystem;
  // One generator per process, seeded once and shared by every TempDir; the modulo keeps each name
  // to at most twelve decimal digits.
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path temp = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = temp / ("dtuconf-test-" + std::to_string(random() % 1000000000000ULL));
    std::error_code ec;
    // False both when the name already exists and on error, so only a folder this call created is
    // ever used.
    if (!fs::create_directory(folder, ec)) continue;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    path_ = AsFolder(TextOf(folder));
    return;
  }
  throw std::runtime_error("cannot create a folder in " + TextOf(temp));
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing.
  std::error_code ec;
  // Tests may leave folders read-only; give the owner access back first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(PathOf(path_), ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(PathOf(path_), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(PathOf(path_), ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForFileText(const std::string& path, const std::string& text, int times, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const std::string content = ReadFileBytes(path);
    int found = 0;
    // Matches are counted without overlap, because the search resumes after each one: "aa" counts
    // twice in "aaaaa".
    for (std::size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + text.size()))
      ++found;
    if (found >= times) return true;
    // Checked only after a read, so even a zero timeout looks at the file once.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace dtu::test
