/*
 * Reads back what Qt actually drew and laid out for the layer's windows and dialogs, so tests can
 * check pixels, fonts, list scrolling, text fit, focus and Qt's own modal dialogs. Most probes
 * first map a layer window or dialog item to its QWidget through the detail helpers, and return an
 * empty, zero or false answer when there is none. The modal helpers share FocusInModal, which
 * activates the active modal widget before reading its focus. ModalTabOrder, PressKeyInModal and
 * EndModal only act while such a dialog is running, so a test calls them from a task posted before
 * the dialog opens.
 */
#include "qt_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTableWidget>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <set>

#include "internal.h"
#include "keys.h"
#include "qt_text.h"

namespace ui_probe {

// Grabs a 1 by 1 region at the point, so children painted there are included. A window without a
// widget gives a value-initialised Colour.
platform::ui::Colour PixelAt(platform::ui::Window& window, int x, int y) {
  QWidget* w = platform::ui::detail::WidgetOf(window);
  if (!w) return {};
  QImage image = w->grab(QRect(x, y, 1, 1)).toImage();
  QColor c = image.pixelColor(0, 0);
  return platform::ui::Rgb(c.red(), c.green(), c.blue());
}

// Only red, green and blue are compared, so alpha is ignored. For example, a 10 by 4 rect grabs 40
// pixels and counts those whose three channels all equal the colour's. The loops use the grabbed
// image's own width and height rather than the rect's. A window without a widget counts 0.
int CountColour(platform::ui::Window& window, const platform::ui::Rect& rect, platform::ui::Colour colour) {
  QWidget* w = platform::ui::detail::WidgetOf(window);
  if (!w) return 0;
  QImage image = w->grab(QRect(rect.left, rect.top, rect.Width(), rect.Height())).toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.red() == colour.r && c.green() == colour.g && c.blue() == colour.b) ++n;
    }
  }
  return n;
}

// The PNG format is forced, so a file in another format fails to load and gives an all-zero
// Picture. Whole QRgb values, alpha included, are gathered in a set. Both loops stop once the set
// holds limit entries, so colours never exceeds limit; limit 0 reads no pixel at all.
Picture LoadPicture(const std::string& path, int limit) {
  QImage image;
  if (!image.load(platform::ui::detail::ToQt(path), "PNG")) return {};
  std::set<QRgb> seen;
  for (int y = 0; y < image.height() && static_cast<int>(seen.size()) < limit; ++y) {
    for (int x = 0; x < image.width() && static_cast<int>(seen.size()) < limit; ++x) seen.insert(image.pixel(x, y));
  }
  return {image.width(), image.height(), static_cast<int>(seen.size())};
}

// QFontInfo reports the family Qt actually resolved for the font, which may differ from the one
// requested. An id without a widget gives an empty string.
std::string ItemFamily(platform::ui::Dialog& dialog, int id) {
  QWidget* w = platform::ui::detail::ItemWidget(dialog, id);
  return w ? QFontInfo(w->font()).family().toStdString() : std::string();
}

// pixelSize() is the size as set in pixels; a font sized in points reports -1 here, while a
// missing widget reports 0.
int ItemPixelSize(platform::ui::Dialog& dialog, int id) {
  QWidget* w = platform::ui::detail::ItemWidget(dialog, id);
  return w ? w->font().pixelSize() : 0;
}

int WindowPixelSize(platform::ui::Window& window) {
  QWidget* w = platform::ui::detail::WidgetOf(window);
  return w ? w->font().pixelSize() : 0;
}

// Only an item whose widget is a QTableWidget is read; any other gives the defaults (firstRow -1,
// no whole rows, no scrolling). processEvents first lets pending layout and scroll updates land,
// so the geometry read below is current.
ListView ListInView(platform::ui::Dialog& dialog, int id) {
  ListView view;
  auto* t = qobject_cast<QTableWidget*>(platform::ui::detail::ItemWidget(dialog, id));
  if (!t) return view;
  QApplication::processEvents();
  // rowAt(0) is the row under the viewport's top pixel, or -1 for an empty table.
  view.firstRow = t->rowAt(0);
  const int height = t->viewport()->height();
  for (int row = 0; row < t->rowCount(); ++row) {
    const int top = t->rowViewportPosition(row);
    // A row counts only when both edges lie inside the viewport. With height 100 and rows of 30
    // starting at 0, the rows at 0, 30 and 60 count, but not the one at 90, which ends at 120.
    // Rows scrolled above have a negative top and are skipped.
    if (top >= 0 && top + t->rowHeight(row) <= height) ++view.wholeRows;
  }
  // A scroll bar whose maximum is above 0 has somewhere to move, which is taken as content
  // reaching past the view.
  view.scrollsVertically = t->verticalScrollBar()->maximum() > 0;
  view.scrollsHorizontally = t->horizontalScrollBar()->maximum() > 0;
  return view;
}

