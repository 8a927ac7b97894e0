/*
 * Stands in for the browser in tests: Navigate2 only records its arguments, and each Deliver
 * method hands a scripted event straight to the installed events sink or download handler,
 * skipping the call when none is set.
 */
#include "fake_browser.h"

#include "platform/env.h"
#include "platform/temporary_files.h"

namespace platform::web {

void FakeBrowser::Navigate2(const std::string& url, std::int32_t flags, const std::string& targetFrame,
                            SharedPostData postData, const std::string& headers) {
  navigations_.push_back({url, flags, targetFrame, std::move(postData), headers});
}

void FakeBrowser::DeliverProgressChange(std::int32_t progress, std::int32_t progressMax) {
  if (events_) events_->ProgressChange(progress, progressMax);
}

void FakeBrowser::DeliverDocumentComplete(std::string_view html, const std::string& url,
                                          std::string_view contentType) {
  // The page is swapped in before DocumentComplete fires, so a sink reading GetDocument there
  // already sees it.
  document_ = ParseDocument(html, contentType);
  if (events_) events_->DocumentComplete(url);
}

bool FakeBrowser::DeliverNavigateError(const std::string& url, std::int32_t status, const std::string& frame) {
  bool cancel = false;
  if (events_) events_->NavigateError(url, frame, status, cancel);
  return cancel;
}

void FakeBrowser::DeliverDownloadOffer(DownloadOffer offer, std::string_view bytes) {
  std::unique_ptr<TemporaryFile> file = TemporaryFile::Create(CurrentEnvironment().TempFolder(), "vekfake-");
  // If the temporary file can't be made or written, nothing is offered and no handler is called.
  if (!file || !file->file().Write(bytes.data(), bytes.size())) return;
  offer.file = file->path();
  offer.size = static_cast<std::int64_t>(bytes.size());
  // The file lives only until this returns, so the handler has to read it during the call.
  if (downloads_) downloads_->OfferDownload(offer);
}

void FakeBrowser::DeliverDownloadRefused(const DownloadOffer& offer) {
  if (downloads_) downloads_->DownloadRefused(offer);
}

}  // namespace platform::web
