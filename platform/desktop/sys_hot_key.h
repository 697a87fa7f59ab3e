#pragma once
// TSysHotKey: key combinations that reach the program whichever window has the focus. Each
// combination is an entry of the list; its position is its identifier and the Index of OnHotKey.
// Where the combinations are registered is a backend: X11 key grabs on the root window, the
// application's own shortcuts where there is no X11 (Wayland), or a test's recorder.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Set of modifiers: bit 0 Shift, bit 1 Ctrl, bit 2 Alt, bit 3 the Windows (Super) key.
enum THotKeyModifier : std::uint8_t { hmShift = 1, hmCtrl = 2, hmAlt = 4, hmWin = 8 };
using THotKeyModifiers = std::uint8_t;
// Position of a key in the key table (0 Cancel ... 33 "A" ... 100 Scroll Lock).
using THotKeyCode = std::uint8_t;
inline constexpr int kHotKeyCodeCount = 101;

// The Windows virtual-key code of a key position (0 for a position outside the table).
int VirtualKeyOf(THotKeyCode key);
// The X keysym of a key position (0 outside the table).
std::uint32_t KeysymOf(THotKeyCode key);
// The Qt key of a key position (0 outside the table); keypad keys carry Qt::KeypadModifier.
int QtKeyOf(THotKeyCode key);

struct THotKeyEntry {
  std::uint8_t Modifiers = 0;
  std::uint8_t Key = 0;
  std::uint8_t Registered = 0;  // 1 when the system accepted the combination
};

class HotKeyBackend {
 public:
  virtual ~HotKeyBackend() = default;
  // Registers one combination under an identifier; false when it is refused (another program
  // holds it, or the key does not exist on this keyboard).
  virtual bool Register(int id, THotKeyModifiers modifiers, THotKeyCode key) = 0;
  virtual void Unregister(int id) = 0;
  // Set by the component: a registered combination was pressed.
  std::function<void(int id)> OnPressed;
};

class TSysHotKey : public QObject {
  Q_OBJECT
 public:
  explicit TSysHotKey(QObject* owner = nullptr);
  ~TSysHotKey() override;

  // Where the combinations go; entries already added are registered there when Active.
  void SetBackend(std::unique_ptr<HotKeyBackend> backend);
  HotKeyBackend* Backend() const { return backend_.get(); }

  bool GetActive() const { return active_; }
  void SetActive(bool value);
  std::function<void(TSysHotKey* sender, int index)> OnHotKey;

  void AddHotKey(THotKeyCode key, THotKeyModifiers modifiers);
  void RegisterAll();
  void UnregisterAll();
  void RegisterOne(int index);
  void UnregisterOne(int index);
  void ClearHotKeys();
  const std::vector<THotKeyEntry>& Entries() const { return entries_; }

  // The Windows modifier flags of a set (Shift 4, Ctrl 2, Alt 1, Windows key 8).
  static unsigned ModifiersToSystem(THotKeyModifiers modifiers);
  // A press of the combination with this identifier: OnHotKey with its low 16 bits as Index.
  void WMHotKey(unsigned id);

 private:
  std::vector<THotKeyEntry> entries_;
  std::unique_ptr<HotKeyBackend> backend_;
  bool active_ = false;
};

// X11 key grabs on the root window of the application's X connection (each combination also
// with Caps Lock and Num Lock on, so those do not disable it); nullptr when the application does
// not run on X11.
std::unique_ptr<HotKeyBackend> MakeX11HotKeyBackend();
// Application-wide shortcuts on `window` (without X11: they work while one of the program's
// windows is active). A shortcut of the window's own actions with the same keys gives way, so
// the hot key never meets an ambiguous shortcut.
std::unique_ptr<HotKeyBackend> MakeShortcutHotKeyBackend(QWidget* window);

}  // namespace platform