// Lays the text out twice with word wrap: at the widget's width, and at 1 << 20 pixels, which is
// wide enough to stay on one line. It fits when both layouts have the same height (wrapping added
// no line) and the wrapped box is no wider than the widget. The width test catches a single word
// too long to break. A missing widget gives false.
bool TextFits(platform::ui::Dialog& dialog, int id) {
  QWidget* w = platform::ui::detail::ItemWidget(dialog, id);
  if (!w) return false;
  const QString text = platform::ui::detail::ToQt(dialog.ItemText(id));
  // As a static lays it out: wrapped at its width, it must stay one line.
  const QFontMetrics metrics(w->font());
  auto laidOut = [&](int width) {
    return metrics.boundingRect(QRect(0, 0, width, 10 * metrics.height()), Qt::TextWordWrap, text);
  };
  const QRect wrapped = laidOut(w->width());
  return wrapped.height() == laidOut(1 << 20).height() && wrapped.width() <= w->width();
}

// Reads the control's record for its style flags, then measures the text's advance in the widget's
// font. Right alignment ends the text at the widget's right edge. Centre alignment splits the
// spare width with integer division: at x 10, a 100 pixel widget with 41 pixels of text starts at
// 10 + 59 / 2 = 39. With both flags set, centre wins because it is tested last.
Span TextSpan(platform::ui::Dialog& dialog, int id) {
  const platform::ui::detail::ControlRecord* r = platform::ui::detail::WindowAccess::Impl(dialog).Find(id);
  if (!r) return {};
  QWidget* w = r->widget;
  const int width = QFontMetrics(w->font()).horizontalAdvance(platform::ui::detail::ToQt(dialog.ItemText(id)));
  int left = w->x();
  if (r->style & platform::ui::kAlignRight) left = w->x() + w->width() - width;
  if (r->style & platform::ui::kAlignCenter) left = w->x() + (w->width() - width) / 2;
  return {left, left + width};
}

// Compares against the application-wide focus widget; an id with no widget gives false.
bool HasFocus(platform::ui::Dialog& dialog, int id) {
  QWidget* w = platform::ui::detail::ItemWidget(dialog, id);
  return w && QApplication::focusWidget() == w;
}

// isWindow is true for any widget with window flags, so a dialog that has a parent still counts.
bool IsTopLevel(platform::ui::Window& window) {
  QWidget* w = platform::ui::detail::WidgetOf(window);
  return w && w->isWindow();
}

namespace {

// The window system activates a dialog that a program shows; the offscreen platform leaves that to us.
QWidget* FocusInModal() {
  // Only Qt's active modal widget is considered; nullptr tells callers that no dialog stands.
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return nullptr;
  // Activation is only forced when the modal is not already the active window.
  if (QApplication::activeWindow() != modal) {
    modal->activateWindow();
    QApplication::setActiveWindow(modal);
  }
  QWidget* focus = QApplication::focusWidget();
  // Focus outside the modal, or no focus at all, falls back to the modal itself, so the result
  // always lies inside the dialog.
  return focus && modal->isAncestorOf(focus) ? focus : modal;
}

// Prefers the object name, then a button's text converted by FromQt, then the Qt class name.
std::string NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName().toStdString();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return platform::ui::detail::FromQt(button->text());
  return w->metaObject()->className();
}

// sendEvent delivers straight to target without the event queue, so both press and release have
// been handled on return.
void SendKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace

// Starts at the modal's focus and records each widget before pressing Tab on it, then re-reads the
// focus. It stops when focus comes back to the first widget, when no modal remains, or after 64
// steps, so a cycle that never returns cannot loop forever. The first name is never recorded
// twice.
std::vector<std::string> ModalTabOrder() {
  std::vector<std::string> names;
  QWidget* first = FocusInModal();
  if (!first) return names;
  QWidget* at = first;
  for (int i = 0; i < 64; ++i) {
    names.push_back(NameOf(at));
    SendKey(at, Qt::Key_Tab);
    at = FocusInModal();
    if (!at || at == first) break;
  }
  return names;
}

// Maps the virtual key through QtKeyOf and returns true whenever a modal stands, whether or not
// the key did anything.
bool PressKeyInModal(int vk) {
  QWidget* at = FocusInModal();
  if (!at) return false;
  SendKey(at, platform::ui::detail::QtKeyOf(vk));
  return true;
}

// Acts only when the active modal widget is a QDialog. done(Rejected) closes it and ends its exec
// loop with that result.
bool EndModal() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog) return false;
  dialog->done(QDialog::Rejected);
  return true;
}

}  // namespace ui_probe
