/*
 * Drives windows and dialogs the way a person at the screen would. Each control action first uses
 * Reachable to check that the control exists, is shown and is enabled. It then sends real Qt
 * mouse, key or drag-and-drop events with QApplication::sendEvent, so the widgets' own handlers
 * and the dialog's notifications run as they would for a person. Every successful action ends with
 * DispatchPendingMessages, so queued work has run before it returns. Failures return false, with a
 * message written through the error pointer when one is given.
 */
#include "platform/ui/driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QUrl>

#include <cstdio>
#include <deque>

#include "controls.h"
#include "internal.h"
#include "keys.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "qt_text.h"

namespace platform::ui::driver {

using detail::ControlRecord;
using detail::WindowAccess;

namespace {

// Always returns false, so a caller can write `return Fail(...)`; a null error pointer just drops
// the message.
bool Fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

bool Fail(std::string* error, const char* format, int id) {
  if (error) {
    char buf[128];
    // The formatted message is cut to fit the 127 characters of the buffer, so a long format
    // cannot overrun it.
    std::snprintf(buf, sizeof buf, format, id);
    *error = buf;
  }
  return false;
}

// The control a person could act on: there, shown and enabled.
ControlRecord* Reachable(Dialog& dialog, int id, std::string* error) {
  // The checks run in order: an absent control is reported before a hidden one, and a hidden one
  // before a disabled one.
  ControlRecord* r = WindowAccess::Impl(dialog).Find(id);
  if (!r) {
    Fail(error, "no control %d", id);
    return nullptr;
  }
  if (!r->widget->isVisible()) {
    Fail(error, "control %d is not visible", id);
    return nullptr;
  }
  if (!r->widget->isEnabled()) {
    Fail(error, "control %d is disabled", id);
    return nullptr;
  }
  return r;
}

void SendMouse(QWidget* target, QPoint local, QEvent::Type type, Qt::MouseButtons held) {
  // Qt wants the point three ways: local to the target, relative to its top-level window (the
  // scene position), and on the screen.
  QPointF global = target->mapToGlobal(QPointF(local));
  QPointF scene = target->window()->mapFromGlobal(global);
  // The button that causes the event is always the left one; held gives the buttons still down
  // afterwards, which is Left on a press and none on a release.
  QMouseEvent e(type, QPointF(local), scene, global, Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

// Integer halves, so a 75×23 widget is hit at (37, 11).
QPoint Centre(const QWidget* w) { return QPoint(w->width() / 2, w->height() / 2); }

void PressAndRelease(QWidget* target, QPoint local) {
  SendMouse(target, local, QEvent::MouseButtonPress, Qt::LeftButton);
  SendMouse(target, local, QEvent::MouseButtonRelease, Qt::NoButton);
}

// The widget a click at a point of w reaches, as the window system would find it.
void ClickAt(QWidget* w, QPoint local) {
  QWidget* top = w->window();
  QPoint inTop = w->mapTo(top, local);
  // A point that falls on no child lands on the top-level window itself, so the press and release
  // always have a target.
  QWidget* hit = top->childAt(inTop);
  if (!hit) hit = top;
  PressAndRelease(hit, hit->mapFrom(top, inTop));
}

void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent e(type, key, modifiers, text);
  QApplication::sendEvent(target, &e);
}

}  // namespace

bool Click(Dialog& dialog, int id, std::string* error) {
  ControlRecord* r = Reachable(dialog, id, error);
  if (!r) return false;
  QWidget* w = r->widget;
  // Only controls that take focus get it, so a click on a static control leaves the focus where it
  // was.
  if (w->focusPolicy() != Qt::NoFocus) dialog.FocusItem(id);
  switch (r->kind) {
    // For these kinds the focus is the whole effect; no mouse event is sent. Choosing an entry or
    // a row goes through Select instead.
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::ListView:
      break;
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::Link:
      // Buttons, check boxes and links get the press and release straight on their widget, so a
      // child or overlap cannot take the click.
      PressAndRelease(w, Centre(w));
      break;
    default:
      // Any other kind is clicked by hit-testing from the window, so the click reaches whatever
      // widget lies on top at the control's centre.
      ClickAt(w, Centre(w));
      break;
  }
  DispatchPendingMessages();
  return true;
}

bool Type(Dialog& dialog, int id, const std::string& text, std::string* error) {
  ControlRecord* r = Reachable(dialog, id, error);
  if (!r) return false;
  if (r->kind != ControlKind::Edit) return Fail(error, "control %d is no edit", id);
  if (r->style & kReadOnly) return Fail(error, "edit %d is read-only", id);
  dialog.FocusItem(id);
  // What does not fit the limit is not taken, as the edit takes no more than that.
  std::string fitting = text;
  // A limit of 0 or less means no limit, and the text goes in whole.
  if (r->editLimit > 0) fitting.resize(CutLength(text, static_cast<std::size_t>(r->editLimit)));
  QString s = detail::ToQt(fitting);
  if (auto* line = qobject_cast<QLineEdit*>(r->widget)) {
    // Everything is selected first, so the new text replaces the old one instead of being added to
    // it, as a person's selection and typing would.
    line->selectAll();
    if (s.isEmpty()) {
      // Empty text removes the selection, which leaves the edit empty.
      line->del();
    } else {
      line->insert(s);
    }
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(r->widget)) {
    box->selectAll();
    box->insertPlainText(detail::ToEditText(s));
  }
  DispatchPendingMessages();
  return true;
}

bool Check(Dialog& dialog, int id, bool checked, std::string* error) {
  if (dialog.HasItem(id) && dialog.ItemKind(id) != ControlKind::CheckBox) {
    return Fail(error, "control %d is no check box", id);
  }
  // A check box that is already in the wanted state is not clicked, since a click would flip it.
  // Only reachability is reported, so a hidden box still fails.
  if (dialog.HasItem(id) && dialog.IsItemChecked(id) == checked) return Reachable(dialog, id, error) != nullptr;
  return Click(dialog, id, error);
}

bool Select(Dialog& dialog, int id, int index, std::string* error) {
  ControlRecord* r = Reachable(dialog, id, error);
  if (!r) return false;
  if (auto* combo = qobject_cast<QComboBox*>(r->widget)) {
    if (index < 0 || index >= combo->count()) return Fail(error, "combo box %d has no such entry", id);
    dialog.FocusItem(id);
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a user's choice; it is
    // emitted by hand so that handlers see a person's pick.
    emit combo->activated(index);
  } else if (auto* table = qobject_cast<QTableWidget*>(r->widget)) {
    if (index < 0 || index >= table->rowCount()) return Fail(error, "list %d has no such row", id);
    dialog.FocusItem(id);
    QTableWidgetItem* item = table->item(index, 0);
    // Scrolling comes first so that the row's rectangle lies inside the viewport when the click is
    // sent to its first cell.
    table->scrollToItem(item);
    PressAndRelease(table->viewport(), table->visualItemRect(item).center());
  } else {
    return Fail(error, "control %d is no combo box or list", id);
  }
  DispatchPendingMessages();
  return true;
}

bool DragColumn(Dialog& dialog, int id, int column, int width, std::string* error) {
  ControlRecord* r = Reachable(dialog, id, error);
  if (!r) return false;
  auto* table = qobject_cast<QTableWidget*>(r->widget);
  if (!table) return Fail(error, "control %d is no list", id);
  if (column < 0 || column >= table->columnCount()) return Fail(error, "list %d has no such column", id);
  QHeaderView* header = table->horizontalHeader();
  QWidget* port = header->viewport();
  // The grip is the last pixel of the section. For a section at viewport position 100 and 80 wide,
  // edge is 179; to reach width 120 the drag ends at 179 + 40 = 219.
  int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
  int y = port->height() / 2;
  int to = edge + (width - header->sectionSize(column));
  SendMouse(port, QPoint(edge, y), QEvent::MouseButtonPress, Qt::LeftButton);
  SendMouse(port, QPoint(to, y), QEvent::MouseMove, Qt::LeftButton);
  SendMouse(port, QPoint(to, y), QEvent::MouseButtonRelease, Qt::NoButton);
  DispatchPendingMessages();
  return true;
}

bool PressKey(Window& window, int vk, bool ctrl, std::string* error) {
  // Ctrl alone, without Shift.
  return PressKey(window, vk, HeldKeys{ctrl, false}, error);
}

bool PressKey(Window& window, int vk, HeldKeys held, std::string* error) {
  QWidget* w = detail::WidgetOf(window);
  if (!w) return Fail(error, "the window does not stand");
  int key = detail::QtKeyOf(vk);
  if (key == Qt::Key_unknown) return Fail(error, "no key for virtual key %d", vk);
  // Qt names Shift+Tab a key of its own.
  if (key == Qt::Key_Tab && held.shift) key = Qt::Key_Backtab;
  QWidget* focus = QApplication::focusWidget();
  // The key goes to the focused widget when that widget lies in this window; otherwise to the
  // window's own focus widget, or to the window itself.
  QWidget* target = focus && (focus == w || w->isAncestorOf(focus)) ? focus : (w->focusWidget() ? w->focusWidget() : w);
  QString text;
  // Text is only filled in without Ctrl. For example, vk 'A' gives "a", or "A" with Shift held;
  // digits and space give themselves. Shift+Tab carries no text.
  if (!held.ctrl) {
    if (vk >= 'A' && vk <= 'Z') text = QChar(held.shift ? vk : vk - 'A' + 'a');
    if ((vk >= '0' && vk <= '9') || vk == vk::kSpace) text = QChar(vk);
    if (vk == vk::kTab && !held.shift) text = QChar('\t');
  }
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  if (held.ctrl) mods |= Qt::ControlModifier;
  if (held.shift) mods |= Qt::ShiftModifier;
  // The modifier keys go down before the key and come up after it, in reverse order. On the Ctrl
  // release, Shift is reported as still held when it is held.
  if (held.shift) SendKey(target, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, {});
  if (held.ctrl) SendKey(target, QEvent::KeyPress, Qt::Key_Control, mods, {});
  // The focus may move on the press: the release goes where the focus is then, as a person's would.
  SendKey(target, QEvent::KeyPress, key, mods, text);
  QWidget* now = QApplication::focusWidget();
  if (now && (now == w || w->isAncestorOf(now))) target = now;
  SendKey(target, QEvent::KeyRelease, key, mods, text);
  if (held.ctrl) SendKey(target, QEvent::KeyRelease, Qt::Key_Control, held.shift ? Qt::ShiftModifier : Qt::NoModifier, {});
  if (held.shift) SendKey(target, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, {});
  DispatchPendingMessages();
  return true;
}

std::vector<int> TabRound(Dialog& dialog, bool backward) {
  std::vector<int> ids;
  // One press more than there are controls is enough to go round once, and it bounds the loop when
  // the focus never comes back to the first control.
  const std::size_t most = WindowAccess::Impl(dialog).controls.size() + 1;
  for (std::size_t i = 0; i < most; ++i) {
    if (!PressKey(dialog, vk::kTab, HeldKeys{false, backward})) break;
    const int id = dialog.FocusedItem();
    // The round ends when no control holds the focus (id 0) or when the focus is back on the first
    // control reached.
    if (id == 0 || (!ids.empty() && id == ids.front())) break;
    ids.push_back(id);
  }
  return ids;
}

bool DropFiles(Window& window, const std::vector<std::string>& paths, std::string* error) {
  QWidget* w = detail::WidgetOf(window);
  if (!w) return Fail(error, "the window does not stand");
  // The window must accept files before any drag is sent.
  if (!WindowAccess::Impl(window).acceptFiles) return Fail(error, "the window takes no files");
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(detail::ToQt(p)));
  mime.setUrls(urls);
  QPointF at = QPointF(Centre(w));
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  // Qt only delivers a drop after an accepted drag-enter, so a refusal here stops the drop.
  if (!enter.isAccepted()) return Fail(error, "the window refused the files");
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  DispatchPendingMessages();
  return true;
}

Dialog* VisibleDialog(Window& root) {
  const auto& modal = detail::ModalDialogs();
  // Modal dialogs come first, innermost first. A dialog counts when it is root itself or has root
  // among its parents.
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
    for (Window* w = *it; w; w = w->Parent()) {
      if (w == &root) return *it;
    }
  }
  // Otherwise a breadth-first search over root's windows returns the nearest created, visible
  // window that is a dialog; root itself is skipped.
  std::deque<Window*> queue{&root};
  while (!queue.empty()) {
    Window* w = queue.front();
    queue.pop_front();
    if (w != &root && WindowAccess::Impl(*w).dialog && w->IsCreated() && w->IsVisible()) {
      return WindowAccess::Impl(*w).dialog;
    }
    for (Window* child : w->Children()) queue.push_back(child);
  }
  return nullptr;
}

}  // namespace platform::ui::driver
