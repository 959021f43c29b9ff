// The files a run that ended without cleaning up leaves behind: its work
// files, and the hidden partial output beside an output file. Every run looks
// for them where it would put its own and removes those no living run holds.
#pragma once

#include <string>

namespace output {

// The folder a run's output file is in, where work files go when the current
// directory cannot take them: "" for standard output and for a device or a
// pipe, which have no folder of theirs to write in.
std::string OutputFolder(const std::string& outputPath);

// Removes the work files and partial outputs of runs that are gone from the
// folders of formatter::WorkFolders(outputFolder). Returns how many went.
int RemoveLeftoverFiles(const std::string& outputFolder);

// Tells how many files RemoveLeftoverFiles removed.
std::string LeftoverFilesNotice(int removed);

} // namespace output
