// Attributes and times of files and folders, with the meaning the system gives them:
// - read-only is the owner's write bit, and a read-only file is written by nobody (root included);
// - hidden, system and archive are kept in an extended attribute, written while the entry is still writable, so
//   that an ordinary user keeps them as root does; "normal" clears them; a file system without user extended
//   attributes keeps none, which is not a failure;
// - the last-write time is the modification time; the creation time is the one set here where one was, else the
//   birth time where the file system keeps one, else the last-write time.
// Paths are CP932 and looked up as files.h looks them up; every change passes the fault point of SetAttributes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace platform {

// Attribute bits (the values of the system's file attributes).
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrFolder = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kAttrInvalid = 0xFFFFFFFF;

// Attributes: read-only is the owner's write bit; hidden, system and archive are kept in an extended attribute.
std::uint32_t GetAttributes(const std::string& path);  // kAttrInvalid on failure
bool SetAttributes(const std::string& path, std::uint32_t attributes);

// Creation time is the birth time where the file system keeps one (or the time set here), else the last write.
bool GetFileTimes(const std::string& path, FileTime* creation, FileTime* lastWrite);
bool SetFileTimes(const std::string& path, const FileTime* creation, const FileTime* lastWrite);

}  // namespace platform
