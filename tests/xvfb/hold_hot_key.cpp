// Another X client that holds one key combination, as a program that took a hot key before
// Parcelon started: grabs it on the root window, prints "held", then "pressed" at each press.
// Usage: hold_hot_key KEYSYM MODIFIERS (X modifier mask: 1 Shift, 4 Control, 8 Alt).
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_hot_key KEYSYM MODIFIERS\n");
    return 2;
  }
  const xcb_keysym_t keysym = xcb_keysym_t(std::strtoul(argv[1], nullptr, 0));
  const std::uint16_t mods = std::uint16_t(std::strtoul(argv[2], nullptr, 0));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  if (!map) return 1;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  xcb_keycode_t code = 0;
  for (int k = 0; k < count && !code; ++k)
    if (syms[k * map->keysyms_per_keycode] == keysym) code = xcb_keycode_t(setup->min_keycode + k);
  std::free(map);
  if (!code) return 1;
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_grab_key_checked(c, 0, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  if (error) {
    std::free(error);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      std::printf("pressed\n");
      std::fflush(stdout);
    }
    std::free(event);
  }
  return 0;
}
