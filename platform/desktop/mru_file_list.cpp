#include "platform/desktop/mru_file_list.h"

#include <QAction>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include "platform/core/raw_path.h"
#include "platform/core/reg_ini_file.h"
#include "platform/core/settings_file.h"

namespace platform {

namespace {
const QString kSection = "MRU Items";

// The settings file holds text: a path whose bytes are not UTF-8 is kept as a file address,
// which holds its bytes percent-encoded; other paths as they are.
QString StoredItem(const QString& path) {
  return HoldsRawBytes(path) ? QString::fromLatin1(UrlOfPath(path).toEncoded()) : path;
}

QString ItemOf(const QString& stored) {
  if (!stored.startsWith("file://")) return stored;
  const QString path = PathOfUrl(QUrl::fromEncoded(stored.toLatin1()));  // not a path
  return path.isEmpty() ? stored : path;
}
}

TMRUFileList::TMRUFileList(QObject* parent) : QObject(parent) {}

TMRUFileList::~TMRUFileList() {
  if (AutoSave && !key_.isEmpty()) {
    try {
      Save();
    } catch (const ERegistryException&) {
      // A list that cannot be saved at the end is lost; nothing else can be done here.
    }
  }
  for (const auto& a : actions_) delete a.data();
}

void TMRUFileList::SetMaxItems(int n) {
  maxItems_ = std::max(0, n);
  if (items_.size() > maxItems_) {
    items_ = items_.mid(0, maxItems_);
    Rebuild();
  }
}

void TMRUFileList::AddItem(const QString& name) {
  if (name.isEmpty()) return;
  // Linux names are case-sensitive: two spellings are two files.
  items_.removeAll(name);
  items_.prepend(name);
  if (items_.size() > maxItems_) items_ = items_.mid(0, maxItems_);
  Rebuild();
}

bool TMRUFileList::RemoveItem(const QString& name) {
  if (items_.removeAll(name) == 0) return false;
  Rebuild();
  return true;
}

void TMRUFileList::Clear() {
  items_.clear();
  Rebuild();
}

void TMRUFileList::SetRegistryKey(const QString& key) {
  key_ = key;
  if (!key_.isEmpty()) Load();
}

void TMRUFileList::Load() {
  items_.clear();
  if (!key_.isEmpty()) {
    TRegIniFile ini(key_);
    for (int i = 0; i < maxItems_; ++i) {
      const QString v = ItemOf(ini.ReadString(kSection, "F" + QString::number(i), QString()));
      if (v.isEmpty()) break;
      if (!items_.contains(v)) items_ << v;
    }
  }
  Rebuild();
}

void TMRUFileList::Save() {
  if (key_.isEmpty()) return;
  settings::Batch batch;  // the section is replaced in one save
  TRegIniFile ini(key_);
  ini.EraseSection(kSection);
  for (int i = 0; i < items_.size(); ++i) ini.WriteString(kSection, "F" + QString::number(i), StoredItem(items_[i]));
}

void TMRUFileList::AttachToMenu(QMenu* menu, QAction* anchor, const QString& submenuCaption) {
  for (const auto& a : actions_) delete a.data();
  actions_.clear();
  delete submenu_.data();
  menu_ = menu;
  anchor_ = anchor;
  if (menu && !submenuCaption.isEmpty()) {
    submenu_ = new QMenu(submenuCaption, menu);
    QAction* before = nullptr;
    if (anchor) {
      const auto list = menu->actions();
      const qsizetype i = list.indexOf(anchor);
      before = i >= 0 && i + 1 < list.size() ? list[i + 1] : nullptr;
    }
    menu->insertMenu(before, submenu_);
  }
  Rebuild();
}

void TMRUFileList::Rebuild() {
  // Later, not now: the click that led here may still be inside one of these actions.
  for (const auto& a : actions_) {
    if (!a) continue;
    for (QObject* o : a->associatedObjects())
      if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(a);
    a->deleteLater();
  }
  actions_.clear();
  QMenu* target = submenu_ ? submenu_.data() : menu_.data();
  if (target) {
    QAction* before = nullptr;
    if (!submenu_ && anchor_) {
      const auto list = target->actions();
      const qsizetype i = list.indexOf(anchor_.data());
      before = i >= 0 && i + 1 < list.size() ? list[i + 1] : nullptr;
    }
    for (const QString& name : items_) {
      auto* a = new QAction(ShownPathText(name), target);
      a->setData(name);
      connect(a, &QAction::triggered, this, [this, name] { Clicked(name); });
      target->insertAction(before, a);
      actions_ << a;
    }
    if (submenu_) submenu_->menuAction()->setEnabled(!items_.isEmpty());
  }
  emit Changed();
}

void TMRUFileList::Clicked(const QString& name) {
  if (RemoveOnClick) RemoveItem(name);
  if (OnMRUItemClick) OnMRUItemClick(this, name);
}

}  // namespace platform
