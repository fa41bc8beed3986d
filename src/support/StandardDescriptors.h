#pragma once
// A program started with stdin, stdout or stderr closed (`>&-`) would hand
// that number to the first file it opens, and its messages would then land
// in that file: a station's "PASS" line in its record log.
namespace dtu {

// Opens /dev/null on each of descriptors 0 to 2 that is closed. Call it
// first in main, before anything opens a file.
void OpenNullOnClosedStandardDescriptors();

}  // namespace dtu
