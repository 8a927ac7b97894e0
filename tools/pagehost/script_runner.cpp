/*
 * Drives parsed commands against the hosted page from a repeating 10 ms timer on the page window.
 * Each tick posts at most one Advance task, which first resolves a pending pause or wait and then
 * runs the next command through Step. Answer and file commands only queue replies for dialogs the
 * page opens later. A command may open a modal dialog whose own message loop keeps ticks coming
 * before Execute returns, so Step tracks the nesting depth and the modal dialog present when each
 * command started. Finish records the exit code and stops the timer, and Settle then cancels the
 * modal dialogs left open.
 */
#include "script_runner.h"

#include "charset.h"
#include "json_line.h"
#include "platform/clock.h"
#include "platform/com/hresult.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"

namespace pagehost {

namespace com = platform::com;
namespace ui = platform::ui;
namespace driver = platform::ui::driver;

namespace {

// The timer id lets the onTimer hook ignore other timers on the same window.
constexpr int kTickTimer = 1;
constexpr unsigned kTickMs = 10;

std::string Line(const Command& c) { return "line " + std::to_string(c.line) + ": "; }

}  // namespace

ScriptRunner::ScriptRunner(PageHost& host, ui::ScriptedServices& answers, std::vector<Command> commands,
                           RunnerOptions options, LineOutput output)
    : host_(host), answers_(answers), commands_(std::move(commands)), options_(std::move(options)),
      output_(std::move(output)) {}

// Clears the hook so the window's timer no longer calls into a destroyed runner.
ScriptRunner::~ScriptRunner() { host_.Window().onTimer = nullptr; }

std::string ScriptRunner::CheckObjects(const std::vector<Command>& commands, const Page& page) {
  for (const Command& c : commands) {
    // Commands without an OBJECT (answer, file, pause, quit) are not checked. The result is the
    // error for the first unknown id, or empty when every id exists.
    if (c.object.empty()) continue;
    bool known = false;
    for (const PageObject& o : page.objects) known = known || o.id == c.object;
    if (!known) return Line(c) + "the page has no object \"" + c.object + "\"";
  }
  return {};
}

void ScriptRunner::QueueLeadingAnswers() {
  // Moves next_ past the leading answer and file commands, queuing each in order, so Step begins
  // at the first other command.
  for (; next_ < commands_.size(); ++next_) {
    const Command& c = commands_[next_];
    if (c.kind == CommandKind::Answer) {
      answers_.QueueAnswer(c.answer);
    } else if (c.kind == CommandKind::File) {
      if (c.hasText) {
        answers_.QueuePath(c.text);
      } else {
        answers_.QueueCancel();
      }
    } else {
      break;
    }
  }
}

void ScriptRunner::Start() {
  if (finished_) return;  // a mistake of the script showed while the page loaded
  host_.Window().onTimer = [this](int id) {
    if (id == kTickTimer) Tick();
  };
  // Without a timer no step would ever run, so the script fails at once.
  if (!host_.Window().SetTimer(kTickTimer, kTickMs)) Fail(kExitScript, "the page's window does not stand");
}

void ScriptRunner::Fail(int code, const std::string& error) {
  // Only the first failure is printed; once the runner has finished, later ones are dropped.
  if (finished_) return;
  output_(ErrorLine(error));
  Finish(code);
}

void ScriptRunner::Finish(int code) {
  if (finished_) return;
  finished_ = true;
  exitCode_ = code;
  host_.Window().KillTimer(kTickTimer);
}

// Returns the modal dialog of the first object in page order that shows one, or null when none
// does.
ui::Dialog* ScriptRunner::InnermostModal() {
  for (HostedObject& o : host_.Objects()) {
    ui::Window* w = o.ControlWindow();
    ui::Dialog* d = w ? driver::VisibleDialog(*w) : nullptr;
    if (d && d->IsModal()) return d;
  }
  return nullptr;
}

// True once the runner has finished and no modal dialog remains. Otherwise each call ends one
// modal dialog with Cancel and returns false.
bool ScriptRunner::Settle() {
  if (!finished_) return false;
  ui::Dialog* modal = InnermostModal();
  if (!modal) return true;
  modal->EndDialog(ui::kIdCancel);
  return false;
}

// The step runs as a posted task, not in the timer's own handler: the event loop fires no timer again while its
// handler runs, so a modal dialog opened by the step would never see the next tick.
void ScriptRunner::Tick() {
  if (finished_ || posted_) return;
  posted_ = true;
  // The task checks that the shared flag still lives before touching this, since the runner may be
  // gone by the time it runs.
  std::weak_ptr<bool> alive = alive_;
  ui::PostTask([this, alive] {
    if (alive.expired()) return;
    posted_ = false;
    Advance();
  });
}

void ScriptRunner::Advance() {
  if (finished_) return;
  if (hold_ == Hold::Pause) {
    // A pause ends at the first tick at or after until_.
    if (platform::TickMilliseconds() < until_) return;
    hold_ = Hold::None;
  } else if (hold_ == Hold::Wait) {
    // A wait retries each tick, taking a matching event if one has arrived, until the timeout
    // passes.
    if (TakeEvent(*waiting_)) {
      hold_ = Hold::None;
    } else if (platform::TickMilliseconds() >= until_) {
      Fail(kExitTimeout, Line(*waiting_) + "no event " + waiting_->name + " of " + waiting_->object +
                             (waiting_->hasText ? " with " + waiting_->text : std::string()) + " within " +
                             std::to_string(options_.timeoutMs) + " ms");
      return;
    } else {
      return;
    }
  }
  // Inside a command, reached through a modal dialog's own loop, the next step runs only once a
  // modal dialog other than the one present at that command's start is showing. This lets the
  // following commands act on a dialog that a command opened.
  if (depth_ > 0) {
    ui::Dialog* modal = InnermostModal();
    if (!modal || modal == modalAtStart_) return;
  }
  Step();
}

void ScriptRunner::Step() {
  if (next_ >= commands_.size()) {
    Finish(kExitOk);
    return;
  }
  const Command& c = commands_[next_++];
  switch (c.kind) {
    case CommandKind::Pause:
      hold_ = Hold::Pause;
      // For example, pause 250 at tick 1000 sets until_ to 1250.
      until_ = platform::TickMilliseconds() + static_cast<std::uint64_t>(c.number);
      return;
    case CommandKind::Wait: {
      HostedObject* o = host_.Find(c.object);
      if (!o->HasEvent(c.name)) {
        Fail(kExitScript, Line(c) + c.object + " has no event " + c.name);
        return;
      }
      // An event that arrived before the wait satisfies it at once; otherwise the runner holds
      // until timeoutMs has passed.
      if (!TakeEvent(c)) {
        hold_ = Hold::Wait;
        waiting_ = &c;
        until_ = platform::TickMilliseconds() + options_.timeoutMs;
      }
      return;
    }
    case CommandKind::Quit:
      Finish(kExitOk);
      return;
    default:
      break;
  }
  ++depth_;
  ui::Dialog* outerModal = modalAtStart_;
  modalAtStart_ = InnermostModal();
  // The command's object is current during Execute, so requests raised from it are attributed to
  // that object. The previous object is restored afterwards.
  const HostedObject* before = host_.SetCurrent(c.object.empty() ? nullptr : host_.Find(c.object));
  Execute(c);
  host_.SetCurrent(before);
  modalAtStart_ = outerModal;
  --depth_;
}

// Takes the oldest untaken event of the object whose name matches case-insensitively and, when the
// wait has a VALUE, whose first-argument text equals it exactly. Each event satisfies at most one
// wait.
bool ScriptRunner::TakeEvent(const Command& c) {
  HostedObject* o = host_.Find(c.object);
  for (EventRecord& e : host_.Events()) {
    // The event's index is compared by address against the object that Find returned.
    if (e.taken || &host_.Objects()[e.object] != o || !platform::EqualsNoCaseAscii(e.name, c.name)) continue;
    if (c.hasText && !(e.hasFirst && e.first == c.text)) continue;
    e.taken = true;
    return true;
  }
  return false;
}

bool ScriptRunner::Refused(const Command& c, const std::string& why) {
  // why is treated as CP932 and converted, so driver messages and the ones written here end up in
  // the UTF-8 error line.
  Fail(kExitScript, Line(c) + CommandWord(c.kind) + " " + c.object + ": " + Cp932ToUtf8Lossy(why));
  return false;
}

bool ScriptRunner::Execute(const Command& c) {
  if (c.kind == CommandKind::Answer) {
    answers_.QueueAnswer(c.answer);
    return true;
  }
  if (c.kind == CommandKind::File) {
    if (c.hasText) {
      answers_.QueuePath(c.text);
    } else {
      answers_.QueueCancel();
    }
    return true;
  }
  HostedObject* o = host_.Find(c.object);
  ui::Window* window = o->ControlWindow();
  if (!window) return Refused(c, "the object has no window");
  // dialog may be null; each command decides below whether it needs one.
  ui::Dialog* dialog = driver::VisibleDialog(*window);
  std::string error;
  switch (c.kind) {
    case CommandKind::Click:
    case CommandKind::Text:
    case CommandKind::Check:
    case CommandKind::Select: {
      if (!dialog) return Refused(c, "the object shows no dialog");
      bool done = c.kind == CommandKind::Click  ? driver::Click(*dialog, c.control, &error)
                  : c.kind == CommandKind::Text ? driver::Type(*dialog, c.control, c.text, &error)
                  : c.kind == CommandKind::Check
                      ? driver::Check(*dialog, c.control, c.number != 0, &error)
                      : driver::Select(*dialog, c.control, c.number, &error);
      return done || Refused(c, error);
    }
    case CommandKind::Key: {
      // Keys go where a person's would: into a modal dialog over the control, else into the control.
      ui::Window& target = dialog && dialog->IsModal() ? *dialog : *window;
      return driver::PressKey(target, c.number, driver::HeldKeys{c.ctrl, c.shift}, &error) || Refused(c, error);
    }
    case CommandKind::Drop: {
      // Dropped at the centre of what the person sees: the first window from there outwards that takes files.
      std::string first;
      // Tries the visible dialog first, then each parent up to and including the control window,
      // and stops there. The error reported is the one from the first window tried.
      for (ui::Window* w = dialog ? static_cast<ui::Window*>(dialog) : window; w; w = w->Parent()) {
        if (driver::DropFiles(*w, c.paths, &error)) return true;
        if (first.empty()) first = error;
        if (w == window) break;
      }
      return Refused(c, first);
    }
    case CommandKind::Invoke: {
      com::Variant result;
      // Calls the member by name with no arguments, as a method or a property get, and prints its
      // result.
      com::HRESULT hr = com::InvokeByName(o->dispatch.Get(), c.name, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET,
                                          {}, &result);
      if (com::Failed(hr)) return Refused(c, c.name + ": " + com::FormatHResult(hr));
      output_(ResultLine(result));
      return true;
    }
    case CommandKind::Shot: {
      std::string name;
      if (!platform::Utf8ToCp932(c.name, name)) return Refused(c, "the name has a character with no Shift_JIS form");
      const std::string& folder = options_.shotsFolder;
      if (!platform::MakeFolders(folder)) return Refused(c, "the folder " + folder + " cannot be made");
      std::string path = folder + "/" + name + ".png";
      // Takes the picture of the visible dialog when there is one, else of the control's window.
      ui::Window& target = dialog ? static_cast<ui::Window&>(*dialog) : *window;
      if (!target.SaveScreenshot(path)) return Refused(c, path + " cannot be written");
      return true;
    }
    default:
      return true;
  }
}

}  // namespace pagehost
