/*
 * Implements Dialog on top of Qt widgets: it builds a window from a template, creates its
 * controls, runs a modal loop and gives access to each control by its id. DialogImpl keeps the
 * control records in creation order along with the creating, ended and modal flags and the running
 * loop, and every by-id call goes through its linear Find. Build does the creation steps that
 * Create and DoModal share, and DoModal then runs a nested QEventLoop until EndDialog or Release
 * exits it. List views keep a snapshot of each row's selected and focused bits, so ListChanged
 * reports only the rows whose bits changed, while the program's own edits set settingText or
 * batching to keep them quiet.
 */
#include "platform/ui/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>

#include "controls.h"
#include "internal.h"
#include "platform/env.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "qt_text.h"

namespace platform::ui {

using detail::ControlRecord;
using detail::DialogImpl;
using detail::FromQt;
using detail::ToQt;
using detail::WindowAccess;

namespace detail {

namespace {

// The modal dialogs now running, in the order they were entered: DoModal pushes one, and its leave
// lambda removes it on every way out, so nested modals stack here.
std::vector<Dialog*> g_modal;

QColor ToQColor(Colour c) { return QColor(c.r, c.g, c.b); }

// Picks the colour class that OnCtlColor is asked about: a read-only edit is coloured as a static,
// combo boxes and list views as list boxes, and any kind not named here as a static.
CtlColorType ColorTypeOf(const ControlRecord& r) {
  switch (r.kind) {
    case ControlKind::Edit:
      return (r.style & kReadOnly) ? CtlColorType::Static : CtlColorType::Edit;
    case ControlKind::Button:
      return CtlColorType::Button;
    case ControlKind::ComboBox:
    case ControlKind::ListView:
      return CtlColorType::ListBox;
    default:
      return CtlColorType::Static;
  }
}

// All four fields are compared, so ApplyColours rebuilds the palette only when the handler's
// answer really differs from the last one applied.
bool SameColours(const ControlColors& a, const ControlColors& b) {
  return a.brush == b.brush && a.text == b.text && a.transparent == b.transparent &&
         a.textBackground == b.textBackground;
}

}  // namespace

const std::vector<Dialog*>& ModalDialogs() { return g_modal; }

// A linear search in creation order, so with a duplicate id the first-created control wins; an
// unknown id gives null, which every by-id method checks.
ControlRecord* DialogImpl::Find(int id) const {
  for (ControlRecord* r : controls) {
    if (r->id == id) return r;
  }
  return nullptr;
}

QWidget* ItemWidget(const Dialog& dialog, int id) {
  ControlRecord* r = WindowAccess::Impl(dialog).Find(id);
  return r ? r->widget : nullptr;
}

// Climbs from the object through its parents, so focus on a child inside a control still maps to
// that control's record. The climb stops after checking the object that owns the events filter, so
// no ancestor above it is matched; a null start gives null.
ControlRecord* DialogImpl::FindWidget(const QObject* widget) const {
  for (const QObject* o = widget; o; o = o->parent()) {
    for (ControlRecord* r : controls) {
      if (r->widget == o) return r;
    }
    if (events && o == events->parent()) break;
  }
  return nullptr;
}

// Notifications are dropped until the dialog's window exists and control creation has finished.
// When OnCommand leaves a click on OK or Cancel unhandled in a modal dialog, that click ends the
// dialog with its id, so an unhandled Cancel makes DoModal return kIdCancel.
void DialogImpl::Command(int id, int code) {
  if (!self || creating || !WindowAccess::Impl(static_cast<Window&>(*self)).widget) return;
  bool handled = WindowAccess::OnCommand(*self, id, code);
  if (!handled && code == notify::kClicked && (id == kIdOk || id == kIdCancel) && modal) self->EndDialog(id);
}

// List views are never asked here. Whatever the handler leaves unset is filled in: the default
// brush for the colour class, and black text.
ControlColors DialogImpl::ColoursOf(const ControlRecord& record) {
  ControlColors c;
  CtlColorType type = ColorTypeOf(record);
  if (self && record.kind != ControlKind::ListView) WindowAccess::OnCtlColor(*self, record.id, type, c);
  if (!c.brush) c.brush = DefaultBrush(type);
  if (!c.text) c.text = Rgb(0, 0, 0);
  return c;
}

// Buttons, list views, progress bars and browsers keep their own palettes.
void DialogImpl::ApplyColours(ControlRecord& r) {
  if (r.kind == ControlKind::Button || r.kind == ControlKind::ListView || r.kind == ControlKind::Progress ||
      r.kind == ControlKind::Browser) {
    return;
  }
  ControlColors c = ColoursOf(r);
  // The first call always applies. A later call applies only when the answer changed, because
  // setting a palette repaints the widget.
  if (r.coloursApplied && SameColours(c, r.applied)) return;
  r.coloursApplied = true;
  r.applied = c;
  QPalette p = r.widget->palette();
  QColor brush = ToQColor(*c.brush), text = ToQColor(*c.text);
  // The brush goes into the window, base and button roles and the text colour into all three text
  // roles, so whichever role the style paints with carries the dialog's colours.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Window, brush);
    p.setColor(g, QPalette::Base, brush);
    p.setColor(g, QPalette::Button, brush);
    p.setColor(g, QPalette::WindowText, text);
    p.setColor(g, QPalette::Text, text);
    p.setColor(g, QPalette::ButtonText, text);
  }
  // Only the backgrounds are set for disabled controls, so disabled text keeps the style's own
  // colour.
  p.setColor(QPalette::Disabled, QPalette::Window, brush);
  p.setColor(QPalette::Disabled, QPalette::Base, brush);
  r.widget->setPalette(p);
}

void DialogImpl::ApplyAllColours() {
  for (ControlRecord* r : controls) ApplyColours(*r);
}

namespace {

// Turns the selection model into the kRowSelected and kRowFocused bits: a row counts as focused
// when the current index lies on it. ListChanged, ListBaseline and ListRowState all rely on these
// bits.
unsigned RowState(QTableWidget* t, int row) {
  unsigned state = 0;
  if (t->selectionModel()->isRowSelected(row, QModelIndex())) state |= kRowSelected;
  if (t->selectionModel()->currentIndex().isValid() && t->selectionModel()->currentIndex().row() == row) {
    state |= kRowFocused;
  }
  return state;
}

}  // namespace

// Compares each row's bits with the stored snapshot and sends one ItemChanged with the old and new
// bits for each row that differs. Rows past the old snapshot count as 0 before: if two rows were
// unselected and now three rows exist with only the third selected, only the third is reported.
// The snapshot is replaced before any report, so a handler that changes the list again is compared
// against the new state.
void DialogImpl::ListChanged(ControlRecord& r) {
  if (creating || r.settingText || r.batching || !self) return;
  auto* t = static_cast<QTableWidget*>(r.widget);
  const int rows = t->rowCount();
  std::vector<unsigned> now(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) now[static_cast<std::size_t>(row)] = RowState(t, row);
  std::vector<unsigned> before = r.rowStates;
  before.resize(now.size(), 0);
  r.rowStates = now;
  for (int row = 0; row < rows; ++row) {
    unsigned was = before[static_cast<std::size_t>(row)], is = now[static_cast<std::size_t>(row)];
    // self is read again before each report, so the reports stop once it is cleared.
    if (was == is || !self) continue;
    ListNotification n{r.id, ListEvent::ItemChanged, row, -1, 0, was, is};
    WindowAccess::OnListNotify(*self, n);
  }
}

// Takes the current bits as the snapshot without reporting anything, so rows the program inserts
// or clears are not reported as changes.
void DialogImpl::ListBaseline(ControlRecord& r) {
  auto* t = static_cast<QTableWidget*>(r.widget);
  r.rowStates.assign(static_cast<std::size_t>(t->rowCount()), 0);
  for (int row = 0; row < t->rowCount(); ++row) r.rowStates[static_cast<std::size_t>(row)] = RowState(t, row);
}

// Moves the focus to the next or previous control that is a tab stop, shown and enabled, in
// creation order and wrapping around. When the focus is on no control, the search starts before
// the first control going forward or after the last going back. With four controls, going forward
// from index 3 gives (4 % 4 + 4) % 4 = 0, and going back from index 0 gives (-1 % 4 + 4) % 4 = 3.
// It returns false when there are no controls or none qualifies.
bool DialogImpl::TabFrom(const QWidget* focused, bool forward) {
  const int n = static_cast<int>(controls.size());
  if (n == 0) return false;
  ControlRecord* from = FindWidget(focused);
  int at = -1;
  for (int i = 0; i < n && from; ++i) {
    if (controls[static_cast<std::size_t>(i)] == from) at = i;
  }
  if (at < 0) at = forward ? -1 : n;
  for (int step = 1; step <= n; ++step) {
    const int i = ((forward ? at + step : at - step) % n + n) % n;
    ControlRecord* r = controls[static_cast<std::size_t>(i)];
    if (!IsTabStop(*r) || r->widget->isHidden() || !r->widget->isEnabled()) continue;
    r->widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}

// Exits a running loop and marks the dialog ended, so DoModal will not start one. It then gives
// the label, report list, row delegate and event filter null pointers and drops every signal
// connection from each control, its selection model and its header, so events arriving during
// teardown no longer reach this impl.
void DialogImpl::Release() {
  if (loop) loop->exit(0);
  ended = true;
  for (ControlRecord* r : controls) {
    QWidget* w = r->widget;
    if (auto* label = dynamic_cast<Label*>(w)) label->Detach();
    if (auto* list = dynamic_cast<ReportList*>(w)) list->Detach();
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
      if (auto* rows = dynamic_cast<RowColours*>(table->itemDelegate())) rows->Detach();
      QObject::disconnect(table->selectionModel(), nullptr, nullptr, nullptr);
      QObject::disconnect(table->horizontalHeader(), nullptr, nullptr, nullptr);
    }
    QObject::disconnect(w, nullptr, nullptr, nullptr);
  }
  controls.clear();
  if (events) events->Detach();
  events = nullptr;
}

}  // namespace detail

