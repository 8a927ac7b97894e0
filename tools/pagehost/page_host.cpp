/*
 * Builds the page in one top-level window, in page order. For each object, OpenObject makes it
 * through the registry or else through the listed control libraries, loads its PARAM values
 * through a property bag, advises its event interface to a sink that calls OnEvent, and embeds its
 * window below the previous one. OnEvent prints each fired event through the output and records it
 * in events_ for later matching. CloseObjects unadvises every object and destroys its control
 * window before any object is released; it runs on Close and when a person destroys the window.
 */
#include "page_host.h"

#include <algorithm>

#include "charset.h"
#include "json_line.h"
#include "platform/com/host.h"
#include "platform/com/property_bag.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"

namespace pagehost {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

// The control libraries tried, in this order, for a class the registry does not know.
constexpr const char* kControlLibraries[] = {"Quillon.dll", "Tamsel.dll"};

constexpr int kGap = 8;  // between two controls

// GuidText gives the text form of a class id, which is also the registry key's name under CLSID.
std::string GuidText(const com::CLSID& clsid) { return com::FormatGuid(clsid); }

// The library the registry stand-in names for a class (UTF-8); empty when none.
std::string RegisteredLibrary(const com::CLSID& clsid) {
  std::string library;
  platform::RegistryReadValue("HKEY_CLASSES_ROOT\\CLSID\\" + GuidText(clsid) + "\\InprocServer32", "", library);
  // The registry text is treated as CP932 and converted lossily, so the log lines stay UTF-8
  // whatever the stored name holds.
  return Cp932ToUtf8Lossy(library);
}

// The natural size of a control's window: what its dialogs' templates ask for, the largest of them.
ui::Rect NaturalArea(ui::Window& control) {
  // Starts at the origin, and only right and bottom grow, so the result is anchored at 0,0. Width
  // and height may come from different dialogs: templates of 300x200 and 250x400 give 300x400.
  ui::Rect area;
  for (ui::Window* child : control.Children()) {
    // Children that are not dialogs do not count toward the size.
    auto* dialog = dynamic_cast<ui::Dialog*>(child);
    if (!dialog) continue;
    ui::Rect r = dialog->TemplateRect();
    area.right = std::max(area.right, r.Width());
    area.bottom = std::max(area.bottom, r.Height());
  }
  // With no dialog child, or only empty templates, the control gets the default 800x600.
  if (area.Width() <= 0 || area.Height() <= 0) return ui::RectAt(0, 0, kDefaultControlWidth, kDefaultControlHeight);
  return area;
}

// Makes a class from the control libraries beside us, the first that has it; tried tells why each other failed.
void CreateFromControlLibraries(HostedObject& o, std::string& tried) {
  // The libraries are tried in the listed order, and the first success returns. A later library is
  // never loaded for a class an earlier one provides.
  for (const char* library : kControlLibraries) {
    const com::HRESULT hr = com::CreateInstanceFromLibrary(library, o.clsid, o.dispatch);
    if (com::Succeeded(hr)) {
      o.origin = library;
      return;
    }
    // Builds " (A: why; B: why", which MakeObject closes with ")". A library that cannot be found
    // reports the module loader's own message; any other failure reports the HRESULT text.
    tried += std::string(tried.empty() ? " (" : "; ") + library + ": " +
             (hr == com::CO_E_DLLNOTFOUND ? Cp932ToUtf8Lossy(platform::ModuleError()) : com::FormatHResult(hr));
  }
}

// Makes the object: through the registry's InprocServer32 first; a class it does not know, from the control
// libraries beside us.
bool MakeObject(HostedObject& o, const std::string& where, std::string& error) {
  const com::HRESULT hr = com::CreateInstance(o.clsid, o.dispatch);
  if (com::Succeeded(hr)) {
    o.origin = "the registry (" + RegisteredLibrary(o.clsid) + ")";
    return true;
  }
  // Only "class not registered" falls through to the libraries. Any other failure means a
  // registered server exists but could not make the object, and that is reported rather than
  // hidden by a fallback.
  if (hr != com::REGDB_E_CLASSNOTREG) {
    error = where + ": class " + GuidText(o.clsid) + " is registered with \"" + RegisteredLibrary(o.clsid) +
            "\", but its object cannot be made: " + com::FormatHResult(hr);
    return false;
  }
  std::string tried;
  CreateFromControlLibraries(o, tried);
  // A non-null dispatch marks that one of the libraries made the object.
  if (o.dispatch) return true;
  error = where + ": class " + GuidText(o.clsid) + " is not registered, and no control library beside vekpage has it" +
          tried + ")";
  return false;
}

// Hands the object its PARAM values (a new object without them), where it takes any.
bool LoadParams(HostedObject& o, const std::vector<PageParam>& params, const std::string& where, std::string& error,
                std::vector<std::string>& notes) {
  com::ComPtr<com::IPersistPropertyBag> persist;
  // Objects without IPersistPropertyBag are still hosted. Their PARAM values are dropped with a
  // note instead of failing the page.
  if (com::Failed(o.dispatch.As(persist))) {
    if (!params.empty()) notes.push_back(where + ": the object takes no PARAM values; they are passed over");
    return true;
  }
  com::HRESULT hr;
  // The object is initialized exactly once: with InitNew when the page gives no PARAM, and
  // otherwise with Load from a bag holding every name and value.
  if (params.empty()) {
    hr = persist->InitNew();
  } else {
    com::ComPtr<com::PropertyBag> bag = com::MakeObject<com::PropertyBag>();
    for (const PageParam& p : params) bag->Set(p.name, p.value);
    hr = persist->Load(bag.Get());
  }
  if (com::Failed(hr)) {
    error = where + ": its PARAM values do not load: " + com::FormatHResult(hr);
    return false;
  }
  return true;
}

}  // namespace

