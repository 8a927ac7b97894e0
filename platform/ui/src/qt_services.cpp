// The services on Qt's own dialogs, for a person at the screen.
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>

#include "file_filter.h"
#include "internal.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"
#include "qt_text.h"

namespace platform::ui {

namespace {

QWidget* OwnerWidget(Window* owner) {
  // The owner's top-level window, so a box opened from a control still sits over the whole window;
  // with no owner or no widget, the dialog has no parent.
  QWidget* w = owner ? detail::WidgetOf(*owner) : nullptr;
  return w ? w->window() : nullptr;
}

QString BoxText(const std::string& text) {
  QString s = detail::ToQt(text);
  // Qt line breaks are single newlines, so "\r\n" pairs become "\n".
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// Joins folder and name with one slash. For example, "docs" and "a.txt" give "docs/a.txt" and
// "docs/" gives the same; with an empty folder the name stands alone, and with an empty name the
// folder does.
QString StartPath(const std::string& folder, const std::string& name) {
  QString path = detail::ToQt(folder);
  if (!name.empty()) {
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += detail::ToQt(name);
  }
  return path;
}

// The system's button order, whatever the desktop's: OK before キャンセル, はい before いいえ. Tab follows it.
class SystemButtonOrder : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // WinLayout fixes the order of the box's buttons; every other hint is left to the wrapped
    // style.
    if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// A box without an escape button (はい and いいえ) is answered by a button only: Esc and the close box do
// nothing, as on the system.
class SystemMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool answerOnly = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (answerOnly && event->key() == Qt::Key_Escape) {
      // The Escape press is accepted and stops here, so QMessageBox never treats it as an answer.
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (answerOnly) {
      // Ignoring the close event keeps the box open until a button is clicked.
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
};

class QtServices : public Services {
 public:
  BoxAnswer ShowMessageBox(const MessageBoxRequest& box, Window* owner) override {
    EnsureApplication();
    SystemMessageBox m(OwnerWidget(owner));
    // Kept for the process: a widget's style must outlive the widget.
    static SystemButtonOrder* order = new SystemButtonOrder;
    // Only the button box's style is replaced, so the rest of the message box keeps its normal
    // look.
    if (auto* buttons = m.findChild<QDialogButtonBox*>()) buttons->setStyle(order);
    m.setWindowTitle(detail::ToQt(box.title));
    m.setText(BoxText(box.text));
    switch (box.icon) {
      case BoxIcon::Stop:
        m.setIcon(QMessageBox::Critical);
        break;
      case BoxIcon::Exclamation:
        m.setIcon(QMessageBox::Warning);
        break;
      case BoxIcon::Question:
        m.setIcon(QMessageBox::Question);
        break;
      case BoxIcon::Information:
        m.setIcon(QMessageBox::Information);
        break;
      case BoxIcon::None:
        break;
    }
    std::vector<std::pair<QPushButton*, BoxAnswer>> buttons;
    // The buttons are kept in the order they were added, each paired with the answer it stands
    // for.
    auto add = [&](const char* caption, QMessageBox::ButtonRole role, BoxAnswer answer) {
      buttons.emplace_back(m.addButton(QString::fromUtf8(caption), role), answer);
    };
    switch (box.buttons) {
      case BoxButtons::Ok:
        add("OK", QMessageBox::AcceptRole, BoxAnswer::Ok);
        break;
      case BoxButtons::OkCancel:
        add("OK", QMessageBox::AcceptRole, BoxAnswer::Ok);
        add("キャンセル", QMessageBox::RejectRole, BoxAnswer::Cancel);
        break;
      case BoxButtons::YesNo:
        add("はい(&Y)", QMessageBox::YesRole, BoxAnswer::Yes);
        add("いいえ(&N)", QMessageBox::NoRole, BoxAnswer::No);
        break;
    }
    // A defaultButton of 1 picks the second button only when there are two. For example, an
    // OK-only box asked for button 1 gets OK.
    std::size_t preferred = box.defaultButton == 1 && buttons.size() > 1 ? 1 : 0;
    m.setDefaultButton(buttons[preferred].first);
    // Esc answers キャンセル, or OK in a box of OK alone; a box of はい and いいえ takes no Esc.
    m.answerOnly = box.buttons == BoxButtons::YesNo;
    // The last button added is the escape button: キャンセル, or OK when it stands alone.
    if (!m.answerOnly) m.setEscapeButton(buttons.back().first);
    buttons[preferred].first->setFocus();
    m.exec();
    for (auto& [button, answer] : buttons) {
      if (m.clickedButton() == button) return answer;
    }
    // When no button was clicked (the box was closed by Escape or the close box), the answer is
    // that of the last button.
    return buttons.back().second;
  }

  bool ChooseFile(const FileDialogRequest& request, Window* owner, std::string& path) override {
    EnsureApplication();
    QFileDialog d(OwnerWidget(owner), detail::ToQt(request.title));
    d.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows a file that does not yet exist; opening needs one that does.
    d.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d.setNameFilter(QString::fromUtf8(detail::QtFileFilter(request.filter)));
    d.setDefaultSuffix(QString::fromUtf8(detail::QtDefaultSuffix(request.defaultExtension)));
    // Overwriting is only confirmed when the request asks for it with kOverwritePrompt.
    d.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & kOverwritePrompt));
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.initialFolder.empty()) d.setDirectory(detail::ToQt(request.initialFolder));
    if (!request.fileName.empty()) d.selectFile(StartPath(request.initialFolder, request.fileName));
    // Cancelling, or accepting with nothing selected, gives false and leaves path untouched;
    // otherwise the first selected file is returned.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    path = detail::FromQt(d.selectedFiles().front());
    return true;
  }

  bool ChooseFolder(const FolderRequest& request, Window* owner, std::string& path) override {
    EnsureApplication();
    QString chosen = QFileDialog::getExistingDirectory(OwnerWidget(owner), detail::ToQt(request.title),
                                                       detail::ToQt(request.initialFolder),
                                                       QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty result means the person cancelled, and path is left unchanged.
    if (chosen.isEmpty()) return false;
    path = detail::FromQt(chosen);
    return true;
  }

  bool OfferDownload(const DownloadOffer& offer, Window* owner, std::string& path) override {
    EnsureApplication();
    QString name = detail::ToQt(offer.fileName);
    // A negative size leaves the byte count out of the question; a known size is written with the
    // locale's digit grouping.
    QString question = offer.size >= 0
                           ? QString::fromUtf8("%1 (%2 バイト) を保存しますか？")
                                 .arg(name, QLocale().toString(static_cast<qlonglong>(offer.size)))
                           : QString::fromUtf8("%1 を保存しますか？").arg(name);
    if (QMessageBox::question(OwnerWidget(owner), QString::fromUtf8("ファイルのダウンロード"), question) !=
        QMessageBox::Yes) {
      return false;
    }
    // Once the person agrees, a save dialog opens for the offered name, showing all files and
    // asking before overwriting.
    FileDialogRequest save;
    save.save = true;
    save.fileName = offer.fileName;
    save.filter = "*.*|*.*|";
    save.flags = kOverwritePrompt;
    return ChooseFile(save, owner, path);
  }
};

}  // namespace

Services& QtDialogServices() {
  // One instance for the process, built on first use.
  static QtServices services;
  return services;
}

}  // namespace platform::ui
