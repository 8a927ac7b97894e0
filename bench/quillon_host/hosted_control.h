// The photo control on a host window of its own, as a page holds it: made, given its PARAM values, its events
// advised and its window created (the form's start-up runs then); the window goes with the object.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CQuillonCtrl.h"
#include "platform/com/connection.h"
#include "platform/com/control_window.h"
#include "platform/ui/window.h"

namespace bench {

class HostedControl {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;
  // onStatus: each OnStatusChanged's status (may be empty).
  explicit HostedControl(const Params& params, std::function<void(unsigned status)> onStatus = {});
  ~HostedControl();
  HostedControl(const HostedControl&) = delete;
  HostedControl& operator=(const HostedControl&) = delete;

  bool ok() const { return ctrl_ != nullptr; }
  quillon::CQuillonCtrl& ctrl() { return *ctrl_; }

 private:
  platform::com::ComPtr<platform::com::IDispatch> control_;
  platform::com::ComPtr<platform::com::EventSink> sink_;
  platform::com::ComPtr<platform::com::IControlWindow> window_;
  platform::ui::Window host_;
  quillon::CQuillonCtrl* ctrl_ = nullptr;
};

}  // namespace bench
