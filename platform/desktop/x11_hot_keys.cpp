// System hot keys on X11: passive key grabs on the root window through the application's own
// xcb connection, read back by a native event filter.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <map>
#include <vector>

#include "platform/desktop/sys_hot_key.h"

#if QT_CONFIG(xcb) && defined(PARCELON_HAVE_XCB)
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <cstdlib>

namespace platform {

namespace {

// The X modifier bits a grab is made with: Alt is taken as Mod1, the Windows key as Mod4, and
// kLock is Caps Lock, which Extras adds to every grab together with Num Lock.
constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT, kLock = XCB_MOD_MASK_LOCK, kControl = XCB_MOD_MASK_CONTROL,
                        kAlt = XCB_MOD_MASK_1, kSuper = XCB_MOD_MASK_4;
// Looked up in the keyboard map so that ReadKeyboard can find which modifier bit Num Lock sets.
constexpr std::uint32_t kNumLockSym = 0xff7f;

// One object is both the grab registry and the native event filter that turns key presses on the
// root window back into identifiers for OnPressed.
class X11HotKeys : public HotKeyBackend, public QAbstractNativeEventFilter {
 public:
  // The keymap is read before any Register, since KeycodeOf and Extras depend on syms_, perCode_
  // and numLock_.
  X11HotKeys(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
    ReadKeyboard();
    qApp->installNativeEventFilter(this);
  }
  // The filter goes first so no event is matched while grabs are being released; the flush sends
  // the ungrab requests, which xcb only queues.
  ~X11HotKeys() override {
    if (qApp) qApp->removeNativeEventFilter(this);
    for (auto& [id, g] : grabs_) Ungrab(g);
    xcb_flush(c_);
  }

  bool Register(int id, THotKeyModifiers modifiers, THotKeyCode key) override {
    // Registering an identifier again replaces its old grab; a keysym found on no keycode (code 0)
    // is refused without a request.
    Unregister(id);
    const xcb_keycode_t code = KeycodeOf(KeysymOf(key));
    if (code == 0) return false;
    std::uint16_t mods = 0;
    if (modifiers & hmShift) mods |= kShift;
    if (modifiers & hmCtrl) mods |= kControl;
    if (modifiers & hmAlt) mods |= kAlt;
    if (modifiers & hmWin) mods |= kSuper;
    const Grab g{code, mods};
    // The combination alone and with the lock modifiers on; all four or none.
    std::vector<xcb_void_cookie_t> cookies;
    // All four grab requests are queued before the first check waits, so their errors come back
    // together.
    for (std::uint16_t extra : Extras())
      cookies.push_back(xcb_grab_key_checked(c_, 0, root_, std::uint16_t(mods | extra), code, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    // Every cookie is checked, even after a refusal, so each error reply is freed.
    for (const xcb_void_cookie_t& cookie : cookies)
      if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
        refused = true;
        std::free(error);
      }
    if (refused) {
      // Ungrabbing what another client holds does not touch its grab: ungrab requests only
      // release grabs of this connection.
      Ungrab(g);
      xcb_flush(c_);
      return false;
    }
    // Only a combination granted in all four lock states enters grabs_, so the filter and the
    // destructor see only grabs this connection holds.
    grabs_[id] = g;
    return true;
  }

  void Unregister(int id) override {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    Ungrab(it->second);
    xcb_flush(c_);
    grabs_.erase(it);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit of response_type marks an event sent by another client; masking it treats such
    // events like real ones.
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_) return false;
    // Lock and Num Lock bits are dropped, so that Ctrl+key with Caps Lock on (Control|Lock) still
    // matches a grab made with Control alone.
    const std::uint16_t state = key->state & (kShift | kControl | kAlt | kSuper);
    for (const auto& [id, g] : grabs_) {
      if (g.code != key->detail || g.mods != state) continue;
      if (kind == XCB_KEY_PRESS && OnPressed) {
        // The action runs from the event loop, not inside the filter.
        const int pressed = id;
        // When the backend is destroyed before the queued call runs, guard_ goes with it, the
        // QPointer becomes null and `this` is not touched.
        QMetaObject::invokeMethod(qApp, [this, pressed, alive = QPointer<QObject>(guard_.get())] {
          if (alive && OnPressed) OnPressed(pressed);
        }, Qt::QueuedConnection);
      }
      // A release of a grabbed combination is also consumed, but it calls nothing.
      return true;
    }
    return false;
  }

 private:
  struct Grab {
    xcb_keycode_t code;
    std::uint16_t mods;
  };

  std::vector<std::uint16_t> Extras() const {
    // The four lock states a combination is grabbed in: none, Caps Lock, Num Lock, both.
    return {0, kLock, numLock_, std::uint16_t(kLock | numLock_)};
  }

  void Ungrab(const Grab& g) {
    // No flush here: each caller flushes after it.
    for (std::uint16_t extra : Extras()) xcb_ungrab_key(c_, g.code, root_, std::uint16_t(g.mods | extra));
  }

  // The keyboard's keysyms per keycode, and the modifier that Num Lock sets.
  void ReadKeyboard() {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    first_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    if (auto* reply = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first_, std::uint8_t(count)), nullptr)) {
      perCode_ = reply->keysyms_per_keycode;
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
      syms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
      std::free(reply);
    }
    // Searched only after syms_ is filled, since KeycodeOf reads it.
    const xcb_keycode_t numLockCode = KeycodeOf(kNumLockSym);
    // Mod2 stays when Num Lock has no keycode or the modifier map cannot be read.
    numLock_ = XCB_MOD_MASK_2;
    if (auto* reply = xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), nullptr)) {
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
      const int per = reply->keycodes_per_modifier;
      // The modifier map holds 8 rows of keycodes_per_modifier keycodes, and a row's index is its
      // modifier bit; with keycodes_per_modifier 2, Num Lock found at index 3 gives row 1 and
      // numLock_ 2.
      for (int mod = 0; mod < 8 && numLockCode; ++mod)
        for (int k = 0; k < per; ++k)
          if (codes[mod * per + k] == numLockCode) numLock_ = std::uint16_t(1u << mod);
      std::free(reply);
    }
  }

  xcb_keycode_t KeycodeOf(std::uint32_t keysym) const {
    // perCode_ 0 means the keyboard map could not be read, and then every Register is refused.
    if (keysym == 0 || perCode_ == 0) return 0;
    // The first keycode that carries the keysym unshifted, else shifted.
    for (int column = 0; column < 2 && column < perCode_; ++column)
      for (size_t code = 0; code * perCode_ + column < syms_.size(); ++code)
        if (syms_[code * perCode_ + column] == keysym) return xcb_keycode_t(first_ + code);
    return 0;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_keycode_t first_ = 0;
  int perCode_ = 0;
  std::vector<xcb_keysym_t> syms_;
  std::uint16_t numLock_ = XCB_MOD_MASK_2;
  std::map<int, Grab> grabs_;
  std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
};

}  // namespace

std::unique_ptr<HotKeyBackend> MakeX11HotKeyBackend() {
  // nativeInterface gives null when the application does not run on X11.
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return nullptr;
  // The grabs go on the first screen's root window.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return nullptr;
  return std::make_unique<X11HotKeys>(c, screen->root);
}

}  // namespace platform

#else

namespace platform {
// Built without xcb the X11 backend never exists, so callers always get nullptr.
std::unique_ptr<HotKeyBackend> MakeX11HotKeyBackend() { return nullptr; }
}  // namespace platform

#endif
