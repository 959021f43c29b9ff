// Where an output named by the user is written on the file system.
//
// An output replaces a file through a temporary file beside it, so the name
// must first be taken to the file it really stands for: a symbolic link is
// followed to the end of its chain, also when that end does not exist yet
// (then the link's target is created, never the link replaced). Nothing is
// ever created under /dev: a name there that does not exist is a device that
// is missing, not a file to make.
#pragma once

#include <string>

namespace platform {

// The path a write to `path` reaches: `path` itself unless it is a symbolic
// link, else the end of its links (a relative link read from the link's own
// directory). False with errno ELOOP for links that lead round in a circle or
// too far, or the errno of a link that cannot be read.
bool FollowLinks(const std::string& path, std::string& target);

// Whether `path` names a place in /dev (or below it), whatever way the path
// takes there ("/dev/../dev/lp7", a relative name in /dev, a linked folder).
bool InDeviceDirectory(const std::string& path);

// The folder part of `path`: "." for a bare name, "/" for a name in the root.
std::string DirectoryPart(const std::string& path);

} // namespace platform
