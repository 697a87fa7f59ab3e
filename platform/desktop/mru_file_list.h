#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

namespace platform {

// A recent-files list: at most MaxItems names, the newest first. Adding a name puts it at the
// top (a name already held moves there). The list can show its items in a menu, and keep them
// in the settings store under a key, section "MRU Items", values "F0", "F1" ...; it loads them
// when the key is set and saves them when destroyed (or on Save()). Lists that share a section
// each rewrite the whole section when they save, so the last one saved wins.
class TMRUFileList : public QObject {
  Q_OBJECT
 public:
  explicit TMRUFileList(QObject* parent = nullptr);
  ~TMRUFileList() override;

  int GetMaxItems() const { return maxItems_; }
  void SetMaxItems(int n);
  bool RemoveOnClick = false;  // an item leaves the list when clicked
  bool AutoSave = true;        // saved when destroyed (when a key is set)

  const QStringList& Items() const { return items_; }
  int Count() const { return int(items_.size()); }
  void AddItem(const QString& name);
  bool RemoveItem(const QString& name);
  void Clear();

  // HKEY_CURRENT_USER key of the list, e.g. "\Software\Parcelon"; setting it loads the items.
  // An empty key: the list is not kept.
  void SetRegistryKey(const QString& key);
  QString GetRegistryKey() const { return key_; }
  void Load();
  void Save();

  // Shows the items in menu: in a submenu with that caption when submenuCaption is given,
  // otherwise right after anchor (or at the end of the menu without one).
  void AttachToMenu(QMenu* menu, QAction* anchor = nullptr, const QString& submenuCaption = QString());

  // OnMRUItemClick(sender, file name)
  std::function<void(TMRUFileList*, const QString&)> OnMRUItemClick;

 signals:
  void Changed();

 private:
  void Rebuild();
  void Clicked(const QString& name);
  int maxItems_ = 4;
  QStringList items_;
  QString key_;
  QPointer<QMenu> menu_;
  QPointer<QAction> anchor_;
  QPointer<QMenu> submenu_;
  QList<QPointer<QAction>> actions_;
};

}  // namespace platform