// Looks the DISPID up in the type library's event interface. With no interface, or an unknown
// DISPID, it falls back to decimal text, so 5 gives "5".
std::string HostedObject::EventName(com::DISPID id) const {
  if (eventInterface) {
    if (const com::TypeMember* m = eventInterface->FindMember(id)) return m->name;
  }
  return std::to_string(id);
}

bool HostedObject::HasEvent(std::string_view name) const {
  // Without type information every name is accepted, so a wait can still try to match the decimal
  // names that EventName gives.
  return !eventInterface || eventInterface->FindMember(name) != nullptr;
}

PageHost::PageHost(LineOutput output) : output_(std::move(output)) {
  // A person closing the window: the controls go first, while their parent stands.
  window_.onDestroy = [this] { CloseObjects(); };
}

// The destructor closes too, so the controls are released before window_ and objects_ are
// destroyed as members.
PageHost::~PageHost() { Close(); }

bool PageHost::Open(const Page& page, const std::string& caption, bool show, std::string& error,
                    std::vector<std::string>& notes) {
  // The window is made at a provisional size and moved in Open once the controls' total extent is
  // known.
  if (!window_.CreateTopLevel(caption, ui::RectAt(40, 40, kDefaultControlWidth, kDefaultControlHeight))) {
    error = "the page's window cannot be made";
    return false;
  }
  // Reserving keeps the addresses of objects already made from moving while later ones are
  // appended during Open.
  objects_.reserve(page.objects.size());
  // One below the other; the window as large as they are together.
  int top = 0, width = kDefaultControlWidth / 2, height = kDefaultControlHeight / 2;
  for (const PageObject& object : page.objects) {
    ui::Rect area;
    // Traced with controls of 300x200 and then 500x100: the first gives area 0,0-300,200, so width
    // becomes 400 (the floor) and height 300, and the next top is 208. The second ends at bottom
    // 308, so the window is 500x308.
    if (!OpenObject(object, top, area, error, notes)) return false;
    width = std::max(width, area.right);
    height = std::max(height, area.bottom);
    top = area.bottom + kGap;
  }
  window_.Move(ui::RectAt(40, 40, width, height));
  if (show) window_.Show(true);
  // Handles the messages queued by creating, moving and showing the controls before Open returns.
  ui::DispatchPendingMessages();
  return true;
}

bool PageHost::OpenObject(const PageObject& object, int top, ui::Rect& area, std::string& error,
                          std::vector<std::string>& notes) {
  // The area starts empty at top, so an object without a window takes no height and the next
  // object starts kGap below it.
  area = ui::RectAt(0, top, 0, 0);
  HostedObject& o = objects_.emplace_back();
  // The event sink captures this index rather than the reference.
  const std::size_t index = objects_.size() - 1;
  o.id = object.id;
  o.clsid = object.clsid;
  const std::string where = "object \"" + object.id + "\" (line " + std::to_string(object.line) + ")";
  // The new object is current while it is made, so ObjectOf attributes the requests it raises to
  // it. Restore puts the previous current object back on every return path.
  const HostedObject* before = SetCurrent(&o);
  struct Restore {
    PageHost& host;
    const HostedObject* before;
    ~Restore() { host.SetCurrent(before); }
  } restore{*this, before};

  if (!MakeObject(o, where, error)) return false;
  notes.push_back(where + ": class " + GuidText(o.clsid) + " from " + o.origin);
  if (!LoadParams(o, object.params, where, error, notes)) return false;
  // A failure to advise events is only a note; the object is still embedded.
  AdviseEvents(o, index, where, notes);
  return EmbedWindow(o, top, area, where, error, notes);
}

