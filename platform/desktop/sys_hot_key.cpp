/*
 * Keeps a list of hot keys and registers them through an exchangeable backend while active. A hot
 * key code is a position in a fixed key table that gives, for each key, a virtual key code, a
 * keysym and a Qt key; VirtualKeyOf, KeysymOf and QtKeyOf read its columns. TSysHotKey uses each
 * entry's position in entries_ as the backend id. The backend's OnPressed calls back into
 * WMHotKey, which passes the id on to OnHotKey. ShortcutBackend, used without X11, turns a hot key
 * into an application-wide QShortcut on the given window.
 */
#include "platform/desktop/sys_hot_key.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <map>

namespace platform {

namespace {

struct KeyRow {
  int vk;
  std::uint32_t keysym;
  int qt;
};

// Positions 0 to 100 of the key table.
std::vector<KeyRow> BuildKeyTable() {
  // Rows are in code order. Positions 0 to 22 are listed here, then come digits from 23, letters
  // from 33, keypad digits from 59, keypad operators from 69, function keys from 75, Num Lock at
  // 99 and Scroll Lock at 100. Example: position 33 gives vk 0x41, keysym 0x61 and Qt::Key_A.
  std::vector<KeyRow> t = {
      {0x03, 0xff69, Qt::Key_Cancel},   {0x08, 0xff08, Qt::Key_Backspace}, {0x09, 0xff09, Qt::Key_Tab},
      {0x0C, 0xff0b, Qt::Key_Clear},    {0x0D, 0xff0d, Qt::Key_Return},    {0x13, 0xff13, Qt::Key_Pause},
      {0x14, 0xffe5, Qt::Key_CapsLock}, {0x1B, 0xff1b, Qt::Key_Escape},    {0x20, 0x0020, Qt::Key_Space},
      {0x21, 0xff55, Qt::Key_PageUp},   {0x22, 0xff56, Qt::Key_PageDown},  {0x23, 0xff57, Qt::Key_End},
      {0x24, 0xff50, Qt::Key_Home},     {0x25, 0xff51, Qt::Key_Left},      {0x26, 0xff52, Qt::Key_Up},
      {0x27, 0xff53, Qt::Key_Right},    {0x28, 0xff54, Qt::Key_Down},      {0x29, 0xff60, Qt::Key_Select},
      {0x2B, 0xff62, Qt::Key_Execute},  {0x2C, 0xff61, Qt::Key_Print},     {0x2D, 0xff63, Qt::Key_Insert},
      {0x2E, 0xffff, Qt::Key_Delete},   {0x2F, 0xff6a, Qt::Key_Help},
  };
  for (int d = 0; d <= 9; ++d) t.push_back({0x30 + d, std::uint32_t(0x30 + d), Qt::Key_0 + d});
  for (int l = 0; l < 26; ++l) t.push_back({0x41 + l, std::uint32_t(0x61 + l), Qt::Key_A + l});  // keysyms: lower case
  // Keypad rows carry KeypadModifier in the Qt column, so they differ from the main digit keys.
  for (int d = 0; d <= 9; ++d) t.push_back({0x60 + d, std::uint32_t(0xffb0 + d), int(Qt::KeypadModifier) | (Qt::Key_0 + d)});
  const int pad[] = {Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Comma, Qt::Key_Minus, Qt::Key_Period, Qt::Key_Slash};
  const std::uint32_t padSyms[] = {0xffaa, 0xffab, 0xffac, 0xffad, 0xffae, 0xffaf};
  for (int i = 0; i < 6; ++i) t.push_back({0x6A + i, padSyms[i], int(Qt::KeypadModifier) | pad[i]});
  for (int f = 0; f < 24; ++f) t.push_back({0x70 + f, std::uint32_t(0xffbe + f), Qt::Key_F1 + f});
  t.push_back({0x90, 0xff7f, Qt::Key_NumLock});
  t.push_back({0x91, 0xff14, Qt::Key_ScrollLock});
  return t;
}

const std::vector<KeyRow>& KeyTable() {
  static const std::vector<KeyRow> table = BuildKeyTable();
  return table;
}

// Codes past the last row give nullptr, which the three lookups turn into 0.
const KeyRow* Row(THotKeyCode key) { return key < KeyTable().size() ? &KeyTable()[key] : nullptr; }

// Application shortcuts: the fallback without X11.
class ShortcutBackend : public HotKeyBackend {
 public:
  explicit ShortcutBackend(QWidget* window) : window_(window) {}
  ~ShortcutBackend() override {
    for (auto& [id, s] : shortcuts_) delete s;
  }
  bool Register(int id, THotKeyModifiers modifiers, THotKeyCode key) override {
    // An out-of-range code has Qt key 0 and is refused, as is a backend without a window.
    if (!window_ || QtKeyOf(key) == 0) return false;
    // Example: code 23 (Qt::Key_0) with hmCtrl gives the sequence Ctrl+0.
    int combination = QtKeyOf(key);
    if (modifiers & hmShift) combination |= Qt::ShiftModifier;
    if (modifiers & hmCtrl) combination |= Qt::ControlModifier;
    if (modifiers & hmAlt) combination |= Qt::AltModifier;
    if (modifiers & hmWin) combination |= Qt::MetaModifier;
    const QKeySequence sequence(combination);
    // The window's own action with these keys gives way to the hot key.
    for (QAction* action : window_->findChildren<QAction*>())
      if (action->shortcut() == sequence) action->setShortcut(QKeySequence());
    // Registering an id again replaces its previous shortcut.
    Unregister(id);
    auto* shortcut = new QShortcut(sequence, window_, nullptr, nullptr, Qt::ApplicationShortcut);
    // The shortcut is the connection's context object, so deleting it also drops the callback.
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [this, id] {
      if (OnPressed) OnPressed(id);
    });
    shortcuts_[id] = shortcut;
    return true;
  }
  void Unregister(int id) override {
    if (auto it = shortcuts_.find(id); it != shortcuts_.end()) {
      // The QPointer is null when the window has already destroyed the shortcut, and deleting null
      // does nothing.
      delete it->second;
      shortcuts_.erase(it);
    }
  }

