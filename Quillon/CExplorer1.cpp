/*
 * Hosts the browser control in a child window and connects it to the dialog that owns the window.
 * Create makes the control, then the window, then subscribes an event sink whose callbacks pass
 * through Relay to the parent's ControlEventSink, and registers this object as the control's
 * download handler. Navigate2 and GetDocument call the control by dispatch id. Navigate2 marks a
 * document as pending so that Relay forwards only one top-level DocumentComplete. ReleaseControl
 * undoes the handler, the subscription and the pointers. The download limit is stored and is
 * pushed to the control whenever one exists.
 */
#include "CExplorer1.h"

#include <utility>

#include "platform/files.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/services.h"

namespace quillon {

namespace com = platform::com;
namespace ui = platform::ui;
namespace web = platform::web;

CExplorer1::~CExplorer1() {
  // ReleaseControl returns at once when the control pointer is already empty, so running it after
  // Destroy, which may have reached OnDestroy, does nothing twice.
  Destroy();
  ReleaseControl();
}

const com::CLSID& CExplorer1::GetClsid() {
  static const com::CLSID clsid = web::kClsidWebBrowser;
  return clsid;
}

bool CExplorer1::Create(unsigned style, const ui::Rect& rect, ui::Window& parent, int id) {
  // A second Create is refused, so each window keeps one control and one subscription.
  if (IsCreated() || m_pControl) return false;
  com::ComPtr<com::IDispatch> control;
  // The control is made before the window, so a failure here leaves no window behind.
  if (com::Failed(web::CreateBrowserControl(nullptr, com::IDispatch::kIid, control.PutVoid()))) return false;
  if (!CreateChild(parent, rect, (style & ui::kHidden) == 0)) return false;
  m_nId = id;
  // This is null when the parent is no ControlEventSink, and Relay then forwards nothing.
  m_pSink = dynamic_cast<ControlEventSink*>(&parent);
  m_pControl = control;
  m_pEvents = com::MakeObject<com::EventSink>(
      web::kIidWebBrowserEvents,
      [this](com::DISPID dispid, const std::vector<com::Variant>& args) { Relay(dispid, args); });
  com::Advise(m_pControl.Get(), web::kIidWebBrowserEvents, m_pEvents.Get(), &m_nCookie);
  com::ComPtr<web::IBrowserControl> host;
  if (com::Succeeded(m_pControl.As(host))) host->SetDownloadHandler(this);
  // This applies a limit that SetDownloadLimit stored before the control existed.
  ApplyDownloadLimit();
  return true;
}

void CExplorer1::SetDownloadLimit(std::int64_t bytes, std::function<void(const std::string& fileName)> refused) {
  m_nDownloadLimit = bytes;
  m_onRefused = std::move(refused);
  ApplyDownloadLimit();
}

void CExplorer1::ApplyDownloadLimit() {
  com::ComPtr<web::IBrowserControl> host;
  if (m_pControl && com::Succeeded(m_pControl.As(host))) host->SetDownloadLimit(m_nDownloadLimit);
}

bool CExplorer1::Navigate2(com::Variant URL, com::Variant Flags, com::Variant TargetFrameName,
                           com::Variant PostData, com::Variant Headers) {
  if (!m_pControl) return false;
  std::vector<com::Variant> args;
  args.reserve(5);
  args.push_back(std::move(URL));
  args.push_back(std::move(Flags));
  args.push_back(std::move(TargetFrameName));
  args.push_back(std::move(PostData));
  args.push_back(std::move(Headers));
  // The flag is set before the call and cleared if the call fails, so a refused navigation leaves
  // no completion for Relay to accept.
  m_bDocumentPending = true;
  if (com::Succeeded(m_pControl->Invoke(web::dispid::kNavigate2, com::DISPATCH_METHOD, args, nullptr))) return true;
  m_bDocumentPending = false;
  return false;
}

com::ComPtr<com::IDispatch> CExplorer1::GetDocument() {
  com::ComPtr<com::IDispatch> document;
  if (!m_pControl) return document;
  com::Variant result;
  // On failure the returned pointer stays empty.
  if (com::Succeeded(m_pControl->Invoke(web::dispid::kDocument, com::DISPATCH_PROPERTYGET, {}, &result))) {
    document = result.AsDispatch();
  }
  return document;
}

void CExplorer1::OnDestroy() { ReleaseControl(); }

void CExplorer1::ReleaseControl() {
  if (!m_pControl) return;
  com::ComPtr<web::IBrowserControl> host;
  if (com::Succeeded(m_pControl.As(host))) host->SetDownloadHandler(nullptr);
  if (m_nCookie) com::Unadvise(m_pControl.Get(), web::kIidWebBrowserEvents, m_nCookie);
  m_nCookie = 0;
  m_pSink = nullptr;
  m_pEvents.Reset();
  m_pControl.Reset();
}

void CExplorer1::Relay(com::DISPID dispid, const std::vector<com::Variant>& args) {
  // A page with frames completes each frame too, with the frame as its first argument; the dialogs act on the
  // navigation's own completion only, and on one of them.
  if (dispid == kDispidDocumentComplete) {
    // For example, a page with two frames completes three times. The two frame completions carry
    // the frame's dispatch, not the control's, and are dropped. The control's own completion
    // passes once and clears the flag, so a repeat is dropped too.
    if (args.empty() || args[0].AsDispatch() != m_pControl.Get()) return;
    if (!m_bDocumentPending) return;
    m_bDocumentPending = false;
  }
  // Last: the sink may destroy this window.
  if (m_pSink) m_pSink->OnControlEvent(m_nId, dispid, args);
}

void CExplorer1::OfferDownload(const web::DownloadOffer& offer) {
  ui::DownloadOffer request;
  request.fileName = offer.fileName;
  request.size = offer.size;
  std::string path;
  if (!ui::CurrentServices().OfferDownload(request, Parent(), path)) return;
  // When the copy fails, a stop box shows the chosen target path, with the offered file name as
  // its title.
  if (platform::CopyFile(offer.file, path, false)) return;
  ui::MessageBoxRequest box;
  box.text = "ファイルを保存できませんでした。\n[" + path + "]";
  box.title = offer.fileName;
  box.icon = ui::BoxIcon::Stop;
  ui::CurrentServices().ShowMessageBox(box, Parent());
}

void CExplorer1::DownloadRefused(const web::DownloadOffer& offer) {
  // With no callback set, a refused download is not reported.
  if (m_onRefused) m_onRefused(offer.fileName);
}

}  // namespace quillon
