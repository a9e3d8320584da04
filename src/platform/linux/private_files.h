#pragma once
// Files the dial-up backend writes for root only: folders it owns, files replaced atomically with
// an exact mode, and removal that never follows a link.
#include <filesystem>
#include <string>

namespace tarvo {

// The modes of what the backend writes: root's private folders and files (credentials, the
// files of a running dial), and the readable phone book of dial entries.
inline constexpr unsigned kPrivateDirMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPhoneBookDirMode = 0755;
inline constexpr unsigned kEntryFileMode = 0644;

// Whether a path exists; false (never an exception) when that cannot be told.
bool PathExists(const std::filesystem::path& path);

// Creates `dir` (and its parents) when missing and gives it `mode`. False when it cannot, or when
// it is a symbolic link or belongs to another user.
bool EnsureOwnedDir(const std::filesystem::path& dir, unsigned mode);

// Replaces `path` with `data`: a new file of exactly `mode` (umask does not apply), renamed over
// the old one. False on any failure, leaving no temporary file behind.
bool WriteFileWithMode(const std::filesystem::path& path, const std::string& data, unsigned mode);

// Reads a regular file (not through a symbolic link); nothing when it cannot.
bool ReadRegularFile(const std::filesystem::path& path, std::string& data);

// Removes a file if present; true when it is gone afterwards.
bool RemoveFile(const std::filesystem::path& path);

}  // namespace tarvo
