#include "cab_set.h"

#include <algorithm>

#include "cabinet/fdi.h"

namespace cabinet {

namespace {

bool Linked(const Header& h, std::uint16_t flag) { return (h.flags & flag) != 0; }
bool FromPrevious(const CabinetRecords::File& f) {
  return f.folder == kContinuedFromPrev || f.folder == kContinuedPrevAndNext;
}
bool ToNext(const CabinetRecords::File& f) { return f.folder == kContinuedToNext || f.folder == kContinuedPrevAndNext; }

}  // namespace

bool FolderOfFile(const CabinetRecords& c, const CabinetRecords::File& f, std::size_t& folder) {
  const std::size_t n = c.folders.size();
  if (n == 0) return false;
  switch (f.folder) {
    case kContinuedFromPrev:
      folder = 0;
      return Linked(c.h, kFlagPrevCabinet);
    case kContinuedToNext:
      folder = n - 1;
      return Linked(c.h, kFlagNextCabinet);
    case kContinuedPrevAndNext:
      // A decoder joins such a file's folder both ways: with a second folder beside it, the join with the
      // previous cabinet would drop the file while the join with the next still points at it.
      folder = 0;
      return n == 1 && Linked(c.h, kFlagPrevCabinet) && Linked(c.h, kFlagNextCabinet);
    default:
      folder = f.folder;
      return folder < n;
  }
}

bool SetCheck::Refuse(int error) {
  error_ = error;
  return false;
}

bool SetCheck::Add(CabinetRecords c) {
  if (!PlaceFiles(c) || !SplitOnlyWhereItGoesOn(c)) return Refuse(FDIERROR_CORRUPT_CABINET);
  bool joined = false;  // the first folder goes on from the last cabinet's last folder
  if (!first_ && !ContinuesLast(c, joined)) return Refuse(FDIERROR_WRONG_CABINET);
  if (!FilesInsideData(c, joined)) return Refuse(FDIERROR_CORRUPT_CABINET);
  KeepCarry(c, joined);
  first_ = false;
  last_ = std::move(c);
  return true;
}

// Every file has its folder in this cabinet, and the first cabinet has no file that comes from one before it.
// Notes where each folder's files end.
bool SetCheck::PlaceFiles(CabinetRecords& c) const {
  if (c.folders.empty() || c.files.empty()) return false;
  for (const CabinetRecords::File& f : c.files) {
    std::size_t folder = 0;
    if (!FolderOfFile(c, f, folder)) return false;
    if (first_ && FromPrevious(f)) return false;  // the set begins in the middle
    c.folders[folder].filesEnd = std::max(c.folders[folder].filesEnd, std::uint64_t{f.offset} + f.size);
  }
  return true;
}

// A split block ends only a cabinet that goes on.
bool SetCheck::SplitOnlyWhereItGoesOn(const CabinetRecords& c) {
  for (std::size_t i = 0; i < c.folders.size(); ++i) {
    if (c.folders[i].lastSplit && (i + 1 != c.folders.size() || !Linked(c.h, kFlagNextCabinet))) return false;
  }
  return true;
}

// The cabinet is the next one of the last cabinet's set, and takes over what goes on from it: its files and its
// last folder (then joined), or nothing when the last cabinet ended whole.
bool SetCheck::ContinuesLast(const CabinetRecords& c, bool& joined) const {
  if (!FollowsLast(c)) return false;
  const std::size_t going = static_cast<std::size_t>(std::count_if(last_.files.begin(), last_.files.end(), ToNext));
  const std::size_t coming = static_cast<std::size_t>(std::count_if(c.files.begin(), c.files.end(), FromPrevious));
  const bool split = last_.folders.back().lastSplit;
  joined = going > 0 || coming > 0;
  if (!joined) return !split;
  return going == coming && split && TakesOverContinuedFiles(c, going) && FirstFolderGoesOn(c);
}

// Linked back to the last cabinet, of its set, with the next index.
bool SetCheck::FollowsLast(const CabinetRecords& c) const {
  return Linked(c.h, kFlagPrevCabinet) && c.h.setId == last_.h.setId && last_.h.cabinetIndex != 0xFFFF &&
         c.h.cabinetIndex == last_.h.cabinetIndex + 1;
}

// The files that go on from the last cabinet are its last ones; they come again, in the same order, as this one's
// first ones, and nothing else lies in this one's first folder (a decoder that joins the folders keeps the last
// cabinet's records and drops every record of this one's first folder).
bool SetCheck::TakesOverContinuedFiles(const CabinetRecords& c, std::size_t going) const {
  const std::size_t from = last_.files.size() - going;
  for (std::size_t i = 0; i < going; ++i) {
    const CabinetRecords::File& l = last_.files[from + i];
    const CabinetRecords::File& r = c.files[i];
    if (!ToNext(l) || !FromPrevious(r) || l.offset != r.offset || l.size != r.size || l.name != r.name) return false;
  }
  for (std::size_t i = going; i < c.files.size(); ++i) {
    std::size_t folder = 0;
    FolderOfFile(c, c.files[i], folder);
    if (folder == 0) return false;
  }
  return true;
}

// The first folder can be joined to the last cabinet's last one: the same compression, no more blocks than a
// folder holds, and the split block whole no larger than a block.
bool SetCheck::FirstFolderGoesOn(const CabinetRecords& c) const {
  const CabinetRecords::Folder& left = last_.folders.back();
  const CabinetRecords::Folder& right = c.folders.front();
  return right.type == left.type && std::uint32_t{left.blocks} + right.blocks - 1 <= 0xFFFF &&
         carry_ + right.firstPacked <= kLargestPackedBlock;
}

// Every file lies inside the data of its folder, a continued folder's data counted over all its cabinets; the
// folder that goes on is judged when it ends.
bool SetCheck::FilesInsideData(const CabinetRecords& c, bool joined) {
  const bool goesOn = std::any_of(c.files.begin(), c.files.end(), ToNext);
  for (std::size_t i = 0; i < c.folders.size(); ++i) {
    const CabinetRecords::Folder& f = c.folders[i];
    std::uint64_t data = f.data, end = f.filesEnd;
    if (i == 0 && joined) {
      data += openData_;
      end = std::max(end, openEnd_);
    }
    if (i + 1 == c.folders.size() && goesOn) {
      openData_ = data;
      openEnd_ = end;
    } else if (end > data) {
      return false;
    }
  }
  return true;
}

// The packed bytes of the block that goes on into the next cabinet, with those of the cabinets before this one
// when the block passes through it whole.
void SetCheck::KeepCarry(const CabinetRecords& c, bool joined) {
  const CabinetRecords::Folder& lastFolder = c.folders.back();
  if (!lastFolder.lastSplit) {
    carry_ = 0;
  } else {
    const bool throughOnly = c.folders.size() == 1 && lastFolder.blocks == 1 && joined;
    carry_ = (throughOnly ? carry_ : 0) + lastFolder.lastPacked;
  }
}

}  // namespace cabinet