void PageHost::AdviseEvents(HostedObject& o, std::size_t index, const std::string& where,
                            std::vector<std::string>& notes) {
  com::ComPtr<com::IProvideClassInfo> info;
  const com::TypeLib* lib = nullptr;
  const com::CoClass* coclass = nullptr;
  // Both the interface and its answer are needed: without them there is no event interface to name
  // or advise.
  if (com::Failed(o.dispatch.As(info)) || com::Failed(info->GetClassInfo(&lib, &coclass))) {
    notes.push_back(where + ": the object tells no class information; its events are not heard");
    return;
  }
  o.events = coclass->eventInterface;
  // eventInterface stays null when the library lacks that interface; events are then named by
  // DISPID.
  o.eventInterface = lib->FindInterface(o.events);
  o.sink = com::MakeObject<com::EventSink>(
      o.events, [this, index](com::DISPID id, const std::vector<com::Variant>& args) { OnEvent(index, id, args); });
  const com::HRESULT hr = com::Advise(o.dispatch.Get(), o.events, o.sink.Get(), &o.cookie);
  if (com::Failed(hr)) {
    notes.push_back(where + ": its events cannot be advised: " + com::FormatHResult(hr));
    // A cookie of 0 marks that there is no connection, so CloseObjects skips Unadvise for this
    // object.
    o.cookie = 0;
  }
}

bool PageHost::EmbedWindow(HostedObject& o, int top, ui::Rect& area, const std::string& where, std::string& error,
                           std::vector<std::string>& notes) {
  // An object without the control-window interface stays hosted without a window, and Open gives
  // it no height.
  if (com::Failed(o.dispatch.As(o.window))) {
    notes.push_back(where + ": the object has no window");
    return true;
  }
  const com::HRESULT hr =
      o.window->CreateControlWindow(window_, ui::RectAt(0, top, kDefaultControlWidth, kDefaultControlHeight));
  if (com::Failed(hr) || !o.ControlWindow()) {
    error = where + ": its window cannot be made: " + com::FormatHResult(hr);
    return false;
  }
  ui::Rect natural = NaturalArea(*o.ControlWindow());
  area = ui::RectAt(0, top, natural.Width(), natural.Height());
  o.ControlWindow()->Move(area);
  return true;
}

void PageHost::OnEvent(std::size_t index, com::DISPID id, const std::vector<com::Variant>& args) {
  HostedObject& o = objects_[index];
  EventRecord record;
  record.object = index;
  record.name = o.EventName(id);
  // hasFirst records whether ValueText could render the first argument; a wait with a VALUE
  // compares against that text.
  if (!args.empty()) record.hasFirst = ValueText(args.front(), record.first);
  // The event is printed as soon as it fires, whether or not a wait ever takes it.
  output_(EventLine(o.id, record.name, args));
  events_.push_back(std::move(record));
}

void PageHost::Close() {
  CloseObjects();
  window_.Destroy();
}

void PageHost::CloseObjects() {
  // Two passes: every connection is cut and every control window destroyed before the first object
  // is released. Resetting cookie makes a second call skip Unadvise.
  for (HostedObject& o : objects_) {
    if (o.cookie) com::Unadvise(o.dispatch.Get(), o.events, o.cookie);
    o.cookie = 0;
    if (o.window) o.window->DestroyControlWindow();
  }
  for (HostedObject& o : objects_) {
    o.window.Reset();
    o.sink.Reset();
    o.dispatch.Reset();
  }
  current_ = nullptr;
}

HostedObject* PageHost::Find(std::string_view id) {
  for (HostedObject& o : objects_) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

std::string PageHost::ObjectOf(ui::Window* owner) const {
  // Walks up from owner through its parents; the nearest ancestor that is some object's control
  // window decides.
  for (ui::Window* w = owner; w; w = w->Parent()) {
    for (const HostedObject& o : objects_) {
      if (o.ControlWindow() == w) return o.id;
    }
  }
  if (current_) return current_->id;
  // With several objects and none current, no object can be told, and the result is empty.
  return objects_.size() == 1 ? objects_.front().id : std::string();
}

const HostedObject* PageHost::SetCurrent(const HostedObject* object) {
  const HostedObject* before = current_;
  current_ = object;
  return before;
}

}  // namespace pagehost
