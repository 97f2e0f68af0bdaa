/*
 * Builds the Send Data dialog from a caller-owned SendDataState, so it reopens on the text,
 * wrapper and target of the last successful send. accept hands the text, the wrapper id, the aux
 * check and whether an aux source exists to BuildSendText, sends the resulting bytes through the
 * chosen source, and only then writes the state back and closes. Load and Save pick their file
 * through m_Choose, which starts as ChooseWithDialog and can be swapped, and read or write through
 * LoadCommandFile and SaveCommandFile. Every error is shown as a warning through IPrompt and
 * leaves the dialog open.
 */
#include "dialogs/dlg_send.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "commands/send_text.h"
#include "dialogs/dlg_command.h"
#include "platform/prompt.h"
#include "settings/settings.h"
#include "transport/src_data.h"

namespace zelvo::gui {

namespace {

constexpr char kFileTitle[] = "Specify a Name for the Command File";
constexpr char kFileFilter[] = "Command Files (*.cmd);;All Files (*)";

// Opening uses the plain open-file dialog; saving builds a save-mode dialog whose default suffix
// turns a typed "setup" into "setup.cmd". Cancel, or no selected file, gives an empty string,
// which Load and Save take as "do nothing".
QString ChooseWithDialog(QWidget* parent, bool save) {
  const QString title = QString::fromLatin1(kFileTitle);
  const QString filter = QString::fromLatin1(kFileFilter);
  if (!save) return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  QFileDialog dlg(parent, title, QString(), filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QStringLiteral("cmd"));
  return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
             ? dlg.selectedFiles().front()
             : QString();
}

}  // namespace

CDlgSend::CDlgSend(IPrompt& prompt, CSrcData* main, CSrcData* aux, SendDataState& state,
                   QWidget* parent)
    : QDialog(parent),
      m_Prompt(prompt),
      m_Main(main),
      m_Aux(aux),
      m_State(state),
      m_Choose(ChooseWithDialog) {
  setWindowTitle(QStringLiteral("Send Data"));
  setObjectName(QStringLiteral("SendData"));

  auto* hint = new QLabel(QStringLiteral("Specify in Hex ( e.g. 55 AB 6D... ).  However, use text "
                                         "format for NMEA and None (ASCII)"),
                          this);
  hint->setWordWrap(true);
  m_Text = new QPlainTextEdit(QString::fromStdString(state.text), this);
  m_Text->setObjectName(QStringLiteral("text"));
  m_Text->setTabChangesFocus(true);
  m_Text->setMinimumSize(hint->fontMetrics().averageCharWidth() * 60,
                         hint->fontMetrics().lineSpacing() * 6);
  hint->setBuddy(m_Text);

  auto* wrapperBox = new QGroupBox(QStringLiteral("Protocol wrapper"), this);
  QList<QRadioButton*> radios;
  // accept casts checkedId() to SendWrapper, so these labels are in the order binary, NMEA, raw
  // hex, raw ASCII that SendDataState::wrapper uses.
  m_Wrapper =
      MakeRadios(wrapperBox,
                 {QStringLiteral("&Zelvo Binary"), QStringLiteral("&NMEA ( $..<data>..*ck\\r\\n )"),
                  QStringLiteral("N&one (HEX)"), QStringLiteral("None (&ASCII)")},
                 "wrapper", state.wrapper, &radios);
  auto* wrapperCol = new QVBoxLayout(wrapperBox);
  for (QRadioButton* r : radios) wrapperCol->addWidget(r);
  m_ToAux = MakeCheck(this, QStringLiteral("Send To Aux &Data Source"), "toAux", state.toAux);

  auto* load = new QPushButton(QStringLiteral("&Load..."), this);
  load->setObjectName(QStringLiteral("load"));
  auto* save = new QPushButton(QStringLiteral("Sa&ve..."), this);
  save->setObjectName(QStringLiteral("save"));
  connect(load, &QPushButton::clicked, this, &CDlgSend::Load);
  connect(save, &QPushButton::clicked, this, &CDlgSend::Save);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* send = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
  send->setObjectName(QStringLiteral("send"));
  send->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSend::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSend::reject);

  auto* side = new QVBoxLayout;
  side->addWidget(wrapperBox);
  side->addWidget(m_ToAux);
  side->addStretch(1);
  side->addWidget(load);
  side->addWidget(save);
  auto* row = new QHBoxLayout;
  row->addWidget(m_Text, 1);
  row->addLayout(side);
  auto* col = new QVBoxLayout(this);
  col->addWidget(hint);
  col->addLayout(row, 1);
  col->addWidget(buttons);
  // Tab leaves the text for the first wrapper radio; this relies on MakeRadios having filled
  // radios above.
  setTabOrder(m_Text, radios.front());
}

void CDlgSend::Message(const std::string& text) {
  m_Prompt.MessageBox(text.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
}

void CDlgSend::accept() {
  const std::string text = m_Text->toPlainText().toStdString();
  const int wrapper = m_Wrapper->checkedId();
  const bool toAux = m_ToAux->isChecked();
  // Passing whether m_Aux exists lets BuildSendText take a missing aux source into account when it
  // plans the target.
  const SendTextResult r =
      BuildSendText(text, static_cast<SendWrapper>(wrapper), toAux, m_Aux != nullptr);
  // A refused build shows its error and returns before anything is sent or stored, so the state
  // keeps the previous send.
  if (!r.ok()) {
    Message(r.error);
    return;
  }
  // Only a source that can send is given anything.
  CSrcData* target = r.plan.target == SendTarget::kAux ? m_Aux : m_Main;
  // A null or non-serial target sends nothing, yet the state below is still saved and the dialog
  // still closes.
  if (target != nullptr && target->IsSerialFamily()) {
    const auto n = static_cast<int>(r.plan.bytes.size());
    // Framed plans go out as raw bytes; unframed ones go through the NMEA path as characters, both
    // with the plan's exact byte count.
    if (r.plan.framed)
      target->SendData(r.plan.bytes.data(), n);
    else
      target->SendNMEAData(reinterpret_cast<const char*>(r.plan.bytes.data()), n);
  }
  // Saved only after a successful build, so the next opening shows exactly what was last sent.
  m_State.text = text;
  m_State.wrapper = wrapper;
  m_State.toAux = toAux;
  QDialog::accept();
}

void CDlgSend::Load() {
  const QString path = m_Choose(this, false);
  // An empty path means the chooser was cancelled; the text stays as it was.
  if (path.isEmpty()) return;
  const CommandFileText file = LoadCommandFile(path.toStdString());
  if (!file.ok()) {
    Message(file.error);
    return;
  }
  // Replaces the whole text with the file's contents rather than inserting them.
  m_Text->setPlainText(QString::fromStdString(file.text));
}

void CDlgSend::Save() {
  const std::string text = m_Text->toPlainText().toStdString();
  // Empty text is refused before any file chooser appears.
  if (text.empty()) {
    Message(kNotSavingEmptyCommand);
    return;
  }
  const QString path = m_Choose(this, true);
  if (path.isEmpty()) return;
  const std::string error = SaveCommandFile(path.toStdString(), text);
  // SaveCommandFile returns an empty string on success, so only a real error is shown.
  if (!error.empty()) Message(error);
}

}  // namespace zelvo::gui
