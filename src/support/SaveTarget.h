#pragma once
// The checks a settings file's save makes before it replaces the file: where
// the save goes, and whether the file there may be replaced.
#include <cstdint>
#include <string>

#include "support/RegularFile.h"

namespace dtu {

struct TSaveTarget {
  std::string Path;            // the file the save replaces
  bool Exists = false;
  std::uint32_t Mode = 0;      // an existing file's permission bits, which it keeps
  bool ModeAllows = true;      // its permission bits let this user write it
};

// Finds the file a save of `path` replaces: `path` itself, or the file its
// symbolic link names when the link and that file are the user's own (a
// link another user planted must not redirect the save). A folder (EISDIR)
// or anything else that is no regular file (EINVAL) is refused.
TFileFailure FindSaveTarget(const std::string& path, TSaveTarget& target);

// Whether the existing target may be replaced: a rename would replace a
// file that its permissions protect, so the save honours them itself.
TFileFailure CheckReplaceable(const TSaveTarget& target);

}  // namespace dtu
