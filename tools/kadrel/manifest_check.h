#pragma once
// `Kadrel --verify MANIFEST`: hashes every file a manifest lists again and says, file by file, OK
// or what differs (its size, its SHA-256, or that it is missing). The source is checked too when it
// can be reached; one that cannot is said to be out of reach, which is no fault of the export.

#include <iosfwd>
#include <string>

// kExitConverted when every file (and the source, when reachable) matches; kExitSomeFailed when
// one differs or is missing, or the manifest cannot be read.
int VerifyManifest(const std::string& manifestPath, std::ostream& out);
