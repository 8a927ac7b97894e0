/*
 * Hosts the photo control as a page would: it creates the object, forwards the first argument of
 * event 2 to onStatus, loads the PARAM values through a property bag, then creates the control's
 * window on a host window. ctrl_ is set only once object and window creation both succeed, so ok()
 * is false after any early return.
 */
#include "hosted_control.h"

#include "QuillonLib.h"
#include "platform/com/module.h"
#include "platform/com/property_bag.h"
#include "platform/ui/application.h"

namespace bench {

namespace com = platform::com;
namespace ui = platform::ui;

HostedControl::HostedControl(const Params& params, std::function<void(unsigned status)> onStatus) {
  // One module, made on the first construction, serves every instance in the process.
  static com::Module module(quillon::QuillonModuleInfo());
  if (com::Failed(com::CreateObject<quillon::CQuillonCtrl>(module, com::IDispatch::kIid, control_.PutVoid()))) return;
  sink_ = com::MakeObject<com::EventSink>(
      quillon::kIidDQuillonEvents, [onStatus](com::DISPID id, const std::vector<com::Variant>& args) {
        // Other events, argument-less calls and an empty onStatus are dropped.
        if (id == 2 && onStatus && !args.empty()) onStatus(args[0].AsUI4());
      });
  std::uint32_t cookie = 0;
  com::Advise(control_.Get(), quillon::kIidDQuillonEvents, sink_.Get(), &cookie);
  com::ComPtr<com::IPersistPropertyBag> persist;
  control_.As(persist);
  com::ComPtr<com::PropertyBag> bag = com::MakeObject<com::PropertyBag>();
  for (const auto& [name, value] : params) bag->Set(name, value);
  persist->Load(bag.Get());
  host_.CreateTopLevel("page", ui::RectAt(0, 0, 1000, 700));
  control_.As(window_);
  if (!window_ || com::Failed(window_->CreateControlWindow(host_, ui::RectAt(0, 0, 1000, 700)))) return;
  // Draining messages here lets the form's start-up finish before the constructor returns.
  ui::DispatchPendingMessages();
  ctrl_ = static_cast<quillon::CQuillonCtrl*>(control_.Get());
}

HostedControl::~HostedControl() {
  // window_ is null if the constructor returned before asking for it.
  if (window_) window_->DestroyControlWindow();
  host_.Destroy();
}

}  // namespace bench
