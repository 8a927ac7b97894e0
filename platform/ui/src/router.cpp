// Keys and mouse presses on their way to a widget: windows that preview keys see them first, and every window
// around a pressed widget hears of the press.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <deque>
#include <vector>

#include "internal.h"
#include "keys.h"

namespace platform::ui::detail {

namespace {

// Windows around w, innermost first.
std::vector<Window*> WindowsAround(QWidget* w) {
  std::vector<Window*> out;
  for (; w; w = w->parentWidget()) {
    if (auto* ww = dynamic_cast<WindowWidget*>(w)) {
      if (ww->owner) out.push_back(ww->owner);
    }
  }
  return out;
}

// The windows whose keys w's are, innermost first: those around it, on past a modal dialog of ours to its
// owner, but not past a dialog of Qt's own (a message box, the folder picker), whose keys are its own though
// its owner is its parent.
std::vector<Window*> KeyWindowsAround(QWidget* w) {
  std::vector<Window*> out;
  for (; w; w = w->parentWidget()) {
    auto* ww = dynamic_cast<WindowWidget*>(w);
    if (ww && ww->owner) out.push_back(ww->owner);
    if (w->isWindow() && !ww) break;
  }
  return out;
}

bool IsAncestor(const QObject* maybe, const QObject* of) {
  for (const QObject* o = of ? of->parent() : nullptr; o; o = o->parent()) {
    if (o == maybe) return true;
  }
  return false;
}

// An event that a widget left goes on to its parent as the same object: that is not a new event.
struct Seen {
  const QEvent* event = nullptr;
  QPointer<QObject> receiver;
  bool Repeat(const QEvent* e, QObject* obj) {
    if (e == event && receiver && IsAncestor(obj, receiver)) return true;
    event = e;
    receiver = obj;
    return false;
  }
};

class Router : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (!obj->isWidgetType() || keys_.Repeat(e, obj)) return false;
        if (Preview(static_cast<QWidget*>(obj), static_cast<QKeyEvent*>(e))) return true;
        return e->type() == QEvent::KeyPress && DialogKey(static_cast<QWidget*>(obj), static_cast<QKeyEvent*>(e));
      case QEvent::MouseButtonPress:
        if (obj->isWidgetType() && !mouse_.Repeat(e, obj)) Activate(static_cast<QWidget*>(obj));
        return false;
      default:
        return false;
    }
  }

 private:
  static bool Preview(QWidget* target, QKeyEvent* e) {
    int code = VirtualKeyOf(e->key());
    if (code == 0) return false;
    const bool down = e->type() == QEvent::KeyPress;
    // Ctrl itself is held from its own press to its release, whatever Qt says of the modifiers then.
    const bool ctrl = e->key() == Qt::Key_Control ? down : (e->modifiers() & Qt::ControlModifier) != 0;
    KeyMessage message{down, code, ctrl};
    for (Window* w : KeyWindowsAround(target)) {
      if (!WindowAccess::Impl(*w).previewKeys) continue;
      if (w->PreTranslateMessage(message)) return true;
    }
    return false;
  }

  // What the dialog manager takes before the control with the focus: Tab and Shift+Tab move the focus
  // through the innermost dialog around it, whatever the control would make of them. A window that holds the
  // focus itself hands them to the first shown dialog inside it (a control to the dialog it shows).
  static bool DialogKey(QWidget* target, QKeyEvent* e) {
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (!tab || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
    std::vector<Window*> around = KeyWindowsAround(target);
    for (Window* w : around) {
      if (Dialog* dialog = WindowAccess::Impl(*w).dialog) {
        WindowAccess::Impl(*dialog).TabFrom(QApplication::focusWidget(), forward);
        return true;
      }
    }
    // A window of ours that holds the focus itself, not one inside a window of Qt's own.
    if (around.empty() || WidgetOf(*around.front()) != target) return false;
    Dialog* inside = ShownDialogIn(*around.front());
    if (!inside) return false;
    WindowAccess::Impl(*inside).TabFrom(nullptr, forward);
    return true;
  }

  // The first dialog inside window, nearest first, that a person sees.
  static Dialog* ShownDialogIn(Window& window) {
    std::deque<Window*> queue{&window};
    while (!queue.empty()) {
      Window* w = queue.front();
      queue.pop_front();
      Dialog* dialog = WindowAccess::Impl(*w).dialog;
      if (w != &window && dialog && w->IsCreated() && WidgetOf(*w)->isVisible()) return dialog;
      for (Window* child : w->Children()) queue.push_back(child);
    }
    return nullptr;
  }

  static void Activate(QWidget* target) {
    std::vector<Window*> around = WindowsAround(target);
    // The outermost hears first, as the system asks a window's parent before the window.
    for (auto it = around.rbegin(); it != around.rend(); ++it) WindowAccess::OnMouseActivate(**it);
  }

  Seen keys_;
  Seen mouse_;
};

}  // namespace

void InstallRouter() {
  static QPointer<Router> router;
  if (router && router->parent() == qApp) return;
  router = new Router(qApp);
  qApp->installEventFilter(router);
}

}  // namespace platform::ui::detail