 private:
  QWidget* window_;
  std::map<int, QPointer<QShortcut>> shortcuts_;  // the window may go first
};

}  // namespace

int VirtualKeyOf(THotKeyCode key) { return Row(key) ? Row(key)->vk : 0; }
std::uint32_t KeysymOf(THotKeyCode key) { return Row(key) ? Row(key)->keysym : 0; }
int QtKeyOf(THotKeyCode key) { return Row(key) ? Row(key)->qt : 0; }

TSysHotKey::TSysHotKey(QObject* owner) : QObject(owner) {}

TSysHotKey::~TSysHotKey() { ClearHotKeys(); }

void TSysHotKey::SetBackend(std::unique_ptr<HotKeyBackend> backend) {
  // Keys held by the old backend are released through it before it is replaced, then registered
  // again through the new one.
  if (active_) UnregisterAll();
  backend_ = std::move(backend);
  if (backend_)
    backend_->OnPressed = [this](int id) { WMHotKey(unsigned(id)); };
  if (active_) RegisterAll();
}

void TSysHotKey::SetActive(bool value) {
  // Repeating the current state does nothing, so entries are never registered twice.
  if (value == active_) return;
  active_ = value;
  if (value) RegisterAll();
  else UnregisterAll();
}

void TSysHotKey::AddHotKey(THotKeyCode key, THotKeyModifiers modifiers) {
  entries_.push_back({modifiers, key, 0});
  if (active_) RegisterOne(int(entries_.size()) - 1);
}

void TSysHotKey::RegisterAll() {
  for (int i = 0; i < int(entries_.size()); ++i) RegisterOne(i);
}

void TSysHotKey::UnregisterAll() {
  for (int i = 0; i < int(entries_.size()); ++i) UnregisterOne(i);
}

void TSysHotKey::RegisterOne(int index) {
  if (index < 0 || index >= int(entries_.size())) return;
  THotKeyEntry& e = entries_[index];
  if (e.Registered) return;
  // A refused registration leaves Registered at 0, so a later RegisterAll tries again.
  e.Registered = backend_ && backend_->Register(index, e.Modifiers, e.Key) ? 1 : 0;
}

void TSysHotKey::UnregisterOne(int index) {
  if (index < 0 || index >= int(entries_.size())) return;
  THotKeyEntry& e = entries_[index];
  if (!e.Registered) return;
  if (backend_) backend_->Unregister(index);
  e.Registered = 0;
}

void TSysHotKey::ClearHotKeys() {
  // Entries are unregistered while their positions still match the ids given to the backend.
  if (active_) UnregisterAll();
  entries_.clear();
}

unsigned TSysHotKey::ModifiersToSystem(THotKeyModifiers modifiers) {
  unsigned flags = 0;
  // Each modifier sets one bit; no modifier gives 0.
  if (modifiers & hmShift) flags |= 4;
  if (modifiers & hmCtrl) flags |= 2;
  if (modifiers & hmAlt) flags |= 1;
  if (modifiers & hmWin) flags |= 8;
  return flags;
}

void TSysHotKey::WMHotKey(unsigned id) {
  // Only the low 16 bits of the id are passed on.
  if (OnHotKey) OnHotKey(this, int(id & 0xffff));
}

std::unique_ptr<HotKeyBackend> MakeShortcutHotKeyBackend(QWidget* window) {
  return std::make_unique<ShortcutBackend>(window);
}

}  // namespace platform
