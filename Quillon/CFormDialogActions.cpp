// What the photo-list form does when the person acts on it: photos into and out of the registration list,
// moving them, attaching and removing documents, and the check before a registration starts.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CFormDialog.h"
#include "CImageDialog.h"
#include "CQuillonCtrl.h"
#include "ControlMessage.h"
#include "FormIds.h"
#include "JpegFile.h"
#include "QuillonStrings.h"
#include "platform/attributes.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/ui/services.h"

namespace quillon {

namespace ui = platform::ui;
using namespace form_ids;

namespace {

// The question asked before the ticked photo rows are removed; a Cancel answer leaves the list as
// it is.
constexpr const char* kAskRemovePhotos = "選択した画像ファイルの削除を行います。よろしいですか？";
constexpr const char* kAskRemoveAttachments = "選択した添付ファイルの削除を行います。よろしいですか？";
constexpr const char* kAskRegister = "サーバへの登録を開始します。よろしいですか？";
constexpr const char* kAskBatchResize = "一括サイズ変換を行ないます。よろしいですか？";
// The batch-resize report is built as the count, then this text, then the one-based row numbers
// joined by kNumberSeparator.
constexpr const char* kBatchResizeDone = "件のサイズ変更が完了しました。\n\n画像番号=";
// This is appended after each changed row number, and the last one is cut off again by its byte
// length (strlen), not its character count.
constexpr const char* kNumberSeparator = "、";
// The filter handed to the file dialog when an attachment is browsed for.
constexpr const char* kAttachFilter =
    "すべてのファイル (*.*)|*.*|Microsoft Wordファイル (*.doc)|*.doc|Microsoft Excelファイル (*.xls)|*.xls|"
    "Acrobat PDFファイル (*.pdf)|*.pdf|";
constexpr const char* kAttachExtension = "*.doc|*.xls|*.pdf|*.*";
// This is indexed by the attachment slot the file went into, 0 or 1.
constexpr const char* kAttachedText[] = {"添付ファイル１に設定しました。", "添付ファイル２に設定しました。"};
// The error told with message 1012 for a file whose name the form cannot use (a control character in it).
constexpr int kUnusableNameError = EINVAL;

// The years a photo's last write may fall in.
constexpr int kFirstYear = 1970;
// Both bounds are inclusive: a photo last written in 1970 or 2037 is accepted, and 1969 or 2038 is
// refused with message 2002.
constexpr int kLastYear = 2037;


// A file that can be opened for reading; false with the system's error otherwise.
bool Readable(const std::string& path) { return platform::File::Open(path, platform::OpenMode::Read) != nullptr; }

}  // namespace

// ---- the registration list ----

bool CFormDialog::NameTaken(const std::string& name, int exceptSlot, bool exact) const {
  // An exact match when asked, otherwise an ASCII case-blind one: "A.jpg" against "a.jpg" is taken
  // unless exact is true. The check covers every registration row and every filled attachment slot
  // except exceptSlot, whose display name is compared.
  auto same = [&](const std::string& other) { return exact ? other == name : platform::EqualsNoCaseAscii(other, name); };
  for (const FileEntry* e = m_regList.Head(); e; e = e->next.get()) {
    if (same(e->fileName)) return true;
  }
  for (int k = 0; k < kAttachmentSlots; ++k) {
    if (k != exceptSlot && !m_slots[k].path.empty() && same(m_slots[k].displayName)) return true;
  }
  return false;
}

// This stages the photo at `index` of the list picked by `source` and appends a copy of its entry
// to the registration list. It returns 1 on success and 0 after any refusal, most of which are
// told to the person first.
int CFormDialog::AddPhotoToRegistration(int index, int source) {
  FileEntryList* list = source == kFromFolderPage      ? &m_folderPage
                        : source == kFromRegisteredList ? &m_registeredList
                        : source == kFromDroppedList    ? &m_droppedList
                                                        : nullptr;
  // An unknown source or an index past the list's end gives no entry and returns 0 without a
  // message.
  FileEntry* entry = list ? list->At(index) : nullptr;
  if (!entry) return 0;
  const int year = KeyYear(entry->lastWriteKey);
  // A negative year means the last-write key could not be turned into a date, so the photo's path
  // is named in message 2012.
  if (year < 0) {
    ShowUser(2012, entry->fullPath);
    return 0;
  }
  if (year < kFirstYear || year > kLastYear) {
    ShowUser(2002);
    return 0;
  }
  // The list holds at most kRegistrationRows photos, and the limit itself is passed into message
  // 2003.
  if (m_regList.Count() >= kRegistrationRows) {
    m_pCtrl->ShowMessage(2003, ui::BoxIcon::Exclamation, {kRegistrationRows});
    return 0;
  }
  // The server's photos are told apart by their whole names: two that differ only in case are two photos.
  if (NameTaken(entry->fileName, -1, source == kFromRegisteredList)) {
    // The name shown is the file name, since that is what the server and the attachment slots are
    // compared by.
    ShowUser(2004, entry->fileName);
    return 0;
  }
  // Folder-page entries are found from the current image folder and the file name, while
  // registered and dropped entries carry their own full path.
  const std::string sourcePath = source == kFromFolderPage ? m_strImageFolder + entry->fileName : entry->fullPath;
  if (source != kFromRegisteredList) {
    // Folder and dropped photos are decoded once as a test, and one that cannot be loaded is
    // dropped with no staging. Registered photos skip this test.
    CImageBuffer probe;
    if (probe.LoadScaled(sourcePath, 1) != 0) return 0;
  }
  // A registered photo that could not be fetched at all has no file to stage: the server keeps it, the row and
  // the record carry its name.
  const bool nothingToStage = source == kFromRegisteredList && !entry->present &&
                              (!IsSafeLocalName(entry->fileName) || !platform::Exists(sourcePath));
  const std::string target = StagingPathOf(entry->fileName);
  if (!nothingToStage) {
    // A photo of the staging folder itself would be deleted before it is copied.
    if (platform::SameFile(sourcePath, target)) {
      ShowStop(1011, sourcePath);
      return 0;
    }
    // An earlier staged copy of the same name is removed first, with its attributes cleared so
    // that a read-only copy can also be deleted.
    if (platform::Exists(target)) {
      ClearFileAttributes(target);
      platform::DeleteFile(target);
    }
    if (!platform::CopyFile(sourcePath, target, true)) {
      ShowStop(1011, sourcePath);
      return 0;
    }
    // The new copy's attributes are cleared as well, so the staged file carries none over from its
    // source.
    ClearFileAttributes(target);
  }
  FileEntry* added = m_regList.AddCopy(*entry);
  if (!added) return 0;
  // This flag is true only for photos new to the server; rows coming from the registered list stay
  // false and are not sent as new photos.
  added->added = source != kFromRegisteredList;
  added->mark = 0;
  // The folder cell is marked so that it is painted as taken and so that a later click removes the
  // row instead of adding it.
  if (source == kFromFolderPage) entry->mark = 1;
  const int row = m_regList.Count() - 1;
  // A value other than -1 tells the painting that the list holds rows to draw.
  m_nRegFirst = 0;
  FillRow(row);
  m_nRegSelected = row;
  m_strRegCount = std::to_string(m_regList.Count());
  UpdateData(false);
  UpdateControls();
  return 1;
}

int CFormDialog::RemoveRegistrationRow(int row) {
  // An out-of-range row, or an empty one, returns 0 and changes nothing.
  if (row < 0 || row >= kRegistrationRows || !m_regList.At(row)) return 0;
  m_regList.RemoveAt(row);
  // The rows below move up with their thumbnails; the last row gets an empty buffer.
  for (int r = row; r + 1 < kRegistrationRows; ++r) {
    m_regImages[r] = std::move(m_regImages[r + 1]);
    m_bRowCheck[r] = m_bRowCheck[r + 1];
  }
  // The slot freed at the bottom gets a fresh buffer; with nothrow it may be null, and painting
  // skips a null buffer.
  m_regImages[kRegistrationRows - 1].reset(new (std::nothrow) CImageBuffer);
  m_bRowCheck[kRegistrationRows - 1] = false;
  // Every row from the removed one down is refilled, because each now shows the entry that was
  // below it.
  for (int r = row; r < kRegistrationRows; ++r) FillRow(r, false);
  if (m_regList.Count() == 0) m_nRegFirst = -1;
  // The selection follows its row. For example, removing row 2 while row 4 is selected leaves row
  // 3 selected, and removing the selected row leaves none.
  if (m_nRegSelected == row) {
    m_nRegSelected = -1;
  } else if (m_nRegSelected > row) {
    --m_nRegSelected;
  }
  m_strRegCount = std::to_string(m_regList.Count());
  UpdateData(false);
  UpdateControls();
  return 1;
}

void CFormDialog::OnRemoveRows() {
  if (m_regList.Count() == 0) {
    ShowUser(2022);
    return;
  }
  if (Ask(kAskRemovePhotos) != ui::BoxAnswer::Ok) return;
  UpdateData(true);
  // The ticks are copied once, so the loops below work from the person's choice even while
  // removals shift m_bRowCheck.
  std::array<bool, kRegistrationRows> checked = m_bRowCheck;
  // Folder cells are unmarked first, by name, while the rows to be removed still hold their
  // entries.
  for (int r = 0; r < kRegistrationRows; ++r) {
    const FileEntry* e = m_regList.At(r);
    if (!e || !checked[r]) continue;
    for (FileEntry* f = m_folderPage.Head(); f; f = f->next.get()) {
      if (f->fileName == e->fileName) f->mark = 0;
    }
  }
  // Removal runs from the bottom up, so each removal shifts only rows that have already been
  // handled and the remaining indices stay valid.
  for (int r = kRegistrationRows - 1; r >= 0; --r) {
    const FileEntry* e = m_regList.At(r);
    if (!e || !checked[r]) continue;
    // A row not shown as newly added was already on the server, so removing it counts as a
    // deletion for the registration.
    if (m_strRowState[r] != kAddedFileText) m_bDeleted = true;
    RemoveRegistrationRow(r);
  }
  // Once the list is empty, the registration list and the registered and dropped lists start over
  // together.
  if (m_regList.Count() == 0) {
    ResetRegistrationList();
    m_registeredListSlots.clear();
    m_nRegisteredSelected = -1;
    ResetDownloadedList(m_registeredList, m_registeredImages);
    ResetDownloadedList(m_droppedList, m_droppedImages);
  }
  m_nRegSelected = -1;
  RepaintRows();
  UpdateControls();
  for (int c = 0; c < kFolderCells; ++c) InvalidateItem(kCellNames[c]);
  Invalidate(false);
}

void CFormDialog::OnMoveRow(int row, int step) {
  const int other = row + step;
  // At() gives null outside the list, so moving the first row up or the last row down does
  // nothing.
  if (!m_regList.At(row) || !m_regList.At(other)) return;
  // For example, row 3 with step -1 gives other 2 and upper 2: entries, thumbnails and ticks of
  // rows 2 and 3 are swapped, and a selection on row 3 moves to row 2.
  const int upper = std::min(row, other);
  m_regList.SwapWithNext(upper);
  std::swap(m_regImages[upper], m_regImages[upper + 1]);
  std::swap(m_bRowCheck[upper], m_bRowCheck[upper + 1]);
  FillRow(upper, false);
  FillRow(upper + 1, false);
  if (m_nRegSelected == row) m_nRegSelected = other;
  RepaintRows();
  UpdateControls();
}

void CFormDialog::OnSelectRows(int linkId, bool check) {
  // Timer 2 is restarted after the change, with a negative configured time clamped to 0.
  KillTimer(2);
  for (int r = 0; r < kRegistrationRows; ++r) {
    if (m_regList.At(r)) m_bRowCheck[r] = check;
  }
  // Only the link whose id matches linkId stays highlighted.
  for (std::size_t i = 0; i < kLinks.size(); ++i) m_bLinkHighlight[i] = kLinks[i] == linkId;
  RepaintLinks();
  UpdateData(false);
  UpdateControls();
  SetTimer(2, static_cast<unsigned>(std::max(0, m_nUploadColorChangeTime)));
}

// ---- attachments ----

bool CFormDialog::AcceptAttachment(int k) {
  AttachmentSlot& slot = m_slots[k];
  // A path that is not a regular file is refused with message 2005 and the slot is emptied. This
  // function returns true only when the slot keeps its path.
  if (!platform::IsFile(slot.path)) {
    ShowUser(2005);
    slot.path.clear();
    return false;
  }
  // The size is clamped so that a -1 from FileSize is stored as 0.
  slot.size = std::max<std::int64_t>(0, platform::FileSize(slot.path));
  // The name is checked before the open, so LastError below reports the failed open only when the
  // name itself was usable.
  if (HasControlCharacter(slot.path) || !Readable(slot.path)) {
    m_pCtrl->ShowMessage(1012, ui::BoxIcon::Stop,
                         {slot.path, HasControlCharacter(slot.path) ? kUnusableNameError : platform::LastError()});
    slot.path.clear();
    slot.size = 0;
    return false;
  }
  return true;
}

void CFormDialog::OnAttach(bool browse) {
  m_bPathRejected = false;
  UpdateData(true);
  // Every way out of this function goes through finish, which redisplays the form and reports an
  // over-limit total through the control.
  auto finish = [this] {
    UpdateData(false);
    UpdateControls();
    Invalidate(false);
    RefreshSizes();
    if (m_nRemainingKB < 0) m_pCtrl->FireOnScrollResizeInfo();
  };
  // A refused path clears both the edit box and the remembered folder for the next browse.
  auto refuse = [this] {
    m_strAttachEdit.clear();
    m_strLastAttachPath.clear();
    m_bPathRejected = true;
  };
  if (browse) {
    ui::FileDialogRequest request;
    request.filter = kAttachFilter;
    request.defaultExtension = kAttachExtension;
    request.initialFolder = FolderOfPath(m_strAttachEdit.empty() ? m_strLastAttachPath : m_strAttachEdit);
    request.flags = ui::kHideReadOnly | ui::kNoChangeDir | ui::kFileMustExist;
    std::string chosen;
    // A cancelled file dialog leaves the edit box and the slots unchanged.
    if (!ui::CurrentServices().ChooseFile(request, this, chosen)) return finish();
    m_strAttachEdit = m_strLastAttachPath = chosen;
  }
  const std::string path = m_strAttachEdit;
  if (path.empty()) {
    // An empty path is only told about when it was typed; a browse never gets here with an empty
    // choice unless the dialog returned one.
    if (!browse) ShowUser(2007);
    return finish();
  }
  if (!platform::IsFile(path)) {
    ShowUser(2005);
    refuse();
    return finish();
  }
  if (HasControlCharacter(path) || !Readable(path)) {
    m_pCtrl->ShowMessage(1012, ui::BoxIcon::Stop,
                         {path, HasControlCharacter(path) ? kUnusableNameError : platform::LastError()});
    refuse();
    return finish();
  }
  // A path longer than kMaxPathBytes is cut in the edit box and flagged as rejected, and no slot
  // takes it.
  if (path.size() > kMaxPathBytes) {
    controls::ShowTextMessage(StringTable(), kPathTooLongText, ui::BoxIcon::Exclamation);
    m_strAttachEdit = CutPath(path);
    m_bPathRejected = true;
    return finish();
  }
  const std::string name = FileNameOfPath(path);
  if (!m_slots[0].path.empty() && !m_slots[1].path.empty()) {
    ShowUser(2006);
    return finish();
  }
  // Attachment names are compared case-blind against all photos and both slots.
  if (NameTaken(name, -1)) {
    ShowUser(2004, name);
    return finish();
  }
  // The first empty slot is filled, so a single attachment always sits in slot 0.
  const int k = m_slots[0].path.empty() ? 0 : 1;
  m_slots[k].path = path;
  // AcceptAttachment checks the path again and empties the slot on failure, so nothing is handed
  // to the control.
  if (!AcceptAttachment(k)) return finish();
  m_slots[k].displayName = name;
  m_slots[k].info = kAddedFileText;
  HandSlotToControl(k);
  Inform(kAttachedText[k]);
  FocusItem(kSlotDownloads[0]);
  finish();  // last: its resize event may make the host end the control
}

// Slot k's state is passed on to the control's entry k. An emptied slot clears that entry, an
// added file passes its path, and a registered file left in the second slot is not passed on.
void CFormDialog::HandSlotToControl(int k) {
  const AttachmentSlot& slot = m_slots[k];
  if (slot.path.empty()) {
    m_pCtrl->SetEstimateFileEntry("", "", k);
  } else if (slot.IsAdded()) {
    m_pCtrl->SetEstimateFileEntry(slot.path, kAddedFileText, k);
  } else if (k == 0) {
    // A registered file moved up from the second slot: the control's first entry becomes its second.
    m_pCtrl->SetEstimateFileEntry(slot.path, kRegisteredImageText, 0);
  }
}

void CFormDialog::OnRemoveAttachments() {
  // Message 2023 is shown when neither slot holds a file.
  if (m_slots[0].path.empty() && m_slots[1].path.empty()) {
    ShowUser(2023);
    return;
  }
  if (Ask(kAskRemoveAttachments) != ui::BoxAnswer::Ok) return;
  UpdateData(true);
  for (int k = 0; k < kAttachmentSlots; ++k) {
    AttachmentSlot& slot = m_slots[k];
    if (slot.path.empty() || !slot.checked) continue;
    // Dropping a file that came from the server counts as a deletion.
    if (!slot.IsAdded()) m_bDeleted = true;
    slot.path.clear();
    slot.displayName.clear();
    slot.info.clear();
    slot.checked = false;
    slot.size = 0;
    HandSlotToControl(k);
  }
  // When only the second slot is left filled, its file moves up so that the first slot is never
  // empty while the second is filled.
  if (m_slots[0].path.empty() && !m_slots[1].path.empty()) {
    AttachmentSlot& first = m_slots[0];
    AttachmentSlot& second = m_slots[1];
    first.path = std::move(second.path);
    first.displayName = std::move(second.displayName);
    first.info = std::move(second.info);
    first.size = second.size;
    first.checked = false;
    // A registered file keeps the server's number of its slot.
    first.downloadNumber = second.downloadNumber;
    // The emptied second slot keeps its own server number.
    second = AttachmentSlot{{}, {}, {}, 0, false, second.downloadNumber};
    HandSlotToControl(0);
    HandSlotToControl(1);
  }
  UpdateData(false);
  UpdateControls();
  Invalidate(false);
}

// ---- the image dialog ----

void CFormDialog::OpenImageDialog(int mode, int index) {
  // Mode 0 opens a folder-page cell, mode 1 an editable registration row, and any other mode a
  // read-only registration row.
  CImageDialog::Record record;
  CImageBuffer* thumbnail = nullptr;
  std::string folder;
  bool staged = false;
  if (mode == 0) {
    FileEntry* e = m_folderPage.At(index);
    if (!e) return;
    // The control keeps the folder only when it stands.
    m_pCtrl->SetImageFolder(m_strImageFolder);
    // The size is passed by pointer so that the dialog can update the entry's stored size.
    record = {e->fileName, e->lastWriteKey, &e->size, false};
    thumbnail = m_folderImages[index].get();
    folder = m_pCtrl->GetImageFolder();
  } else {
    FileEntry* e = m_regList.At(index);
    if (!e) return;
    e->editable = mode == 1 ? 1 : 0;
    record = {e->fileName, e->lastWriteKey, &e->size, mode == 1};
    thumbnail = m_regImages[index].get();
    folder = m_pCtrl->GetSystemFolder();
    staged = true;
  }
  CImageDialog dialog(*m_pCtrl, &record, thumbnail, folder, staged, m_pCtrl->GetAutoResizeWidth(),
                      m_pCtrl->GetAutoResizeHeight());
  // Only a result of 1 from the dialog leads to the sizes and rows being refreshed.
  if (dialog.DoModal() == 1) {
    RefreshSizes();
    RepaintRows();
    UpdateControls();
    Invalidate(false);
  }
}

void CFormDialog::OnBatchResize() {
  if (m_regList.Count() == 0) {
    ShowUser(2009);
    return;
  }
  if (Ask(kAskBatchResize) != ui::BoxAnswer::Ok) return;
  int changed = 0;
  std::string numbers;
  int row = 0;
  // Row counts each list entry from 0, so the numbers reported match the rows' places even when
  // entries are skipped.
  for (FileEntry* e = m_regList.Head(); e; e = e->next.get(), ++row) {
    // Only photos new to the server are resized; registered ones are left untouched.
    if (!e->added) continue;
    e->editable = 1;
    CImageDialog::Record record{e->fileName, e->lastWriteKey, &e->size, true};
    // Entries past the visible rows have no thumbnail, so null is passed for them.
    CImageDialog dialog(*m_pCtrl, &record, row < kRegistrationRows ? m_regImages[row].get() : nullptr,
                        m_pCtrl->GetSystemFolder(), true, m_pCtrl->GetAutoResizeWidth(),
                        m_pCtrl->GetAutoResizeHeight());
    // A photo that cannot be set up for the batch is skipped silently.
    if (dialog.SetUpForBatch() != 0) continue;
    if (dialog.ApplyRecommendedSize() == 1) {
      ++changed;
      numbers += std::to_string(row + 1) + kNumberSeparator;
    }
  }
  if (changed == 0) {
    ShowUser(2021);
    return;
  }
  // At this point changed is at least 1, so one trailing separator exists to cut. For example,
  // rows 1 and 3 changed give "1" separator "3" after the cut.
  numbers.resize(numbers.size() - std::strlen(kNumberSeparator));
  Inform(std::to_string(changed) + kBatchResizeDone + numbers);
  RefreshSizes();
  RepaintRows();
  UpdateControls();
  Invalidate(false);
}

// ---- the check before a registration ----

int CFormDialog::PreRegistrationCheck(const std::string& stagingFolder) {
  // Each step's result below 1 (0 or -1) stops the sequence and is returned as is. The set is
  // handed over only after all three steps pass.
  if (const int result = CheckBeforeRegistration(stagingFolder); result < 1) return result;
  UploadSet set;
  if (const int result = CollectUploadPhotos(stagingFolder, set); result < 1) return result;
  if (const int result = CollectUploadAttachments(set); result < 1) return result;
  HandOverUploadSet(std::move(set));
  return 1;
}

int CFormDialog::CheckBeforeRegistration(const std::string& stagingFolder) {
  UpdateData(true);
  RefreshSizes();
  // The total in KB is refreshed just above, before it is compared with the control's limit.
  if (m_pCtrl->GetMaxByte() < m_nTotalKB) {
    ShowUser(kMessageUploadTooLarge);
    if (m_nRemainingKB < 0) m_pCtrl->FireOnScrollResizeInfo();
    return -1;
  }
  if (m_strComment.find('\t') != std::string::npos) {
    ShowUser(kMessageTabInComment);
    return -1;
  }
  m_nMaxCommentByte = m_pCtrl->GetMaxCommentByte();
  // The limit is counted in bytes of the comment string, not in characters.
  if (static_cast<long long>(m_strComment.size()) > m_nMaxCommentByte) {
    ShowUser(kMessageCommentTooLong);
    return -1;
  }
  if (!platform::IsFolder(stagingFolder)) {
    ShowStop(kMessageNoSystemFolder, stagingFolder);
    return -1;
  }
  // Something counts as added when any registration row is shown as newly added or any attachment
  // slot holds an added file.
  m_bAdded = std::any_of(m_strRowState.begin(), m_strRowState.end(),
                         [](const std::string& state) { return state == kAddedFileText; }) ||
             std::any_of(m_slots.begin(), m_slots.end(), [](const AttachmentSlot& s) { return s.IsAdded(); });
  // With the check enabled, an unchanged list and attachments are refused when the item is new
  // (m_strNewItem is "1") or the comment still equals the one loaded.
  if (m_pCtrl->GetUPLOAD_CHECK() != "0") {
    const bool unchanged = !m_bAdded && !m_bDeleted;
    if (unchanged && (m_strNewItem == "1" || m_strComment == m_strCommentAsLoaded)) {
      ShowUser(kMessageNothingChanged);
      return -1;
    }
  }
  return 1;
}

int CFormDialog::CollectUploadPhotos(const std::string& stagingFolder, UploadSet& set) {
  std::string staging = stagingFolder;
  // A delimiter is appended only when the folder does not already end with one.
  if (staging.empty() || staging.back() != platform::kDelimiter) staging += platform::kDelimiter;
  for (const FileEntry* e = m_regList.Head(); e; e = e->next.get()) {
    UploadPhotoRow row;
    row.path = staging + e->fileName;
    row.registered = e->group == kRegisteredImageText;
    row.serverName = e->fileName;
    // A registered photo is sent under the server name of the first registered slot whose local
    // name matches, and otherwise under its own file name.
    if (row.registered) {
      for (const RegisteredSlot& slot : m_registered) {
        if (!slot.serverName.empty() && slot.localName == e->fileName) {
          row.serverName = slot.serverName;
          break;
        }
      }
    } else {
      int width = 0, height = 0, components = 0, fileWidth = 0, fileHeight = 0;
      // A new photo's staged copy must still decode, and its width and height are taken from the
      // file.
      if (!ReadJpegFileScaled(row.path, 1, width, height, components, fileWidth, fileHeight)) {
        ShowStop(kMessageStagedImageMissing, row.path);
        return -1;
      }
      row.width = fileWidth;
      row.height = fileHeight;
    }
    row.fileTime = e->lastWriteKey;
    row.entryTime = e->entryKey;
    set.photos.push_back(std::move(row));
  }
  return 1;
}

int CFormDialog::CollectUploadAttachments(UploadSet& set) {
  for (int k = 0; k < kAttachmentSlots; ++k) {
    const AttachmentSlot& slot = m_slots[k];
    // Only files added in this session are checked and collected; registered attachments stay on
    // the server.
    if (slot.path.empty() || !slot.IsAdded()) continue;
    // The slot number shown in messages counts from 1.
    const std::string number = std::to_string(k + 1);
    if (!platform::IsFile(slot.path)) {
      // Missing or empty files return 0, while an unreadable file time returns -1 below.
      ShowUser(kMessageAttachmentMissing, number);
      return 0;
    }
    // A device or FIFO has no size (-1): it is no file to register, and reading it would never end.
    if (platform::FileSize(slot.path) <= 0) {
      ShowUser(kMessageAttachmentEmpty, number);
      return 0;
    }
    platform::FileTime creation, lastWrite;
    if (!platform::GetFileTimes(slot.path, &creation, &lastWrite)) {
      // The entry cannot be read: said, rather than a registration that silently does not start.
      m_pCtrl->ShowMessage(kMessageFileReadFailed, ui::BoxIcon::Stop, {slot.path, platform::LastError()});
      return -1;
    }
    // Times are stored by slot index, while the paths are appended in slot order.
    set.addedFileTimes[k] = TimeKeyOf(lastWrite);
    set.estimateFiles.push_back(slot.path);
  }
  return 1;
}

void CFormDialog::HandOverUploadSet(UploadSet set) {
  // The folder is set on the control and then read back, so the set records the folder the control
  // actually kept.
  m_pCtrl->SetImageFolder(m_strImageFolder);
  set.imageFolder = m_pCtrl->GetImageFolder();
  set.added = m_bAdded;
  set.deleted = m_bDeleted;
  set.comment = m_strComment;
  m_pCtrl->SetAddList(AddedFlag());
  m_pCtrl->SetDeleteList(DeletedFlag());
  m_pCtrl->SetDBComment(m_strComment);
  // The control receives the set before it is moved into the form's own copy.
  m_pCtrl->SetUploadSet(set);
  m_uploadSet = std::move(set);
}

void CFormDialog::OnRegister() {
  // The check runs before the question, so a refused registration never asks.
  if (PreRegistrationCheck(StagingFolder()) < 1) return;
  if (Ask(kAskRegister) != ui::BoxAnswer::Ok) return;
  // The status event of the mode change may make the host end the control, and this form with it: the control
  // is kept for the two calls and nothing of the form is used after the first.
  CQuillonCtrl* ctrl = m_pCtrl;
  // The reference holds the control alive through both calls, even if the form is destroyed during
  // ShowMode.
  platform::com::ComPtr<CQuillonCtrl> keep(ctrl);
  ctrl->ShowMode(2);
  if (ctrl->IsCreated()) ctrl->StartRegistration();
}

}  // namespace quillon