// Links both ways: the impl back to this Dialog, and the window's impl to it as a dialog. The
// destructor undoes the second link after Teardown.
Dialog::Dialog() : dimpl_(std::make_unique<DialogImpl>()) {
  dimpl_->self = this;
  WindowAccess::Impl(static_cast<Window&>(*this)).dialog = this;
}

Dialog::~Dialog() {
  detail::Teardown(*this);
  WindowAccess::Impl(static_cast<Window&>(*this)).dialog = nullptr;
}

namespace {

// The creation steps that modeless and modal dialogs share: the window, OnCreate, the controls, OnInitDialog.
bool Build(Dialog& dialog, const DialogTemplate& t, Window* parent, QWidget* parentWidget, Qt::WindowFlags flags) {
  // Creation fails when the widget cannot be attached, or when OnCreate returns -1, in which case
  // the widget is detached again.
  DialogImpl& d = WindowAccess::Impl(dialog);
  Environment& env = CurrentEnvironment();
  // Dialog units come from the template font at the screen's vertical DPI, and the template
  // rectangle is converted with them, so the whole layout scales with the font.
  QFont font = detail::TemplateFont(t.font, t.fontSize, env.ScreenDpiY());
  d.units = detail::UnitsOf(font);
  d.templateId = t.id;
  // ended and result are reset so that a Dialog object used again starts fresh.
  d.ended = false;
  d.result = 0;
  Rect r = detail::ItemPixels(t.x, t.y, t.cx, t.cy, d.units);
  d.templateRect = r;
  if (!detail::AttachWidget(dialog, parent, parentWidget, flags, r)) return false;
  QWidget* w = detail::WidgetOf(dialog);
  // The window stays hidden while the controls are made; Create and DoModal show it afterwards.
  w->hide();
  w->setFont(font);
  w->setWindowTitle(ToQt(t.caption));
  if (WindowAccess::OnCreate(dialog) == -1) {
    detail::DetachWidget(dialog);
    return false;
  }
  // While creating is set, Command ignores notifications and ListChanged stays quiet as the
  // controls are filled.
  d.creating = true;
  detail::CreateControls(dialog, t);
  d.creating = false;
  // OnInitDialog's answer decides whether the first focusable, enabled and shown control gets the
  // focus, and only modal dialogs act on it here.
  bool focusFirst = WindowAccess::OnInitDialog(dialog);
  // Colours are applied after OnInitDialog, so anything it set up is already part of the first
  // answer.
  d.ApplyAllColours();
  if (focusFirst && d.modal) {
    for (ControlRecord* c : d.controls) {
      if (c->widget->focusPolicy() != Qt::NoFocus && c->widget->isEnabled() && !c->widget->isHidden()) {
        c->widget->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  return true;
}

}  // namespace

// A modeless dialog needs a parent that has a widget and fails if this dialog already exists; it
// is shown only when the template's style has kVisible.
bool Dialog::Create(const DialogTemplate& dialogTemplate, Window& parent) {
  QWidget* parentWidget = detail::WidgetOf(parent);
  if (!parentWidget || IsCreated()) return false;
  dimpl_->modal = false;
  if (!Build(*this, dialogTemplate, &parent, parentWidget, Qt::Widget)) return false;
  if ((dialogTemplate.style & kVisible) && IsCreated()) Show(true);
  return true;
}

// Returns -1 if the dialog already exists or cannot be built. modal is set and the dialog
// registered before Build, so IsModal is already true inside OnCreate and OnInitDialog; leave
// undoes both on every path.
int Dialog::DoModal(const DialogTemplate& dialogTemplate, Window* owner) {
  if (IsCreated()) return -1;
  EnsureApplication();
  QWidget* ownerWidget = owner ? detail::WidgetOf(*owner) : nullptr;
  dimpl_->modal = true;
  detail::g_modal.push_back(this);
  auto leave = [this] {
    detail::g_modal.erase(std::remove(detail::g_modal.begin(), detail::g_modal.end(), this), detail::g_modal.end());
    dimpl_->modal = false;
  };
  if (!Build(*this, dialogTemplate, ownerWidget ? owner : nullptr, ownerWidget, Qt::Dialog)) {
    leave();
    return -1;
  }
  QWidget* w = detail::WidgetOf(*this);
  // If EndDialog was called during OnInitDialog, the window is never shown and its stored result
  // is returned at once.
  if (!dimpl_->ended && w) {
    QWidget* over = ownerWidget ? ownerWidget->window() : nullptr;
    // Centres on the owner's top-level window, else on the primary screen, else on a fixed area.
    // For a 300 by 200 dialog in the 1024 by 768 area, the centre (511, 383) minus (150, 100) puts
    // the top-left at (361, 283).
    QRect area = over ? over->geometry() : (QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                                            : QRect(0, 0, 1024, 768));
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // The loop's address is published so that EndDialog and Release can exit it, and cleared
    // afterwards because the loop goes out of scope; ended is checked again so an end asked for
    // after the first check does not leave exec waiting.
    QEventLoop loop;
    dimpl_->loop = &loop;
    if (!dimpl_->ended) loop.exec();
    dimpl_->loop = nullptr;
  }
  int result = dimpl_->result;
  // Destroy runs before leave, so the dialog still counts as modal while it is being torn down.
  Destroy();
  leave();
  return result;
}

// In a modal dialog this stores the result and exits the loop, or, before the loop has started,
// leaves ended for DoModal to see. In a modeless dialog it only hides the window: the result is
// dropped and the window stays created.
void Dialog::EndDialog(int result) {
  if (dimpl_->modal) {
    dimpl_->result = result;
    dimpl_->ended = true;
    if (dimpl_->loop) dimpl_->loop->exit(0);
  } else {
    Show(false);
  }
}

bool Dialog::IsModal() const { return dimpl_->modal; }

int Dialog::TemplateId() const { return dimpl_->templateId; }

Rect Dialog::TemplateRect() const { return dimpl_->templateRect; }

BaseUnits Dialog::Units() const { return dimpl_->units; }

Rect Dialog::MapDialogRect(const Rect& units) const { return DialogUnitsToPixels(units, dimpl_->units); }

// --- controls by id ---

namespace {

// Gives null when no control has the id or its widget is not a W, so the typed methods below
// quietly do nothing for a wrong id.
template <class W>
W* As(const DialogImpl& d, int id) {
  ControlRecord* r = d.Find(id);
  return r ? qobject_cast<W*>(r->widget) : nullptr;
}

}  // namespace

bool Dialog::HasItem(int id) const { return dimpl_->Find(id) != nullptr; }

// An unknown id reports Static.
ControlKind Dialog::ItemKind(int id) const {
  ControlRecord* r = dimpl_->Find(id);
  return r ? r->kind : ControlKind::Static;
}

// Label has no Q_OBJECT, so it is found with dynamic_cast before the qobject_cast checks; a widget
// of no listed type has its window title set instead.
void Dialog::SetItemText(int id, const std::string& text) {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return;
  QString s = ToQt(text);
  if (auto* label = dynamic_cast<detail::Label*>(r->widget)) {
    label->text = s;
    label->update();
  } else if (auto* line = qobject_cast<QLineEdit*>(r->widget)) {
    line->setText(s);
    // A single-line edit reports the program's change as a person's.
    if (!dimpl_->creating) dimpl_->Command(id, notify::kEditChange);
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(r->widget)) {
    // settingText keeps the edit's own change tracking from taking this as typing, and lastText
    // keeps the text exactly as the edit stored it.
    r->settingText = true;
    box->setPlainText(detail::ToEditText(s));
    r->lastText = box->toPlainText();
    r->settingText = false;
  } else if (auto* button = qobject_cast<QAbstractButton*>(r->widget)) {
    button->setText(s);
  } else if (auto* group = qobject_cast<QGroupBox*>(r->widget)) {
    group->setTitle(s);
  } else {
    r->widget->setWindowTitle(s);
  }
}

std::string Dialog::ItemText(int id) const {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return {};
  if (auto* label = dynamic_cast<detail::Label*>(r->widget)) return FromQt(label->text);
  if (auto* line = qobject_cast<QLineEdit*>(r->widget)) return FromQt(line->text());
  // A multi-line edit's text is turned back to "\r\n" line breaks; for a combo box the current
  // item's text is returned.
  if (auto* box = qobject_cast<QPlainTextEdit*>(r->widget)) return FromQt(detail::FromEditText(box->toPlainText()));
  if (auto* button = qobject_cast<QAbstractButton*>(r->widget)) return FromQt(button->text());
  if (auto* group = qobject_cast<QGroupBox*>(r->widget)) return FromQt(group->title());
  if (auto* combo = qobject_cast<QComboBox*>(r->widget)) return FromQt(combo->currentText());
  return FromQt(r->widget->windowTitle());
}

void Dialog::EnableItem(int id, bool enable) {
  if (ControlRecord* r = dimpl_->Find(id)) r->widget->setEnabled(enable);
}

bool Dialog::IsItemEnabled(int id) const {
  ControlRecord* r = dimpl_->Find(id);
  return r && r->widget->isEnabled();
}

void Dialog::ShowItem(int id, bool show) {
  if (ControlRecord* r = dimpl_->Find(id)) r->widget->setVisible(show);
}

bool Dialog::IsItemVisible(int id) const {
  ControlRecord* r = dimpl_->Find(id);
  // Being visible to its parent, the control reports its own shown state even while the dialog
  // window itself is hidden, as it is during OnInitDialog.
  return r && r->widget->isVisibleTo(r->widget->parentWidget());
}

void Dialog::CheckItem(int id, bool checked) {
  if (auto* b = As<QAbstractButton>(*dimpl_, id)) b->setChecked(checked);
}

bool Dialog::IsItemChecked(int id) const {
  auto* b = As<QAbstractButton>(*dimpl_, id);
  return b && b->isChecked();
}

void Dialog::FocusItem(int id) {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return;
  // The control's window is activated first, so the focus lands even when another window is
  // active.
  QApplication::setActiveWindow(r->widget->window());
  r->widget->setFocus(Qt::OtherFocusReason);
}

int Dialog::FocusedItem() const {
  // Focus inside a child of a control still gives that control's id; the result is 0 when the
  // focus is on none of this dialog's controls.
  ControlRecord* r = dimpl_->FindWidget(QApplication::focusWidget());
  return r ? r->id : 0;
}

void Dialog::MoveItem(int id, const Rect& rect) {
  // The rectangle is in pixels, not dialog units.
  if (ControlRecord* r = dimpl_->Find(id)) r->widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

Rect Dialog::ItemRect(int id) const {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return {};
  QRect g = r->widget->geometry();
  return RectAt(g.x(), g.y(), g.width(), g.height());
}

void Dialog::SetItemFont(int id, const Font& font) {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return;
  // The Font is kept in the record so that ItemFont returns exactly what was set; before any call,
  // ItemFont gives a default Font.
  r->font = font;
  r->hasFont = true;
  r->widget->setFont(detail::QtFont(font));
}

Font Dialog::ItemFont(int id) const {
  ControlRecord* r = dimpl_->Find(id);
  return r && r->hasFont ? r->font : Font{};
}

void Dialog::InvalidateItem(int id) {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return;
  // Asks for the colours again and repaints; scroll areas paint in their viewport, so that is
  // updated as well.
  dimpl_->ApplyColours(*r);
  r->widget->update();
  if (auto* box = qobject_cast<QAbstractScrollArea*>(r->widget)) box->viewport()->update();
}

// --- edits ---

void Dialog::SetEditLimit(int id, int bytes) {
  ControlRecord* r = dimpl_->Find(id);
  // Only edits take a limit, and a negative one is stored as 0.
  if (r && r->kind == ControlKind::Edit) r->editLimit = bytes < 0 ? 0 : bytes;
}

void Dialog::SetEditSelection(int id, int start, int end) {
  ControlRecord* r = dimpl_->Find(id);
  if (!r) return;
  // start and end are byte offsets into the item's text. Each is turned into a Qt position by
  // converting the prefix that CutLength cuts at that offset and taking its length. A negative
  // offset, or one at or past the end, means the end of the text, so (0, -1) selects everything.
  std::string text = ItemText(id);
  auto position = [&](int bytes) {
    if (bytes < 0 || static_cast<std::size_t>(bytes) >= text.size()) return static_cast<int>(ToQt(text).size());
    return static_cast<int>(ToQt(std::string_view(text).substr(0, CutLength(text, static_cast<std::size_t>(bytes)))).size());
  };
  int from = position(start), to = position(end);
  if (auto* line = qobject_cast<QLineEdit*>(r->widget)) {
    line->setSelection(from, to - from);
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(r->widget)) {
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
  }
}

// --- combo boxes ---

void Dialog::ComboReset(int id) {
  if (auto* c = As<QComboBox>(*dimpl_, id)) c->clear();
}

// Returns the new item's index, always the last one.
int Dialog::ComboAdd(int id, const std::string& text) {
  auto* c = As<QComboBox>(*dimpl_, id);
  if (!c) return -1;
  int was = c->currentIndex();
  c->addItem(ToQt(text));
  // Adding to an empty box chooses nothing, as the system's boxes do.
  if (was == -1) c->setCurrentIndex(-1);
  return c->count() - 1;
}

int Dialog::ComboCount(int id) const {
  auto* c = As<QComboBox>(*dimpl_, id);
  return c ? c->count() : 0;
}

// An index out of range clears the selection instead of being ignored.
void Dialog::ComboSelect(int id, int index) {
  auto* c = As<QComboBox>(*dimpl_, id);
  if (!c) return;
  c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

int Dialog::ComboSelection(int id) const {
  auto* c = As<QComboBox>(*dimpl_, id);
  return c ? c->currentIndex() : -1;
}

std::string Dialog::ComboText(int id, int index) const {
  auto* c = As<QComboBox>(*dimpl_, id);
  if (!c || index < 0 || index >= c->count()) return {};
  return FromQt(c->itemText(index));
}

// --- list views ---

int Dialog::ListInsertColumn(int id, int column, const std::string& caption, int width) {
  // The column is clamped, so a column past the end appends and a negative one inserts first. Each
  // existing row gets an empty cell that can be selected but not edited, while settingText keeps
  // those fills quiet.
  ControlRecord* r = dimpl_->Find(id);
  auto* t = r ? qobject_cast<QTableWidget*>(r->widget) : nullptr;
  if (!t) return -1;
  int at = std::clamp(column, 0, t->columnCount());
  r->settingText = true;
  t->insertColumn(at);
  auto* head = new QTableWidgetItem(ToQt(caption));
  head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  t->setHorizontalHeaderItem(at, head);
  t->setColumnWidth(at, width);
  for (int row = 0; row < t->rowCount(); ++row) {
    auto* item = new QTableWidgetItem();
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(row, at, item);
  }
  r->settingText = false;
  return at;
}

int Dialog::ListColumnCount(int id) const {
  auto* t = As<QTableWidget>(*dimpl_, id);
  return t ? t->columnCount() : 0;
}

void Dialog::ListSetColumnWidth(int id, int column, int width) {
  auto* t = As<QTableWidget>(*dimpl_, id);
  if (t && column >= 0 && column < t->columnCount()) t->setColumnWidth(column, width);
}

int Dialog::ListColumnWidth(int id, int column) const {
  auto* t = As<QTableWidget>(*dimpl_, id);
  return t && column >= 0 && column < t->columnCount() ? t->columnWidth(column) : 0;
}

int Dialog::ListInsertRow(int id, int row, const std::string& text) {
  // The row is clamped like a column, and the snapshot is retaken afterwards, so rows shifted down
  // by the insert are not reported as changed.
  ControlRecord* r = dimpl_->Find(id);
  auto* t = r ? qobject_cast<QTableWidget*>(r->widget) : nullptr;
  if (!t) return -1;
  int at = std::clamp(row, 0, t->rowCount());
  r->settingText = true;
  t->insertRow(at);
  // Cells only for the columns there are: the table neither keeps nor frees an item set outside them.
  for (int column = 0; column < t->columnCount(); ++column) {
    auto* item = new QTableWidgetItem(column == 0 ? ToQt(text) : QString());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(at, column, item);
  }
  r->settingText = false;
  dimpl_->ListBaseline(*r);
  return at;
}

void Dialog::ListSetCell(int id, int row, int column, const std::string& text) {
  auto* t = As<QTableWidget>(*dimpl_, id);
  // Positions out of range, and cells that have no item, are ignored.
  if (!t || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return;
  if (QTableWidgetItem* item = t->item(row, column)) item->setText(ToQt(text));
}

std::string Dialog::ListCell(int id, int row, int column) const {
  auto* t = As<QTableWidget>(*dimpl_, id);
  if (!t) return {};
  QTableWidgetItem* item = t->item(row, column);
  return item ? FromQt(item->text()) : std::string();
}

int Dialog::ListRowCount(int id) const {
  auto* t = As<QTableWidget>(*dimpl_, id);
  return t ? t->rowCount() : 0;
}

void Dialog::ListDeleteAllRows(int id) {
  // The selection and current index are cleared along with the rows, and the snapshot becomes
  // empty without any report.
  ControlRecord* r = dimpl_->Find(id);
  auto* t = r ? qobject_cast<QTableWidget*>(r->widget) : nullptr;
  if (!t) return;
  r->settingText = true;
  t->setRowCount(0);
  t->selectionModel()->clear();
  t->setCurrentIndex(QModelIndex());
  // As the system's: the rows that come next show from the first on.
  t->scrollToTop();
  r->settingText = false;
  dimpl_->ListBaseline(*r);
}

void Dialog::ListSetRowState(int id, int row, unsigned state, unsigned mask) {
  auto* t = As<QTableWidget>(*dimpl_, id);
  // A row of -1 applies the change to every row. batching holds back the reports of each selection
  // step, and the one ListChanged at the end reports each changed row once. In a single-selection
  // list, selecting every row leaves only the last one selected. Clearing the focus bit clears the
  // current index only when it is on that row.
  if (!t || row < -1 || row >= t->rowCount()) return;
  QItemSelectionModel* model = t->selectionModel();
  ControlRecord* r = dimpl_->Find(id);
  int first = row == -1 ? 0 : row, last = row == -1 ? t->rowCount() - 1 : row;
  // One report per row that changed, after the change.
  r->batching = true;
  for (int at = first; at <= last; ++at) {
    QModelIndex index = t->model()->index(at, 0);
    if (mask & kRowSelected) {
      // A list of single selection keeps one selected row, whoever selects it.
      QItemSelectionModel::SelectionFlags select = (r->style & kSingleSelection) ? QItemSelectionModel::ClearAndSelect
                                                                                 : QItemSelectionModel::Select;
      model->select(index, ((state & kRowSelected) ? select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
    }
    if (mask & kRowFocused) {
      if (state & kRowFocused) {
        model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      } else if (model->currentIndex().row() == at) {
        model->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
      }
    }
  }
  r->batching = false;
  dimpl_->ListChanged(*r);
}

unsigned Dialog::ListRowState(int id, int row) const {
  auto* t = As<QTableWidget>(*dimpl_, id);
  if (!t || row < 0 || row >= t->rowCount()) return 0;
  return detail::RowState(t, row);
}

// Finds the first row after `after` whose bits include all of `state`; an `after` of -1 starts at
// row 0, a state of 0 matches any row, and -1 means no match.
int Dialog::ListNextRow(int id, int after, unsigned state) const {
  int rows = ListRowCount(id);
  for (int row = std::max(after + 1, 0); row < rows; ++row) {
    if ((ListRowState(id, row) & state) == state) return row;
  }
  return -1;
}

// --- progress bars ---

void Dialog::ProgressSetRange(int id, int low, int high) {
  if (auto* p = As<QProgressBar>(*dimpl_, id)) p->setRange(low, high);
}

void Dialog::ProgressSetPos(int id, int pos) {
  // The position is clamped into the range, so 150 in a range of 0 to 100 becomes 100.
  if (auto* p = As<QProgressBar>(*dimpl_, id)) p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
}

int Dialog::ProgressPos(int id) const {
  auto* p = As<QProgressBar>(*dimpl_, id);
  return p ? p->value() : 0;
}

std::pair<int, int> Dialog::ProgressRange(int id) const {
  auto* p = As<QProgressBar>(*dimpl_, id);
  return p ? std::pair<int, int>(p->minimum(), p->maximum()) : std::pair<int, int>(0, 0);
}

void Dialog::ProgressSetBackground(int id, Colour colour) {
  auto* p = As<QProgressBar>(*dimpl_, id);
  if (!p) return;
  QPalette palette = p->palette();
  // The colour goes into both the base and window roles; which of them is painted is up to the
  // style.
  palette.setColor(QPalette::Base, detail::ToQColor(colour));
  palette.setColor(QPalette::Window, detail::ToQColor(colour));
  p->setPalette(palette);
}

// --- handlers' defaults ---

bool Dialog::OnCommand(int, int) { return false; }
// These defaults leave the colours unset, so ColoursOf falls back to the default brush and black
// text.
void Dialog::OnCtlColor(int, CtlColorType, ControlColors&) {}
void Dialog::OnListNotify(const ListNotification&) {}
bool Dialog::OnListRowColour(int, int, Colour&) { return false; }

}  // namespace platform::ui
