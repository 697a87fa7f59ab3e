/*
 * Tests the recent-files list and the ini-style settings store it saves through. The list keeps
 * paths newest first and drops the oldest past its limit. Attaching it to a menu mirrors those
 * items as actions and reports clicks. Lists that share a registry key share one "MRU Items"
 * section, and setting the key loads whatever was saved there. Each test that touches settings
 * first makes a TempEnv.
 */
#include "platform/desktop/mru_file_list.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "platform/core/raw_path.h"
#include "platform/core/reg_ini_file.h"
#include "test_env.h"

using namespace platform;

namespace {

// One key shared by the lists and the TRegIniFile below, so they all read and write the same "MRU
// Items" section.
const QString kMruKey = "\\Software\\Parcelon";

TEST(MRUFileList, NewestFirstWithinTheLimit) {
  TMRUFileList list;
  list.SetMaxItems(3);
  for (const char* n : {"/a.zip", "/b.zip", "/c.zip"}) list.AddItem(n);
  list.AddItem("/a.zip");  // moves to the top
  EXPECT_EQ(list.Items(), (QStringList{"/a.zip", "/c.zip", "/b.zip"}));
  list.AddItem("/d.zip");  // the oldest falls off
  EXPECT_EQ(list.Items(), (QStringList{"/d.zip", "/a.zip", "/c.zip"}));
  list.AddItem("/A.zip");  // another file on Linux
  EXPECT_EQ(list.Items(), (QStringList{"/A.zip", "/d.zip", "/a.zip"}));
  // Lowering the limit trims at once: of three items only the newest, "/A.zip", stays.
  list.SetMaxItems(1);
  EXPECT_EQ(list.Items(), QStringList{"/A.zip"});
}

// A recent archive whose name is not UTF-8 comes back from the settings under its bytes, and its
// menu item shows it as the folder list does.
TEST(MRUFileList, APathWhoseNameIsNotUtf8ComesBackByItsBytes) {
  TempEnv env;
  // PathFromBytes keeps these non-UTF-8 bytes, so saving and reloading must give the same QString
  // back.
  const QString raw = PathFromBytes("/tmp/dossier-\xe9t\xe9/arch\xe9.zip");
  {
    TMRUFileList list;
    list.SetMaxItems(4);
    list.SetRegistryKey(kMruKey);
    list.AddItem("/tmp/plain.zip");
    list.AddItem(raw);
    QMenu menu;
    // With no anchor action and no caption, the items go straight into the menu, newest first, so
    // action 0 is the raw-named path shown as Latin-1.
    list.AttachToMenu(&menu, nullptr, {});
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QString::fromUtf8("/tmp/dossier-été/arch\xc3\xa9.zip"));
    list.Save();
  }
  TMRUFileList again;
  again.SetMaxItems(4);
  // Setting the key is what loads the saved items, in their saved order.
  again.SetRegistryKey(kMruKey);
  EXPECT_EQ(again.Items(), (QStringList{raw, "/tmp/plain.zip"}));
}

TEST(MRUFileList, SavesItsSectionWhenDestroyedAndTheLastSavedWins) {
  TempEnv env;
  {
    TMRUFileList first, second;
    first.SetMaxItems(7);
    second.SetMaxItems(7);
    first.SetRegistryKey(kMruKey);
    second.SetRegistryKey(kMruKey);
    first.AddItem("/one.zip");
    first.AddItem("/two.zip");
    second.AddItem("/three.zip");
    first.Save();
  }  // destroyed in reverse order: second saves, then first saves over it
  TRegIniFile ini(kMruKey);
  // F0 is the newest item. Only first's two keys remain: second's "/three.zip" was overwritten
  // when first was destroyed last.
  EXPECT_EQ(ini.ReadSection("MRU Items"), (QStringList{"F0", "F1"}));
  EXPECT_EQ(ini.ReadString("MRU Items", "F0", ""), "/two.zip");

  TMRUFileList again;
  again.SetMaxItems(7);
  again.SetRegistryKey(kMruKey);
  EXPECT_EQ(again.Items(), (QStringList{"/two.zip", "/one.zip"}));
  // Clear followed by Save empties the section instead of keeping the old keys.
  again.Clear();
  again.Save();
  EXPECT_TRUE(ini.ReadSection("MRU Items").isEmpty());
}

TEST(MRUFileList, ShowsItsItemsInAMenuAndReportsClicks) {
  TempEnv env;
  QMenu menu;
  QAction* n1 = menu.addSeparator();
  QAction* exit = menu.addAction("Exit");
  TMRUFileList list;
  list.SetMaxItems(7);
  // Attaching after the separator with a caption inserts one submenu action between the separator
  // and Exit, so the menu grows from 2 actions to 3.
  list.AttachToMenu(&menu, n1, "Reopen");
  QString clicked;
  list.OnMRUItemClick = [&](TMRUFileList*, const QString& name) { clicked = name; };
  list.AddItem("/x.zip");
  list.AddItem("/y.zip");

  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(menu.actions()[1]->text(), "Reopen");
  EXPECT_EQ(menu.actions()[2], exit);
  QMenu* sub = menu.actions()[1]->menu();
  ASSERT_TRUE(sub);
  ASSERT_EQ(sub->actions().size(), 2);
  EXPECT_EQ(sub->actions()[0]->text(), "/y.zip");
  // Index 1 is the older "/x.zip", since the submenu lists newest first.
  sub->actions()[1]->trigger();
  EXPECT_EQ(clicked, "/x.zip");
  EXPECT_EQ(list.Count(), 2);  // entries stay unless RemoveOnClick

  list.RemoveOnClick = true;
  // With RemoveOnClick set, the clicked path leaves both the list and the submenu.
  sub->actions()[0]->trigger();
  EXPECT_EQ(clicked, "/y.zip");
  EXPECT_EQ(list.Items(), QStringList{"/x.zip"});
  EXPECT_EQ(sub->actions().size(), 1);
}

TEST(RegIniFile, IntegersAndBooleansAreTextAndMissingOnesGiveTheDefault) {
  TempEnv env;
  TRegIniFile ini("\\.Default\\Software\\Parcelon\\Tb");
  ini.WriteInteger("Files", "Row", 2);
  ini.WriteBool("Files", "Visible", true);
  EXPECT_EQ(ini.ReadString("Files", "Row", ""), "2");
  // Lowercase section and key names find values written in capitals, so lookups here ignore case.
  EXPECT_EQ(ini.ReadInteger("files", "row", 0), 2);
  EXPECT_TRUE(ini.ReadBool("Files", "Visible", false));
  EXPECT_EQ(ini.ReadInteger("Files", "Missing", 9), 9);
  EXPECT_EQ(ini.ReadSections(), QStringList{"Files"});
  ini.EraseSection("Files");
  EXPECT_FALSE(ini.SectionExists("Files"));
}

}  // namespace
