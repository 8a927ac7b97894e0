/*
 * Pumps the Qt event loop for the tests and implements Recorder, which appends each browser or
 * download callback to events and then calls the optional then hook with the entry just recorded.
 */
#include "web_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "platform/files.h"

namespace web_test {

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    // done() is asked once more so a condition met during the last pass still counts as success.
    if (deadline.hasExpired()) return done();
    // Blocks up to 20 ms waiting for events instead of spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

void RunLoopFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

void Recorder::ProgressChange(std::int32_t progress, std::int32_t progressMax) {
  events.push_back({Event::Progress, progress, progressMax, {}});
  if (then) then(events.back());
}

void Recorder::DocumentComplete(const std::string& url) {
  events.push_back({Event::Complete, 0, 0, url});
  if (then) then(events.back());
}

void Recorder::NavigateError(const std::string& url, const std::string&, std::int32_t status, bool& cancel) {
  events.push_back({Event::Error, status, 0, url});
  // The answer comes from cancelErrors and is set before then runs.
  cancel = cancelErrors;
  if (then) then(events.back());
}

void Recorder::OfferDownload(const platform::web::DownloadOffer& offer) {
  offers.push_back(offer);
  std::string bytes;
  // Read during the call, while the offered file is still there.
  platform::ReadFile(offer.file, bytes);
  offeredBytes.push_back(std::move(bytes));
  events.push_back({Event::Download, 0, 0, offer.url});
  if (then) then(events.back());
}

void Recorder::DownloadRefused(const platform::web::DownloadOffer& offer) {
  offers.push_back(offer);
  // An empty entry keeps offeredBytes index-aligned with offers.
  offeredBytes.emplace_back();
  events.push_back({Event::Refused, 0, 0, offer.url});
  if (then) then(events.back());
}

int Recorder::Count(Event::Kind kind) const {
  int n = 0;
  for (const Event& e : events) n += e.kind == kind;
  return n;
}

std::string Recorder::Order() const {
  // Indexed by Event::Kind in declaration order: Progress P, Error E, Complete C, Download D,
  // Refused R.
  static const char kLetters[] = "PECDR";
  std::string out;
  for (const Event& e : events) {
    char c = kLetters[e.kind];
    // A run of progress events shows once: P P C P gives "P C P".
    if (c == 'P' && !out.empty() && out.back() == 'P') continue;
    if (!out.empty()) out += ' ';
    out += c;
  }
  return out;
}

}  // namespace web_test
