// The selection control's dialog templates, like a resource script: the about box (1), the registration dialog
// (204) and the estimate-file selection dialog (245). Positions are dialog units.
#include "TamselResources.h"

#include "TamselLib.h"

namespace tamsel {

using namespace platform::ui;

const DialogTemplate& TamselAboutBoxTemplate() {
  static const DialogTemplate t = controls::AboutBoxTemplate(kTamselIdentity);
  return t;
}

const DialogTemplate& UploadDialogTemplate() {
  static const DialogTemplate t{
      kIddUploadDialog, "", kChildDialog, 0, 0, 350, 195, "ＭＳ Ｐゴシック", 12,
      {
          {1004, ControlKind::Edit, "", kReadOnly | kAlignCenter, 20, 60, 310, 20},
          {247, ControlKind::Edit, "", kReadOnly | kAlignCenter, 20, 88, 310, 14},
          {kNoId, ControlKind::Static, "Ver.", 0, 290, 165, 20, 8},
          {477, ControlKind::Static, kTamselIdentity.version, 0, 315, 165, 35, 8},
      }};
  return t;
}

const DialogTemplate& VekSelectDialogTemplate() {
  constexpr unsigned kList = kSingleSelection | kShowSelectionAlways | kNoSortHeader | kGridLines | kFullRowSelect;
  static const DialogTemplate t{
      kIddVekSelectDialog, "", kChildDialog, 0, 0, 350, 195, "ＭＳ Ｐゴシック", 12,
      {
          // The frame comes first, so that it lies beneath the others once it covers the whole dialog. The
          // rest stand in the resource's order, which is the order Tab takes: the folder, the list, "読込",
          // "キャンセル", "参照", then the paging buttons above and below.
          {335, ControlKind::Picture, "", 0, 334, 7, 16, 10},
          {326, ControlKind::Static, "フォルダ参照：", 0, 26, 10, 47, 8},
          {247, ControlKind::Edit, "", kReadOnly, 74, 7, 213, 14},
          {kNoId, ControlKind::Static, "ファイル数：", 0, 0, 35, 38, 8},
          {327, ControlKind::Static, "0", kAlignRight, 38, 35, 26, 8},
          {kNoId, ControlKind::Static, "件", 0, 67, 35, 8, 8},
          {325, ControlKind::ListView, "", kList, 0, 44, 347, 99},
          {kIdOk, ControlKind::Button, "読込", 0, 176, 161, 50, 14},
          {kIdCancel, ControlKind::Button, "キャンセル", 0, 118, 161, 50, 14},
          {205, ControlKind::Button, "参照", 0, 293, 6, 26, 15},
          // The page statics hold four digits each with room beside them ("1000 / 1000 ページ"), so the "前へ"
          // buttons stand a little further left; the count holds five digits.
          {328, ControlKind::Button, "前へ", 0, 240, 33, 17, 11},
          {1001, ControlKind::Button, "次へ", 0, 330, 33, 17, 11},
          {329, ControlKind::Button, "前へ", 0, 240, 143, 17, 11},
          {1002, ControlKind::Button, "次へ", 0, 330, 143, 17, 11},
          {469, ControlKind::Static, "0", kAlignRight, 259, 35, 20, 8},
          {461, ControlKind::Static, "/", kAlignCenter, 279, 35, 7, 8},
          {470, ControlKind::Static, "0", 0, 286, 35, 20, 8},
          {462, ControlKind::Static, "ページ", 0, 308, 35, 21, 8},
          {463, ControlKind::Static, "0", kAlignRight, 259, 145, 20, 8},
          {467, ControlKind::Static, "/", kAlignCenter, 279, 145, 7, 8},
          {466, ControlKind::Static, "0", 0, 286, 145, 20, 8},
          {468, ControlKind::Static, "ページ", 0, 308, 145, 21, 8},
          {kNoId, ControlKind::Static, "Ver.", 0, 290, 165, 20, 8},
          {477, ControlKind::Static, kTamselIdentity.version, 0, 315, 165, 35, 8},
      }};
  return t;
}

}  // namespace tamsel
