/*
 * Tests the UI service layer. ScopedUiService makes a service the one Ui() returns for its
 * lifetime and restores the previous one afterwards. ScriptedUiService records each call and
 * answers from its script, or backs out when none is given. QtUiService shows real modal widgets
 * that the tests drive by posting clicks, and QtNameFilters turns pipe-separated filter strings
 * into Qt name filters.
 */
#include "platform/core/ui_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/desktop/qt_ui_service.h"
#include "platform/desktop/scripted_ui_service.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

TEST(ScriptedUi, RecordsEveryCallAndAnswersFromItsScript) {
  ScriptedUiService ui;
  ScopedUiService use(ui);
  QWidget owner;
  owner.setObjectName("Explorer2");

  // Each Answer call scripts the reply for a later call of that kind.
  ui.AnswerMessage(mrYes);
  EXPECT_EQ(Ui().MessageBox(&owner, "Parcelon", "Overwrite ?", MsgIcon::Question, mbYesNo), mrYes);
  ui.AnswerPassword(QString("secret"));
  EXPECT_EQ(Ui().AskPassword(nullptr, "Password", "Enter password", 80), QString("secret"));
  ui.AnswerFile("/tmp/a.zip");
  FileDialogOptions open;
  open.caption = "Open";
  open.filter = "Archives|*.Zip;*.Lzh";
  EXPECT_EQ(Ui().OpenFile(&owner, open), "/tmp/a.zip");
  Ui().Beep();

  ASSERT_EQ(ui.calls.size(), 4u);
  const auto& m = ui.calls[0];
  EXPECT_EQ(m.kind, Kind::Message);
  // The owner is recorded by its object name.
  EXPECT_EQ(m.owner, "Explorer2");
  EXPECT_EQ(m.caption, "Parcelon");
  EXPECT_EQ(m.text, "Overwrite ?");
  EXPECT_EQ(m.icon, MsgIcon::Question);
  EXPECT_EQ(m.buttons, mbYesNo);
  EXPECT_EQ(ui.calls[1].text, "Enter password");
  EXPECT_EQ(ui.calls[2].file.filter, "Archives|*.Zip;*.Lzh");
  EXPECT_EQ(ui.CallsOf(Kind::Beep).size(), 1u);
}

TEST(ScriptedUi, WithoutAScriptTheUserBacksOut) {
  ScriptedUiService ui;
  ScopedUiService use(ui);
  // Without a script each box gives its most cautious answer: OK alone gives mrOk, Yes/No gives
  // mrNo, and Yes/No/Cancel gives mrCancel.
  EXPECT_EQ(Ui().MessageBox(nullptr, "c", "t", MsgIcon::Error, mbOK), mrOk);
  EXPECT_EQ(Ui().MessageBox(nullptr, "c", "t", MsgIcon::Question, mbYesNo), mrNo);
  EXPECT_EQ(Ui().MessageBox(nullptr, "c", "t", MsgIcon::Question, mbYesNoCancel), mrCancel);
  EXPECT_EQ(Ui().AskPassword(nullptr, "c", "p", 80), std::nullopt);
  EXPECT_EQ(Ui().SaveFile(nullptr, {}), "");
  EXPECT_EQ(Ui().PickFolder(nullptr, "c", "/"), "");
  QDialog dlg;
  EXPECT_EQ(Ui().ExecDialog(dlg), mrCancel);
}

TEST(ScriptedUi, AFormIsFilledInByItsHandlerAndNotShown) {
  ScriptedUiService ui;
  ScopedUiService use(ui);
  QDialog dlg;
  dlg.setObjectName("TAssociation");
  dlg.setWindowTitle("Association");
  auto* box = new QCheckBox("Never display this message", &dlg);
  box->setObjectName("dispmsg");
  // The handler edits the real dialog in place, and its return value becomes ExecDialog's result.
  ui.AnswerDialog([](QDialog& d) {
    d.findChild<QCheckBox*>("dispmsg")->setChecked(true);
    return int(mrOk);
  });
  EXPECT_EQ(Ui().ExecDialog(dlg), mrOk);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(dlg.isVisible());
  ASSERT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);
  EXPECT_EQ(ui.calls[0].caption, "Association");
  // A dialog call records the window title as caption and the object name as text.
  EXPECT_EQ(ui.calls[0].text, "TAssociation");
  // The scoped service is gone afterwards: Ui() is the Qt one again.
}

// Scopes nest: leaving the inner one makes the outer service current again, so each service sees
// exactly one Beep.
TEST(ScriptedUi, ScopeRestoresThePreviousService) {
  ScriptedUiService outer, inner;
  ScopedUiService a(outer);
  {
    ScopedUiService b(inner);
    Ui().Beep();
  }
  Ui().Beep();
  EXPECT_EQ(inner.calls.size(), 1u);
  EXPECT_EQ(outer.calls.size(), 1u);
}

TEST(QtNameFilters, PipesBecomeQtFiltersThatMatchAnyCase) {
  EXPECT_EQ(QtNameFilters("Archives|*.Zip;*.lzh|All files|*.*"),
            (QStringList{"Archives (*.Zip *.zip *.ZIP *.lzh *.LZH)", "All files (*)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
}

// The Qt implementation, driven by clicks posted to the modal box it shows.
template <typename W>
void WhenModal(std::function<void(W*)> act) {
  // Posted with a zero timeout so it runs inside the event loop of the blocking call made after
  // WhenModal returns.
  QTimer::singleShot(0, [act] {
    // Each round processes pending events so the box can become the active modal widget; after 100
    // rounds a failure is recorded.
    for (int i = 0; i < 100; ++i) {  // bounded: the box appears within the first event rounds
      if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) return act(w);
      QApplication::processEvents();
    }
    ADD_FAILURE() << "no modal window appeared";
  });
}

TEST(QtUi, MessageBoxShowsCaptionTextButtonsAndAnswersTheClickedOne) {
  QtUiService ui;
  QString caption, text;
  int buttons = 0;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    caption = box->windowTitle();
    text = box->text();
    buttons = box->buttons().size();
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ui.MessageBox(nullptr, "Parcelon", "Delete ?", MsgIcon::Question, mbYesNoCancel), mrNo);
  EXPECT_EQ(caption, "Parcelon");
  EXPECT_EQ(text, "Delete ?");
  // Yes, No and Cancel.
  EXPECT_EQ(buttons, 3);
}

TEST(QtUi, PasswordPromptIsMaskedAndLimited) {
  QtUiService ui;
  WhenModal<QDialog>([](QDialog* dlg) {
    auto* edit = dlg->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The answer is cut to the 80 characters given as the limit.
    edit->setText(QString(100, 'x'));  // more than the limit
    dlg->accept();
  });
  const auto pw = ui.AskPassword(nullptr, "Password", "Enter password", 80);
  ASSERT_TRUE(pw.has_value());
  EXPECT_EQ(pw->size(), 80);

  // Rejecting the prompt gives nullopt, not an empty password.
  WhenModal<QDialog>([](QDialog* dlg) { dlg->reject(); });
  EXPECT_EQ(ui.AskPassword(nullptr, "Password", "Enter password", 80), std::nullopt);
}

}  // namespace
